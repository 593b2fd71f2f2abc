// Cuts a mesh's triangles into spatially coherent pieces of at most a given size.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "convert/MeshBuffer.h"

namespace convert {

struct SpatialSplit {
    // Triangle indices, piece after piece.
    MeshBuffer<uint32_t> order;
    // Piece k is order[begin[k]] .. order[begin[k + 1] - 1]; begin has one entry more than pieces.
    std::vector<std::size_t> begin;
};

// How many pieces SplitSpatially makes.
std::size_t PieceCount(std::size_t triangleCount, std::size_t maxPerPiece);

// Told of piece `piece` (its triangles order[first] .. order[last - 1], in place for good) as
// soon as it is cut, from the thread that cut it; pieces come in no fixed order.
using PieceReady = std::function<void(std::size_t piece, std::size_t first, std::size_t last)>;

// Splits the triangles recursively at the median of their centroids along the longest side of
// the pieces' centroid box, into ceil(count / maxPerPiece) pieces whose sizes differ by at most
// one. Pieces are listed in the order of the cuts, so neighbouring pieces lie side by side.
// `threads` (0: the machine's, up to eight) share the work; the pieces are the same for every
// count. `split`'s `order` is sized before the first piece is told of and not moved after, so that
// pieces can be used while others are still being cut.
void SplitSpatially(const float* positions, const uint32_t* indices, std::size_t triangleCount, std::size_t maxPerPiece,
                    unsigned threads, SpatialSplit* split, const PieceReady& ready);

}  // namespace convert
