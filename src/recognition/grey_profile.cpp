/*
 * Samples grey levels at points across a bond's line and boils them down to one figure, either a
 * darkest level or a sum of ink. Points are rounded to the nearest pixel, and a point off the page
 * yields a level lighter than paper, so it never wins a minimum and adds no ink. Positions are
 * page pixels; only linesDarkness shifts molecule positions by the placement offset itself.
 */
#include "recognition/grey_profile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace varlo {

int GreyProfile::levelAt(const Image &grey, double x, double y) {
  const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
  if (ix < 0 || iy < 0 || ix >= grey.getWidth() || iy >= grey.getHeight()) return kOffPage;
  return grey.getByte(ix, iy);
}

int GreyProfile::darkestAcross(const Image &grey, const Vec2d &from, const Vec2d &to, double t,
                               double reach) {
  const double length = Vec2d::distance(from, to);
  // The way's unit direction turned a quarter: from (0, 0) to (3, 4) it is (-0.8, 0.6). The ends
  // must differ, since the length divides here.
  const Vec2d across(-(to.y - from.y) / length, (to.x - from.x) / length);
  Vec2d centre;
  centre.interpolate(from, to, t);
  int least = kOffPage;
  for (double d = -reach; d <= reach; d += 0.5)
    least = std::min(least, levelAt(grey, centre.x + across.x * d, centre.y + across.y * d));
  return least;
}

double GreyProfile::darkness(const Image &grey, const Vec2d &from, const Vec2d &to, double reach) {
  // Written as a negation so that a length that is not a number is turned away too.
  if (!(Vec2d::distance(from, to) > 0)) return -1;
  std::vector<double> darkest;
  for (double t : {0.3, 0.4, 0.5, 0.6, 0.7}) {
    const int least = darkestAcross(grey, from, to, t, reach);
    // Blank paper at 255 still counts as a reading; only 256, wholly off the page, is dropped.
    if (least <= kPaperLevel) darkest.push_back(least);
  }
  return median(darkest);
}

double GreyProfile::linesDarkness(const Image &grey, const Molecule &m, double reach) {
  const Vec2d offset = m.getPlacement().offset;
  std::vector<double> lines;
  for (const Skeleton::Edge &e : m.getEdges()) {
    if (m.getBondType(e) != SINGLE) continue;
    const Vec2d a = m.getVertexPos(m.getBondBegin(e)), b = m.getVertexPos(m.getBondEnd(e));
    const Vec2d pa(a.x + offset.x, a.y + offset.y), pb(b.x + offset.x, b.y + offset.y);
    // Also keeps a zero length from the division in darkestAcross.
    if (Vec2d::distance(pa, pb) < 1) continue;
    const int least = darkestAcross(grey, pa, pb, 0.5, reach);
    if (least <= kPaperLevel) lines.push_back(least);
  }
  return median(lines);
}

double GreyProfile::inkAcross(const Image &grey, const Vec2d &from, const Vec2d &to, double t,
                              double side) {
  const double length = Vec2d::distance(from, to);
  const Vec2d across(-(to.y - from.y) / length, (to.x - from.x) / length);
  return inkAcross(grey, Vec2d(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t), across,
                   side);
}

double GreyProfile::inkAcross(const Image &grey, const Vec2d &centre, const Vec2d &across,
                              double side) {
  double ink = 0;
  for (double d = -side; d <= side; d += 1)
    ink +=
        std::max(0, kPaperLevel - levelAt(grey, centre.x + across.x * d, centre.y + across.y * d));
  return ink;
}

double GreyProfile::median(std::vector<double> values) {
  if (values.empty()) return -1;
  const size_t mid = values.size() / 2;
  // Reorders only the by-value copy; 10, 20, 30, 40 gives index 2, so 30.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
  return values[mid];
}

}  // namespace varlo
