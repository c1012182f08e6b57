#include "graph/crossing_bridger.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "vector/algebra.h"

namespace varlo {

namespace {

// The gap of a line behind another is about the front line's width with some paper on either
// side, well under half a bond.
constexpr double kMaxGapShare = 0.5;
// Both halves and the gap between them lie on one line within this angle (radians).
constexpr double kMaxBend = 0.2;

Vec2d minus(const Vec2d &a, const Vec2d &b) { return Vec2d(a.x - b.x, a.y - b.y); }

double bend(const Vec2d &a, const Vec2d &b) {
  const double na = a.norm(), nb = b.norm();
  if (na <= 0 || nb <= 0) return kPi;
  return std::acos(std::max(-1.0, std::min(1.0, Vec2d::dot(a, b) / (na * nb))));
}

}  // namespace

int CrossingBridger::bridge(Skeleton &skeleton) {
  const double maxGap = kMaxGapShare * skeleton.getAvgBondLength();
  std::vector<Skeleton::Vertex> ends;
  for (const Skeleton::Vertex &v : skeleton.getVertices())
    if (skeleton.getDegree(v) == 1) ends.push_back(v);
  // Loose ends sorted by x, so that only those within the gap of each other are paired: a noisy
  // scan has thousands.
  std::sort(ends.begin(), ends.end(), [&](const Skeleton::Vertex &a, const Skeleton::Vertex &b) {
    return skeleton.getVertexPos(a).x < skeleton.getVertexPos(b).x;
  });
  const std::vector<Skeleton::Edge> edges = skeleton.getEdges();
  std::vector<bool> used(ends.size(), false);
  int joined = 0;
  for (std::size_t i = 0; i < ends.size(); i++) {
    for (std::size_t j = i + 1; j < ends.size() && !used[i]; j++) {
      if (used[j]) continue;
      const Skeleton::Vertex a = ends[i], b = ends[j];
      const Vec2d pa = skeleton.getVertexPos(a), pb = skeleton.getVertexPos(b);
      if (pb.x - pa.x > maxGap) break;
      const double gap = Vec2d::distance(pa, pb);
      if (gap <= 0 || gap > maxGap) continue;
      const Skeleton::Edge ea = skeleton.getIncidentEdges(a).front();
      const Skeleton::Edge eb = skeleton.getIncidentEdges(b).front();
      if (skeleton.getBondType(ea) != SINGLE || skeleton.getBondType(eb) != SINGLE) continue;
      const Skeleton::Vertex fa = skeleton.getOtherEnd(ea, a), fb = skeleton.getOtherEnd(eb, b);
      if (fa == fb || !skeleton.findEdge(fa, fb).isNull()) continue;
      const Vec2d pfa = skeleton.getVertexPos(fa), pfb = skeleton.getVertexPos(fb);
      // far end a -> loose end a -> loose end b -> far end b, one straight line
      const Vec2d along = minus(pb, pa);
      if (bend(minus(pa, pfa), along) > kMaxBend || bend(along, minus(pfb, pb)) > kMaxBend)
        continue;
      bool front = false;
      for (const Skeleton::Edge &e : edges) {
        if (e == ea || e == eb || !skeleton.containsEdge(e)) continue;
        if (Algebra::segmentsCross(pa, pb, skeleton.getVertexPos(skeleton.getBondBegin(e)),
                                   skeleton.getVertexPos(skeleton.getBondEnd(e)))) {
          front = true;
          break;
        }
      }
      if (!front) continue;
      used[i] = used[j] = true;
      skeleton.removeVertex(a);
      skeleton.removeVertex(b);
      skeleton.addBond(fa, fb, SINGLE);
      joined++;
    }
  }
  return joined;
}

}  // namespace varlo
