#include <algorithm>
#include <cmath>
#include <cstddef>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "core/union_find.h"
#include "graph/inner_line_finder.h"
#include "graph/run_on_middle_lines.h"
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
// A bond shorter than this share of the average between two other bonds is no bond: the two
// ends of a corner whose lines do not meet.
constexpr double kCornerStubFactor = 0.2;

// Cells no smaller than this, so a tiny threshold does not spread points over countless cells.
constexpr double kMinCellSize = 4.0;

// A wavy bond traced as pieces: each shorter than this share of the average bond length, at
// least this many turns, its ends as far apart as a bond, its path this much longer than the
// straight line, and never farther off that line than this share of a bond.
constexpr double kWavyPieceShare = 0.45;
constexpr int kWavyMinTurns = 2;
constexpr double kWavyMinSpan = 0.5;
constexpr double kWavyMaxSpan = 1.6;
constexpr double kWavyMinDetour = 1.2;
constexpr double kWavyMaxOffset = 0.3;
// A free end of a wave this close (share of a bond) to another atom meets it there.
constexpr double kWavyEndJoin = 0.2;

double cross(const Vec2d &o, const Vec2d &a, const Vec2d &b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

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

void Skeleton::modifyGraph(bool graphRepairs) {
  _parLinesEps = getSettings()[keys::kParLinesEps].doubleValue;
  std::vector<LinePair> pairs;
  if (graphRepairs) pairs = _innerLinePairs();
  _joinVertices(pairs);
  _restoreCollapsedPairs(pairs);
  _repairBroken(graphRepairs);
  if (graphRepairs) _straightenWavyBonds();
  if (graphRepairs) _joinCornerStubs();
  recalcAvgBondLength();
  _findMultiple(graphRepairs);
  if (graphRepairs) RunOnMiddleLines::split(*this);
  getSettings().set<double>(keys::kAvgBondLength, _avgBondLength);
}

std::vector<Skeleton::LinePair> Skeleton::_innerLinePairs() const {
  std::vector<Edge> singles;
  std::vector<std::pair<Vec2d, Vec2d>> lines;
  for (const Edge &e : getEdges()) {
    if (getBondType(e) != SINGLE) continue;
    singles.push_back(e);
    lines.emplace_back(getVertexPos(getBondBegin(e)), getVertexPos(getBondEnd(e)));
  }
  const std::vector<int> outer = InnerLineFinder::find(lines, _avgBondLength, _parLinesEps);
  std::vector<LinePair> pairs;
  for (std::size_t k = 0; k < singles.size(); k++) {
    if (outer[k] < 0) continue;
    const Edge &first = singles[static_cast<std::size_t>(outer[k])];
    pairs.push_back(
        {getBondBegin(singles[k]), getBondEnd(singles[k]), getBondBegin(first), getBondEnd(first)});
  }
  return pairs;
}

void Skeleton::_restoreCollapsedPairs(const std::vector<LinePair> &pairs) {
  for (const LinePair &p : pairs) {
    if (p.outerBegin == p.outerEnd) continue;
    const bool same = p.innerBegin == p.outerBegin && p.innerEnd == p.outerEnd;
    const bool crossed = p.innerBegin == p.outerEnd && p.innerEnd == p.outerBegin;
    if (!same && !crossed) continue;
    const Edge bond = findEdge(p.outerBegin, p.outerEnd);
    if (!bond.isNull() && getBondType(bond) == SINGLE) setBondType(bond, DOUBLE);
  }
}

void Skeleton::_joinVertices(std::vector<LinePair> &pairs) {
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

  // Each group is a chain of its members through `next` (-1 ends it), from `head` to `tail`, so
  // appending one group to another takes no allocation; a page of noise has hundreds of
  // thousands of vertices.
  std::vector<int> next(static_cast<size_t>(n), -1);
  std::vector<int> head, tail, count;
  std::vector<char> alive;
  {
    // Union-find over walked vertices; each root, a group's first member, names its group.
    UnionFind sets;
    sets.reserve(n);
    std::vector<int> groupOfRoot(static_cast<size_t>(n), -1);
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
        groupOfRoot[i] = static_cast<int>(head.size());
        head.push_back(i);
        tail.push_back(i);
        count.push_back(1);
        alive.push_back(1);
      } else {
        const int target = near.front();
        next[tail[target]] = i;
        tail[target] = i;
        count[target]++;
        // A group's head is its first member, the root of its set.
        sets.join(i, head[target]);
        for (int k = static_cast<int>(near.size()) - 1; k >= 1; k--) {
          const int merged = near[k];
          next[tail[target]] = head[merged];
          tail[target] = tail[merged];
          count[target] += count[merged];
          // Groups are numbered in walk order, so the target's first member is the smaller root.
          sets.join(head[merged], head[target]);
          alive[merged] = 0;
        }
      }
      grid.add(i, p, p);
    }
  }  // the grid and the sets are released before the graph grows by the joined vertices

  // The pairs' ends by vertex, so that each joined vertex finds its own at once.
  std::vector<std::pair<Vertex, Vertex *>> ends;
  for (LinePair &p : pairs)
    for (Vertex *end : {&p.innerBegin, &p.innerEnd, &p.outerBegin, &p.outerEnd})
      ends.emplace_back(*end, end);
  const auto byVertex = [](const std::pair<Vertex, Vertex *> &a,
                           const std::pair<Vertex, Vertex *> &b) { return a.first < b.first; };
  std::sort(ends.begin(), ends.end(), byVertex);
  for (size_t g = 0; g < head.size(); g++) {
    if (!alive[g] || count[g] < 2) continue;
    Vec2d centroid;
    for (int member = head[g]; member >= 0; member = next[member]) centroid.add(position[member]);
    centroid.scale(1.0 / static_cast<double>(count[g]));
    const Vertex joined = addVertex(centroid);
    for (int member = head[g]; member >= 0; member = next[member]) {
      _reconnectBonds(vertices[member], joined);
      removeVertex(vertices[member]);
      const auto moved = std::equal_range(ends.begin(), ends.end(),
                                          std::make_pair(vertices[member], nullptr), byVertex);
      for (auto it = moved.first; it != moved.second; ++it) *it->second = joined;
    }
  }
}

