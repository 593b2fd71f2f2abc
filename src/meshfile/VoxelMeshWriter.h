// VoxelMeshWriter: a .vrmesh file written voxel by voxel, for writers that make each voxel as
// they go and have no voxel source to save.
#pragma once

#include <cstdint>
#include <memory>

#include "meshfile/MeshBox.h"
#include "meshfile/MeshVoxel.h"

namespace meshfile {

class RawFile;

class VoxelMeshWriter {
public:
    // Writes the header to `out`, open and positioned where the file starts; `out` outlives the
    // writer.
    explicit VoxelMeshWriter(RawFile& out);
    ~VoxelMeshWriter();
    VoxelMeshWriter(const VoxelMeshWriter&) = delete;
    VoxelMeshWriter& operator=(const VoxelMeshWriter&) = delete;

    // Writes one voxel's block and keeps its table entry: false when this or an earlier step of
    // the save failed (a write, seek or position query, or memory for the entry or the state).
    bool Save(const MeshVoxel& voxel, const MeshBox& box, uint32_t flags);
    // Writes the table after the last block and fills in its offset: false when any step of the
    // save failed, and then no table is written, so the file never passes for a mesh file. Once;
    // the writer saves nothing more afterwards.
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace meshfile
