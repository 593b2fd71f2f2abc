// Smoothing groups from source normals: faces meeting at an edge whose two ends carry the same
// normal on both sides are smoothed together; a hard edge separates their groups.
#pragma once

#include <cstdint>
#include <vector>

namespace convert {

// `corners`: three vertex ids per triangle, ids shared where corners were welded.
// `cornerNormals`: three x, y, z per corner (9 floats per triangle), or null when the source
// had no normals; then every face is in group 1 (all smooth), as nothing tells edges apart.
// Returns one group word per triangle: faces joined across smooth edges form one region with
// one bit; regions that touch across a hard edge get different bits where 32 allow. An edge of
// more than two faces (non-manifold) is hard: each face around it differs from the next.
std::vector<uint32_t> SmoothingGroups(const uint32_t* corners, const float* cornerNormals, std::size_t triangleCount);

}  // namespace convert
