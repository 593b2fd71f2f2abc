// The preview of a proxy: the welded mesh simplified by meshoptimizer.
#pragma once

#include <cstdint>
#include <vector>

namespace convert {

// Simplifies the triangles (`indexCount` indices into `positions`, 3 floats each; vertices at one position
// are joined for the simplifier, welded beforehand or not) to at most `targetFaces` triangles,
// and at least half as many whenever the mesh has more distinct triangles with area than that
// (repeats and flat triangles are dropped first). The result's indices point into the same
// positions, so the preview's vertices are a subset of the mesh's. A mesh already that small is
// returned whole. `threads` (0: the
// machine's, up to eight) share the first reduction of a big mesh; the result is the same for
// every count.
std::vector<uint32_t> SimplifyForPreview(const float* positions, std::size_t vertexCount, const uint32_t* indices,
                                         std::size_t indexCount, std::size_t targetFaces, unsigned threads = 0);

}  // namespace convert
