// The normals and texture-coordinate sets of a .vrmesh file's geometry, joined voxel by voxel as
// ReadVrmesh's assembly takes the voxels, then onto the TriangleMesh it made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/TriangleMesh.h"
#include "meshfile/FileLayout.h"
#include "meshfile/MeshVoxel.h"

namespace convert {

// Joins each face-varying pair of the geometry voxels into one set of values with per-corner
// indices; a pair some voxels lack gives their corners zeros.
class FaceVaryingJoin {
public:
    FaceVaryingJoin();

    // The next geometry voxel as the assembly joined it: its faces are the mesh's next ones.
    // After a pair that does not fit its voxel the rest are passed over.
    void AddVoxel(int32_t index, const meshfile::MeshVoxel& voxel);

    // Splits the vertices whose corners differ in any pair, so that `mesh` (the assembly's, of
    // the voxels added) gets per-vertex normals and texture coordinates and keeps every corner's
    // position. Without pairs `mesh` stays as it is. False with "voxel V channel C: ..." for a
    // pair that did not fit its voxel, or when `mesh` is not of the voxels added.
    bool ApplyTo(TriangleMesh* mesh, std::string* error);

private:
    // One pair joined over the voxels: its values and each corner's index among them (kNone for
    // corners of voxels without the pair).
    struct JoinedPair {
        int components = 0;
        MeshBuffer<float> values;
        std::vector<uint32_t> corners;
        bool present = false;
    };
    static constexpr int kPairs = 1 + meshfile::format::kMaxUvSets;  // normals, then the sets

    JoinedPair pairs_[kPairs];
    std::size_t corners_ = 0;             // corners of the voxels added
    std::vector<std::size_t> voxelEnds_;  // where each voxel's corners end
    std::string problem_;
};

}  // namespace convert
