// How large the assembled mesh will be, read from the channel headers alone, so the mesh
// arrays can be allocated once instead of growing (and copying) voxel by voxel.
#pragma once

#include <cstdint>
#include <string>

#include "meshfile/VoxelFlags.h"

namespace meshfile {
class VoxelMeshFile;
}

namespace KRV {

struct MeshSizeHint {
    int vertices = 0;
    int faces = 0;
    // A voxel whose block the reader would load as empty because the file ends before
    // its channel count or headers ("voxel 3: ..."), empty when there is none. The reader cannot
    // tell such a voxel from one without channels, so without this the import would drop its
    // geometry in silence.
    std::string damage;
};

// Sums the vertex and face counts that the headers of the voxels flagged voxelFlag (the
// geometry's unless asked otherwise) in the file open in reader claim, reading only each block's
// channel count and headers, through the reader's own file. Only a hint: a claim whose bytes
// cannot lie in the file is left out, so a damaged header cannot ask for more than the file could
// hold, and the assembly checks every channel again when it loads it. Zero counts when the file's
// size is unknown. Also names the first of those voxels whose block the file cuts off (see damage).
MeshSizeHint ReadMeshSizeHint(meshfile::VoxelMeshFile& reader, std::uint32_t voxelFlag = meshfile::VOXEL_FLAG_GEOMETRY);

}  // namespace KRV
