// Preview simplification in up to three stages, each far cheaper than the next would be on the
// whole mesh: vertex clustering on a grid (on several threads) for meshes far above the target,
// meshoptimizer's sloppy simplifier, then its attribute-preserving one, which restores the
// outline.
#include "convert/PreviewMesh.h"

#include <meshoptimizer.h>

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
// simplifiers' tables stay small and seams do not open.
struct Compacted {
    std::vector<uint32_t> source;  // compact vertex -> its vertex in the caller's positions
    MeshBuffer<float> positions;
    std::vector<uint32_t> indices;
};

Compacted Compact(const float* positions, std::size_t vertexCount, const std::vector<uint32_t>& indices) {
    std::vector<uint32_t> inUse;
    std::vector<float> gathered;
    Compacted out;
    out.indices.resize(indices.size());
    {
        std::vector<uint32_t> slot(vertexCount, UINT32_MAX);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            const uint32_t v = indices[i];
            if (slot[v] == UINT32_MAX) {
                slot[v] = static_cast<uint32_t>(inUse.size());
                inUse.push_back(v);
                gathered.insert(gathered.end(), positions + 3 * std::size_t(v), positions + 3 * std::size_t(v) + 3);
            }
            out.indices[i] = slot[v];
        }
    }
    MeshBuffer<uint32_t> weld;
    out.positions = WeldPositions(gathered.data(), inUse.size(), &weld, 1);
    out.source.resize(out.positions.size() / 3);
    for (std::size_t k = 0; k < inUse.size(); ++k) out.source[weld[k]] = inUse[k];
    for (uint32_t& v : out.indices) v = weld[v];
    return out;
}

// The sloppy simplifier down to about `targetIndices`; `indices` unchanged when it finds nothing.
void SimplifySloppy(std::vector<uint32_t>& indices, const float* positions, std::size_t vertexCount,
                    std::size_t targetIndices) {
    std::vector<uint32_t> coarse(indices.size());
    const std::size_t n = meshopt_simplifySloppy(coarse.data(), indices.data(), indices.size(), positions, vertexCount,
                                                 12, targetIndices, 1.0f, nullptr);
    if (n < 3) return;
    coarse.resize(n);
    indices.swap(coarse);
}

}  // namespace

std::vector<uint32_t> SimplifyForPreview(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                                         std::size_t indexCount, std::size_t targetFaces, unsigned threads) {
    if (targetFaces < 1) targetFaces = 1;
    const std::size_t targetIndices = targetFaces * 3;
    if (indexCount <= targetIndices) return std::vector<uint32_t>(indices, indices + indexCount);
    // The first reduction reads the caller's triangles in place; only its result is kept.
    std::vector<uint32_t> current;
    if (indexCount > kClusterFactor * targetIndices) {
        current = ClusterVertices(positions, vertexCount, indices, indexCount, kClusterVerticesPerFace * targetFaces,
                                  threads);
        // Clustered to little more than the target, its coarse choice of vertices would show.
        if (current.size() < kSloppyFactor * targetIndices) current.clear();
    }
    if (current.empty() && indexCount > kSloppyFactor * targetIndices) {
        std::vector<uint32_t> coarse(indexCount);
        const std::size_t n = meshopt_simplifySloppy(coarse.data(), indices, indexCount, positions, vertexCount, 12,
                                                     kSloppyFactor * targetIndices / 2, 1.0f, nullptr);
        if (n >= 3) {
            coarse.resize(n);
            coarse.shrink_to_fit();
            current.swap(coarse);
        }
    }
    if (current.empty()) current.assign(indices, indices + indexCount);
    if (current.size() <= targetIndices) return current;

    Compacted mesh = Compact(positions, vertexCount, current);
    const std::size_t compactCount = mesh.source.size();
    if (mesh.indices.size() > kSloppyFactor * targetIndices)
        SimplifySloppy(mesh.indices, mesh.positions.data(), compactCount, kSloppyFactor * targetIndices / 2);
    std::vector<uint32_t> fine(mesh.indices.size());
    std::size_t n = meshopt_simplify(fine.data(), mesh.indices.data(), mesh.indices.size(), mesh.positions.data(),
                                     compactCount, 12, targetIndices, 0.05f, 0, nullptr);
    fine.resize(n);
    // Held back by its error bound far above the target (a mesh of many separate pieces): the
    // sloppy simplifier reaches it.
    if (n > 2 * targetIndices) SimplifySloppy(fine, mesh.positions.data(), compactCount, targetIndices);
    if (fine.size() < 3) return current;
    for (uint32_t& v : fine) v = mesh.source[v];
    return fine;
}

}  // namespace convert
