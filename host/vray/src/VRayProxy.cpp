// VRayProxy: its properties, and the preview it reads from its file.
#include "vray.h"

#include "meshfile/FileLayout.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

#include <climits>
#include <cstdint>
#include <cstring>

using meshfile::MeshBox;
using meshfile::MeshChannel;
using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMesh;
using meshfile::VoxelMeshFile;

using maxsdk::PropertyStatus;
using maxsdk::PropertyValue;
using maxsdk::SameName;
using namespace meshfile::format;

std::vector<std::string> VRayProxy::PropertyNames() const { return {"filename", "display"}; }

PropertyStatus VRayProxy::GetProperty(const char* name, PropertyValue& out) const {
    if (SameName(name, "filename")) out = filename_;
    else if (SameName(name, "display")) out = display_;
    else return PropertyStatus::Unknown;
    return PropertyStatus::Ok;
}

PropertyStatus VRayProxy::SetProperty(const char* name, const PropertyValue& value) {
    if (SameName(name, "filename")) {
        auto s = std::get_if<std::string>(&value);
        if (!s) return PropertyStatus::WrongType;
        SetFileName(*s);
        return PropertyStatus::Ok;
    }
    if (SameName(name, "display")) {
        int mode;
        if (!maxsdk::PropertyAsInt(value, mode)) return PropertyStatus::WrongType;
        display_ = mode;
        return PropertyStatus::Ok;
    }
    return PropertyStatus::Unknown;
}

void VRayProxy::SetFileName(const std::string& path) {
    filename_ = path;
    ClearPreview();
    if (path.empty()) return;
    VoxelMeshFile file;
    if (!file.Open(path.c_str())) {
        loadError_ = "\"" + path + "\": " + file.GetOpenErrorText();
        return;
    }
    ReadPreview(file, path);
    file.Close();
}

void VRayProxy::ClearPreview() {
    extent_.Init();
    previewVerts_ = previewFaces_ = 0;
    loadError_.clear();
}

void VRayProxy::ReadPreview(VoxelMesh& mesh, const std::string& path) {
    ClearPreview();
    // Totals in 64 bits: the file's voxels may add up past what the host's int counts hold.
    std::int64_t verts = 0, faces = 0;
    bool anyPreview = false;
    for (int32_t i = 0; i < mesh.GetNumVoxels(); ++i) {
        if (!(mesh.GetVoxelFlags(i) & VOXEL_FLAG_PREVIEW)) continue;
        anyPreview = true;
        MeshVoxel* voxel = mesh.GetVoxel(i);
        const MeshChannel* vc = voxel ? voxel->GetChannel(kVertexChannel) : nullptr;
        const MeshChannel* fc = voxel ? voxel->GetChannel(kFaceChannel) : nullptr;
        // Vertices are 3 floats and faces 3 indices; a channel laid out otherwise holds none
        // of them.
        if (vc && vc->elementSize != kVertexElementSize) vc = nullptr;
        if (fc && fc->elementSize != kFaceElementSize) fc = nullptr;
        if (vc && vc->GetData()) {
            const uint32_t n = vc->GetElementCount(kVertexElementSize);
            const auto* bytes = static_cast<const unsigned char*>(vc->GetData());
            for (uint32_t k = 0; k < n; ++k) {
                float p[3];
                static_assert(sizeof p == kVertexElementSize);
                std::memcpy(p, bytes + kVertexElementSize * std::size_t(k), sizeof p);
                extent_ += Point3(p[0], p[1], p[2]);
            }
            verts += n;
        } else {
            // No preview vertices: the voxel table's box stands for the geometry.
            MeshBox box;
            mesh.GetVoxelBBox(box, i);
            if (box.minX <= box.maxX) {
                extent_ += Point3(box.minX, box.minY, box.minZ);
                extent_ += Point3(box.maxX, box.maxY, box.maxZ);
            }
        }
        if (fc && fc->GetData()) faces += fc->GetElementCount(kFaceElementSize);
        if (voxel) mesh.ReleaseVoxel(voxel);
        if (verts > INT_MAX || faces > INT_MAX) {
            ClearPreview();
            loadError_ = "\"" + path + "\": the preview has more " + (verts > INT_MAX ? "vertices" : "faces") +
                         " than the host can hold";
            return;
        }
    }
    previewVerts_ = static_cast<int>(verts);
    previewFaces_ = static_cast<int>(faces);
    if (!anyPreview) loadError_ = "\"" + path + "\": the file has no preview geometry";
}
