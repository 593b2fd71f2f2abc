// Vertex clustering over a hash of the occupied cells, filled on several threads. Work is cut
// into chunks of fixed size whose partial results are combined in chunk order, so the grid, and
// with it the result, does not depend on how many threads share the chunks.
#include "convert/VertexClustering.h"

#include <cassert>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "convert/WorkerThreads.h"

namespace convert {
namespace {

constexpr std::size_t kChunk = std::size_t(1) << 16;
constexpr uint64_t kNoKey = ~uint64_t(0);
// A cell is numbered by 21 bits per axis.
constexpr int kAxisBits = 21;
constexpr double kAxisCells = double(uint32_t(1) << kAxisBits);
// A plane of area A crosses about (|nx| + |ny| + |nz|) A / h^2 cells of side h: 1.5 A / h^2 on
// average over its orientations.
constexpr double kCellsPerArea = 1.5;

// Runs body(first, last) over the chunks of [0, count), each chunk on one of `threads` threads.
template <typename Body>
void ForChunks(std::size_t count, unsigned threads, const Body& body) {
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    const unsigned used = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, chunks)));
    OnThreads(used, [&](unsigned k) {
        for (std::size_t c = k; c < chunks; c += used) body(c, c * kChunk, std::min(count, (c + 1) * kChunk));
    });
}

// Murmur's finaliser: cells next to each other land far apart in the table.
uint64_t Mix(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

struct Extent {
    double lo[3] = {INFINITY, INFINITY, INFINITY};
    double hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    double area = 0;
};

}  // namespace

