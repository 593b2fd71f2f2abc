// Joins the geometry voxels of a .vrmesh file into one host triangle mesh.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assembly/MeshSizeHint.h"

class Mesh;
namespace meshfile {
class VoxelMesh;
class VoxelMeshFile;
}  // namespace meshfile

namespace KRV {

// Fills mesh from the geometry voxels of the file open in reader by AssembleMeshFile
// (assembly/MeshFileAssembly.h, which holds every refusal: what is joined, refused and skipped).
// On refusal the mesh is left empty, the outputs untouched and error says why. The reader is
// closed before returning, either way. materialCount and materialNames (each optional) receive
// the assembly's count of material ids and its names.
bool BuildMeshFromVoxels(meshfile::VoxelMeshFile& reader, Mesh& mesh, std::int32_t* materialCount,
                         std::vector<std::string>* materialNames, std::string* error = nullptr);

// JoinGeometryVoxels alone over any voxel source, which is left open: no file-level refusals,
// and the mesh grows voxel by voxel unless a hint is given.
bool AssembleVoxels(meshfile::VoxelMesh& source, Mesh& mesh, std::int32_t* materialCount,
                    std::vector<std::string>* materialNames, std::string* error = nullptr,
                    const MeshSizeHint* hint = nullptr);

}  // namespace KRV
