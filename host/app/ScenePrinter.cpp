// Lists the stand-in scene for scenarios: what a user would check in the host's panels.
#include "ScenePrinter.h"

#include "ScriptString.h"
#include "maxsdk.h"
#include "vray.h"

#include <cstdio>
#include <sstream>

namespace maxhost {
namespace {

using maxsdk::scriptstring::Quote;

std::string Number(float f) {
    if (f == 0) f = 0;  // no "-0"
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(f));
    return buffer;
}

std::string Vector(const Point3& p) { return "[" + Number(p.x) + "," + Number(p.y) + "," + Number(p.z) + "]"; }

std::string ClassNameOf(Animatable* a) {
    if (!a) return "none";
    if (const maxsdk::ClassEntry* entry = maxsdk::FindClassOf(a)) return entry->name;
    TSTR name;
    a->GetClassName(name);
    if (!name.isNull()) return name.str();
    char ids[64];
    std::snprintf(ids, sizeof ids, "class(0x%lx,0x%lx,0x%lx)", static_cast<unsigned long>(a->SuperClassID()),
                  static_cast<unsigned long>(a->ClassID().PartA()), static_cast<unsigned long>(a->ClassID().PartB()));
    return ids;
}

std::string MaterialText(Mtl* m) {
    if (!m) return "none";
    return Quote(m->GetName().str()) + " " + ClassNameOf(m);
}

void PrintMaterial(std::ostringstream& out, Mtl* m) {
    out << "  material: " << MaterialText(m);
    if (m && m->NumSubMtls() > 0) out << " (" << m->NumSubMtls() << " slots)";
    out << "\n";
    if (!m) return;
    for (int i = 0; i < m->NumSubMtls(); ++i) {
        Mtl* sub = m->GetSubMtl(i);
        TSTR slot = m->GetSubMtlSlotName(i);
        out << "    slot " << i + 1 << " " << Quote(slot.str()) << ": " << MaterialText(sub);
        if (sub) {
            Color c = sub->GetDiffuse();
            out << " diffuse " << Vector(Point3(c.r, c.g, c.b));
        }
        out << "\n";
    }
}

void PrintObject(std::ostringstream& out, Object* obj) {
    if (auto* proxy = dynamic_cast<VRayProxy*>(obj)) {
        out << "  proxy: file " << Quote(proxy->GetFileName()) << " display " << proxy->GetDisplay() << ", preview "
            << proxy->PreviewVertexCount() << " verts " << proxy->PreviewFaceCount() << " faces\n";
        return;
    }
    Mesh mesh;
    if (obj && maxsdk::GetObjectMesh(obj, mesh))
        out << "  mesh: " << mesh.getNumVerts() << " verts " << mesh.getNumFaces() << " faces\n";
}

void PrintUserProperties(std::ostringstream& out, INode* node) {
    TSTR buffer;
    node->GetUserPropBuffer(buffer);
    const std::string& text = buffer.str();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        std::string_view line(text.data() + start, (end == std::string::npos ? text.size() : end) - start);
        out << "  prop: " << line << "\n";
        if (end == std::string::npos) break;
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
}

}  // namespace

std::string SceneText() {
    std::vector<INode*> nodes = maxsdk::AllNodes();
    std::ostringstream out;
    out << "scene: " << nodes.size() << (nodes.size() == 1 ? " node" : " nodes") << "\n";
    for (INode* node : nodes) {
        INode* parent = node->GetParentNode();
        out << "node " << node->GetHandle() << " " << Quote(node->GetName()) << " " << ClassNameOf(node->GetObjectRef())
            << " parent ";
        if (!parent || parent->IsRootNode()) out << "root";
        else out << parent->GetHandle();
        if (node->Selected()) out << " selected";
        out << "\n";
        Matrix3 tm = node->GetNodeTM(0);
        if (!tm.IsIdentity())
            out << "  tm: " << Vector(tm.GetRow(0)) << " " << Vector(tm.GetRow(1)) << " " << Vector(tm.GetRow(2)) << " "
                << Vector(tm.GetRow(3)) << "\n";
        PrintObject(out, node->GetObjectRef());
        if (node->GetMtl()) PrintMaterial(out, node->GetMtl());
        PrintUserProperties(out, node);
    }
    return out.str();
}

}  // namespace maxhost