std::vector<uint32_t> ClusterVertices(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                                      std::size_t indexCount, std::size_t targetVertices, unsigned threads) {
    assert((positions || vertexCount == 0) && (indices || indexCount == 0));
    threads = WorkerCount(threads);
    const std::size_t triangles = indexCount / 3;
    if (triangles == 0 || vertexCount == 0 || targetVertices == 0) return {};
    const float* const p = positions;

    // The grid's origin is the corner of the box of all vertices; its cell comes from the area of
    // every fourth triangle, which tells the surface's size well enough at a quarter of the cost.
    std::vector<Extent> boxes((vertexCount + kChunk - 1) / kChunk), areas((triangles + kChunk - 1) / kChunk);
    ForChunks(vertexCount, threads, [&](std::size_t c, std::size_t first, std::size_t last) {
        Extent& e = boxes[c];
        for (std::size_t v = first; v < last; ++v)
            for (int a = 0; a < 3; ++a)
                e.lo[a] = std::min(e.lo[a], double(p[3 * v + a])), e.hi[a] = std::max(e.hi[a], double(p[3 * v + a]));
    });
    ForChunks(triangles, threads, [&](std::size_t c, std::size_t first, std::size_t last) {
        for (std::size_t t = first; t < last; t += 4) {
            const float* corner[3];
            for (int k = 0; k < 3; ++k) corner[k] = p + 3 * std::size_t(indices[3 * t + k]);
            double u[3], w[3];
            for (int a = 0; a < 3; ++a)
                u[a] = double(corner[1][a]) - corner[0][a], w[a] = double(corner[2][a]) - corner[0][a];
            const double cx = u[1] * w[2] - u[2] * w[1], cy = u[2] * w[0] - u[0] * w[2], cz = u[0] * w[1] - u[1] * w[0];
            areas[c].area += 2.0 * std::sqrt(cx * cx + cy * cy + cz * cz);
        }
    });
    Extent whole;
    for (const Extent& e : boxes)
        for (int a = 0; a < 3; ++a)
            whole.lo[a] = std::min(whole.lo[a], e.lo[a]), whole.hi[a] = std::max(whole.hi[a], e.hi[a]);
    for (const Extent& e : areas) whole.area += e.area;
    const double side = std::sqrt(kCellsPerArea * whole.area / double(targetVertices));
    if (!(side > 0) || !std::isfinite(side)) return {};
    const double scale = 1.0 / side;
    for (int a = 0; a < 3; ++a)
        if (!((whole.hi[a] - whole.lo[a]) * scale < kAxisCells - 1)) return {};

    // Occupied cells, at most half the table.
    std::size_t capacity = 16;
    int bits = 4;
    while (capacity < 4 * targetVertices && capacity < 2 * vertexCount) capacity <<= 1, ++bits;
    if (capacity > (std::size_t(1) << 31)) return {};
    const std::size_t mask = capacity - 1, limit = capacity / 2;
    std::unique_ptr<uint64_t[]> keys(new uint64_t[capacity]);
    ForChunks(capacity, threads, [&](std::size_t, std::size_t first, std::size_t last) {
        std::memset(&keys[first], 0xFF, (last - first) * sizeof(uint64_t));
    });
    std::atomic<std::size_t> occupied{0};
    std::atomic<bool> full{false};
    // cellOf[v]: the slot of v's cell.
    std::vector<uint32_t> cellOf(vertexCount);
    ForChunks(vertexCount, threads, [&](std::size_t, std::size_t first, std::size_t last) {
        // Vertices in a row often share a cell: the last one found is tried first.
        uint64_t lastKey = kNoKey;
        uint32_t lastSlot = 0;
        for (std::size_t v = first; v < last && !full.load(std::memory_order_relaxed); ++v) {
            uint64_t key = 0;
            for (int a = 0; a < 3; ++a) {
                const double q = std::floor((double(p[3 * v + a]) - whole.lo[a]) * scale);
                key = key << kAxisBits | static_cast<uint64_t>(std::clamp(q, 0.0, kAxisCells - 1));
            }
            if (key == lastKey) {
                cellOf[v] = lastSlot;
                continue;
            }
            for (std::size_t slot = static_cast<std::size_t>(Mix(key) >> (64 - bits)) & mask;;
                 slot = (slot + 1) & mask) {
                std::atomic_ref<uint64_t> cell(keys[slot]);
                uint64_t held = cell.load(std::memory_order_relaxed);
                if (held == kNoKey && cell.compare_exchange_strong(held, key, std::memory_order_relaxed)) {
                    if (occupied.fetch_add(1, std::memory_order_relaxed) + 1 > limit)
                        full.store(true, std::memory_order_relaxed);
                    held = key;
                }
                if (held != key) continue;
                cellOf[v] = lastSlot = static_cast<uint32_t>(slot);
                lastKey = key;
                break;
            }
        }
    });
    if (full.load()) return {};
    keys.reset();

    // The triangles that keep three cells (told apart by their slots), in order, each chunk its
    // own; a cell's vertex is the lowest corner of those triangles in it, so always one in use.
    std::unique_ptr<uint32_t[]> lowest(new uint32_t[capacity]);
    ForChunks(capacity, threads, [&](std::size_t, std::size_t first, std::size_t last) {
        std::memset(&lowest[first], 0xFF, (last - first) * sizeof(uint32_t));
    });
    std::vector<std::vector<uint32_t>> kept(areas.size());
    ForChunks(triangles, threads, [&](std::size_t c, std::size_t first, std::size_t last) {
        for (std::size_t t = first; t < last; ++t) {
            const uint32_t* corner = &indices[3 * t];
            const uint32_t a = cellOf[corner[0]], b = cellOf[corner[1]], d = cellOf[corner[2]];
            if (a == b || b == d || d == a) continue;
            kept[c].insert(kept[c].end(), {a, b, d});
            for (int k = 0; k < 3; ++k) {
                std::atomic_ref<uint32_t> least(lowest[kept[c].end()[k - 3]]);
                uint32_t now = least.load(std::memory_order_relaxed);
                while (corner[k] < now && !least.compare_exchange_weak(now, corner[k], std::memory_order_relaxed)) {
                }
            }
        }
    });
    cellOf = std::vector<uint32_t>();
    std::vector<std::size_t> start(kept.size() + 1, 0);
    for (std::size_t c = 0; c < kept.size(); ++c) start[c + 1] = start[c] + kept[c].size();
    std::vector<uint32_t> result(start.back());
    // One call per chunk of triangles.
    ForChunks(kept.size() * kChunk, threads, [&](std::size_t c, std::size_t, std::size_t) {
        for (std::size_t i = 0; i < kept[c].size(); ++i) result[start[c] + i] = lowest[kept[c][i]];
    });
    return result;
}

}  // namespace convert
