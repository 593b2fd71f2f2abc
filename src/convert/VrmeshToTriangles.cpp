// .vrmesh to TriangleMesh through the plug-in's mesh assembly, one voxel held at a time.
#include "convert/VrmeshToTriangles.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <stdexcept>

#include "convert/FaceVaryingRead.h"
#include "assembly/MeshFileAssembly.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

using meshfile::MeshVoxel;
using meshfile::VOXEL_FLAG_GEOMETRY;
using meshfile::VOXEL_FLAG_PREVIEW;
using meshfile::VoxelMeshFile;

namespace convert {
namespace {

// Ids above this are refused: each id up to the largest becomes a named material of the output.
constexpr uint32_t kMaxMaterialId = 65535;

// A TriangleMesh as the assembly's sink (KRV::AssemblySink): positions and corners as the file
// holds them, the material id of every face whole; with `pairs`, each voxel's face-varying pairs
// joined in the same pass.
class TriangleMeshSink {
public:
    TriangleMeshSink(TriangleMesh& mesh, FaceVaryingJoin* pairs, Progress* progress, int32_t numVoxels)
        : mesh_(mesh), pairs_(pairs), progress_(progress), numVoxels_(numVoxels) {}

    bool ResizeVertices(int count) {
        return Sized([&] { mesh_.positions.resize(std::size_t(count) * 3); });
    }
    bool ResizeFaces(int count) {
        return Sized([&] {
            mesh_.indices.resize(std::size_t(count) * 3);
            mesh_.materialIds.resize(std::size_t(count));
        });
    }
    bool AddVertices(int base, const std::uint8_t* xyz, int count) {
        assert(base >= 0 && std::size_t(base) * 3 <= mesh_.positions.size() && count > 0 && xyz != nullptr);
        const std::size_t end = (std::size_t(base) + std::size_t(count)) * 3;
        if (end > mesh_.positions.size() && !Sized([&] { mesh_.positions.resize(end); })) return false;
        std::memcpy(mesh_.positions.data() + std::size_t(base) * 3, xyz, std::size_t(count) * 3 * sizeof(float));
        return true;
    }
    bool AddFaces(int base, int count) {
        assert(base >= 0 && std::size_t(base) <= mesh_.materialIds.size() && count > 0);
        const std::size_t end = std::size_t(base) + std::size_t(count);
        if (end > mesh_.materialIds.size() && !ResizeFaces(int(end))) return false;
        std::fill_n(mesh_.materialIds.begin() + base, count, 0u);
        return true;
    }
    void SetCorners(int face, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        assert(face >= 0 && std::size_t(face) < mesh_.materialIds.size());
        uint32_t* corners = mesh_.indices.data() + std::size_t(face) * 3;
        corners[0] = a;
        corners[1] = b;
        corners[2] = c;
    }
    void SetFaceInfo(int face, std::uint32_t, std::uint32_t materialId) {
        assert(face >= 0 && std::size_t(face) < mesh_.materialIds.size());
        mesh_.materialIds[std::size_t(face)] = materialId;
    }
    void Clear() { mesh_ = TriangleMesh(); }
    void VoxelJoined(int32_t index, const MeshVoxel& voxel) {
        if (pairs_) pairs_->AddVoxel(index, voxel);
        if (progress_) progress_->Report("reading voxels", uint64_t(index) + 1, uint64_t(numVoxels_));
    }

private:
    template <typename Resize>
    static bool Sized(Resize resize) {
        try {
            resize();
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
    }

    TriangleMesh& mesh_;
    FaceVaryingJoin* pairs_;
    Progress* progress_;
    int32_t numVoxels_;
};

}  // namespace

bool ReadVrmesh(const std::string& path, bool preview, TriangleMesh* out, std::string* error, Progress* progress) {
    assert(out && error);
    *out = TriangleMesh();
    VoxelMeshFile reader;
    if (!reader.Open(path.c_str())) {
        *error = reader.GetOpenErrorText();
        return false;
    }
    // The preview holds positions and faces only.
    FaceVaryingJoin pairs;
    TriangleMeshSink sink(*out, preview ? nullptr : &pairs, progress, reader.GetNumVoxels());
    std::vector<std::string> names;
    KRV::MeshFileRequest request;
    request.voxelFlag = preview ? VOXEL_FLAG_PREVIEW : VOXEL_FLAG_GEOMETRY;
    request.materialNames = &names;
    KRV::AssembledMesh assembled;
    const bool assembledOk = KRV::AssembleMeshFile(reader, sink, request, assembled, *error);
    reader.Close();
    if (!assembledOk) return false;

    // The converter's own checks on top of the plug-in's.
    const uint32_t largestId =
        out->materialIds.empty() ? 0 : *std::max_element(out->materialIds.begin(), out->materialIds.end());
    if (out->indices.empty())
        *error = preview ? "the file has no preview triangles" : "the file has no geometry triangles";
    else if (largestId > kMaxMaterialId) *error = "material id " + std::to_string(largestId) + " is out of range";
    if (out->indices.empty() || largestId > kMaxMaterialId) {
        *out = TriangleMesh();
        return false;
    }
    out->materialNames.resize(std::size_t(largestId) + 1);
    for (uint32_t id = 0; id <= largestId; ++id)
        out->materialNames[id] = id < names.size() && !names[id].empty() ? names[id] : "Material_" + std::to_string(id);
    if (!preview && !pairs.ApplyTo(out, error)) {
        *out = TriangleMesh();
        return false;
    }
    return true;
}

}  // namespace convert
