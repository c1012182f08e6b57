#include "recognition/touching_signs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "ocr/charge_sign.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// Where a sign is looked for, in capital heights from the label's box: right of its right edge,
// from above its top to the top third of the letter, where a superscript ends.
constexpr double kZoneWidth = 0.8;
constexpr double kZoneAbove = 0.45;
constexpr double kZoneBelow = 0.3;
// A bond's stroke is measured across it at these shares of its length, away from both ends.
constexpr double kMeasuredShares[] = {0.35, 0.5, 0.65};
// Pixels this much beyond half the stroke's width still belong to it: anti-aliased edges.
constexpr double kStrokeMargin = 1.0;
// Below this capital height a sign is a few pixels, which specks match as well.
constexpr int kMinCapHeight = 5;
// The line a bond's stroke runs along is looked for this many steps of this many radians to
// either side of the line to its atom, by the ink over this part of its length from its far end.
constexpr int kAimSteps = 12;
constexpr double kAimStep = 0.035;
constexpr double kAimFrom = 0.2, kAimTo = 0.7;
// A minus that a bond runs into is told by its row of ink only beside a bond this steep (the
// share of its length it rises), whose rows are short: at least this many pixels and this share
// of the capital height long, this many pixels longer than the stroke's rows, and no more than
// this many rows or this share of the capital height thick.
constexpr double kMinSteepness = 0.4;
constexpr int kMinRun = 3;
constexpr double kMinRunShare = 0.3;
constexpr double kMinRunExcess = 2;
constexpr double kMaxMinusRows = 2;
constexpr double kMaxMinusShare = 0.2;

// How far ink runs from `centre` across the bond (direction `across`, unit length), both ways,
// up to `reach` pixels each way; 0 when `centre` is paper.
int widthAcross(const Image &page, const Vec2d &centre, const Vec2d &across, int reach) {
  auto inkAt = [&](int t) {
    return page.isInk(static_cast<int>(std::lround(centre.x + t * across.x)),
                      static_cast<int>(std::lround(centre.y + t * across.y)));
  };
  if (!inkAt(0)) return 0;
  int width = 1;
  for (int sign : {1, -1})
    for (int t = 1; t <= reach && inkAt(sign * t); t++) width++;
  return width;
}

// The width of the stroke of the bond from `a` to `b`: the median of a few measures across it,
// away from both ends; 0 when the stroke is not found there.
double strokeWidth(const Image &page, const Vec2d &a, const Vec2d &b, int reach) {
  Vec2d along;
  along.diff(b, a);
  const double length = along.norm();
  if (length < 1) return 0;
  along.scale(1 / length);
  const Vec2d across(-along.y, along.x);
  std::vector<int> widths;
  for (double share : kMeasuredShares) {
    Vec2d centre;
    centre.interpolate(a, b, share);
    const int width = widthAcross(page, centre, across, reach);
    if (width > 0) widths.push_back(width);
  }
  if (widths.empty()) return 0;
  std::sort(widths.begin(), widths.end());
  return widths[widths.size() / 2];
}

// The point the stroke of the bond from `b` to the label's atom at `a` heads for, as far from
// `b` as `a`: drawing programs aim a bond at the edge of its letter, not always at the letter's
// middle where the atom stands, so of the lines from `b` turned up to a few degrees from the
// atom's, the one with most ink along it; the atom's own on a tie.
Vec2d strokeAim(const Image &page, const Vec2d &a, const Vec2d &b) {
  Vec2d along;
  along.diff(a, b);
  const double length = along.norm();
  if (length < 1) return a;
  const double straight = std::atan2(along.y, along.x);
  Vec2d best = a;
  int bestInk = -1;
  for (int k = 0; k <= 2 * kAimSteps; k++) {
    // 0, +1, -1, +2, -2 ... steps: the straight line first, nearer turns before farther ones.
    const int turn = (k + 1) / 2 * (k % 2 == 1 ? 1 : -1);
    const double angle = straight + turn * kAimStep;
    const Vec2d d(std::cos(angle), std::sin(angle));
    int ink = 0;
    for (double t = kAimFrom * length; t <= kAimTo * length; t += 1)
      ink += page.isInk(static_cast<int>(std::lround(b.x + d.x * t)),
                        static_cast<int>(std::lround(b.y + d.y * t)))
                 ? 1
                 : 0;
    if (ink > bestInk) {
      bestInk = ink;
      best = Vec2d(b.x + d.x * length, b.y + d.y * length);
    }
  }
  return best;
}

// Whether `zone` holds a piece of ink shaped like a minus that lies wholly inside it: a piece
// reaching the zone's edge belongs to something larger.
bool holdsMinus(const Image &zone, int capHeight) {
  ScopedSegments pieces;
  Segmentator::segmentate(zone, pieces.list(), 3, kInk);
  for (const Segment *piece : pieces.list()) {
    const bool inside = piece->getX() > 0 && piece->getY() > 0 &&
                        piece->getX() + piece->getWidth() < zone.getWidth() &&
                        piece->getY() + piece->getHeight() < zone.getHeight();
    if (inside && ChargeSign::isMinus(*piece, capHeight)) return true;
  }
  return false;
}

