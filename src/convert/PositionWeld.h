// Joins vertices at the same position, bit for bit.
#pragma once

#include <cstdint>
#include <vector>

namespace convert {

// remap[v] := the index of v's position among the distinct positions, in order of first
// appearance; returns those positions (x, y, z each). -0 and +0 differ, as do NaNs of other bits.
std::vector<float> WeldPositions(const float* positions, std::size_t vertexCount, std::vector<uint32_t>* remap);

}  // namespace convert
