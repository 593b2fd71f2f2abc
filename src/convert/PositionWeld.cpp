// Open-addressing tables keyed by the position's 96 bits, one per shard of the hash space, each
// filled by its own thread: every thread reads all positions in order but inserts only its
// shard's, so the tables stay small and the threads share nothing they write.
#include "convert/PositionWeld.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace convert {
namespace {

uint64_t Hash(const float* p) {
  uint32_t key[3];
  std::memcpy(key, p, 12);
  // The low bits of coordinates on a grid are often all zero: mix every bit into the top ones
  // (murmur's finaliser).
  uint64_t h = (uint64_t(key[0]) | uint64_t(key[1]) << 32) ^ (uint64_t(key[2]) * 0x9E3779B97F4A7C15ull);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

struct Shard {
  std::vector<float> unique;
  std::vector<uint32_t> localIds;  // per vertex of the shard, in vertex order
};

void FillShard(const float* positions, std::size_t vertexCount, unsigned shard, int shardBits, Shard* out) {
  std::size_t expected = (vertexCount >> shardBits) + 16, size = 16;
  int bits = 4;
  while (size < expected * 2) size <<= 1, ++bits;
  const std::size_t mask = size - 1;
  constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<uint32_t> table(size, kEmpty);
  out->unique.reserve(expected * 3);
  out->localIds.reserve(expected);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    const float* p = positions + 3 * v;
    const uint64_t h = Hash(p);
    if (shardBits && (h >> (64 - shardBits)) != shard) continue;
    for (std::size_t slot = static_cast<std::size_t>(h >> (64 - shardBits - bits)) & mask;; slot = (slot + 1) & mask) {
      const uint32_t entry = table[slot];
      if (entry == kEmpty) {
        const uint32_t id = static_cast<uint32_t>(out->unique.size() / 3);
        table[slot] = id;
        out->unique.insert(out->unique.end(), p, p + 3);
        out->localIds.push_back(id);
        break;
      }
      if (std::memcmp(&out->unique[3 * std::size_t(entry)], p, 12) == 0) {
        out->localIds.push_back(entry);
        break;
      }
    }
  }
}

}  // namespace

std::vector<float> WeldPositions(const float* positions, std::size_t vertexCount, std::vector<uint32_t>* remap) {
  remap->assign(vertexCount, 0);
  // Small meshes in one shard; big ones in up to eight.
  int shardBits = 0;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  while (shardBits < 3 && (2u << shardBits) <= cores && (vertexCount >> shardBits) > 100000) ++shardBits;
  const unsigned shards = 1u << shardBits;
  std::vector<Shard> parts(shards);
  std::vector<std::thread> threads;
  for (unsigned s = 1; s < shards; ++s)
    threads.emplace_back(FillShard, positions, vertexCount, s, shardBits, &parts[s]);
  FillShard(positions, vertexCount, 0, shardBits, &parts[0]);
  for (std::thread& t : threads) t.join();

  std::vector<uint32_t> base(shards, 0);
  std::size_t total = 0;
  for (unsigned s = 0; s < shards; ++s) base[s] = static_cast<uint32_t>(total), total += parts[s].unique.size() / 3;
  std::vector<float> unique;
  unique.reserve(total * 3);
  for (const Shard& part : parts) unique.insert(unique.end(), part.unique.begin(), part.unique.end());
  // Each shard's ids were handed out in vertex order: walk the vertices once more to place them.
  std::vector<std::size_t> next(shards, 0);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    const unsigned s = shardBits ? static_cast<unsigned>(Hash(positions + 3 * v) >> (64 - shardBits)) : 0;
    (*remap)[v] = base[s] + parts[s].localIds[next[s]++];
  }
  return unique;
}

}  // namespace convert
