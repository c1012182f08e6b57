#include "recognition/faint_wedges.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "recognition/grey_profile.h"

namespace varlo {

namespace {

// The darkest pixel is looked for this far to either side of the bond's axis, in bond lengths
// (at least kMinReach pixels): the wedge's core, wherever the tracing put its axis.
constexpr double kReach = 0.06;
constexpr double kMinReach = 2;
// On a blurred page a solid wedge, wider than a line, keeps a darker core than the lines; the
// smeared strokes of a hashed one are no darker than this share of the lines' darkness.
constexpr double kHashedShare = 0.85;
// The smear of a hashed wedge is paler than the lines by this share of the way to paper.
constexpr double kPaleShare = 0.35;
// A wedge as dark as the lines whose darkest level along its middle (these shares of its
// length) varies by less than this share of the way from the lines' ink to paper is a line.
constexpr double kSwingFrom = 0.25, kSwingTo = 0.75;
constexpr double kMinStrokeSwing = 0.35;

// How far the darkest level across the bond varies along its middle, pixel by pixel: the gaps
// between the strokes of a hashed wedge are paler than its strokes, a line is as dark all along.
int darknessSwing(const Image &grey, const Vec2d &from, const Vec2d &to, double reach) {
  const double length = Vec2d::distance(from, to);
  if (!(length > 0)) return 0;
  int least = GreyProfile::kPaperLevel + 1, most = -1;
  for (double t = kSwingFrom; t <= kSwingTo; t += 1 / length) {
    const int level = GreyProfile::darkestAcross(grey, from, to, t, reach);
    if (level > GreyProfile::kPaperLevel) continue;
    least = std::min(least, level);
    most = std::max(most, level);
  }
  return most >= least ? most - least : 0;
}

}  // namespace

int FaintWedges::restore(const Image &grey, Molecule &molecule) {
  if (!grey.isInit()) return 0;
  const std::vector<Skeleton::Edge> edges = molecule.getEdges();
  std::vector<double> lengths;
  bool anyWedge = false;
  for (const Skeleton::Edge &e : edges) {
    lengths.push_back(static_cast<int>(std::lround(molecule.getBondInfo(e).length)));
    anyWedge = anyWedge || molecule.getBondType(e) == SINGLE_UP;
  }
  if (!anyWedge) return 0;
  const double reach = std::max(kMinReach, kReach * GreyProfile::median(lengths));
  const Vec2d offset = molecule.getPlacement().offset;
  auto endsOf = [&](const Skeleton::Edge &e, Vec2d &from, Vec2d &to) {
    from.sum(molecule.getVertexPos(molecule.getBondBegin(e)), offset);
    to.sum(molecule.getVertexPos(molecule.getBondEnd(e)), offset);
  };
  auto darknessOf = [&](const Skeleton::Edge &e) {
    Vec2d from, to;
    endsOf(e, from, to);
    return GreyProfile::darkness(grey, from, to, reach);
  };
  std::vector<double> lines;
  for (const Skeleton::Edge &e : edges)
    if (molecule.getBondType(e) == SINGLE) {
      const double d = darknessOf(e);
      if (d >= 0) lines.push_back(static_cast<int>(d));
    }
  const double ink = GreyProfile::median(lines);
  if (!GreyProfile::blurred(ink)) return 0;
  int restored = 0;
  for (const Skeleton::Edge &e : edges) {
    if (molecule.getBondType(e) != SINGLE_UP) continue;
    const double d = darknessOf(e);
    if (d >= ink + kPaleShare * (GreyProfile::kPaperLevel - ink)) {
      molecule.setBondType(e, SINGLE_DOWN);
      restored++;
    } else if (d >= kHashedShare * ink) {
      // As dark as a line: the strokes of a hashed wedge standing apart, or no wedge of either
      // kind, a line whose end blur thickened where it meets a letter or the second line of a
      // double bond, as dark all along.
      Vec2d from, to;
      endsOf(e, from, to);
      const bool strokes = darknessSwing(grey, from, to, reach) >=
                           kMinStrokeSwing * (GreyProfile::kPaperLevel - ink);
      molecule.setBondType(e, strokes ? SINGLE_DOWN : SINGLE);
      restored++;
    }
  }
  return restored;
}

}  // namespace varlo
