// Writes the scene as text (layout in host/sdk/README.md).
#include "HostState.h"
#include "SceneText.h"
#include "ClassRegistry.h"
#include "objects.h"
#include "SceneFile.h"

#include <charconv>
#include <map>
#include <set>
#include <sstream>

namespace maxsdk {

namespace {

using scenetext::Quote;

std::string Num(float f) { return scenetext::FormatNumber(f); }

// Each value is a type word followed by its data, so (1, 0.5, 0) as a Color gives "color 1 0.5 0".
// A string list puts its count before the quoted items, and an empty one is just "strings 0".
// std::visit compiles only while Visitor accepts every alternative of PropertyValue.
std::string ValueText(const PropertyValue& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "undefined"; }
        std::string operator()(bool b) const { return b ? "bool true" : "bool false"; }
        std::string operator()(int i) const { return "int " + std::to_string(i); }
        std::string operator()(float f) const { return "float " + Num(f); }
        std::string operator()(const std::string& s) const { return "string " + Quote(s); }
        std::string operator()(const Point3& p) const { return "point3 " + Num(p.x) + " " + Num(p.y) + " " + Num(p.z); }
        std::string operator()(const Color& c) const { return "color " + Num(c.r) + " " + Num(c.g) + " " + Num(c.b); }
        std::string operator()(const std::vector<std::string>& list) const {
            std::string out = "strings " + std::to_string(list.size());
            for (const auto& s : list) out += " " + Quote(s);
            return out;
        }
    };
    return std::visit(Visitor{}, v);
}

// Builds one scene text in a single pass over out_. Ids are handed out while records are written,
// so a Writer serves one Run and starts with empty maps.
class Writer {
public:
    std::string Run() {
        out_ << scenetext::kMagic << " " << scenetext::kVersion << "\n";
        // MaterialId writes a material's record the first time it meets it. Doing that here means
        // the call inside WriteNode only looks up an id; otherwise a whole material record would
        // land in the middle of a node's.
        for (INode* n : AllNodes())
            if (n->GetMtl()) MaterialId(n->GetMtl());
        for (INode* n : AllNodes()) WriteNode(n);
        return out_.str();
    }

private:
    // Returns the id of m, writing its record first if it has none yet. Ids start at 1, which
    // leaves 0 for "no material": a null pointer or a reference back into a material still being
    // written.
    int MaterialId(Mtl* m) {
        if (!m) return 0;
        // A material shared by several nodes or slots is written once and found here afterwards.
        auto it = mtlIds_.find(m);
        if (it != mtlIds_.end()) return it->second;
        if (!inProgress_.insert(m).second) return 0;  // a material inside itself: not repeated
        // Sub-materials first, so every reference points backwards.
        std::vector<int> subs;
        for (int i = 0; i < m->NumSubMtls(); ++i) subs.push_back(MaterialId(m->GetSubMtl(i)));
        // Taken after the recursion, because the sub-materials grow the map. With an empty map and
        // two new, distinct sub-materials, those get 1 and 2 and this one gets 3.
        const int id = static_cast<int>(mtlIds_.size()) + 1;
        mtlIds_[m] = id;
        const ClassEntry* e = FindClassOf(m);
        out_ << "material " << id << " " << (e ? e->name : std::string("Standardmaterial")) << "\n";
        out_ << "name " << Quote(m->GetName().str()) << "\n";
        out_ << "flags " << m->GetMtlFlags() << "\n";
        if (dynamic_cast<DiffuseMtl*>(m)) {
            const Color c = m->GetDiffuse();
            out_ << "diffuse " << Num(c.r) << " " << Num(c.g) << " " << Num(c.b) << "\n";
        }
        // subs was filled in slot order above, so subs[i] is the id for slot i, with 0 for an
        // empty slot.
        if (dynamic_cast<MultiMtl*>(m)) {
            out_ << "slots " << m->NumSubMtls() << "\n";
            for (int i = 0; i < m->NumSubMtls(); ++i)
                out_ << "slot " << i << " " << subs[static_cast<std::size_t>(i)] << " "
                     << Quote(m->GetSubMtlSlotName(i).str()) << "\n";
        }
        out_ << "end\n";
        return id;
    }

