#include "recognition/touching_signs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ocr/charge_sign.h"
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

// Whether the zone's ink (1 ink, 0 paper; `w` by `h`) holds a piece shaped like a minus that lies
// wholly inside it: a piece reaching the zone's edge belongs to something larger.
bool holdsMinus(std::vector<unsigned char> &ink, int w, int h, int capHeight) {
  std::vector<int> stack, piece;
  for (int start = 0; start < w * h; start++) {
    if (ink[static_cast<size_t>(start)] != 1) continue;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    piece.clear();
    ink[static_cast<size_t>(start)] = 2;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      piece.push_back(i);
      const int x = i % w, y = i / w;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const size_t n = static_cast<size_t>(nx + ny * w);
          if (ink[n] != 1) continue;
          ink[n] = 2;
          stack.push_back(static_cast<int>(n));
        }
    }
    if (x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1) continue;
    Image glyph(x1 - x0 + 1, y1 - y0 + 1);
    glyph.fillWhite();
    for (int i : piece) glyph.getByte(i % w - x0, i / w - y0) = 0;
    if (ChargeSign::isMinus(glyph, capHeight)) return true;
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
    const Vec2d a = molecule.getVertexPos(vertex);
    const Vec2d b = molecule.getVertexPos(molecule.getOtherEnd(bonds.front(), vertex));
    const double stroke = strokeWidth(page, a, b, cap);
    if (stroke <= 0) continue;
    const double reach = stroke / 2 + kStrokeMargin;
    // The stroke runs on a little past the vertex, which thinning set back from its end.
    Vec2d past;
    past.diff(a, b).normalize().scale(stroke).add(a);
    std::vector<unsigned char> ink(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const Vec2d p(left + x, top + y);
        ink[static_cast<size_t>(x + y * w)] =
            page.isInk(left + x, top + y) && Algebra::distance2segment(p, past, b) > reach;
      }
    if (!holdsMinus(ink, w, h, cap)) continue;
    atom.charge = -1;
    found++;
  }
  return found;
}

}  // namespace varlo
