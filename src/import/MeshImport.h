// Importing a .vrmesh file as an editable mesh node.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gateway/HostServices.h"

namespace meshfile {
class VoxelMeshFile;
}

namespace KRV {

// Reads the file, joins its geometry voxels into one mesh on a new node named after the file
// (base name and the next free number), tags it "FromVRMesh" with a fresh instance key, turns
// it by the inverse of a non-perspective active view, gives it materials when
// GenerateMaterials is set, refreshes the dialog's lists and redraws. True when a node was
// made. A file that cannot be read or is damaged is refused with "Failed to load mesh" and,
// on a second line, the file and what is wrong; the scene is then unchanged.
bool ImportAsMesh(const char* path);

// Opens path with reader, assembles (BuildMeshFromVoxels), then makes, names and tags the node. The node is made
// only once the mesh is whole; on any failure there is no node and the user has been told.
// node may be null.
bool CreateMeshNode(meshfile::VoxelMeshFile& reader, const char* path, std::int32_t& materialCount, INode** node,
                    std::vector<std::string>& materialNames);

}  // namespace KRV