// Whether the zone (its box from `left`, `top`, `w` by `h` on `page`) holds a minus that the
// stroke of the bond from `b` to `a` runs into: drawing programs end the bond at the sign, which
// then lies on the stroke's line and goes with it when the stroke is taken off. A row whose run
// of ink is far longer than the stroke's rows (a steep bond crosses a row in a short run), one
// or two rows thick, is such a sign.
bool minusOnStroke(const Image &page, int left, int top, int w, int h, const Vec2d &a,
                   const Vec2d &b, int capHeight) {
  const double length = Vec2d::distance(a, b);
  if (length < 1) return false;
  if (std::fabs(b.y - a.y) / length < kMinSteepness) return false;
  // The longest run of each row that ends inside the zone's right edge: one running on out of
  // it is a line of the drawing.
  std::vector<int> longest(static_cast<size_t>(h), 0);
  std::vector<int> runs;
  for (int y = 0; y < h; y++) {
    int run = 0;
    for (int x = 0; x < w; x++) {
      if (page.isInk(left + x, top + y)) {
        run++;
        continue;
      }
      longest[static_cast<size_t>(y)] = std::max(longest[static_cast<size_t>(y)], run);
      run = 0;
    }
    if (longest[static_cast<size_t>(y)] > 0) runs.push_back(longest[static_cast<size_t>(y)]);
  }
  if (runs.empty()) return false;
  // The run a row of the stroke holds: the lower quartile of the rows, of which the stroke's
  // are many and a thick sign's a few.
  std::nth_element(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runs.size() / 4),
                   runs.end());
  const double strokeRun = runs[runs.size() / 4];
  const double minRun =
      std::max({static_cast<double>(kMinRun), kMinRunShare * capHeight, strokeRun + kMinRunExcess});
  for (int y = 0; y < h; y++) {
    if (longest[static_cast<size_t>(y)] < minRun) continue;
    int thick = 1;
    while (y + thick < h && longest[static_cast<size_t>(y + thick)] >= minRun) thick++;
    const bool apart = y > 0 && y + thick < h && longest[static_cast<size_t>(y - 1)] < minRun;
    if (apart && thick <= std::max(kMaxMinusRows, kMaxMinusShare * capHeight)) return true;
    y += thick - 1;
  }
  return false;
}

}  // namespace

int TouchingSigns::read(const Image &page, Molecule &molecule) {
  int found = 0;
  for (auto &mapped : molecule.getMappedLabels()) {
    const Skeleton::Vertex vertex = mapped.first;
    Label &label = *mapped.second;
    if (label.satom.atoms.size() != 1 || label.symbols.size() != 1) continue;
    Atom &atom = label.satom.atoms.front();
    // An anion drawn as one letter ends one plain bond: a carboxylate's, a nitro group's or a
    // sulfonate's oxygen, a thiolate's sulfur.
    if (atom.charge != 0 || atom.count != 0 || atom.isotope != 0 || atom.labelSecond != 0 ||
        (atom.labelFirst != 'O' && atom.labelFirst != 'S'))
      continue;
    const int cap = label.rect.height;
    if (cap < kMinCapHeight) continue;
    const std::vector<Skeleton::Edge> bonds = molecule.getIncidentEdges(vertex);
    if (bonds.size() != 1 || molecule.getBondType(bonds.front()) != SINGLE) continue;

    const int left = label.rect.x + label.rect.width;
    const int right = std::min(page.getWidth() - 1, left + static_cast<int>(kZoneWidth * cap));
    const int top = std::max(0, label.rect.y - static_cast<int>(kZoneAbove * cap));
    const int bottom =
        std::min(page.getHeight() - 1, label.rect.y + static_cast<int>(kZoneBelow * cap));
    if (right <= left || bottom <= top) continue;
    const int w = right - left + 1, h = bottom - top + 1;

    // The zone's ink, without the bond's stroke.
    const Vec2d b = molecule.getVertexPos(molecule.getOtherEnd(bonds.front(), vertex));
    const Vec2d a = strokeAim(page, molecule.getVertexPos(vertex), b);
    const double stroke = strokeWidth(page, a, b, cap);
    if (stroke <= 0) continue;
    const double reach = stroke / 2 + kStrokeMargin;
    // The stroke runs on a little past the vertex, which thinning set back from its end.
    Vec2d past;
    past.diff(a, b).normalize().scale(stroke).add(a);
    Image zone(w, h);
    zone.fillWhite();
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (page.isInk(left + x, top + y) &&
            Algebra::distance2segment(Vec2d(left + x, top + y), past, b) > reach)
          zone.getByte(x, y) = kInk;
    if (!holdsMinus(zone, cap) && !minusOnStroke(page, left, top, w, h, a, b, cap)) continue;
    atom.charge = -1;
    found++;
  }
  return found;
}

}  // namespace varlo
