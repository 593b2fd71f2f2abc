// Median cuts over centroids, as a bounding-volume hierarchy is built, with leaves of equal size.
#include "convert/SpatialSplit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace convert {
namespace {

struct Node {
  std::size_t first, last;  // range of `order`
  std::size_t pieces;       // leaves this node is cut into
};

}  // namespace

SpatialSplit SplitSpatially(const float* positions, const uint32_t* indices, std::size_t triangleCount,
                            std::size_t maxPerPiece) {
  SpatialSplit split;
  if (maxPerPiece == 0) maxPerPiece = 1;
  std::vector<std::array<float, 3>> centroid(triangleCount);
  for (std::size_t t = 0; t < triangleCount; ++t)
    for (int a = 0; a < 3; ++a) {
      // Summed, not averaged: only the order matters.
      centroid[t][a] = positions[3 * std::size_t(indices[3 * t]) + a] + positions[3 * std::size_t(indices[3 * t + 1]) + a] +
                       positions[3 * std::size_t(indices[3 * t + 2]) + a];
    }
  split.order.resize(triangleCount);
  for (std::size_t t = 0; t < triangleCount; ++t) split.order[t] = static_cast<uint32_t>(t);
  const std::size_t pieces = std::max<std::size_t>(1, (triangleCount + maxPerPiece - 1) / maxPerPiece);

  // Depth first, lower half first, so the leaves come out in cut order.
  std::vector<Node> stack{{0, triangleCount, pieces}};
  split.begin.reserve(pieces + 1);
  while (!stack.empty()) {
    Node node = stack.back();
    stack.pop_back();
    if (node.pieces <= 1) {
      split.begin.push_back(node.first);
      continue;
    }
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::size_t i = node.first; i < node.last; ++i)
      for (int a = 0; a < 3; ++a) {
        float c = centroid[split.order[i]][a];
        lo[a] = std::min(lo[a], c), hi[a] = std::max(hi[a], c);
      }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
      if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
    const std::size_t lowerPieces = node.pieces / 2;
    const std::size_t count = node.last - node.first;
    const std::size_t cut = node.first + count * lowerPieces / node.pieces;
    std::nth_element(split.order.begin() + node.first, split.order.begin() + cut, split.order.begin() + node.last,
                     [&](uint32_t x, uint32_t y) { return centroid[x][axis] < centroid[y][axis]; });
    stack.push_back({cut, node.last, node.pieces - lowerPieces});
    stack.push_back({node.first, cut, lowerPieces});
  }
  split.begin.push_back(triangleCount);
  return split;
}

}  // namespace convert
