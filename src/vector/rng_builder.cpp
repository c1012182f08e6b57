#include "vector/rng_builder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "vector/cell_grid.h"

namespace varlo {

namespace {

// Candidate lists come from boxes widened by this margin, in pixels, beyond the exact reach, so
// rounding in the cell arithmetic never drops a candidate; the exact test decides.
constexpr double kGridMargin = 1.0;
// Cells no smaller than this, so a tiny length does not spread the page over countless cells.
constexpr double kMinCellSize = 4.0;

}  // namespace

void RNGBuilder::build(segments_graph::SegmentsGraph &graph, double maxLength) {
  const int n = static_cast<int>(boost::num_vertices(graph));
  // A negative or undefined length admits no pair at all.
  if (n < 2 || !(maxLength >= 0)) return;

  std::vector<Vec2d> position(static_cast<size_t>(n));
  Vec2d low = boost::get(segments_graph::vertex_pos_t(), graph, 0), high = low;
  for (int i = 0; i < n; i++) {
    position[i] = boost::get(segments_graph::vertex_pos_t(), graph, i);
    low.set(std::min(low.x, position[i].x), std::min(low.y, position[i].y));
    high.set(std::max(high.x, position[i].x), std::max(high.y, position[i].y));
  }
  // No pair is farther apart than the page's diagonal: a longer (or infinite) length reaches
  // everything anyway, and keeps the cell arithmetic finite.
  const double extent = Vec2d::distance(low, high) + kGridMargin;
  const double reach = std::min(maxLength, extent) + kGridMargin;
  CellGrid grid(std::max(std::min(maxLength, extent), kMinCellSize));
  for (int i = 0; i < n; i++) grid.add(i, position[i], position[i]);

  std::vector<int> candidates, near;
  std::vector<double> nearDistance;
  for (int i = 0; i < n; i++) {
    const Vec2d &p = position[i];
    grid.near(p, p, reach, candidates);
    near.clear();
    nearDistance.clear();
    for (int u : candidates) {
      if (u == i) continue;
      const double d = Vec2d::distance(p, position[u]);
      if (d <= maxLength) {
        near.push_back(u);
        nearDistance.push_back(d);
      }
    }
    for (size_t a = 0; a < near.size(); a++) {
      const int j = near[a];
      // The test is symmetric in i and j: judge each pair once, from its lower end.
      if (j < i) continue;
      const double dij = nearDistance[a];
      bool blocked = false;
      for (size_t b = 0; b < near.size() && !blocked; b++) {
        if (b == a) continue;
        blocked = dij > std::max(nearDistance[b], Vec2d::distance(position[j], position[near[b]]));
      }
      if (!blocked) boost::add_edge(i, j, dij, graph);
    }
  }
}

}  // namespace varlo
