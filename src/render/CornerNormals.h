// Per-corner normals for smooth shading: from a mesh's smoothing groups, as 3ds Max derives its
// vertex normals, or from a face-varying normal pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// Three normals (x, y, z each) per triangle, in corner order: a corner of a face with smoothing
// group bits takes the area-weighted normals of the faces around its vertex that share a bit
// with it; a face without bits (group 0) takes its own normal. A corner whose sum has no length
// gets (0, 0, 0), which the canvas shades as the face.
// Indices must lie below `vertexCount`.
std::vector<float> SmoothingGroupNormals(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                                         const uint32_t* groups, std::size_t triangleCount);

}  // namespace render
