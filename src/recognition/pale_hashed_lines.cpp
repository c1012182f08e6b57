#include "recognition/pale_hashed_lines.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/grey_profile.h"

namespace varlo {

namespace {

// The darkest pixel is looked for this far to either side of the bond's axis, in bond lengths
// (at least kMinReach pixels).
constexpr double kReach = 0.06;
constexpr double kMinReach = 2;
// The smear is paler than the lines by this share of the way to paper, and darker than this.
constexpr double kPaleShare = 0.35;
constexpr int kMaxSmearLevel = 245;
// The ink across the bond is summed out to this many bond lengths to either side over the
// first and the last of these shares of it; the wide end holds this many times the narrow
// one's at least.
constexpr double kWidthReach = 0.2;
constexpr double kWidthFrom = 0.2, kWidthTo = 0.4;
constexpr double kMinTaper = 1.25;
// A stereo centre has this many other bonds at least.
constexpr int kMinCentreBonds = 2;

}  // namespace

int PaleHashedLines::restore(const Image &grey, Molecule &m) {
  if (!grey.isInit()) return 0;
  const std::vector<Skeleton::Edge> edges = m.getEdges();
  const double bond = m.medianBondLength();
  if (!(bond > 0)) return 0;
  const double reach = std::max(kMinReach, kReach * bond);
  const Vec2d offset = m.getPlacement().offset;
  auto onPage = [&](const Vec2d &p) { return Vec2d(p.x + offset.x, p.y + offset.y); };

  std::vector<double> lines;
  std::vector<double> levels(edges.size(), -1);
  for (size_t k = 0; k < edges.size(); k++) {
    const Skeleton::Edge &e = edges[k];
    if (m.getBondType(e) != SINGLE) continue;
    const Vec2d a = onPage(m.getVertexPos(m.getBondBegin(e)));
    const Vec2d b = onPage(m.getVertexPos(m.getBondEnd(e)));
    if (Vec2d::distance(a, b) < 1) continue;
    levels[k] = GreyProfile::darkness(grey, a, b, reach);
    if (levels[k] >= 0) lines.push_back(levels[k]);
  }
  const double ink = GreyProfile::median(lines);
  if (!GreyProfile::blurred(ink)) return 0;
  const double paleFrom = ink + kPaleShare * (GreyProfile::kPaperLevel - ink);

  auto centre = [&](const Skeleton::Vertex &v) {
    return m.getMappedLabels().count(v) == 0 && m.getDegree(v) >= kMinCentreBonds + 1;
  };
  int restored = 0;
  for (size_t k = 0; k < edges.size(); k++) {
    if (levels[k] < paleFrom || levels[k] >= kMaxSmearLevel) continue;
    const Skeleton::Edge &e = edges[k];
    const Skeleton::Vertex begin = m.getBondBegin(e), end = m.getBondEnd(e);
    if (!centre(begin) && !centre(end)) continue;
    const Vec2d a = onPage(m.getVertexPos(begin)), b = onPage(m.getVertexPos(end));
    const double length = Vec2d::distance(a, b), side = kWidthReach * bond;
    auto inkNear = [&](double from, double to) {
      double sum = 0;
      for (double t = from; t <= to; t += 1 / length)
        sum += GreyProfile::inkAcross(grey, a, b, t, side);
      return sum;
    };
    const double first = inkNear(kWidthFrom, kWidthTo);
    const double second = inkNear(1 - kWidthTo, 1 - kWidthFrom);
    if (!(std::min(first, second) > 0) ||
        std::max(first, second) < kMinTaper * std::min(first, second))
      continue;
    // The narrow end is the centre.
    const bool fromBegin = first < second;
    if (!centre(fromBegin ? begin : end)) continue;
    m.setBondType(e, SINGLE_DOWN);
    if (!fromBegin) m.reverseEdge(e);
    restored++;
  }
  return restored;
}

}  // namespace varlo
