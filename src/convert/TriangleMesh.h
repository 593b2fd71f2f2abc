// TriangleMesh: a whole scene's triangles in world space, the form every converter step shares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/MeshBuffer.h"

namespace convert {

struct TriangleMesh {
    // x, y, z per vertex. Vertices are as the source gave them: not yet welded.
    MeshBuffer<float> positions;
    // x, y, z per vertex as the source gives them (turned and made unit length where a node
    // transform applies), or empty when the source has no normals.
    MeshBuffer<float> normals;
    // Texture-coordinate sets in the source's order: u, v per vertex each.
    std::vector<MeshBuffer<float>> uvSets;
    // Three vertex indices per triangle.
    MeshBuffer<uint32_t> indices;
    // Material id per triangle, 0 .. materialNames.size() - 1, every id used.
    MeshBuffer<uint32_t> materialIds;
    std::vector<std::string> materialNames;
    // The reader's own copy of the scene, when it is still held: its release takes a while for
    // big scenes, so whoever consumes the mesh may let it go on another thread.
    std::shared_ptr<const void> source;

    std::size_t VertexCount() const { return positions.size() / 3; }
    std::size_t TriangleCount() const { return indices.size() / 3; }
};

// Reports the progress of a long step: `stage` names it, `done` of `total` units are finished.
// May be empty.
struct Progress {
    virtual ~Progress() = default;
    virtual void Report(const char* stage, uint64_t done, uint64_t total) = 0;
};

}  // namespace convert
