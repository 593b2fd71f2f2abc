// Preview simplification in stages, each far cheaper than the next would be on the whole mesh:
// vertex clustering on a grid (on several threads) for meshes far above the target, the weld
// that drops triangles adding nothing, meshoptimizer's sloppy simplifier, then its
// attribute-preserving one, which restores the outline; where that one cannot end within
// [target / 2, target], a searched sloppy pass or the largest triangles do. Every call into
// meshoptimizer gets a target no larger than its input and indices of the vertices it is given.
#include "convert/PreviewMesh.h"

#include <cassert>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "convert/PositionWeld.h"
#include "convert/VertexClustering.h"

namespace convert {
namespace {

// Above this many times the target, a sloppy pass first brings the mesh down.
constexpr std::size_t kSloppyFactor = 8;
// Above this many times the target, clustering first brings the mesh down to about this many
// vertices per face of the target: enough that the sloppy pass still chooses the vertices that
// remain, few enough that it is quick.
constexpr std::size_t kClusterFactor = 32;
constexpr std::size_t kClusterVerticesPerFace = 12;

// The triangles over only the vertices they use, those at one position joined, so that the
// simplifiers' tables stay small and seams do not open. Triangles that add nothing to a preview
// are dropped: those with two corners at one position or without area, and repeats of one
// already kept (the same corners in the same turn). They are what makes the simplifier's work
// grow with the square of the faces.
struct Compacted {
    std::vector<uint32_t> source;  // compact vertex -> its vertex in the caller's positions
    MeshBuffer<float> positions;
    std::vector<uint32_t> indices;
};

bool HasArea(const float* p, const uint32_t* corner) {
    // Differences and products of floats are exact in double: a flat triangle gives exactly 0.
    double u[3], w[3];
    for (int a = 0; a < 3; ++a) {
        u[a] = double(p[3 * std::size_t(corner[1]) + a]) - p[3 * std::size_t(corner[0]) + a];
        w[a] = double(p[3 * std::size_t(corner[2]) + a]) - p[3 * std::size_t(corner[0]) + a];
    }
    return u[1] * w[2] - u[2] * w[1] != 0 || u[2] * w[0] - u[0] * w[2] != 0 || u[0] * w[1] - u[1] * w[0] != 0;
}

Compacted Compact(const float* positions, std::size_t vertexCount, const std::vector<uint32_t>& indices,
                  unsigned threads) {
    std::vector<uint32_t> inUse;
    std::vector<float> gathered;
    std::vector<uint32_t> local(indices.size());
    {
        std::vector<uint32_t> slot(vertexCount, UINT32_MAX);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const uint32_t v = indices[i];
            if (slot[v] == UINT32_MAX) {
                slot[v] = static_cast<uint32_t>(inUse.size());
                inUse.push_back(v);
                gathered.insert(gathered.end(), positions + 3 * std::size_t(v), positions + 3 * std::size_t(v) + 3);
            }
            local[i] = slot[v];
        }
    }
    Compacted out;
    MeshBuffer<uint32_t> weld;
    out.positions = WeldPositions(gathered.data(), inUse.size(), &weld, threads);
    out.source.resize(out.positions.size() / 3);
    for (std::size_t k = 0; k < inUse.size(); ++k) out.source[weld[k]] = inUse[k];
    // Each kept triangle turned to start at its lowest corner; repeats found by sorting those.
    std::vector<std::array<uint32_t, 4>> keyed;  // turned corners, then the triangle's place
    keyed.reserve(local.size() / 3);
    for (std::size_t t = 0; t + 2 < local.size(); t += 3) {
        uint32_t c[3] = {weld[local[t]], weld[local[t + 1]], weld[local[t + 2]]};
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0] || !HasArea(out.positions.data(), c)) continue;
        const int first = c[0] < c[1] ? (c[0] < c[2] ? 0 : 2) : (c[1] < c[2] ? 1 : 2);
        keyed.push_back({c[first], c[(first + 1) % 3], c[(first + 2) % 3], static_cast<uint32_t>(t / 3)});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<uint32_t> kept;  // places of the first of each kind, in order
    kept.reserve(keyed.size());
    for (std::size_t k = 0; k < keyed.size(); ++k)
        if (k == 0 || !std::equal(keyed[k].begin(), keyed[k].begin() + 3, keyed[k - 1].begin()))
            kept.push_back(keyed[k][3]);
    std::sort(kept.begin(), kept.end());
    out.indices.reserve(kept.size() * 3);
    for (uint32_t t : kept)
        for (int c = 0; c < 3; ++c) out.indices.push_back(weld[local[3 * std::size_t(t) + c]]);
    return out;
}

// The sloppy simplifier towards `targetIndices` (at most the input's count, as it requires).
std::vector<uint32_t> Sloppy(const std::vector<uint32_t>& indices, const float* positions, std::size_t vertexCount,
                             std::size_t targetIndices) {
    std::vector<uint32_t> coarse(indices.size());
    targetIndices = std::min(targetIndices, indices.size()) / 3 * 3;
    const std::size_t n = meshopt_simplifySloppy(coarse.data(), indices.data(), indices.size(), positions, vertexCount,
                                                 12, targetIndices, 1.0f, nullptr);
    coarse.resize(std::min(n, indices.size()) / 3 * 3);
    return coarse;
}

