// What a .vrmesh file must be for its mesh to be taken, and the taking, in one place and without
// a host: the plug-in's mesh import (into the host mesh), the Python module's f.mesh() (NumPy
// arrays) and the converter's reading of .vrmesh (a TriangleMesh) each call AssembleMeshFile
// with a sink of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assembly/MeshSizeHint.h"
#include "assembly/VoxelAssembly.h"
#include "meshfile/VoxelFlags.h"
#include "meshfile/VoxelMeshFile.h"

namespace KRV {

struct MeshFileRequest {
    // The voxels joined: the geometry's, or with VOXEL_FLAG_PREVIEW the preview's.
    std::uint32_t voxelFlag = meshfile::VOXEL_FLAG_GEOMETRY;
    // Receives the material names as JoinGeometryVoxels gives them; names are not read when null.
    std::vector<std::string>* materialNames = nullptr;
    // Where the voxels load from when not straight from the reader (the Python module loads them
    // without the interpreter lock): a source over the reader itself.
    meshfile::VoxelMesh* loads = nullptr;
};

// Fills sink from the voxels of the file open in reader, or refuses the file: false, the sink
// cleared, the names untouched and error saying why, for
//  1. a table whose entries share a block ("voxels 0 and 5 share the block at offset 12"), from
//     the table alone before any block is read: each entry would join the same geometry again,
//     a mesh far larger than the file;
//  2. a joined voxel whose block the file cuts off (the reader would load it without channels,
//     as if it had none) or whose block runs into the next block, found by ReadMeshSizeHint,
//     which also sizes the sink once for the whole mesh;
//  3. whatever JoinGeometryVoxels refuses (assembly/VoxelAssembly.h holds those rules, and what it
//     skips instead of refusing).
// The reader is left open. A caller with stricter needs (the converter writes other formats)
// checks the assembled result on top of this, never instead of it.
template <AssemblySink Sink>
bool AssembleMeshFile(meshfile::VoxelMeshFile& reader, Sink& sink, const MeshFileRequest& request,
                      AssembledMesh& result, std::string& error) {
    std::string refusal = reader.GetSharedBlockText();
    MeshSizeHint hint;
    if (refusal.empty()) {
        hint = ReadMeshSizeHint(reader, request.voxelFlag);
        refusal = std::move(hint.damage);
    }
    if (!refusal.empty()) {
        sink.Clear();
        error = std::move(refusal);
        return false;
    }
    meshfile::VoxelMesh& source = request.loads ? *request.loads : reader;
    return JoinGeometryVoxels(source, sink, &hint, request.materialNames, result, error, request.voxelFlag);
}

}  // namespace KRV
