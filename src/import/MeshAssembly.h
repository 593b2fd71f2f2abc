// Joins the geometry voxels of a .vrmesh file into one host triangle mesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/MeshSizeHint.h"

class Mesh;
class VoxelMesh;
class VoxelMeshFile;

namespace KRV {

// Fills mesh from every voxel flagged VOXEL_FLAG_GEOMETRY, in file order, holding one voxel
// at a time; voxels without the flag are never loaded. Face indices are offset by the vertex
// count before the voxel, face info lands on the voxel's own faces, and materialNames takes
// the names of the last voxel with a name channel (as many as distinct ids were seen by then).
//
// Nothing in the file is trusted:
//  - refused (false, the mesh left empty, the outputs untouched, error saying which voxel and
//    channel): a vertex, face, face-info or (when names are wanted) name channel whose element
//    size differs from its layout, whose count is negative or whose data is missing or short;
//    a face corner beyond the vertices the face may use; a mesh past the host's int counts or
//    its memory; (BuildMeshFromVoxels) table entries that share one block, found from the
//    table before anything loads. (A geometry voxel whose block the file cuts off loads without channels,
//    which the reader cannot tell from a voxel that has none; the mesh import refuses such a
//    file before assembling, from ReadMeshSizeHint.)
//  - skipped: face-info entries beyond the mesh's faces (a face-info channel longer than its
//    face channel), names beyond those the name channel holds, the part of a name past 259
//    characters when its field has no terminating zero.
// The reader is closed before returning, either way.
//
// With a size hint the mesh arrays are allocated once for the whole file up front and trimmed
// to what was used at the end; without one, or where the hint falls short, they grow once
// per voxel and channel.
bool BuildMeshFromVoxels(VoxelMeshFile& reader, Mesh& mesh, std::int32_t* materialCount,
                         std::vector<std::string>* materialNames, std::string* error = nullptr,
                         const MeshSizeHint* hint = nullptr);

// The same over any voxel source, which is left open.
bool AssembleVoxels(VoxelMesh& source, Mesh& mesh, std::int32_t* materialCount,
                    std::vector<std::string>* materialNames, std::string* error = nullptr,
                    const MeshSizeHint* hint = nullptr);

}  // namespace KRV
