// One pass over the vertices through an open-addressing table keyed by the position's 96 bits:
// linear in the vertices, where a weld through the index buffer visits every corner.
#include "convert/PositionWeld.h"

#include <cstring>

namespace convert {

std::vector<float> WeldPositions(const float* positions, std::size_t vertexCount, std::vector<uint32_t>* remap) {
  remap->assign(vertexCount, 0);
  std::size_t size = 16;
  int bits = 4;
  while (size < vertexCount * 2) size <<= 1, ++bits;
  const std::size_t mask = size - 1;
  constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<uint32_t> table(size, kEmpty);
  std::vector<float> unique;
  unique.reserve(vertexCount * 3);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    uint32_t key[3];
    std::memcpy(key, positions + 3 * v, 12);
    // The low bits of coordinates on a grid are often all zero: mix every bit into the top ones
    // (murmur's finaliser) and index by those.
    uint64_t h = (uint64_t(key[0]) | uint64_t(key[1]) << 32) ^ (uint64_t(key[2]) * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    for (std::size_t slot = static_cast<std::size_t>(h >> (64 - bits)) & mask;; slot = (slot + 1) & mask) {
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
