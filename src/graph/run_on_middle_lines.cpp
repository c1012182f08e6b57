#include "graph/run_on_middle_lines.h"

#include <cmath>
#include <utility>
#include <vector>

namespace varlo {

namespace {

// The pair's atoms lie this close to the long line (a share of the average bond length): the
// outer lines stand on either side of the middle one, so their pair's axis is the middle line.
constexpr double kMaxOffLine = 0.1;
// The pair runs along the long line within this angle.
constexpr double kMaxTurn = 10 * kPi / 180;
// A piece of the long line beyond the pair is a single bond when at least this share of the
// average bond length; a shorter one ends at the pair's atom.
constexpr double kMinSingleShare = 0.3;

using Vertex = Skeleton::Vertex;
using Edge = Skeleton::Edge;

// Where `p` lies along the line from `from` to `to`, as a share of its length, and how far off it.
void place(const Vec2d &p, const Vec2d &from, const Vec2d &to, double &along, double &off) {
  Vec2d line, toP;
  line.diff(to, from);
  toP.diff(p, from);
  const double length = line.norm();
  along = Vec2d::dot(toP, line) / (length * length);
  off = std::fabs(line.x * toP.y - line.y * toP.x) / length;
}

bool parallel(const Vec2d &a, const Vec2d &b) {
  if (!(a.norm() * b.norm() > 1e-10)) return false;
  const double turn = Vec2d::angle(a, b);
  return turn <= kMaxTurn || turn >= kPi - kMaxTurn;
}

// Moves the bonds of `from` to `to` and removes `from`.
void merge(Skeleton &skeleton, const Vertex &from, const Vertex &to) {
  for (const Edge &e : skeleton.getIncidentEdges(from)) {
    const Vertex w = skeleton.getOtherEnd(e, from);
    const BondType type = skeleton.getBondType(e);
    const bool began = skeleton.getBondBegin(e) == from;
    skeleton.removeBond(e);
    if (w == to) continue;
    if (began)
      skeleton.addBond(to, w, type);
    else
      skeleton.addBond(w, to, type);
  }
  skeleton.removeVertex(from);
}

// The single bond of which the pair is the middle's run-on part, when there is one: both of the
// pair's atoms on it, each loose or that bond's end, and a single bond's length of it left
// beyond the pair on one side at least.
Edge longLine(const Skeleton &skeleton, const Edge &pair, double bond) {
  const Vertex p = skeleton.getBondBegin(pair), q = skeleton.getBondEnd(pair);
  const Vec2d pp = skeleton.getVertexPos(p), qp = skeleton.getVertexPos(q);
  Vec2d axis;
  axis.diff(qp, pp);
  std::vector<Edge> candidates;
  for (const Vertex &v : {p, q})
    if (skeleton.getDegree(v) == 2)
      for (const Edge &e : skeleton.getIncidentEdges(v))
        if (e != pair) candidates.push_back(e);
  if (skeleton.getDegree(p) == 1 && skeleton.getDegree(q) == 1) candidates = skeleton.getEdges();
  for (const Edge &e : candidates) {
    if (e == pair || skeleton.getBondType(e) != SINGLE) continue;
    const Vec2d c = skeleton.getVertexPos(skeleton.getBondBegin(e));
    const Vec2d d = skeleton.getVertexPos(skeleton.getBondEnd(e));
    Vec2d line;
    line.diff(d, c);
    const double length = line.norm();
    if (!parallel(axis, line)) continue;
    double alongP = 0, offP = 0, alongQ = 0, offQ = 0;
    place(pp, c, d, alongP, offP);
    place(qp, c, d, alongQ, offQ);
    if (offP > kMaxOffLine * bond || offQ > kMaxOffLine * bond) continue;
    const double first = std::min(alongP, alongQ), last = std::max(alongP, alongQ);
    const double slack = kMinSingleShare * bond / length;
    if (first < -slack || last > 1 + slack) continue;
    if (first * length >= kMinSingleShare * bond || (1 - last) * length >= kMinSingleShare * bond)
      return e;
  }
  return Edge();
}

}  // namespace

int RunOnMiddleLines::split(Skeleton &skeleton) {
  const double bond = skeleton.getAvgBondLength();
  if (!(bond > 0)) return 0;
  int mended = 0;
  for (const Edge &pair : skeleton.getEdges()) {
    if (!skeleton.containsEdge(pair) || skeleton.getBondType(pair) != DOUBLE) continue;
    Vertex p = skeleton.getBondBegin(pair), q = skeleton.getBondEnd(pair);
    // One of the pair's atoms at least is loose: the outer lines end where no other bond does.
    if (skeleton.getDegree(p) != 1 && skeleton.getDegree(q) != 1) continue;
    const Edge line = longLine(skeleton, pair, bond);
    if (line.isNull()) continue;
    Vertex c = skeleton.getBondBegin(line), d = skeleton.getBondEnd(line);
    const Vec2d cp = skeleton.getVertexPos(c), dp = skeleton.getVertexPos(d);
    const double length = Vec2d::distance(cp, dp);
    double alongP = 0, alongQ = 0, off = 0;
    place(skeleton.getVertexPos(p), cp, dp, alongP, off);
    place(skeleton.getVertexPos(q), cp, dp, alongQ, off);
    if (alongQ < alongP) {
      std::swap(p, q);
      std::swap(alongP, alongQ);
    }
    // The pair's atom nearer an end of the line takes that end's piece; an atom the pair shares
    // with the line must be the end on its own side.
    if (c == q || d == p) continue;
    skeleton.removeBond(line);
    skeleton.setBondType(pair, TRIPLE);
    // Each piece of the long line beyond the pair: a single bond, or the pair's own atom.
    const auto piece = [&](const Vertex &end, const Vertex &atom, double share) {
      if (end == atom) return;
      if (share * length >= kMinSingleShare * bond)
        skeleton.addBond(end, atom, SINGLE);
      else
        merge(skeleton, end, atom);
    };
    piece(c, p, alongP);
    piece(d, q, 1 - alongQ);
    mended++;
  }
  return mended;
}

}  // namespace varlo
