// Reads a scene file: the whole text is parsed and checked first, so a bad file adds nothing.
#include "HostState.h"
#include "SceneText.h"
#include "ClassRegistry.h"
#include "objects.h"
#include "SceneFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace maxsdk {

namespace {

using scenetext::kMaxFileBytes;

// The shortest line the writer makes for one element: "v 0 0 0", "f 0 0 0 0 0", "slot 0 0 """
// and a line end. Element counts are bounded by the bytes left for such lines as well as by the
// lines left, so a count allocates no more than a small multiple of the text it stands for.
constexpr std::size_t kMinVertexLine = 8;
constexpr std::size_t kMinFaceLine = 12;
constexpr std::size_t kMinSlotLine = 12;
constexpr long long kFreeSlots = 1000;  // slots a file may declare beyond those its size pays for

struct ParseError {
    int line;
    std::string what;
};

struct MtlDesc {
    int line = 0;
    std::string cls, name;
    DWORD flags = 0;
    std::optional<Color> diffuse;
    int slotCount = -1;
    std::vector<std::pair<int, std::string>> slots;  // material id (0 none), slot name; by index
};

struct NodeDesc {
    int line = 0;
    int id = 0;
    long long parentIndex = -1;  // in Parser::nodes; -1: under the root
    std::string name;
    Matrix3 tm;
    std::string cls;
    std::vector<std::pair<std::string, PropertyValue>> props;
    std::unique_ptr<Mesh> mesh;  // only for nodes that hold one
    int mtl = 0;
    std::string userprops;
};

// One line being read, token by token.
class Cursor {
public:
    Cursor(std::string_view text, int line) : s_(text), line_(line) {}

    [[noreturn]] void Fail(const std::string& what) const { throw ParseError{line_, what}; }

    void SkipBlanks() {
        while (!s_.empty() && (s_.front() == ' ' || s_.front() == '\t')) s_.remove_prefix(1);
    }
    bool AtEnd() {
        SkipBlanks();
        return s_.empty();
    }
    void ExpectEnd() {
        if (!AtEnd()) Fail("unexpected text \"" + std::string(s_.substr(0, 20)) + "\"");
    }
    std::string Word(const char* what) {
        SkipBlanks();
        std::size_t n = 0;
        while (n < s_.size() && s_[n] != ' ' && s_[n] != '\t') ++n;
        if (n == 0) Fail(std::string("missing ") + what);
        std::string w(s_.substr(0, n));
        s_.remove_prefix(n);
        return w;
    }
    long long Integer(const char* what, long long lo, long long hi) {
        const std::string w = Word(what);
        long long v = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || end != w.data() + w.size()) Fail(std::string("bad ") + what + " \"" + w + "\"");
        if (v < lo || v > hi) Fail(std::string(what) + " " + w + " out of range");
        return v;
    }
    float Real(const char* what) {
        const std::string w = Word(what);
        float v = 0;
        if (!scenetext::ParseNumber(w, v)) Fail(std::string("bad ") + what + " \"" + w + "\"");
        return v;
    }
    std::string Text(const char* what) {
        SkipBlanks();
        std::string out;
        if (!scenetext::Unquote(s_, out)) Fail(std::string("bad quoted ") + what);
        return out;
    }
    PropertyValue Value() {
        const std::string kind = Word("value kind");
        if (kind == "int") return static_cast<int>(Integer("integer", INT32_MIN, INT32_MAX));
        if (kind == "float") return Real("number");
        if (kind == "bool") {
            const std::string w = Word("true or false");
            if (w != "true" && w != "false") Fail("bad boolean \"" + w + "\"");
            return w == "true";
        }
        if (kind == "string") return Text("text");
        if (kind == "point3") {
            const float x = Real("x"), y = Real("y"), z = Real("z");
            return Point3(x, y, z);
        }
        if (kind == "color") {
            const float r = Real("red"), g = Real("green"), b = Real("blue");
            return Color(r, g, b);
        }
        if (kind == "strings") {
            const long long n = Integer("count", 0, 100000);
            std::vector<std::string> list;
            for (long long i = 0; i < n; ++i) list.push_back(Text("text"));
            return list;
        }
        Fail("unknown value kind \"" + kind + "\"");
    }

private:
    std::string_view s_;
    int line_;
};

class Parser {
public:
    // Lines are found as they are read, one at a time: nothing is kept per line, so a file of
    // many short lines costs no more than its text.
    explicit Parser(std::string_view text)
        : text_(text), slotBudget_(kFreeSlots + static_cast<long long>(text.size() / kMinSlotLine)) {
        for (char ch : text)
            if (ch == '\n') ++lineCount_;
        if (!text.empty() && text.back() != '\n') ++lineCount_;
    }

