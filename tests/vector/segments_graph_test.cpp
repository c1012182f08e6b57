#include "vector/segments_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/graph/connected_components.hpp>
#include <cmath>
#include <limits>
#include <tuple>
#include <vector>

#include "segmentation/scoped_segments.h"
#include "support/test_random.h"
#include "vector/rng_builder.h"

namespace varlo {
namespace {

using segments_graph::SegmentsGraph;
// (lower vertex, higher vertex, weight)
using EdgeList = std::vector<std::tuple<int, int, double>>;

SegmentsGraph graphOf(const std::vector<Vec2d> &points) {
  SegmentsGraph graph;
  for (const Vec2d &p : points) {
    const SegmentsGraph::vertex_descriptor v = boost::add_vertex(graph);
    boost::put(segments_graph::vertex_pos_t(), graph, v, p);
  }
  return graph;
}

EdgeList edgesOf(const SegmentsGraph &graph) {
  EdgeList edges;
  SegmentsGraph::edge_iterator e, end;
  for (boost::tie(e, end) = boost::edges(graph); e != end; ++e) {
    const int a = static_cast<int>(boost::source(*e, graph));
    const int b = static_cast<int>(boost::target(*e, graph));
    edges.emplace_back(std::min(a, b), std::max(a, b), boost::get(boost::edge_weight, graph, *e));
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

EdgeList buildRng(const std::vector<Vec2d> &points, double maxLength) {
  SegmentsGraph graph = graphOf(points);
  RNGBuilder::build(graph, maxLength);
  return edgesOf(graph);
}

// The relative neighbourhood graph by its definition, every pair against every third vertex,
// without its edges longer than the cut-off. The definition removes those whatever blocks them,
// so they are left out before the blockers are sought; every other pair is judged against every
// third vertex of the whole set.
EdgeList referenceRng(const std::vector<Vec2d> &points, double maxLength) {
  const int n = static_cast<int>(points.size());
  EdgeList edges;
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      const double dij = Vec2d::distance(points[i], points[j]);
      if (dij > maxLength) continue;
      bool blocked = false;
      for (int k = 0; k < n && !blocked; k++)
        blocked = k != i && k != j &&
                  dij > std::max(Vec2d::distance(points[i], points[k]),
                                 Vec2d::distance(points[j], points[k]));
      if (!blocked) edges.emplace_back(i, j, dij);
    }
  return edges;
}

// Component numbers in the order of each component's lowest vertex.
std::vector<int> componentsOf(int n, const EdgeList &edges) {
  std::vector<int> parent(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) parent[i] = i;
  auto root = [&parent](int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (const auto &e : edges) parent[root(std::get<0>(e))] = root(std::get<1>(e));
  std::vector<int> number(static_cast<size_t>(n), -1), component(static_cast<size_t>(n));
  int count = 0;
  for (int i = 0; i < n; i++) {
    int &r = number[root(i)];
    if (r < 0) r = count++;
    component[i] = r;
  }
  return component;
}

TEST(SegmentsGraph, AddSegmentNumbersVerticesInOrderAtTheSegmentCentres) {
  ScopedSegments segments;
  const int boxes[3][4] = {{10, 20, 5, 4}, {0, 0, 1, 1}, {7, 3, 8, 9}};
  SegmentsGraph graph;
  for (int i = 0; i < 3; i++) {
    Segment *s = new Segment;
    segments.list().push_back(s);
    s->init(boxes[i][2], boxes[i][3]);
    s->fillWhite();
    s->getX() = boxes[i][0];
    s->getY() = boxes[i][1];
    EXPECT_EQ(segments_graph::add_segment(s, graph), i);
  }
  ASSERT_EQ(boost::num_vertices(graph), 3u);
  // Halves rounded down: (10 + 2, 20 + 2), (0 + 0, 0 + 0), (7 + 4, 3 + 4).
  const Vec2d centres[3] = {Vec2d(12, 22), Vec2d(0, 0), Vec2d(11, 7)};
  for (int i = 0; i < 3; i++) {
    const Vec2d p = boost::get(segments_graph::vertex_pos_t(), graph, i);
    EXPECT_EQ(p.x, centres[i].x);
    EXPECT_EQ(p.y, centres[i].y);
    EXPECT_EQ(boost::get(segments_graph::vertex_seg_ptr_t(), graph, i), segments.list()[i]);
  }
  EXPECT_EQ(boost::num_edges(graph), 0u);
}

TEST(RNGBuilder, SmallConfigurations) {
  struct Case {
    const char *name;
    std::vector<Vec2d> points;
    double maxLength;
    EdgeList edges;
  };
  const double diagonal = std::sqrt(200.0);
  const double side = std::sqrt(80.0);
  const Case cases[] = {
      {"empty", {}, 25, {}},
      {"one vertex", {Vec2d(3, 3)}, 25, {}},
      // The middle one is nearer to both ends than they are to each other.
      {"three in a row", {Vec2d(0, 0), Vec2d(20, 0), Vec2d(40, 0)}, 100, {{0, 1, 20}, {1, 2, 20}}},
      {"square",
       {Vec2d(0, 0), Vec2d(10, 0), Vec2d(0, 10), Vec2d(10, 10)},
       100,
       {{0, 1, 10}, {0, 2, 10}, {1, 3, 10}, {2, 3, 10}}},
      // A third vertex exactly as far as the pair's own length does not block it.
      {"tie does not block",
       {Vec2d(0, 0), Vec2d(6, 8), Vec2d(10, 0)},
       100,
       {{0, 1, 10}, {0, 2, 10}, {1, 2, side}}},
      {"coincident vertices",
       {Vec2d(5, 5), Vec2d(5, 5), Vec2d(15, 15)},
       100,
       {{0, 1, 0}, {0, 2, diagonal}, {1, 2, diagonal}}},
      {"at the cut-off", {Vec2d(0, 0), Vec2d(15, 20)}, 25, {{0, 1, 25}}},
      {"beyond the cut-off", {Vec2d(0, 0), Vec2d(15, 20)}, 24.999, {}},
      {"negative cut-off", {Vec2d(0, 0), Vec2d(0, 0)}, -1, {}},
      {"infinite cut-off",
       {Vec2d(0, 0), Vec2d(1e6, 0)},
       std::numeric_limits<double>::infinity(),
       {{0, 1, 1e6}}},
  };
  for (const Case &c : cases) EXPECT_EQ(buildRng(c.points, c.maxLength), c.edges) << c.name;
}

TEST(RNGBuilder, GridSearchMatchesAllPairsDefinitionOnRandomPoints) {
  constexpr double kCutOff = 23.5;
  struct Density {
    int count;
    double width, height;
    bool integral;
    int duplicates;
  };
  // From mostly lone points to crowds of a hundred within reach of each other; integral
  // positions (as symbol centres are) give many equal distances.
  const Density densities[] = {
      {200, 1000, 1000, true, 0}, {1000, 1000, 1000, false, 0}, {3000, 1000, 1000, true, 50},
      {2500, 400, 400, false, 0}, {500, 100, 100, true, 20},    {300, 30, 30, true, 0},
  };
  test::TestRandom random(20240611u);
  for (const Density &d : densities) {
    std::vector<Vec2d> points;
    for (int i = 0; i < d.count; i++) {
      double x = random.uniform() * d.width, y = random.uniform() * d.height;
      if (d.integral) {
        x = std::floor(x);
        y = std::floor(y);
      }
      points.emplace_back(x, y);
    }
    for (int i = 0; i < d.duplicates; i++) points.push_back(points[random.bits() % d.count]);

    const EdgeList grid = buildRng(points, kCutOff);
    const EdgeList reference = referenceRng(points, kCutOff);
    const int n = static_cast<int>(points.size());
    EXPECT_EQ(grid, reference) << d.count << " points";
    EXPECT_EQ(componentsOf(n, grid), componentsOf(n, reference)) << d.count << " points";
  }
}

TEST(RNGBuilder, LatticeTiesMatchAllPairsDefinition) {
  // A regular lattice: every vertex has four neighbours at exactly the same distance, and the
  // diagonal pairs are tied with their blockers' sides.
  std::vector<Vec2d> points;
  for (int row = 0; row < 20; row++)
    for (int column = 0; column < 20; column++) points.emplace_back(17.0 * column, 21.0 * row);
  for (double cutOff : {16.9, 17.0, 21.0, 27.1, 40.0}) {
    EXPECT_EQ(buildRng(points, cutOff), referenceRng(points, cutOff)) << cutOff;
    SegmentsGraph graph = graphOf(points);
    RNGBuilder::build(graph, cutOff);
    std::vector<int> component(points.size());
    const int components = boost::connected_components(graph, component.data());
    EXPECT_EQ(components, cutOff < 17 ? 400 : cutOff < 21 ? 20 : 1) << cutOff;
  }
}

}  // namespace
}  // namespace varlo
