// Joins vertices at the same position, bit for bit.
#pragma once

#include <cstdint>

#include "convert/MeshBuffer.h"

namespace convert {

// remap[v] := the index of v's position among the distinct positions, in order of first
// appearance; returns those positions (x, y, z each). -0 and +0 differ, as do NaNs of other bits.
// `threads` 0 takes up to eight for large inputs; the result is the same for every count.
MeshBuffer<float> WeldPositions(const float* positions, std::size_t vertexCount, MeshBuffer<uint32_t>* remap,
                                unsigned threads = 0);

// The same weld on one thread for values of `components` floats (2 or 3): texture coordinates
// and normals of one voxel's corners.
MeshBuffer<float> WeldValues(const float* values, std::size_t count, int components, MeshBuffer<uint32_t>* remap);

}  // namespace convert
