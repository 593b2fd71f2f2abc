// Median cuts over centroids, as a bounding-volume hierarchy is built, with leaves of equal size.
#include "convert/SpatialSplit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace convert {
namespace {

struct Node {
  std::size_t first, last;  // range of `order`
  std::size_t pieces;       // leaves this node is cut into
};

using Centroids = std::vector<std::array<float, 3>>;

// Cuts `node` into its leaves, appending each leaf's first index to `leaves`.
void Cut(const Centroids& centroid, std::vector<uint32_t>& order, Node node, int threadDepth,
         std::vector<std::size_t>* leaves) {
  if (node.pieces <= 1) {
    leaves->push_back(node.first);
    return;
  }
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (std::size_t i = node.first; i < node.last; ++i)
    for (int a = 0; a < 3; ++a) {
      float c = centroid[order[i]][a];
      lo[a] = std::min(lo[a], c), hi[a] = std::max(hi[a], c);
    }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  const std::size_t lowerPieces = node.pieces / 2;
  const std::size_t cut = node.first + (node.last - node.first) * lowerPieces / node.pieces;
  std::nth_element(order.begin() + node.first, order.begin() + cut, order.begin() + node.last,
                   [&](uint32_t x, uint32_t y) { return centroid[x][axis] < centroid[y][axis]; });
  const Node lower{node.first, cut, lowerPieces}, upper{cut, node.last, node.pieces - lowerPieces};
  if (threadDepth > 0 && node.last - node.first > 100000) {
    std::vector<std::size_t> upperLeaves;
    std::thread worker([&] { Cut(centroid, order, upper, threadDepth - 1, &upperLeaves); });
    Cut(centroid, order, lower, threadDepth - 1, leaves);
    worker.join();
    leaves->insert(leaves->end(), upperLeaves.begin(), upperLeaves.end());
  } else {
    Cut(centroid, order, lower, threadDepth - 1, leaves);
    Cut(centroid, order, upper, threadDepth - 1, leaves);
  }
}

}  // namespace

SpatialSplit SplitSpatially(const float* positions, const uint32_t* indices, std::size_t triangleCount,
                            std::size_t maxPerPiece) {
  SpatialSplit split;
  if (maxPerPiece == 0) maxPerPiece = 1;
  Centroids centroid(triangleCount);
  for (std::size_t t = 0; t < triangleCount; ++t)
    for (int a = 0; a < 3; ++a) {
      // Summed, not averaged: only the order matters.
      centroid[t][a] = positions[3 * std::size_t(indices[3 * t]) + a] + positions[3 * std::size_t(indices[3 * t + 1]) + a] +
                       positions[3 * std::size_t(indices[3 * t + 2]) + a];
    }
  split.order.resize(triangleCount);
  for (std::size_t t = 0; t < triangleCount; ++t) split.order[t] = static_cast<uint32_t>(t);
  const std::size_t pieces = std::max<std::size_t>(1, (triangleCount + maxPerPiece - 1) / maxPerPiece);

  // Leaves in cut order, lower half first. The halves of the top cuts are split on threads of
  // their own: they touch disjoint ranges of `order`.
  std::vector<std::size_t> leaves;
  Cut(centroid, split.order, {0, triangleCount, pieces}, 3, &leaves);
  split.begin = std::move(leaves);
  split.begin.push_back(triangleCount);
  return split;
}

}  // namespace convert
