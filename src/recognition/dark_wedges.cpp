#include "recognition/dark_wedges.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/grey_profile.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// The darkest pixel is looked for this far to either side of the bond's axis, in bond lengths
// (at least kMinReach pixels).
constexpr double kReach = 0.06;
constexpr double kMinReach = 2;
// The bond is read from this share of it past the centre to this one, off the label's box
// (widened by a pixel); the stretch's first and last thirds are compared.
constexpr double kFrom = 0.2, kTo = 0.8;
constexpr double kEndShare = 1.0 / 3;
constexpr int kMinSamples = 3;
// Near the label the core is darker than this share of the lines' darkness; near the centre
// no darker than this share of it: a line's ends blur no darker than its middle, and a line
// beside a letter's rim darkens only where it meets the letter.
constexpr double kWideShare = 0.5, kNarrowShare = 0.7;
// The ink across the bond, summed out to this many bond lengths to either side over either
// third, grows this many times towards the label at least: a wedge widens, a line darkened
// by the rim of a letter beside it does not.
constexpr double kWidthReach = 0.15;
constexpr double kMinTaper = 1.5;
// A stereo centre has this many other bonds at least.
constexpr int kMinCentreBonds = 2;

}  // namespace

int DarkWedges::restore(const Image &grey, Molecule &m) {
  if (!grey.isInit() || m.getMappedLabels().empty()) return 0;
  const std::vector<Skeleton::Edge> edges = m.getEdges();
  const double bond = m.medianBondLength();
  const double reach = std::max(kMinReach, kReach * bond);
  const Vec2d offset = m.getPlacement().offset;
  auto onPage = [&](const Vec2d &p) { return Vec2d(p.x + offset.x, p.y + offset.y); };

  const double ink = GreyProfile::linesDarkness(grey, m, reach);
  if (!GreyProfile::blurred(ink)) return 0;

  int restored = 0;
  for (const Skeleton::Edge &e : edges) {
    if (m.getBondType(e) != SINGLE) continue;
    Skeleton::Vertex centre = m.getBondBegin(e), end = m.getBondEnd(e);
    if (m.getMappedLabels().count(centre) != 0) std::swap(centre, end);
    auto mapped = m.getMappedLabels().find(end);
    if (mapped == m.getMappedLabels().end() || m.getMappedLabels().count(centre) != 0) continue;
    if (m.getDegree(centre) < kMinCentreBonds + 1) continue;
    const Rectangle &box = mapped->second->rect;
    const Vec2d from = m.getVertexPos(centre), to = m.getVertexPos(end);
    const Vec2d a = onPage(from), b = onPage(to);
    const double length = Vec2d::distance(a, b);
    if (!(length > 0)) continue;
    // The darkest level at each pixel of the stretch read, from the centre.
    std::vector<int> cores;
    std::vector<double> widths;
    for (double t = kFrom; t <= kTo; t += 1 / length) {
      const Vec2d here(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
      if (Algebra::distance2rect(here, box) <= 1) break;
      const int least = GreyProfile::darkestAcross(grey, a, b, t, reach);
      if (least > GreyProfile::kPaperLevel) break;
      cores.push_back(least);
      widths.push_back(GreyProfile::inkAcross(grey, a, b, t, kWidthReach * bond));
    }
    const size_t third = static_cast<size_t>(kEndShare * cores.size());
    if (third < static_cast<size_t>(kMinSamples)) continue;
    const std::vector<double> narrow(cores.begin(), cores.begin() + static_cast<long>(third));
    const std::vector<double> wide(cores.end() - static_cast<long>(third), cores.end());
    if (GreyProfile::median(wide) >= kWideShare * ink ||
        GreyProfile::median(narrow) < kNarrowShare * ink)
      continue;
    double narrowInk = 0, wideInk = 0;
    for (size_t k = 0; k < third; k++) {
      narrowInk += widths[k];
      wideInk += widths[widths.size() - 1 - k];
    }
    if (!(narrowInk > 0) || wideInk < kMinTaper * narrowInk) continue;
    m.setBondType(e, SINGLE_UP);
    if (m.getBondBegin(e) != centre) m.reverseEdge(e);
    restored++;
  }
  return restored;
}

}  // namespace varlo