    void Run() {
        if (lineCount_ == 0) throw ParseError{1, "empty file"};
        {
            Cursor c = NextLine();
            if (c.Word("header") != scenetext::kMagic) c.Fail("not a scene file (no \"korvane-scene\" header)");
            if (c.Integer("version", 0, 1000000) != scenetext::kVersion) c.Fail("unsupported version");
            c.ExpectEnd();
        }
        while (!AtEndOfText()) {
            Cursor c = NextLine();
            if (c.AtEnd()) continue;
            const std::string kw = c.Word("keyword");
            if (kw == "material") ReadMaterial(c);
            else if (kw == "node") ReadNode(c);
            else c.Fail("unknown block \"" + kw + "\"");
        }
    }

    std::map<int, MtlDesc> materials;  // by id
    std::vector<int> materialOrder;
    // A deque: no copy of every node as it grows, and the front can be let go while the
    // nodes are made.
    std::deque<NodeDesc> nodes;

private:
    // Index in nodes of the node with that file id, or -1. Files number their nodes 1, 2, ...
    // in order, and such a node is found by its place; only others are kept in a map.
    long long FindNode(int id) const {
        if (id >= 1 && static_cast<std::size_t>(id) <= nodes.size() && nodes[static_cast<std::size_t>(id) - 1].id == id)
            return id - 1;
        auto it = outOfOrder_.find(id);
        return it == outOfOrder_.end() ? -1 : static_cast<long long>(it->second);
    }

    bool AtEndOfText() const { return next_ >= lineCount_; }

    // The next line (without its CR LF or LF), numbered from 1; the caller checks AtEndOfText.
    Cursor NextLine() {
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        pos_ = end < text_.size() ? end + 1 : end;
        return Cursor(line, static_cast<int>(++next_));
    }

    std::size_t LinesLeft() const { return lineCount_ - next_; }
    // At most this many elements whose lines take at least minLine bytes each (the last line
    // may lack its line end).
    long long ElementsLeft(std::size_t minLine) const {
        return static_cast<long long>(std::min(LinesLeft(), (text_.size() - pos_ + 1) / minLine));
    }

    // The lines of a block up to its "end"; calls f(cursor, keyword) for each.
    template <typename F>
    void Block(int startLine, const char* what, F f) {
        for (;;) {
            if (AtEndOfText()) throw ParseError{startLine, std::string(what) + " block has no \"end\""};
            Cursor c = NextLine();
            if (c.AtEnd()) continue;
            const std::string kw = c.Word("keyword");
            if (kw == "end") {
                c.ExpectEnd();
                return;
            }
            f(c, kw);
        }
    }

    void ReadMaterial(Cursor& head) {
        MtlDesc m;
        m.line = static_cast<int>(next_);
        const int id = static_cast<int>(head.Integer("material id", 1, INT32_MAX));
        m.cls = head.Word("material class");
        head.ExpectEnd();
        if (materials.count(id)) head.Fail("material " + std::to_string(id) + " defined twice");
        Block(m.line, "material", [&](Cursor& c, const std::string& kw) {
            if (kw == "name") m.name = c.Text("name");
            else if (kw == "flags") m.flags = static_cast<DWORD>(c.Integer("flags", 0, 0xFFFFFFFFll));
            else if (kw == "diffuse") {
                const float r = c.Real("red"), g = c.Real("green"), b = c.Real("blue");
                m.diffuse = Color(r, g, b);
            } else if (kw == "slots") {
                if (m.slotCount >= 0) c.Fail("slots given twice");
                // The writer gives every slot a line, but slots may go without one: slots are
                // bounded over the whole file by its size, so whatever is saved reads back and a
                // count costs memory only in proportion to the text.
                m.slotCount = static_cast<int>(c.Integer("slot count", 0, std::min<long long>(slotBudget_, INT32_MAX)));
                slotBudget_ -= m.slotCount;
                m.slots.assign(static_cast<std::size_t>(m.slotCount), {0, std::string()});
            } else if (kw == "slot") {
                const long long i = c.Integer("slot index", 0, INT32_MAX);
                if (i >= m.slotCount) c.Fail("slot " + std::to_string(i) + " beyond the slot count");
                const int sub = static_cast<int>(c.Integer("sub-material id", 0, INT32_MAX));
                if (sub && !materials.count(sub))
                    c.Fail("sub-material " + std::to_string(sub) + " is not defined before");
                m.slots[static_cast<std::size_t>(i)] = {sub, c.Text("slot name")};
            } else {
                c.Fail("unknown material line \"" + kw + "\"");
            }
            c.ExpectEnd();
        });
        materials[id] = std::move(m);
        materialOrder.push_back(id);
    }