// The sloppy simplifier's result of between half `targetIndices` and `targetIndices`, its own
// target searched for (its result falls in steps as its grid coarsens, below the target more
// for meshes of many pieces); empty when no target within the searches gives one.
std::vector<uint32_t> SloppyWithin(const std::vector<uint32_t>& indices, const float* positions,
                                   std::size_t vertexCount, std::size_t targetIndices) {
    std::size_t lo = 1, hi = indices.size() / 3, faces = std::min(targetIndices / 3, hi);
    // Each round reads the whole input: on one far above the target only a few are spent.
    const int rounds = indices.size() > kSloppyFactor * targetIndices ? 6 : 24;
    for (int round = 0; round < rounds && lo <= hi; ++round) {
        std::vector<uint32_t> result = Sloppy(indices, positions, vertexCount, faces * 3);
        if (result.size() <= targetIndices && 2 * result.size() >= targetIndices) return result;
        if (result.size() > targetIndices) {
            hi = faces - 1;
        } else {
            lo = faces + 1;
        }
        faces = lo + (hi - lo) / 2;
    }
    return {};
}

// The `targetFaces` triangles of the largest area, in their order: a bound that always holds.
std::vector<uint32_t> Largest(const std::vector<uint32_t>& indices, const float* positions, std::size_t targetFaces) {
    std::vector<std::pair<double, uint32_t>> area;
    area.reserve(indices.size() / 3);
    for (std::size_t t = 0; t < indices.size() / 3; ++t) {
        const uint32_t* c = &indices[3 * t];
        double u[3], w[3];
        for (int a = 0; a < 3; ++a) {
            u[a] = double(positions[3 * std::size_t(c[1]) + a]) - positions[3 * std::size_t(c[0]) + a];
            w[a] = double(positions[3 * std::size_t(c[2]) + a]) - positions[3 * std::size_t(c[0]) + a];
        }
        const double x = u[1] * w[2] - u[2] * w[1], y = u[2] * w[0] - u[0] * w[2], z = u[0] * w[1] - u[1] * w[0];
        area.push_back({-(x * x + y * y + z * z), static_cast<uint32_t>(t)});
    }
    const std::size_t keep = std::min(targetFaces, area.size());
    std::nth_element(area.begin(), area.begin() + keep, area.end());
    std::vector<uint32_t> chosen;
    for (std::size_t k = 0; k < keep; ++k) chosen.push_back(area[k].second);
    std::sort(chosen.begin(), chosen.end());
    std::vector<uint32_t> out;
    for (uint32_t t : chosen) out.insert(out.end(), &indices[3 * std::size_t(t)], &indices[3 * std::size_t(t)] + 3);
    return out;
}

}  // namespace

std::vector<uint32_t> SimplifyForPreview(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                                         std::size_t indexCount, std::size_t targetFaces, unsigned threads) {
    assert((positions || vertexCount == 0) && (indices || indexCount == 0));
    if (targetFaces < 1) targetFaces = 1;
    indexCount -= indexCount % 3;
    const std::size_t targetIndices = targetFaces * 3;
    if (indexCount <= targetIndices) return std::vector<uint32_t>(indices, indices + indexCount);
    // The first reductions read the caller's triangles in place; only a result that leaves the
    // later stages enough to choose from is kept.
    std::vector<uint32_t> current;
    if (indexCount > kClusterFactor * targetIndices) {
        current = ClusterVertices(positions, vertexCount, indices, indexCount, kClusterVerticesPerFace * targetFaces,
                                  threads);
        // Clustered to little more than the target, its coarse choice of vertices would show.
        if (current.size() < kSloppyFactor * targetIndices) current.clear();
    }
    if (current.empty()) current.assign(indices, indices + indexCount);

    Compacted mesh = Compact(positions, vertexCount, current, threads);
    current = std::vector<uint32_t>();
    std::vector<uint32_t> result;
    const std::size_t compactCount = mesh.source.size();
    const float* const xyz = mesh.positions.data();
    if (mesh.indices.size() <= targetIndices) {
        result = std::move(mesh.indices);
    } else {
        if (mesh.indices.size() > kSloppyFactor * targetIndices) {
            std::vector<uint32_t> coarse = Sloppy(mesh.indices, xyz, compactCount, kSloppyFactor * targetIndices / 2);
            if (coarse.size() > targetIndices) mesh.indices.swap(coarse);
        }
        // The simplifier restores the outline, but only on a mesh the sloppy pass has bounded: its
        // work grows faster than the faces it is given.
        std::vector<uint32_t> fine;
        if (mesh.indices.size() <= kSloppyFactor * targetIndices) {
            fine.resize(mesh.indices.size());
            fine.resize(meshopt_simplify(fine.data(), mesh.indices.data(), mesh.indices.size(), xyz, compactCount, 12,
                                         targetIndices, 0.05f, 0, nullptr));
        }
        if (fine.size() <= targetIndices && 2 * fine.size() >= targetIndices) {
            result = std::move(fine);
        } else {
            // Held back by its error bound (a mesh of many separate pieces), or past the target:
            // the sloppy simplifier from the closer of the two, else the largest triangles.
            const std::vector<uint32_t>& from = fine.size() > targetIndices ? fine : mesh.indices;
            result = SloppyWithin(from, xyz, compactCount, targetIndices);
            if (result.empty()) result = Largest(from, xyz, targetFaces);
        }
    }
    for (uint32_t& v : result) v = mesh.source[v];
    // Nothing but flat triangles: they stand for themselves.
    if (result.empty()) result.assign(indices, indices + std::min(indexCount, targetIndices));
    return result;
}

}  // namespace convert