void Skeleton::_joinCornerStubs() {
  recalcAvgBondLength();
  const double limit = kCornerStubFactor * _avgBondLength;
  for (const Edge &e : getEdges()) {
    if (!containsEdge(e)) continue;
    const Vertex a = getBondBegin(e), b = getBondEnd(e);
    if (getBondType(e) != SINGLE || !(getBondInfo(e).length < limit)) continue;
    if (getDegree(a) != 2 || getDegree(b) != 2) continue;
    auto otherNeighbour = [this](const Vertex &v, const Vertex &other) {
      for (const Edge &f : getIncidentEdges(v)) {
        const Vertex n = getOtherEnd(f, v);
        if (n != other) return n;
      }
      return other;
    };
    const Vertex na = otherNeighbour(a, b), nb = otherNeighbour(b, a);
    if (na == nb || na == b || nb == a) continue;
    Vec2d middle;
    middle.middle(getVertexPos(a), getVertexPos(b));
    removeBond(a, b);
    const Vertex joined = addVertex(middle);
    _reconnectBonds(a, joined);
    _reconnectBonds(b, joined);
    removeVertex(a);
    removeVertex(b);
  }
}

void Skeleton::_repairBroken(bool joinShortPieces) {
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
    // A wedge ends at an atom, and the bond on from it in a straight line leaves that atom (a
    // nitrile's triple bond, whose middle line runs on from a hashed wedge): the two stay.
    if (joinShortPieces && isStereo(getBondType(incident[0])) != isStereo(getBondType(incident[1])))
      continue;
    double m = 1;
    if (la < kBrokenLongPieceFactor * avg && lb < kBrokenLongPieceFactor * avg) {
      // Two short pieces in a straight line that make up a bond together are one bond broken
      // in the middle (a gap or a kink of the scan): no drawing puts an atom there.
      if (!joinShortPieces || la + lb < kBrokenLongPieceFactor * avg) continue;
    } else if (la < kBrokenShortPieceFactor * avg || lb < kBrokenShortPieceFactor * avg) {
      m = kShortPieceToleranceFactor;
    }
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

void Skeleton::_straightenWavyBonds() {
  // The bond length the wave is measured against leaves out the short pieces: a long wave is
  // many of them and would pull the mean down to its own pieces.
  if (!(_avgBondLength > 0)) return;
  double sum = 0;
  int count = 0;
  for (const Edge &e : getEdges()) {
    const double length = getBondInfo(e).length;
    if (length < kWavyPieceShare * _avgBondLength) continue;
    sum += length;
    count++;
  }
  if (count == 0) return;
  const double avg = sum / count;
  auto shortSingle = [&](const Edge &e) {
    return getBondType(e) == SINGLE && getBondInfo(e).length < kWavyPieceShare * avg;
  };
  // The vertices by place, for the free ends of waves to find the atom they stop short of; no
  // vertex is added on the way, and removed ones are passed over.
  const std::vector<Vertex> vertices = getVertices();
  CellGrid grid(std::max(kWavyEndJoin * avg, kMinCellSize));
  for (std::size_t k = 0; k < vertices.size(); k++) {
    const Vec2d p = getVertexPos(vertices[k]);
    grid.add(static_cast<int>(k), p, p);
  }
  std::vector<int> nearby;
  std::set<Vertex> seen;
  for (const Vertex &start : vertices) {
    if (!containsVertex(start) || getDegree(start) != 2 || seen.count(start)) continue;
    // The run of vertices of degree 2 through `start` whose two bonds are short single pieces,
    // with the atoms it runs between at its ends.
    const std::vector<Edge> both = getIncidentEdges(start);
    if (!shortSingle(both[0]) || !shortSingle(both[1])) continue;
    std::deque<Vertex> path{start};
    seen.insert(start);
    for (int side = 0; side < 2; side++) {
      Vertex previous = start;
      Edge e = both[static_cast<std::size_t>(side)];
      for (;;) {
        const Vertex next = getOtherEnd(e, previous);
        if (side == 0)
          path.push_back(next);
        else
          path.push_front(next);
        if (next == start || getDegree(next) != 2 || seen.count(next)) break;
        const std::vector<Edge> incident = getIncidentEdges(next);
        const Edge onward = getOtherEnd(incident[0], next) == previous ? incident[1] : incident[0];
        if (!shortSingle(onward)) break;
        seen.insert(next);
        e = onward;
        previous = next;
      }
    }
    // A closed loop has no ends to join.
    if (path.size() < 4 || path.front() == path.back()) continue;
    std::vector<Vec2d> points;
    for (const Vertex &v : path) points.push_back(getVertexPos(v));
    const Vec2d &a = points.front(), &b = points.back();
    const double span = Vec2d::distance(a, b);
    if (span < kWavyMinSpan * avg || span > kWavyMaxSpan * avg) continue;
    double length = 0;
    int turns = 0;
    bool near = true;
    for (std::size_t k = 1; k < points.size(); k++) {
      length += Vec2d::distance(points[k - 1], points[k]);
      near = near && std::abs(cross(a, b, points[k])) / span <= kWavyMaxOffset * avg;
      if (k + 1 < points.size() && k >= 2 &&
          cross(points[k - 2], points[k - 1], points[k]) *
                  cross(points[k - 1], points[k], points[k + 1]) <
              0)
        turns++;
    }
    if (!near || turns < kWavyMinTurns || length < kWavyMinDetour * span) continue;
    const Vertex first = path.front(), last = path.back();
    for (std::size_t k = 1; k + 1 < path.size(); k++) removeVertex(path[k]);
    if (findEdge(first, last).isNull()) addBond(first, last, SINGLE);
    // A wave drawn across the end of a bond (the point where a group is attached) meets the
    // bond in the wave's middle; a half of it that stops just short of that point joins it.
    for (const Vertex &end : {first, last}) {
      if (getDegree(end) != 1) continue;
      Vertex nearest;
      double best = kWavyEndJoin * avg;
      const Vec2d at = getVertexPos(end);
      grid.near(at, at, best, nearby);
      for (int k : nearby) {
        const Vertex &v = vertices[static_cast<std::size_t>(k)];
        if (v == first || v == last || !containsVertex(v)) continue;
        const double d = Vec2d::distance(getVertexPos(v), at);
        if (d < best) {
          best = d;
          nearest = v;
        }
      }
      if (nearest.isNull()) continue;
      _reconnectBonds(end, nearest);
      removeVertex(end);
    }
  }
}

}  // namespace varlo
