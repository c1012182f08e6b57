#include <algorithm>
#include <list>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "core/union_find.h"
#include "graph/skeleton.h"
#include "vector/cell_grid.h"

// The clean-up of the graph straight after extraction: the vertex joining threshold, joining
// close ends and removing vertices that cut a straight line in two.

namespace varlo {

namespace {

// The vertex joining threshold is a share of the initial average bond length; the share depends
// on the band the average falls in (the middle band uses the smallest one).
constexpr double kShortBondsLimit = 20;
constexpr double kLongBondsLimit = 60;
constexpr double kShortBondsJoinFactor = 0.2;
constexpr double kMiddleBondsJoinFactor = 0.11;
constexpr double kLongBondsJoinFactor = 0.155;

// A middle vertex is spurious only next to a bond of at least this share of the average length;
// next to a very short piece the straightness test is twice as tolerant.
constexpr double kBrokenLongPieceFactor = 0.65;
constexpr double kBrokenShortPieceFactor = 0.4;
constexpr double kShortPieceToleranceFactor = 2;

// Cells no smaller than this, so a tiny threshold does not spread points over countless cells.
constexpr double kMinCellSize = 4.0;

}  // namespace

void Skeleton::setInitialAvgBondLength(double length) {
  // Fetched first, so that a missing session changes nothing.
  RecognitionSettings &settings = getSettings();
  _avgBondLength = length;
  double factor = kLongBondsJoinFactor;
  if (length < kShortBondsLimit)
    factor = kShortBondsJoinFactor;
  else if (length < kLongBondsLimit)
    factor = kMiddleBondsJoinFactor;
  settings.set<double>(keys::kAddVertexEps, length * factor);
}

void Skeleton::modifyGraph() {
  _parLinesEps = getSettings()[keys::kParLinesEps].doubleValue;
  _joinVertices();
  _repairBroken();
  recalcAvgBondLength();
  _findMultiple();
  getSettings().set<double>(keys::kAvgBondLength, _avgBondLength);
}

void Skeleton::_joinVertices() {
  const double eps = getSettings()[keys::kAddVertexEps].doubleValue;
  // Nothing lies strictly closer than a threshold that is not positive.
  if (!(eps > 0)) return;

  // Single-linkage groups in the order the vertex walk forms them. A vertex joins the first
  // group, by creation, that has a member closer than eps, and the other such groups are
  // appended to it, the latest first. Groups are found through a grid of the vertices already
  // walked, so the cost grows with the number of close pairs, not with the square of the
  // vertices; the groups, their order and their members' order are those of comparing every
  // vertex with every group.
  const std::vector<Vertex> vertices = getVertices();
  const int n = static_cast<int>(vertices.size());
  std::vector<Vec2d> position(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) position[i] = getVertexPos(vertices[i]);

  std::vector<std::list<int>> groups;
  std::vector<bool> alive;
  // Union-find over walked vertices; each root, a group's first member, names its group.
  UnionFind sets;
  std::vector<int> groupOfRoot(static_cast<size_t>(n), -1);
  std::vector<int> representative;
  CellGrid grid(std::max(eps, kMinCellSize));
  std::vector<int> candidates, near;
  for (int i = 0; i < n; i++) {
    sets.add();
    const Vec2d &p = position[i];
    grid.near(p, p, eps, candidates);
    near.clear();
    for (int u : candidates)
      if (Vec2d::distance(position[u], p) < eps) near.push_back(groupOfRoot[sets.find(u)]);
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());

    if (near.empty()) {
      groupOfRoot[i] = static_cast<int>(groups.size());
      groups.push_back(std::list<int>(1, i));
      alive.push_back(true);
      representative.push_back(i);
    } else {
      const int target = near.front();
      groups[target].push_back(i);
      sets.join(i, representative[target]);
      for (int k = static_cast<int>(near.size()) - 1; k >= 1; k--) {
        const int merged = near[k];
        groups[target].splice(groups[target].end(), groups[merged]);
        // Groups are numbered in walk order, so the target's first member is the smaller root.
        sets.join(representative[merged], representative[target]);
        alive[merged] = false;
      }
    }
    grid.add(i, p, p);
  }

  for (size_t g = 0; g < groups.size(); g++) {
    if (!alive[g] || groups[g].size() < 2) continue;
    Vec2d centroid;
    for (int member : groups[g]) centroid.add(position[member]);
    centroid.scale(1.0 / static_cast<double>(groups[g].size()));
    const Vertex joined = addVertex(centroid);
    for (int member : groups[g]) {
      _reconnectBonds(vertices[member], joined);
      removeVertex(vertices[member]);
    }
  }
}

void Skeleton::_repairBroken() {
  recalcAvgBondLength();
  const double avg = _avgBondLength;

  std::vector<Vertex> spurious;
  // Vertices are only queued during the walk, so the snapshot stays valid.
  for (const Vertex &v : getVertices()) {
    if (getDegree(v) != 2) continue;
    const std::vector<Edge> incident = getIncidentEdges(v);
    const Vertex a = getOtherEnd(incident[0], v);
    const Vertex b = getOtherEnd(incident[1], v);
    const double la = getBondInfo(findEdge(a, v)).length;
    const double lb = getBondInfo(findEdge(v, b)).length;
    if (la < kBrokenLongPieceFactor * avg && lb < kBrokenLongPieceFactor * avg) continue;
    const double m = la < kBrokenShortPieceFactor * avg || lb < kBrokenShortPieceFactor * avg
                         ? kShortPieceToleranceFactor
                         : 1;
    Vec2d toA, toB;
    toA.diff(getVertexPos(a), getVertexPos(v));
    toB.diff(getVertexPos(b), getVertexPos(v));
    double angle;
    try {
      angle = Vec2d::angle(toA, toB);
    } catch (const DivizionByZeroException &) {
      continue;
    }
    if (!(angle > kPi - m * _parLinesEps)) continue;

    // The shorter piece goes; the longer one is stretched over the gap.
    Vertex nearEnd;
    if (lb > la) {
      removeBond(a, v);
      nearEnd = a;
    } else {
      removeBond(v, b);
      nearEnd = b;
    }
    _reconnectBonds(v, nearEnd);
    spurious.push_back(v);
  }
  for (const Vertex &v : spurious) removeVertex(v);
}

}  // namespace varlo
