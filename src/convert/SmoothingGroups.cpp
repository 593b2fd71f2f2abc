// Regions by union-find over smooth edges, then a greedy colouring of the regions with 32 bits;
// linear in the faces whatever their edges.
#include "convert/SmoothingGroups.h"

#include <cassert>
#include <algorithm>
#include <numeric>

namespace convert {
namespace {

struct EdgeUse {
    uint64_t key;     // lower vertex id << 32 | higher
    uint32_t corner;  // corner index (3 * triangle + c) of the edge's start
};

uint32_t Find(std::vector<uint32_t>& parent, uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

bool SameNormal(const float* a, const float* b) {
    // Normals are unit length: equal within rounding of the transform that carried them.
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz <= 1e-10f;
}

}  // namespace

std::vector<uint32_t> SmoothingGroups(const uint32_t* corners, const float* cornerNormals, std::size_t triangleCount) {
    assert(corners || !cornerNormals || triangleCount == 0);
    std::vector<uint32_t> groups(triangleCount, 1u);
    if (!cornerNormals || triangleCount == 0) return groups;

    std::vector<EdgeUse> edges(triangleCount * 3);
    for (std::size_t corner = 0; corner < triangleCount * 3; ++corner) {
        std::size_t t = corner / 3, c = corner % 3;
        uint32_t a = corners[corner], b = corners[3 * t + (c + 1) % 3];
        edges[corner] = {a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a), static_cast<uint32_t>(corner)};
    }
    std::sort(edges.begin(), edges.end(),
              [](const EdgeUse& x, const EdgeUse& y) { return x.key != y.key ? x.key < y.key : x.corner < y.corner; });

    // The normal a face carries at vertex v of its edge starting at `corner`.
    auto normalAt = [&](uint32_t corner, uint32_t vertex) {
        std::size_t t = corner / 3, c = corner % 3;
        std::size_t other = 3 * t + (c + 1) % 3;
        return cornerNormals + 3 * (corners[corner] == vertex ? corner : other);
    };

    std::vector<uint32_t> parent(triangleCount);
    std::iota(parent.begin(), parent.end(), 0u);
    std::vector<std::pair<uint32_t, uint32_t>> hardPairs;
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i;
        while (j < edges.size() && edges[j].key == edges[i].key) ++j;
        const uint32_t v0 = static_cast<uint32_t>(edges[i].key >> 32), v1 = static_cast<uint32_t>(edges[i].key);
        if (j - i > 2) {
            // An edge of more than two faces (non-manifold) is hard; keeping each face apart from
            // the next one around it is linear work, where every pair would be quadratic.
            for (std::size_t p = i + 1; p < j; ++p) {
                const uint32_t fp = edges[p - 1].corner / 3, fq = edges[p].corner / 3;
                if (fp != fq) hardPairs.emplace_back(fp, fq);
            }
            i = j;
            continue;
        }
        for (std::size_t p = i; p < j; ++p) {
            for (std::size_t q = p + 1; q < j; ++q) {
                uint32_t fp = edges[p].corner / 3, fq = edges[q].corner / 3;
                if (fp == fq) continue;
                bool smooth = SameNormal(normalAt(edges[p].corner, v0), normalAt(edges[q].corner, v0)) &&
                              SameNormal(normalAt(edges[p].corner, v1), normalAt(edges[q].corner, v1));
                if (smooth) {
                    parent[Find(parent, fp)] = Find(parent, fq);
                } else {
                    hardPairs.emplace_back(fp, fq);
                }
            }
        }
        i = j;
    }

    // Regions and their neighbours across hard edges.
    std::vector<uint32_t> region(triangleCount);
    for (std::size_t t = 0; t < triangleCount; ++t) region[t] = Find(parent, static_cast<uint32_t>(t));
    std::vector<std::pair<uint32_t, uint32_t>> neighbours;
    neighbours.reserve(hardPairs.size() * 2);
    for (auto [a, b] : hardPairs) {
        uint32_t ra = region[a], rb = region[b];
        if (ra == rb) continue;
        neighbours.emplace_back(ra, rb);
        neighbours.emplace_back(rb, ra);
    }
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());

    // Greedy colouring in region order: the lowest bit no coloured neighbour has.
    std::vector<uint32_t> bit(triangleCount, 0);
    std::size_t n = 0;
    for (std::size_t t = 0; t < triangleCount; ++t) {
        uint32_t r = region[t];
        if (r != t) continue;  // regions are coloured at their root
        uint32_t used = 0;
        auto it = std::lower_bound(neighbours.begin(), neighbours.end(), std::make_pair(r, 0u));
        for (; it != neighbours.end() && it->first == r; ++it) used |= bit[it->second];
        uint32_t free = ~used;
        // With all 32 bits taken around it, the region shares one; a seam is smoothed there.
        bit[r] = free ? (free & (0u - free)) : (1u << (n++ % 32));
    }
    for (std::size_t t = 0; t < triangleCount; ++t) groups[t] = bit[region[t]];
    return groups;
}

}  // namespace convert
