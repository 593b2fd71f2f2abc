// VRayProxy: its properties, and the preview it reads from its file.
#include "vray.h"

#ifdef MAXSDK_HAVE_MESHFILE
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"
#endif

#include <cstring>

using maxsdk::PropertyStatus;
using maxsdk::PropertyValue;
using maxsdk::SameName;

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
    extent_.Init();
    previewVerts_ = previewFaces_ = 0;
    loadError_.clear();
    if (path.empty()) return;
#ifdef MAXSDK_HAVE_MESHFILE
    VoxelMeshFile file;
    if (!file.Open(path.c_str())) {
        loadError_ = "\"" + path + "\": " + file.GetOpenErrorText();
        return;
    }
    bool anyPreview = false;
    for (int32_t i = 0; i < file.GetNumVoxels(); ++i) {
        if (!(file.GetVoxelFlags(i) & VOXEL_FLAG_PREVIEW)) continue;
        anyPreview = true;
        MeshVoxel* voxel = file.GetVoxel(i);
        const MeshChannel* verts = voxel ? voxel->GetChannel(0) : nullptr;
        const MeshChannel* faces = voxel ? voxel->GetChannel(1) : nullptr;
        if (verts && verts->GetData()) {
            const uint32_t n = verts->GetElementCount(12);
            const auto* bytes = static_cast<const unsigned char*>(verts->GetData());
            for (uint32_t k = 0; k < n; ++k) {
                float p[3];
                std::memcpy(p, bytes + 12 * k, 12);
                extent_ += Point3(p[0], p[1], p[2]);
            }
            previewVerts_ += static_cast<int>(n);
        } else {
            // No preview vertices: the voxel table's box stands for the geometry.
            MeshBox box;
            file.GetVoxelBBox(box, i);
            if (box.minX <= box.maxX) {
                extent_ += Point3(box.minX, box.minY, box.minZ);
                extent_ += Point3(box.maxX, box.maxY, box.maxZ);
            }
        }
        if (faces && faces->GetData()) previewFaces_ += static_cast<int>(faces->GetElementCount(12));
        if (voxel) file.ReleaseVoxel(voxel);
    }
    file.Close();
    if (!anyPreview) loadError_ = "\"" + path + "\": the file has no preview geometry";
#else
    loadError_ = "\"" + path + "\": the mesh file library is not built in";
#endif
}
