// Cuts a mesh's triangles into spatially coherent pieces of at most a given size.
#pragma once

#include <cstdint>
#include <vector>

namespace convert {

struct SpatialSplit {
  // Triangle indices, piece after piece.
  std::vector<uint32_t> order;
  // Piece k is order[begin[k]] .. order[begin[k + 1] - 1]; begin has one entry more than pieces.
  std::vector<std::size_t> begin;
};

// Splits the triangles recursively at the median of their centroids along the longest side of
// the pieces' centroid box, into ceil(count / maxPerPiece) pieces whose sizes differ by at most
// one. Pieces are listed in the order of the cuts, so neighbouring pieces lie side by side.
// `threads` (0: the machine's, up to eight) share the work; the pieces are the same for every count.
SpatialSplit SplitSpatially(const float* positions, const uint32_t* indices, std::size_t triangleCount,
                            std::size_t maxPerPiece, unsigned threads = 0);

}  // namespace convert
