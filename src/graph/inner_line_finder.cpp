#include "graph/inner_line_finder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "graph/multiple_bond_checker.h"
#include "vector/cell_grid.h"

namespace varlo {

namespace {

// Shorter pieces are specks and broken ends, too short to tell a direction by.
constexpr double kMinLengthFactor = 0.3;
// The two lines of a double bond are drawn parallel; half the tolerance of the multiple-bond
// search keeps crossing strokes of letters and scans out.
constexpr double kParallelShare = 0.5;
// The second line may reach this share of the bond length beyond the ends of the first.
constexpr double kOverhangFactor = 0.1;
// Cells no smaller than this, so a tiny average does not spread boxes over countless cells.
constexpr double kMinCellSize = 4.0;

struct Piece {
  Vec2d b, e;
  double length;
};

Vec2d lowOf(const Piece &p) { return Vec2d(std::min(p.b.x, p.e.x), std::min(p.b.y, p.e.y)); }
Vec2d highOf(const Piece &p) { return Vec2d(std::max(p.b.x, p.e.x), std::max(p.b.y, p.e.y)); }

// How far a second line may stand from its first: across, between the two offsets; along, up to
// `overhang` beyond either end; in direction, within `sinTolerance`.
struct Spacing {
  double minOffset, maxOffset, overhang, sinTolerance;
};

bool parallel(const Piece &outer, const Piece &inner, const Spacing &spacing) {
  const double ux = (outer.e.x - outer.b.x) / outer.length;
  const double uy = (outer.e.y - outer.b.y) / outer.length;
  const double vx = (inner.e.x - inner.b.x) / inner.length;
  const double vy = (inner.e.y - inner.b.y) / inner.length;
  return std::fabs(ux * vy - uy * vx) <= spacing.sinTolerance;
}

// Whether `p` stands beside `outer` where the end of its second line may stand.
bool beside(const Piece &outer, const Vec2d &p, const Spacing &spacing) {
  const double ux = (outer.e.x - outer.b.x) / outer.length;
  const double uy = (outer.e.y - outer.b.y) / outer.length;
  const double dx = p.x - outer.b.x, dy = p.y - outer.b.y;
  const double along = dx * ux + dy * uy;
  const double across = std::fabs(dx * uy - dy * ux);
  return along >= -spacing.overhang && along <= outer.length + spacing.overhang &&
         across >= spacing.minOffset && across <= spacing.maxOffset;
}

// Does `outer` run beside `inner` as the first line of its double bond?
bool covers(const Piece &outer, const Piece &inner, const Spacing &spacing) {
  return parallel(outer, inner, spacing) && beside(outer, inner.b, spacing) &&
         beside(outer, inner.e, spacing);
}

// Does `outer` run beside `inner` as the first line of a double bond whose two lines the
// thinning joined at one end? Beside the wide end of a wedge or at a thick junction the lines
// meet in one blob, and leave it as two pieces from one point: one end of each is that point,
// the other end of `inner` stands beside `outer` at the lines' spacing. (Meeting: closer than
// the lines of a double bond ever are.)
bool joinedAtOneEnd(const Piece &outer, const Piece &inner, const Spacing &spacing) {
  const Vec2d *free = nullptr;
  int meeting = 0;
  for (const Vec2d *o : {&outer.b, &outer.e}) {
    if (Vec2d::distance(*o, inner.b) < spacing.minOffset) free = &inner.e, meeting++;
    if (Vec2d::distance(*o, inner.e) < spacing.minOffset) free = &inner.b, meeting++;
  }
  return meeting == 1 && parallel(outer, inner, spacing) && beside(outer, *free, spacing);
}

}  // namespace

std::vector<int> InnerLineFinder::find(const std::vector<std::pair<Vec2d, Vec2d>> &lines,
                                       double avgBondLength, double parallelTolerance) {
  std::vector<int> inner(lines.size(), -1);
  if (!(avgBondLength > 0) || !std::isfinite(avgBondLength)) return inner;
  const double minLength = kMinLengthFactor * avgBondLength;
  const double maxOffset = MultipleBondChecker::gapFactor(avgBondLength) * avgBondLength;
  const Spacing spacing{MultipleBondChecker::minLinesOffset(avgBondLength), maxOffset,
                        kOverhangFactor * avgBondLength, kParallelShare * parallelTolerance};

  std::vector<Piece> pieces(lines.size());
  CellGrid grid(std::max(avgBondLength, kMinCellSize));
  for (std::size_t k = 0; k < lines.size(); k++) {
    Piece &p = pieces[k];
    p.b = lines[k].first;
    p.e = lines[k].second;
    p.length = Vec2d::distance(p.b, p.e);
    grid.add(static_cast<int>(k), lowOf(p), highOf(p));
  }

  // Every pair of lines that run beside each other, as the longer line of each shorter one and
  // the number of such partners of every line.
  std::vector<int> outer(lines.size(), -1), partners(lines.size(), 0);
  std::vector<int> near;
  auto usable = [&](const Piece &p) { return p.length >= minLength && std::isfinite(p.length); };
  for (std::size_t k = 0; k < pieces.size(); k++) {
    const Piece &p = pieces[k];
    if (!usable(p)) continue;
    grid.near(lowOf(p), highOf(p), maxOffset, near);
    for (int j : near) {
      const Piece &q = pieces[static_cast<std::size_t>(j)];
      // Of two lines of one length the later one is the second line.
      const bool longer = q.length > p.length || (q.length == p.length && j < static_cast<int>(k));
      if (!longer || !usable(q)) continue;
      if (!covers(q, p, spacing) && !joinedAtOneEnd(q, p, spacing)) continue;
      if (outer[k] < 0) outer[k] = j;
      partners[k]++;
      partners[static_cast<std::size_t>(j)]++;
    }
  }
  // Only a pair alone is a double bond; the lines of a triple bond are paired by the search as
  // they meet.
  for (std::size_t k = 0; k < pieces.size(); k++)
    if (outer[k] >= 0 && partners[k] == 1 && partners[static_cast<std::size_t>(outer[k])] == 1)
      inner[k] = outer[k];

  return inner;
}

}  // namespace varlo
