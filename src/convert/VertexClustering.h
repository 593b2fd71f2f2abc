// A cheap first reduction of a big mesh: vertex clustering on a uniform grid.
#pragma once

#include <cstdint>
#include <vector>

namespace convert {

// Joins the corners in each cell of a uniform grid into one vertex and keeps, in their order, the
// triangles whose corners lie in three different cells; a cell's vertex is the lowest-numbered
// corner of those triangles in it. The cell is sized so that about `targetVertices` cells meet
// the surface. The result's indices point into `positions` (3 floats each, all finite). Empty
// when the mesh has no area, or when the grid would need more cells along a side or more
// occupied cells than it can number. The same for every thread count.
std::vector<uint32_t> ClusterVertices(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                                      std::size_t indexCount, std::size_t targetVertices, unsigned threads = 0);

}  // namespace convert
