// doVRayMeshExport: the selected meshes, in world space, to one .vrmesh file: a geometry voxel
// per node (vertices, faces, face info, material names) and a preview voxel (the box of all).
#ifdef _WIN32
// The save dialog is maxsdk's own GetSaveFileNameA (answered under UI automation), not the
// system's import: the system declaration is renamed out of the way.
#define GetSaveFileNameA korvane_system_GetSaveFileNameA
#include <windows.h>
#include <commdlg.h>
#undef GetSaveFileNameA
extern "C" BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn);
#else
#include <commdlg.h>
#endif

#include "vray.h"

#include "meshfile/FileLayout.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMesh.h"

#include <cstring>

using meshfile::MeshBox;
using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMesh;

namespace maxsdk::vray {

namespace {

using namespace meshfile::format;

void SetMessage(std::string* out, const std::string& text) {
    if (out) *out = text;
}

void PutU32(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutF32(std::vector<unsigned char>& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
}

// The voxels to write, held in memory.
class ExportVoxels final : public VoxelMesh {
public:
    ~ExportVoxels() = default;
    int32_t GetNumVoxels() const override { return static_cast<int32_t>(voxels.size()); }
    MeshBox& GetVoxelBBox(MeshBox& out, int32_t i) const override {
        out = Valid(i) ? boxes[static_cast<std::size_t>(i)] : MeshBox::Empty();
        return out;
    }
    uint32_t GetVoxelFlags(int32_t i) const override { return Valid(i) ? flags[static_cast<std::size_t>(i)] : 0; }
    MeshVoxel* GetVoxel(int32_t i, uint64_t* loaded) override {
        if (loaded) *loaded = 0;
        return Valid(i) ? &voxels[static_cast<std::size_t>(i)] : nullptr;
    }
    void ReleaseVoxel(MeshVoxel*, uint64_t* freed) override {
        if (freed) *freed = 0;
    }

    std::vector<MeshVoxel> voxels;
    std::vector<MeshBox> boxes;
    std::vector<uint32_t> flags;

private:
    bool Valid(int32_t i) const { return i >= 0 && static_cast<std::size_t>(i) < voxels.size(); }
};

MeshBox BoxOf(const Box3& b) {
    if (b.IsEmpty()) return MeshBox::Empty();
    return MeshBox{b.pmin.x, b.pmin.y, b.pmin.z, b.pmax.x, b.pmax.y, b.pmax.z};
}

// The material names by material id: the slot names of a multi/sub-object material (the
// sub-material's name where a slot has none), or the single material's name for id 0.
std::vector<std::string> MaterialNames(Mtl* m) {
    std::vector<std::string> names;
    if (!m) return names;
    if (m->NumSubMtls() > 0) {
        for (int i = 0; i < m->NumSubMtls() && i < 1000; ++i) {
            std::string name = m->GetSubMtlSlotName(i).str();
            if (name.empty() && m->GetSubMtl(i)) name = m->GetSubMtl(i)->GetName().str();
            names.push_back(name);
        }
    } else {
        names.push_back(m->GetName().str());
    }
    return names;
}

bool AddNodeVoxel(ExportVoxels& out, INode* node, const Mesh& mesh, Box3& all, std::string& why) {
    const Matrix3 tm = node->GetNodeTM(0);
    std::vector<unsigned char> verts, faces, info, names;
    Box3 box;
    for (int i = 0; i < mesh.numVerts; ++i) {
        const Point3 p = mesh.verts[i] * tm;
        box += p;
        PutF32(verts, p.x);
        PutF32(verts, p.y);
        PutF32(verts, p.z);
    }
    for (int i = 0; i < mesh.numFaces; ++i) {
        const Face& f = mesh.faces[i];
        for (DWORD v : f.v) {
            if (v >= static_cast<DWORD>(mesh.numVerts)) {
                why = std::string("node \"") + node->GetName() + "\" has a face with a vertex index out of range";
                return false;
            }
            PutU32(faces, v);
        }
        PutU32(info, f.smGroup);
        PutU32(info, f.flags & EDGE_ALL);
        PutU32(info, f.getMatID());
    }
    const std::vector<std::string> mtlNames = MaterialNames(node->GetMtl());
    for (const std::string& name : mtlNames) {
        unsigned char field[kMaterialNameElementSize] = {};
        std::memcpy(field, name.data(), std::min<std::size_t>(name.size(), kMaterialNameElementSize - 1));
        names.insert(names.end(), field, field + kMaterialNameElementSize);
    }
    MeshVoxel voxel;
    voxel.index = out.GetNumVoxels();
    const bool ok = voxel.AddChannel(kVertexChannel, kVertexElementSize, mesh.numVerts, verts.data()) &&
                    voxel.AddChannel(kFaceChannel, kFaceElementSize, mesh.numFaces, faces.data()) &&
                    voxel.AddChannel(kFaceInfoChannel, kFaceInfoElementSize, mesh.numFaces, info.data()) &&
                    (mtlNames.empty() || voxel.AddChannel(kMaterialNameChannel, kMaterialNameElementSize,
                                                          static_cast<int32_t>(mtlNames.size()), names.data()));
    if (!ok) {
        why = "out of memory";
        return false;
    }
    voxel.SortChannels();
    if (!box.IsEmpty()) {
        all += box.pmin;
        all += box.pmax;
    }
    out.voxels.push_back(std::move(voxel));
    out.boxes.push_back(BoxOf(box));
    out.flags.push_back(VOXEL_FLAG_GEOMETRY);
    return true;
}

// The preview: the box around all geometry as 8 vertices and 12 triangles.
bool AddPreviewVoxel(ExportVoxels& out, const Box3& all) {
    Mesh box;
    std::vector<unsigned char> verts, faces;
    if (!all.IsEmpty()) {
        BoxObject shape;
        shape.width = 1;
        shape.length = 1;
        shape.height = 1;
        shape.BuildMesh(box);
        const Point3 size = all.pmax - all.pmin;
        for (int i = 0; i < box.numVerts; ++i) {
            const Point3 unit = box.verts[i] + Point3(0.5f, 0.5f, 0.0f);  // 0..1 on every axis
            PutF32(verts, all.pmin.x + unit.x * size.x);
            PutF32(verts, all.pmin.y + unit.y * size.y);
            PutF32(verts, all.pmin.z + unit.z * size.z);
        }
        for (int i = 0; i < box.numFaces; ++i)
            for (DWORD v : box.faces[i].v) PutU32(faces, v);
    }
    MeshVoxel voxel;
    voxel.index = out.GetNumVoxels();
    const int32_t nv = static_cast<int32_t>(verts.size() / kVertexElementSize);
    const int32_t nf = static_cast<int32_t>(faces.size() / kFaceElementSize);
    if (!voxel.AddChannel(kVertexChannel, kVertexElementSize, nv, verts.data()) ||
        !voxel.AddChannel(kFaceChannel, kFaceElementSize, nf, faces.data()))
        return false;
    voxel.SortChannels();
    out.voxels.push_back(std::move(voxel));
    out.boxes.push_back(BoxOf(all));
    out.flags.push_back(VOXEL_FLAG_PREVIEW);
    return true;
}

std::vector<INode*> SelectedMeshNodes() {
    std::vector<INode*> out;
    Interface* ip = GetCOREInterface();
    for (int i = 0; i < ip->GetSelNodeCount(); ++i) {
        INode* n = ip->GetSelNode(i);
        Mesh probe;
        if (n && maxsdk::GetObjectMesh(n->GetObjectRef(), probe)) out.push_back(n);
    }
    return out;
}

}  // namespace

bool ExportMeshFile(const std::vector<INode*>& nodes, const std::string& path, std::string* error) {
    ExportVoxels voxels;
    Box3 all;
    for (INode* n : nodes) {
        Mesh mesh;
        if (!n || !maxsdk::GetObjectMesh(n->GetObjectRef(), mesh)) continue;
        std::string why;
        if (!AddNodeVoxel(voxels, n, mesh, all, why)) {
            SetMessage(error, "Cannot export to \"" + path + "\": " + why);
            return false;
        }
    }
    if (voxels.voxels.empty()) {
        SetMessage(error, "Cannot export to \"" + path + "\": no mesh to export");
        return false;
    }
    if (!AddPreviewVoxel(voxels, all)) {
        SetMessage(error, "Cannot export to \"" + path + "\": out of memory");
        return false;
    }
    if (!voxels.SaveToFile(path.c_str())) {
        SetMessage(error, "Cannot export to \"" + path + "\": the file could not be written");
        return false;
    }
    return true;
}

}  // namespace maxsdk::vray

bool doVRayMeshExport(std::string* message) {
    const std::vector<INode*> nodes = maxsdk::vray::SelectedMeshNodes();
    if (nodes.empty()) {
        maxsdk::vray::SetMessage(message, "V-Ray mesh export: no mesh objects selected");
        return false;
    }
    char file[260] = "";
    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetCOREInterface()->GetMAXHWnd();
    ofn.lpstrFilter = "V-Ray mesh files (*.vrmesh)\0*.vrmesh\0All files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Export V-Ray mesh";
    ofn.lpstrDefExt = "vrmesh";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetSaveFileNameA(&ofn)) {
        maxsdk::vray::SetMessage(message, "V-Ray mesh export: cancelled");
        return false;
    }
    file[sizeof file - 1] = '\0';
    std::string error;
    if (!maxsdk::vray::ExportMeshFile(nodes, file, &error)) {
        maxsdk::vray::SetMessage(message, error);
        return false;
    }
    maxsdk::vray::SetMessage(message, std::string("V-Ray mesh export: wrote \"") + file + "\"");
    return true;
}
