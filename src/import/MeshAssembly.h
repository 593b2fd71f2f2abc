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

// Fills mesh from the geometry voxels of the file open in reader by JoinGeometryVoxels
// (import/VoxelAssembly.h, which holds the rules: what is joined, refused and skipped). On
// refusal the mesh is left empty, the outputs untouched and error says why. Before any block
// loads, a table whose entries share one block is refused too (GetSharedBlockText): each entry
// would join the same geometry again. The reader is closed before returning, either way.
// materialCount and materialNames (each optional) receive the assembly's count of material ids
// and its names. With a size hint the mesh is allocated once.
bool BuildMeshFromVoxels(VoxelMeshFile& reader, Mesh& mesh, std::int32_t* materialCount,
                         std::vector<std::string>* materialNames, std::string* error = nullptr,
                         const MeshSizeHint* hint = nullptr);

// The same over any voxel source, which is left open.
bool AssembleVoxels(VoxelMesh& source, Mesh& mesh, std::int32_t* materialCount, std::vector<std::string>* materialNames,
                    std::string* error = nullptr, const MeshSizeHint* hint = nullptr);

}  // namespace KRV
