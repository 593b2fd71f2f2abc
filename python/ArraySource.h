// A voxel source over arrays the caller keeps alive, so the library's writer can save them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshfile/FaceVarying.h"
#include "meshfile/MeshBox.h"
#include "meshfile/MeshVoxel.h"
#include "meshfile/VoxelMesh.h"

namespace pyvrmesh {

// One voxel's arrays, already checked: element counts that fit the format, corners inside the
// voxel's vertices, names that fit their fields. Pointers are borrowed.
struct VoxelArrays {
    const float* vertices = nullptr;  // 3 per vertex
    std::int32_t numVertices = 0;
    const std::uint32_t* faces = nullptr;  // 3 per face
    std::int32_t numFaces = 0;
    const std::uint32_t* faceInfo = nullptr;  // 3 per face, or null for none
    bool hasMaterialNames = false;
    std::vector<std::string> materialNames;  // each at most 259 bytes, no zero byte
    // Normals and texture-coordinate sets: values and three indices per face, checked to fit.
    struct Pair {
        meshfile::FaceVaryingPair ids;
        const float* values = nullptr;
        std::int32_t numValues = 0;
        const std::uint32_t* corners = nullptr;  // 3 per face
    };
    std::vector<Pair> pairs;
    std::uint32_t flags = 0;
    meshfile::MeshBox box;  // the vertices' extent
};

// The box of `count` vertices; NaN coordinates widen nothing, no vertices give the empty box.
meshfile::MeshBox VertexExtent(const float* vertices, std::int64_t count);

// Each voxel is built from its arrays when the writer takes it and freed when it lets go, so a
// save holds one voxel's copy at a time: channels 0 (vertices), 1 (faces), then 6 (face info)
// and 7 (material names, 260-byte fields) when given, then the normal and texture-coordinate pairs.
class ArraySource final : public meshfile::VoxelMesh {
public:
    explicit ArraySource(std::vector<VoxelArrays> voxels) : voxels_(std::move(voxels)) {}
    ~ArraySource() = default;

    std::int32_t GetNumVoxels() const override { return std::int32_t(voxels_.size()); }
    meshfile::MeshBox& GetVoxelBBox(meshfile::MeshBox& out, std::int32_t index) const override;
    std::uint32_t GetVoxelFlags(std::int32_t index) const override;
    meshfile::MeshVoxel* GetVoxel(std::int32_t index, std::uint64_t* loadedBytes = nullptr) override;
    void ReleaseVoxel(meshfile::MeshVoxel* voxel, std::uint64_t* freedBytes = nullptr) override;

private:
    bool InRange(std::int32_t index) const { return index >= 0 && std::size_t(index) < voxels_.size(); }

    std::vector<VoxelArrays> voxels_;
    meshfile::MeshVoxel current_;  // the one voxel the writer holds
};

}  // namespace pyvrmesh
