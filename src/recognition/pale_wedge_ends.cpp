#include "recognition/pale_wedge_ends.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/grey_profile.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// The darkest pixel at each step is looked for this far to either side of the way, in bond
// lengths (at least kMinReach pixels); paper lies this many reaches to either side of the core.
constexpr double kReach = 0.1;
constexpr double kMinReach = 2;
constexpr double kPaperBeside = 2;
// The core is paler than the lines by this share of the way to paper and darker than this
// level; this share of the steps may miss either.
constexpr double kMinPaleness = 0.25;
constexpr int kMaxBandLevel = 245;
constexpr double kMaxMissedShare = 0.15;
// Directions are tried in this many steps around the atom, no nearer than this to its bonds.
constexpr int kDirections = 180;
constexpr double kMinBondAngle = 35 * kPi / 180;
// The band is read over this stretch, in bond lengths from the atom, and ends in paper (this
// many steps of it) between these lengths: a band running on is no wedge to a bare end.
constexpr double kBandFrom = 0.2, kBandTo = 0.7;
constexpr double kMinEnd = 0.7, kMaxEnd = 1.4;
constexpr int kPaperSteps = 3;
// The ink across the band, out to this many bond lengths to either side, summed over its first
// and last quarter read, grows this many times towards its end at least.
constexpr double kWidthReach = 0.2;
constexpr double kWidthShare = 0.25;
constexpr double kMinTaper = 1.25;
// The band keeps this far (beyond the reach, in pixels) from every other bond, and its end
// this many bond lengths from every atom.
constexpr double kBondClearance = 1.5;
constexpr double kAtomClearance = 0.5;
constexpr int kMinCentreBonds = 2, kMaxCentreBonds = 3;

// The darkest level within `reach` of c across the way; the middle of its darkest pixels.
int coreAt(const Image &grey, const Vec2d &c, const Vec2d &across, double reach, double &middle) {
  int least = GreyProfile::kOffPage;
  double first = 0, last = 0;
  for (double d = -reach; d <= reach; d += 0.5) {
    const int level = GreyProfile::levelAt(grey, c.x + across.x * d, c.y + across.y * d);
    if (level < least) {
      least = level;
      first = last = d;
    } else if (level == least) {
      last = d;
    }
  }
  middle = (first + last) / 2;
  return least;
}

}  // namespace