    void ReadNode(Cursor& head) {
        NodeDesc n;
        n.line = static_cast<int>(next_);
        const int id = static_cast<int>(head.Integer("node id", 1, INT32_MAX));
        head.ExpectEnd();
        if (FindNode(id) >= 0) head.Fail("node " + std::to_string(id) + " defined twice");
        n.id = id;
        Block(n.line, "node", [&](Cursor& c, const std::string& kw) {
            if (kw == "parent") {
                const int p = static_cast<int>(c.Integer("parent id", 0, INT32_MAX));
                // Parents come first, so there is no cycle and no depth to bound: nothing
                // walks the hierarchy recursively.
                n.parentIndex = p ? FindNode(p) : -1;
                if (p && n.parentIndex < 0) c.Fail("parent " + std::to_string(p) + " is not defined before");
            } else if (kw == "name") {
                n.name = c.Text("name");
            } else if (kw == "tm") {
                for (int r = 0; r < 4; ++r)
                    for (int k = 0; k < 3; ++k) n.tm.m[r][k] = c.Real("matrix value");
            } else if (kw == "object") {
                if (!n.cls.empty()) c.Fail("second object");
                n.cls = c.Word("object class");
            } else if (kw == "property") {
                if (n.cls.empty()) c.Fail("property before the object");
                std::string name = c.Word("property name");
                n.props.emplace_back(std::move(name), c.Value());
            } else if (kw == "verts") {
                ReadMesh(c, n);
            } else if (kw == "material") {
                const int m = static_cast<int>(c.Integer("material id", 0, INT32_MAX));
                if (m && !materials.count(m)) c.Fail("material " + std::to_string(m) + " is not defined before");
                n.mtl = m;
            } else if (kw == "userprops") {
                n.userprops = c.Text("user properties");
            } else {
                c.Fail("unknown node line \"" + kw + "\"");
            }
            c.ExpectEnd();
        });
        if (static_cast<std::size_t>(id) != nodes.size() + 1) outOfOrder_[id] = nodes.size();
        nodes.push_back(std::move(n));
    }

    void ReadMesh(Cursor& c, NodeDesc& n) {
        if (n.cls.empty()) c.Fail("mesh before the object");
        if (n.mesh) c.Fail("second mesh");
        auto mesh = std::make_unique<Mesh>();
        // Every element takes a line, so the counts are bounded by the lines (and bytes) left.
        const long long nv = c.Integer("vertex count", 0, std::min<long long>(ElementsLeft(kMinVertexLine), INT32_MAX));
        c.ExpectEnd();
        if (!mesh->setNumVerts(static_cast<int>(nv))) c.Fail("out of memory for the vertices");
        for (long long i = 0; i < nv; ++i) {
            Cursor v = NextLine();
            if (v.Word("\"v\"") != "v") v.Fail("vertex line expected");
            const float x = v.Real("x"), y = v.Real("y"), z = v.Real("z");
            mesh->verts[i] = Point3(x, y, z);
            v.ExpectEnd();
        }
        if (AtEndOfText()) c.Fail("mesh has no face count");
        Cursor fc = NextLine();
        if (fc.Word("\"faces\"") != "faces") fc.Fail("face count expected after the vertices");
        const long long nf = fc.Integer("face count", 0, std::min<long long>(ElementsLeft(kMinFaceLine), INT32_MAX));
        fc.ExpectEnd();
        if (!mesh->setNumFaces(static_cast<int>(nf))) fc.Fail("out of memory for the faces");
        for (long long i = 0; i < nf; ++i) {
            Cursor f = NextLine();
            if (f.Word("\"f\"") != "f") f.Fail("face line expected");
            Face& face = mesh->faces[i];
            for (DWORD& v : face.v) v = static_cast<DWORD>(f.Integer("vertex index", 0, nv - 1));
            face.smGroup = static_cast<DWORD>(f.Integer("smoothing group", 0, 0xFFFFFFFFll));
            face.flags = static_cast<DWORD>(f.Integer("face flags", 0, 0xFFFFFFFFll));
            f.ExpectEnd();
        }
        n.mesh = std::move(mesh);
    }

    std::string_view text_;
    std::size_t lineCount_ = 0;
    std::size_t next_ = 0;                   // lines read
    std::size_t pos_ = 0;                    // where the next line starts
    long long slotBudget_;                   // material slots the rest of the file may still declare
    std::map<int, std::size_t> outOfOrder_;  // file id -> index in nodes, for ids not in order
};

std::string Where(const std::string& source, int line) {
    return "Scene file \"" + source + "\", line " + std::to_string(line) + ": ";
}

// Makes the objects and materials (host-owned, not yet in the scene) and checks them against
// their classes; throws ParseError on a fault.
struct Built {
    std::map<int, Mtl*> mtls;
    std::vector<Object*> objects;
};

