// How large the assembled mesh will be, read from the channel headers alone, so the mesh
// arrays can be allocated once instead of growing (and copying) voxel by voxel.
#pragma once

#include <cstdint>
#include <string>

class VoxelMeshFile;

namespace KRV {

struct MeshSizeHint {
    int vertices = 0;
    int faces = 0;
    // A geometry voxel whose block the reader would load as empty because the file ends before
    // its channel count or headers ("voxel 3: ..."), empty when there is none. The reader cannot
    // tell such a voxel from one without channels, so without this the import would drop its
    // geometry in silence.
    std::string damage;
};

// Sums the vertex and face counts that the headers of the geometry voxels of the file open in
// reader claim, reading only each block's channel count and headers, through the reader's own
// file. Only a hint: a claim whose bytes cannot lie in the file is left out, so a damaged
// header cannot ask for more than the file could hold, and the assembly checks every channel
// again when it loads it. Zero counts when the file's size is unknown.
// Also names the first geometry voxel whose block the file cuts off (see damage).
MeshSizeHint ReadMeshSizeHint(VoxelMeshFile& reader);
// The same through a second handle on path (zero counts when it cannot be opened), for callers
// whose reader reads from a source of its own.
MeshSizeHint ReadMeshSizeHint(const char* path, const VoxelMeshFile& reader);

}  // namespace KRV
