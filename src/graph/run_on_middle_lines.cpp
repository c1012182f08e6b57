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

// The single bond of which a double bond is the middle's run-on part: both of the pair's atoms
// on it, each loose or that bond's end, and a single bond's length of it left beyond the pair on
// one side at least.
struct LongLine {
  Edge line;
  double length = 0;
  // Where the pair's begin and end lie along it, as shares of its length from its begin.
  double alongBegin = 0, alongEnd = 0;
};

LongLine longLine(const Skeleton &skeleton, const Edge &pair, double bond) {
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
    LongLine found{e, length, 0, 0};
    double offP = 0, offQ = 0;
    place(pp, c, d, found.alongBegin, offP);
    place(qp, c, d, found.alongEnd, offQ);
    if (offP > kMaxOffLine * bond || offQ > kMaxOffLine * bond) continue;
    const double first = std::min(found.alongBegin, found.alongEnd);
    const double last = std::max(found.alongBegin, found.alongEnd);
    const double slack = kMinSingleShare * bond / length;
    if (first < -slack || last > 1 + slack) continue;
    if (first * length >= kMinSingleShare * bond || (1 - last) * length >= kMinSingleShare * bond)
      return found;
  }
  return LongLine();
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
    const LongLine found = longLine(skeleton, pair, bond);
    if (found.line.isNull()) continue;
    const Edge line = found.line;
    const Vertex c = skeleton.getBondBegin(line), d = skeleton.getBondEnd(line);
    const double length = found.length;
    double alongP = found.alongBegin, alongQ = found.alongEnd;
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
      else {
        skeleton._reconnectBonds(end, atom);
        skeleton.removeVertex(end);
      }
    };
    piece(c, p, alongP);
    piece(d, q, 1 - alongQ);
    mended++;
  }
  return mended;
}

}  // namespace varlo
