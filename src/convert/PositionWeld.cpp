// One pass over the vertices through an open-addressing table keyed by the position's 96 bits:
// linear in the vertices, where a weld through the index buffer visits every corner. Large
// inputs fill the table on several threads, each slot keeping the lowest vertex of its
// position, then number those lowest vertices in order, which is the order of first appearance.
#include "convert/PositionWeld.h"

#include <cassert>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "convert/WorkerThreads.h"

namespace convert {
namespace {

constexpr uint32_t kEmpty = 0xFFFFFFFFu;

struct Table {
    std::size_t mask;
    int bits;

    explicit Table(std::size_t vertexCount) {
        std::size_t size = 16;
        bits = 4;
        while (size < vertexCount * 2) size <<= 1, ++bits;
        mask = size - 1;
    }
    // The low bits of coordinates on a grid are often all zero: mix every bit into the top ones
    // (murmur's finaliser) and index by those.
    std::size_t Home(const uint32_t key[3]) const {
        uint64_t h = (uint64_t(key[0]) | uint64_t(key[1]) << 32) ^ (uint64_t(key[2]) * 0x9E3779B97F4A7C15ull);
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return static_cast<std::size_t>(h >> (64 - bits)) & mask;
    }
};

// `components` floats per value (2 or 3); a missing third word of the key is 0.
MeshBuffer<float> WeldSerially(const float* values, std::size_t count, MeshBuffer<uint32_t>* remap, int components) {
    const Table shape(count);
    const std::size_t width = std::size_t(components), bytes = width * 4;
    std::vector<uint32_t> table(shape.mask + 1, kEmpty);
    MeshBuffer<float> unique;
    unique.reserve(count * width);
    for (std::size_t v = 0; v < count; ++v) {
        uint32_t key[3] = {0, 0, 0};
        std::memcpy(key, values + width * v, bytes);
        for (std::size_t slot = shape.Home(key);; slot = (slot + 1) & shape.mask) {
            const uint32_t entry = table[slot];
            if (entry == kEmpty) {
                const uint32_t id = static_cast<uint32_t>(unique.size() / width);
                table[slot] = id;
                unique.insert(unique.end(), values + width * v, values + width * (v + 1));
                (*remap)[v] = id;
                break;
            }
            if (std::memcmp(&unique[width * std::size_t(entry)], key, bytes) == 0) {
                (*remap)[v] = entry;
                break;
            }
        }
    }
    return unique;
}

MeshBuffer<float> WeldInParallel(const float* positions, std::size_t n, MeshBuffer<uint32_t>* remap, unsigned threads) {
    const Table shape(n);
    const std::size_t slots = shape.mask + 1;
    std::unique_ptr<uint32_t[]> table(new uint32_t[slots]);
    const auto from = [n, threads](unsigned k) { return n * k / threads; };
    OnThreads(threads, [&](unsigned k) {
        const std::size_t first = slots * k / threads, last = slots * (k + 1) / threads;
        std::memset(&table[first], 0xFF, (last - first) * sizeof(uint32_t));
    });
    // Each slot holds, in the end, the lowest vertex of its position. The positions are only
    // read, so a vertex found in a slot can be compared at once.
    OnThreads(threads, [&](unsigned k) {
        for (std::size_t v = from(k); v < from(k + 1); ++v) {
            uint32_t key[3];
            std::memcpy(key, positions + 3 * v, 12);
            // The slot is kept in remap[v] for the pass that reads the lowest vertex back.
            for (std::size_t slot = shape.Home(key);; slot = (slot + 1) & shape.mask) {
                std::atomic_ref<uint32_t> cell(table[slot]);
                uint32_t entry = cell.load(std::memory_order_relaxed);
                if (entry == kEmpty) {
                    if (cell.compare_exchange_strong(entry, static_cast<uint32_t>(v), std::memory_order_relaxed)) {
                        (*remap)[v] = static_cast<uint32_t>(slot);
                        break;
                    }
                    // Taken meanwhile: `entry` is now the vertex that took it.
                }
                if (std::memcmp(positions + 3 * std::size_t(entry), key, 12) != 0) continue;
                while (v < entry &&
                       !cell.compare_exchange_weak(entry, static_cast<uint32_t>(v), std::memory_order_relaxed)) {
                }
                (*remap)[v] = static_cast<uint32_t>(slot);
                break;
            }
        }
    });
    // remap[v] := the lowest vertex at v's position; `firsts` counts the lowest ones per slice.
    std::vector<std::size_t> firsts(threads + 1, 0);
    OnThreads(threads, [&](unsigned k) {
        std::size_t count = 0;
        for (std::size_t v = from(k); v < from(k + 1); ++v) {
            const uint32_t entry = table[(*remap)[v]];
            (*remap)[v] = entry;
            count += entry == v;
        }
        firsts[k + 1] = count;
    });
    table.reset();
    for (unsigned k = 0; k < threads; ++k) firsts[k + 1] += firsts[k];
    // Sized without zero-filling: every element is written below, each slice its own.
    MeshBuffer<float> unique(firsts[threads] * 3);
    // The lowest vertices are numbered in order; every other vertex then takes its lowest one's
    // number. `isFirst` tells them apart once the numbers replace the lowest vertices.
    MeshBuffer<unsigned char> isFirst(n);
    OnThreads(threads, [&](unsigned k) {
        std::size_t id = firsts[k];
        for (std::size_t v = from(k); v < from(k + 1); ++v) {
            isFirst[v] = (*remap)[v] == v;
            if (!isFirst[v]) continue;
            std::memcpy(&unique[3 * id], positions + 3 * v, 12);
            (*remap)[v] = static_cast<uint32_t>(id++);
        }
    });
    OnThreads(threads, [&](unsigned k) {
        for (std::size_t v = from(k); v < from(k + 1); ++v)
            if (!isFirst[v]) (*remap)[v] = (*remap)[(*remap)[v]];
    });
    return unique;
}

}  // namespace

MeshBuffer<float> WeldPositions(const float* positions, std::size_t vertexCount, MeshBuffer<uint32_t>* remap,
                                unsigned threads) {
    assert(remap && (positions || vertexCount == 0));
    // Every vertex's entry is written by either weld.
    remap->resize(vertexCount);
    threads = WorkerCount(threads);
    // Slots are kept in 32 bits while the table fills.
    if (threads == 1 || vertexCount < 100000 || vertexCount > (std::size_t(1) << 30))
        return WeldSerially(positions, vertexCount, remap, 3);
    return WeldInParallel(positions, vertexCount, remap, threads);
}

MeshBuffer<float> WeldValues(const float* values, std::size_t count, int components, MeshBuffer<uint32_t>* remap) {
    assert(remap && components > 0 && (values || count == 0));
    remap->resize(count);
    return WeldSerially(values, count, remap, components);
}

}  // namespace convert