int PaleWedgeEnds::restore(const Image &grey, Molecule &m) {
  if (!grey.isInit()) return 0;
  const std::vector<Skeleton::Edge> edges = m.getEdges();
  if (edges.size() < 3) return 0;
  const double bond = m.medianBondLength();
  if (!(bond > 0)) return 0;
  const Vec2d offset = m.getPlacement().offset;
  auto onPage = [&](const Vec2d &p) { return Vec2d(p.x + offset.x, p.y + offset.y); };
  const double reach = std::max(kMinReach, kReach * bond);

  const double ink = GreyProfile::linesDarkness(grey, m, reach);
  if (!GreyProfile::blurred(ink)) return 0;
  const double paleFrom = ink + kMinPaleness * (GreyProfile::kPaperLevel - ink);
  auto pale = [&](int core) { return core >= paleFrom && core < kMaxBandLevel; };

  const std::vector<Skeleton::Vertex> vertices = m.getVertices();
  int bonded = 0;
  for (const Skeleton::Vertex &v : vertices) {
    if (m.getMappedLabels().count(v) != 0) continue;
    const int degree = m.getDegree(v);
    if (degree < kMinCentreBonds || degree > kMaxCentreBonds) continue;
    const Vec2d at = m.getVertexPos(v);
    std::vector<double> taken;
    for (const Skeleton::Edge &e : m.getIncidentEdges(v)) {
      const Vec2d w = m.getVertexPos(m.getOtherEnd(e, v));
      taken.push_back(std::atan2(w.y - at.y, w.x - at.x));
    }
    // Where the band read down `way` ends in paper, paper as far to either side as it lies
    // beside the band; -1 short of the longest end.
    auto endOf = [&](const Vec2d &way) {
      const Vec2d from = onPage(at), across(-way.y, way.x);
      double middle = 0;
      int paper = 0;
      for (double s = kBandTo; s <= kMaxEnd + kPaperSteps / bond; s += 1 / bond) {
        const Vec2d c(from.x + way.x * s * bond, from.y + way.y * s * bond);
        if (coreAt(grey, c, across, kPaperBeside * reach, middle) < kMaxBandLevel) {
          paper = 0;
        } else if (++paper == kPaperSteps) {
          return s - (kPaperSteps - 1) / bond;
        }
      }
      return -1.0;
    };
    double bestOff = reach + 1;
    Vec2d bestWay;
    for (int k = 0; k < kDirections; k++) {
      const double angle = 2 * kPi * k / kDirections;
      bool free = true;
      for (double t : taken) {
        double gap = std::fabs(angle - t);
        gap = std::min(gap, 2 * kPi - gap);
        free = free && gap >= kMinBondAngle;
      }
      if (!free) continue;
      const Vec2d way(std::cos(angle), std::sin(angle)), across(-way.y, way.x);
      const Vec2d from = onPage(at);
      auto point = [&](double s) {
        return Vec2d(from.x + way.x * s * bond, from.y + way.y * s * bond);
      };
      double middle = 0;
      // A quick look halfway out before the whole band is read.
      if (!pale(coreAt(grey, point((kBandFrom + kBandTo) / 2), across, reach, middle))) continue;
      std::vector<double> cores;
      double offCore = 0;
      int samples = 0, missed = 0;
      for (double s = kBandFrom; s <= kBandTo; s += 1 / bond) {
        samples++;
        const Vec2d c = point(s);
        const int core = coreAt(grey, c, across, reach, middle);
        bool ok = pale(core);
        for (int sign : {1, -1}) {
          const double d = middle + sign * kPaperBeside * reach;
          ok = ok &&
               GreyProfile::levelAt(grey, c.x + across.x * d, c.y + across.y * d) >= kMaxBandLevel;
        }
        if (ok) {
          cores.push_back(core);
          offCore += std::fabs(middle);
        } else
          missed++;
      }
      if (samples == 0 || missed > kMaxMissedShare * samples) continue;
      // Widening from the atom.
      const double side = kWidthReach * bond, stretch = kBandTo - kBandFrom;
      double narrow = 0, wide = 0;
      for (double s = kBandFrom; s <= kBandFrom + kWidthShare * stretch; s += 1 / bond)
        narrow += GreyProfile::inkAcross(grey, point(s), across, side);
      for (double s = kBandTo - kWidthShare * stretch; s <= kBandTo; s += 1 / bond)
        wide += GreyProfile::inkAcross(grey, point(s), across, side);
      if (!(narrow > 0) || wide < kMinTaper * narrow) continue;
      // Of the ways along the band, the one down its middle.
      const double off = offCore / static_cast<double>(cores.size());
      if (off < bestOff) {
        bestOff = off;
        bestWay = way;
      }
    }
    if (!(bestOff <= reach)) continue;
    const double bestEnd = endOf(bestWay);
    if (bestEnd < kMinEnd || bestEnd > kMaxEnd) continue;
    const Vec2d tip(at.x + bestWay.x * bestEnd * bond, at.y + bestWay.y * bestEnd * bond);
    // Clear of every other bond, and of every atom at its end: a band to an atom is a bridge.
    bool clear = true;
    for (const Skeleton::Edge &e : m.getEdges()) {
      const Skeleton::Vertex b = m.getBondBegin(e), f = m.getBondEnd(e);
      if (b == v || f == v) continue;
      const Vec2d p = m.getVertexPos(b), q = m.getVertexPos(f);
      if (Algebra::segmentsCross(at, tip, p, q)) clear = false;
      for (double s = kBandFrom; s <= bestEnd && clear; s += 1 / bond)
        clear = Algebra::distance2segment(
                    Vec2d(at.x + bestWay.x * s * bond, at.y + bestWay.y * s * bond), p, q) >
                reach + kBondClearance;
      if (!clear) break;
    }
    for (const Skeleton::Vertex &w : m.getVertices())
      clear = clear && (w == v || Vec2d::distance(m.getVertexPos(w), tip) > kAtomClearance * bond);
    for (const Label &label : m.getLabels())
      clear = clear && Algebra::distance2rect(tip, label.rect) > kAtomClearance * bond;
    if (!clear) continue;
    m.addBond(v, m.addVertex(tip), SINGLE_DOWN);
    bonded++;
  }
  return bonded;
}

}  // namespace varlo
