// Joins the geometry voxels of a .vrmesh file into flat arrays, exactly as the plug-in's mesh
// assembly (import/MeshAssembly) fills a host mesh, without the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/MeshSizeHint.h"

class VoxelMesh;

namespace pyvrmesh {

// Storage the assembly fills: per vertex three floats; per face three corners, a material id
// (the low 16 bits the host keeps) and a smoothing-group word. Growing keeps what is filled and
// may move the arrays; the pointers are read again after every call.
class MeshArrayStore {
public:
    virtual ~MeshArrayStore() = default;
    // Room for exactly `count` elements (more or fewer than now); false, nothing changed, when
    // memory runs out.
    virtual bool ResizeVertices(std::int64_t count) = 0;
    virtual bool ResizeFaces(std::int64_t count) = 0;
    virtual std::int64_t VertexCapacity() const = 0;
    virtual std::int64_t FaceCapacity() const = 0;
    virtual float* Vertices() = 0;          // 3 per vertex
    virtual std::uint32_t* Faces() = 0;     // 3 per face
    virtual std::uint16_t* MaterialIds() = 0;
    virtual std::uint32_t* SmoothingGroups() = 0;
};

struct AssembledCounts {
    int vertices = 0;
    int faces = 0;
    std::int32_t materialCount = 0;  // distinct material ids below 1000
};

// The plug-in's assembly over any voxel source, left open: the same voxels, offsets, face
// info, names and the same refusals with the same reason text (in `error`). A new face gets
// material id 0 and smoothing group 0 until face info reaches it, as in a new host face.
// With a hint the arrays are sized once up front; they grow geometrically where it falls short
// and end at exactly `counts` elements. On refusal the store is emptied.
// `materialNames` is replaced only when a geometry voxel has a name channel.
bool AssembleArrays(VoxelMesh& source, MeshArrayStore& store, const KRV::MeshSizeHint* hint,
                    std::vector<std::string>* materialNames, AssembledCounts& counts, std::string& error);

}  // namespace pyvrmesh
