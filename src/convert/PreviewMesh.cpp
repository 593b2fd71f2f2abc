// Preview simplification: the attribute-preserving simplifier, after a sloppy pass for meshes
// far above the target (it is many times faster and the second pass restores the outline).
#include "convert/PreviewMesh.h"

#include <meshoptimizer.h>

#include <cstdint>

#include "convert/PositionWeld.h"

namespace convert {
namespace {

// Above this many times the target, a sloppy pass first brings the mesh down.
constexpr std::size_t kSloppyFactor = 8;

}  // namespace

std::vector<uint32_t> SimplifyForPreview(const float* positions, std::size_t vertexCount,
                                         const std::vector<uint32_t>& indices, std::size_t targetFaces) {
  const std::size_t targetIndices = (targetFaces < 1 ? 1 : targetFaces) * 3;
  if (indices.size() <= targetIndices) return indices;
  // The sloppy pass reads the caller's triangles in place; only its result is kept.
  std::vector<uint32_t> current;
  if (indices.size() > kSloppyFactor * targetIndices) {
    std::vector<uint32_t> coarse(indices.size());
    std::size_t n = meshopt_simplifySloppy(coarse.data(), indices.data(), indices.size(), positions, vertexCount,
                                           12, kSloppyFactor * targetIndices / 2, 1.0f, nullptr);
    if (n >= 3) {
      coarse.resize(n);
      coarse.shrink_to_fit();
      current.swap(coarse);
    }
  }
  if (current.empty()) current = indices;
  if (current.size() > targetIndices) {
    // The simplifier's tables cover every vertex it is given: give it only those in use.
    std::vector<uint32_t> inUse, local(current.size());
    std::vector<float> gathered;
    {
      std::vector<uint32_t> slot(vertexCount, UINT32_MAX);
      for (std::size_t i = 0; i < current.size(); ++i) {
        uint32_t v = current[i];
        if (slot[v] == UINT32_MAX) {
          slot[v] = static_cast<uint32_t>(inUse.size());
          inUse.push_back(v);
          gathered.insert(gathered.end(), positions + 3 * std::size_t(v), positions + 3 * std::size_t(v) + 3);
        }
        local[i] = slot[v];
      }
    }
    // Corners at one position are one vertex to the simplifier, shared in the source or not, so
    // that seams do not open.
    std::vector<uint32_t> weld;
    const std::vector<float> compact = WeldPositions(gathered.data(), inUse.size(), &weld);
    std::vector<uint32_t> used(compact.size() / 3);
    for (std::size_t k = 0; k < inUse.size(); ++k) used[weld[k]] = inUse[k];
    for (uint32_t& v : local) v = weld[v];
    std::vector<uint32_t> fine(local.size());
    std::size_t n = meshopt_simplify(fine.data(), local.data(), local.size(), compact.data(), used.size(), 12,
                                     targetIndices, 0.05f, 0, nullptr);
    fine.resize(n);
    // Held back by its error bound far above the target (a mesh of many separate pieces):
    // the sloppy simplifier reaches it.
    if (n > 2 * targetIndices) {
      std::vector<uint32_t> coarse(n);
      std::size_t m = meshopt_simplifySloppy(coarse.data(), fine.data(), n, compact.data(), used.size(), 12,
                                             targetIndices, 1.0f, nullptr);
      if (m >= 3) {
        coarse.resize(m);
        fine.swap(coarse);
      }
    }
    for (uint32_t& v : fine) v = used[v];
    if (fine.size() >= 3) current.swap(fine);
  }
  return current;
}

}  // namespace convert
