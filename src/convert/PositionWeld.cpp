// One pass over the vertices through an open-addressing table keyed by the position's 96 bits:
// linear in the vertices, where a weld through the index buffer visits every corner.
#include "convert/PositionWeld.h"

#include <cstring>

namespace convert {

std::vector<float> WeldPositions(const float* positions, std::size_t vertexCount, std::vector<uint32_t>* remap) {
  remap->assign(vertexCount, 0);
  std::size_t size = 16;
  while (size < vertexCount * 2) size <<= 1;
  const std::size_t mask = size - 1;
  constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<uint32_t> table(size, kEmpty);
  std::vector<float> unique;
  unique.reserve(vertexCount * 3);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    uint32_t key[3];
    std::memcpy(key, positions + 3 * v, 12);
    uint64_t h = (uint64_t(key[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(key[1]) * 0xC2B2AE3D27D4EB4Full) ^
                 (uint64_t(key[2]) * 0x165667B19E3779F9ull);
    h ^= h >> 29;
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
      const uint32_t entry = table[slot];
      if (entry == kEmpty) {
        const uint32_t id = static_cast<uint32_t>(unique.size() / 3);
        table[slot] = id;
        unique.insert(unique.end(), positions + 3 * v, positions + 3 * v + 3);
        (*remap)[v] = id;
        break;
      }
      if (std::memcmp(&unique[3 * std::size_t(entry)], key, 12) == 0) {
        (*remap)[v] = entry;
        break;
      }
    }
  }
  return unique;
}

}  // namespace convert
