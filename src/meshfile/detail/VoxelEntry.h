// VoxelEntry: one row of the reader's voxel table.
#pragma once

#include <cstdint>

#include "meshfile/MeshBox.h"
#include "meshfile/MeshVoxel.h"

namespace meshfile::detail {

struct VoxelEntry {
    uint64_t fileOffset = 0;  // where the voxel's channel block starts
    MeshBox bbox;
    uint32_t flags = 0;
    int32_t refCount = 0;  // holds on the voxel; channels are loaded exactly while above 0
    MeshVoxel voxel;       // its index is the row's own
};

}  // namespace meshfile::detail