Built Build(Parser& p) {
    Built b;
    Interface* ip = GetCOREInterface();
    for (int id : p.materialOrder) {
        const MtlDesc& d = p.materials.at(id);
        const ClassEntry* e = FindClassByName(d.cls);
        if (!e || e->superClassId != MATERIAL_CLASS_ID)
            throw ParseError{d.line, "unknown material class \"" + d.cls + "\""};
        Mtl* m = dynamic_cast<Mtl*>(ip->CreateInstance(e->superClassId, e->classId));
        if (!m) throw ParseError{d.line, "material class \"" + d.cls + "\" cannot be made"};
        m->SetName(TSTR(d.name));
        if (d.flags) m->SetMtlFlag(static_cast<int>(d.flags), TRUE);
        if (d.diffuse) {
            if (!dynamic_cast<DiffuseMtl*>(m))
                throw ParseError{d.line, "material class \"" + d.cls + "\" has no diffuse colour"};
            m->SetDiffuse(*d.diffuse, 0);
        }
        if (d.slotCount >= 0) {
            auto* multi = dynamic_cast<MultiMtl*>(m);
            if (!multi) throw ParseError{d.line, "material class \"" + d.cls + "\" has no slots"};
            multi->SetNumSubMtls(d.slotCount);
            for (int i = 0; i < d.slotCount; ++i) {
                const auto& [sub, name] = d.slots[static_cast<std::size_t>(i)];
                multi->SetSubMtl(i, sub ? b.mtls.at(sub) : nullptr);
                multi->SetSubMtlSlotName(i, TSTR(name));
            }
        }
        b.mtls[id] = m;
    }
    for (NodeDesc& d : p.nodes) {
        Object* obj = nullptr;
        if (!d.cls.empty()) {
            const ClassEntry* e = FindClassByName(d.cls);
            if (!e || (e->superClassId != GEOMOBJECT_CLASS_ID && e->superClassId != HELPER_CLASS_ID))
                throw ParseError{d.line, "unknown object class \"" + d.cls + "\""};
            obj = dynamic_cast<Object*>(ip->CreateInstance(e->superClassId, e->classId));
            if (!obj) throw ParseError{d.line, "object class \"" + d.cls + "\" cannot be made"};
            if (d.mesh) {
                auto* tri = dynamic_cast<TriObject*>(obj);
                if (!tri) throw ParseError{d.line, "object class \"" + d.cls + "\" holds no mesh"};
                tri->mesh = std::move(*d.mesh);  // the text's copy is not kept twice
                d.mesh.reset();
            }
            for (const auto& [name, value] : d.props) {
                const PropertyStatus st = obj->SetProperty(name.c_str(), value);
                if (st == PropertyStatus::Unknown)
                    throw ParseError{d.line, "\"" + d.cls + "\" has no property \"" + name + "\""};
                if (st != PropertyStatus::Ok) throw ParseError{d.line, "bad value for property \"" + name + "\""};
            }
        }
        b.objects.push_back(obj);
    }
    return b;
}

}  // namespace

bool LoadSceneText(const std::string& text, const std::string& source, std::vector<INode*>* added, std::string* error) {
    Parser p(text);
    Built b;
    try {
        p.Run();
        b = Build(p);
    } catch (const ParseError& e) {
        if (error) *error = Where(source, e.line) + e.what;
        return false;
    }
    // Nothing can fail from here on: the nodes enter the scene.
    std::vector<INode*> made;
    made.reserve(p.nodes.size());
    // Each description goes as its node is made, its texts moved rather than copied, so the
    // parsed scene and the built one are not both held whole.
    for (std::size_t i = 0; !p.nodes.empty(); ++i) {
        NodeDesc& d = p.nodes.front();
        INode* n = NewNode();
        d.name.resize(std::strlen(d.name.c_str()));  // a name ends at its first zero byte
        SceneAccess::Name(n) = TSTR(std::move(d.name));
        n->SetObjectRef(b.objects[i]);
        INode* parent = d.parentIndex >= 0 ? made[static_cast<std::size_t>(d.parentIndex)] : State().root;
        LinkUnder(parent, n);
        SceneAccess::SetLocal(n, d.tm);
        if (d.mtl) n->SetMtl(b.mtls.at(d.mtl));
        SceneAccess::Props(n) = TSTR(std::move(d.userprops));
        made.push_back(n);
        p.nodes.pop_front();
    }
    if (added) *added = std::move(made);
    return true;
}

bool LoadSceneFile(const std::string& path, std::vector<INode*>* added, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "Scene file \"" + path + "\" cannot be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0 || static_cast<unsigned long long>(size) > kMaxFileBytes) {
        if (error) *error = "Scene file \"" + path + "\" is too large (limit 256 MB)";
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), size);
    if (in.gcount() != size) {
        if (error) *error = "Scene file \"" + path + "\" could not be read";
        return false;
    }
    return LoadSceneText(text, path, added, error);
}

}  // namespace maxsdk