    void WriteNode(INode* n) {
        const int id = static_cast<int>(nodeIds_.size()) + 1;
        nodeIds_[n] = id;
        INode* parent = n->GetParentNode();
        // Relies on AllNodes listing a parent before its children. For a parent not yet numbered,
        // operator[] would insert 0 and the child would be written without its parent line.
        // Children of the root node get no parent line either.
        const int parentId = (parent && !parent->IsRootNode()) ? nodeIds_[parent] : 0;
        out_ << "node " << id << "\n";
        if (parentId) out_ << "parent " << parentId << "\n";
        out_ << "name " << Quote(n->GetName()) << "\n";
        const Matrix3& tm = SceneAccess::Local(n);
        out_ << "tm";
        // Twelve numbers on one line, row by row.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) out_ << " " << Num(tm.m[r][c]);
        out_ << "\n";
        if (Object* obj = n->GetObjectRef()) WriteObject(obj);
        if (n->GetMtl()) out_ << "material " << MaterialId(n->GetMtl()) << "\n";
        // The buffer's lines end in CR LF. Quote turns those into \r and \n escapes, so the whole
        // buffer stays on one line of the file.
        TSTR props;
        n->GetUserPropBuffer(props);
        out_ << "userprops " << Quote(props.str()) << "\n";
        out_ << "end\n";
    }

    void WriteObject(Object* obj) {
        const ClassEntry* e = FindClassOf(obj);
        if (!e) return;  // a class no longer registered (V-Ray switched off) is not saved
        out_ << "object " << e->name << "\n";
        // A mesh is stored as its vertices and faces only; the return below skips the property
        // lines that other objects get.
        if (auto* tri = dynamic_cast<TriObject*>(obj)) {
            const Mesh& m = tri->mesh;
            out_ << "verts " << m.numVerts << "\n";
            for (int i = 0; i < m.numVerts; ++i)
                out_ << "v " << Num(m.verts[i].x) << " " << Num(m.verts[i].y) << " " << Num(m.verts[i].z) << "\n";
            out_ << "faces " << m.numFaces << "\n";
            for (int i = 0; i < m.numFaces; ++i) {
                const Face& f = m.faces[i];
                out_ << "f " << f.v[0] << " " << f.v[1] << " " << f.v[2] << " " << f.smGroup << " " << f.flags << "\n";
            }
            return;
        }
        for (const std::string& name : obj->PropertyNames()) {
            PropertyValue v;
            // A property that cannot be read, or that holds no value, gets no line.
            if (obj->GetProperty(name.c_str(), v) == PropertyStatus::Ok && !std::holds_alternative<std::monostate>(v))
                out_ << "property " << name << " " << ValueText(v) << "\n";
        }
    }

    std::ostringstream out_;
    // Finished materials only; its size is also the last id given out.
    std::map<Mtl*, int> mtlIds_;
    // Entries stay after a material is finished, which does no harm because mtlIds_ is consulted
    // first.
    std::set<Mtl*> inProgress_;
    std::map<INode*, int> nodeIds_;
};

// What a scene file cannot hold, so that whatever is saved opens again: a face corner past
// its mesh's vertices (the reader refuses those). Empty when nothing.
std::string UnsavableMesh() {
    for (INode* n : AllNodes()) {
        auto* tri = dynamic_cast<TriObject*>(n->GetObjectRef());
        // WriteObject leaves out objects of unregistered classes, so their meshes cannot spoil the
        // file and need no check. A node without an object fails the cast and is skipped too.
        if (!tri || !FindClassOf(tri)) continue;
        const Mesh& m = tri->mesh;
        // Corners count from 0: with 8 vertices, 7 passes and 8 is reported. A mesh without
        // vertices fails on its first face.
        for (int i = 0; i < m.numFaces; ++i)
            for (DWORD v : m.faces[i].v)
                if (v >= static_cast<DWORD>(m.numVerts))
                    return "node " + Quote(n->GetName()) + ": face " + std::to_string(i) + " uses vertex " +
                           std::to_string(v) + " of " + std::to_string(m.numVerts);
    }
    return {};
}

}  // namespace

std::string SceneToText() { return Writer().Run(); }

// Meshes are checked before any text is built, and the size before the file is touched. Returns
// false with the message in error, which may be null.
bool SaveSceneFile(const std::string& path, std::string* error) {
    std::string reason = UnsavableMesh();
    std::string text;
    if (reason.empty()) {
        text = SceneToText();
        if (text.size() > scenetext::kMaxFileBytes) reason = "the scene is larger than a scene file may be (256 MB)";
    }
    // The || stops at a known reason, so ReplaceFileContents runs only when nothing has been
    // refused; if it fails, it is handed reason to fill in.
    if (!reason.empty() || !ReplaceFileContents(path, text, &reason)) {
        if (error) *error = "Cannot write scene file \"" + path + "\": " + reason;
        return false;
    }
    return true;
}

}  // namespace maxsdk
