// Median cuts over centroids, as a bounding-volume hierarchy is built, with leaves of equal size.
#include "convert/SpatialSplit.h"

#include <cassert>
#include <algorithm>
#include <cmath>
#include <memory>

#include "convert/WorkerThreads.h"

namespace convert {
namespace {

// A triangle's centroid beside its index: the cuts move these, so that every pass over a range
// reads memory in order instead of looking each centroid up through the index.
struct Entry {
    float c[3];
    uint32_t triangle;
};

struct Node {
    std::size_t first, last;  // range of the entries
    std::size_t pieces;       // leaves this node is cut into
    std::size_t piece;        // the number of its first leaf
};

// What every cut shares: the entries, where the leaves' triangles go, who hears of them.
struct Cutter {
    Entry* entries;
    uint32_t* order;
    const PieceReady* ready;

    // Cuts `node` into its leaves, appending each leaf's first index to `leaves`. A leaf's entries
    // are final once it is reached: its triangles go into `order` at once and it is announced.
    void Cut(Node node, int threadDepth, std::vector<std::size_t>* leaves) const {
        if (node.pieces <= 1) {
            for (std::size_t i = node.first; i < node.last; ++i) order[i] = entries[i].triangle;
            leaves->push_back(node.first);
            if (*ready) (*ready)(node.piece, node.first, node.last);
            return;
        }
        float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (std::size_t i = node.first; i < node.last; ++i)
            for (int a = 0; a < 3; ++a) {
                float c = entries[i].c[a];
                lo[a] = std::min(lo[a], c), hi[a] = std::max(hi[a], c);
            }
        int axis = 0;
        for (int a = 1; a < 3; ++a)
            if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
        const std::size_t lowerPieces = node.pieces / 2;
        const std::size_t cut = node.first + (node.last - node.first) * lowerPieces / node.pieces;
        // The comparisons are those of a selection over bare indices by centroid, so the resulting
        // order of triangles is the same.
        std::nth_element(entries + node.first, entries + cut, entries + node.last,
                         [axis](const Entry& x, const Entry& y) { return x.c[axis] < y.c[axis]; });
        const Node lower{node.first, cut, lowerPieces, node.piece},
            upper{cut, node.last, node.pieces - lowerPieces, node.piece + lowerPieces};
        if (threadDepth > 0 && node.last - node.first > 100000) {
            std::vector<std::size_t> upperLeaves;
            {
                Beside upperCut([&] { Cut(upper, threadDepth - 1, &upperLeaves); });
                Cut(lower, threadDepth - 1, leaves);
                upperCut.Join();
            }
            leaves->insert(leaves->end(), upperLeaves.begin(), upperLeaves.end());
        } else {
            Cut(lower, threadDepth - 1, leaves);
            Cut(upper, threadDepth - 1, leaves);
        }
    }
};

// Runs body(first, last) over [0, count) in slices on `threads` threads when it is big.
template <typename Body>
void InSlices(std::size_t count, unsigned threads, const Body& body) {
    const unsigned slices = count > 200000 ? threads : 1u;
    OnThreads(slices, [&](unsigned k) { body(count * k / slices, count * (k + 1) / slices); });
}

}  // namespace

std::size_t PieceCount(std::size_t triangleCount, std::size_t maxPerPiece) {
    if (maxPerPiece == 0) maxPerPiece = 1;
    return std::max<std::size_t>(1, (triangleCount + maxPerPiece - 1) / maxPerPiece);
}

void SplitSpatially(const float* positions, const uint32_t* indices, std::size_t triangleCount, std::size_t maxPerPiece,
                    unsigned threads, SpatialSplit* split, const PieceReady& ready) {
    assert(split && (triangleCount == 0 || (positions && indices)));
    threads = WorkerCount(threads);
    // Sized before any piece is announced, and not again.
    split->order.resize(triangleCount);
    split->begin.clear();
    // Left uninitialised: each slice's thread touches its part first, which is most of the cost.
    std::unique_ptr<Entry[]> entries(new Entry[triangleCount]);
    InSlices(triangleCount, threads, [&](std::size_t first, std::size_t last) {
        for (std::size_t t = first; t < last; ++t) {
            for (int a = 0; a < 3; ++a) {
                // Summed, not averaged: only the order matters.
                entries[t].c[a] = positions[3 * std::size_t(indices[3 * t]) + a] +
                                  positions[3 * std::size_t(indices[3 * t + 1]) + a] +
                                  positions[3 * std::size_t(indices[3 * t + 2]) + a];
            }
            entries[t].triangle = static_cast<uint32_t>(t);
        }
    });

    // Leaves in cut order, lower half first. The halves of the top cuts are split on threads of
    // their own: they touch disjoint ranges of the entries.
    int threadDepth = 0;
    while ((2u << threadDepth) <= threads) ++threadDepth;
    std::vector<std::size_t> leaves;
    const Cutter cutter{entries.get(), split->order.data(), &ready};
    cutter.Cut({0, triangleCount, PieceCount(triangleCount, maxPerPiece), 0}, threadDepth, &leaves);
    split->begin = std::move(leaves);
    split->begin.push_back(triangleCount);
}

}  // namespace convert
