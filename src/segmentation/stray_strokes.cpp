#include "segmentation/stray_strokes.h"

#include <cmath>
#include <cstddef>

#include "image/ink_moments.h"

namespace varlo {

namespace {

// Spread across the stroke's line as a share of the spread along it: a pen stroke is thin.
constexpr double kMaxSpreadRatio = 0.12;

}  // namespace

bool StrayStrokes::isStraightStroke(const Segment &s, double minLength) {
  const int w = s.getWidth(), h = s.getHeight();
  if (std::hypot(w, h) < minLength) return false;
  // The ink's spread along and across its principal axis.
  InkMoments m;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++)
      if (s.isInk(x, y)) m.add(x, y);
  if (m.count() < 2) return false;
  const double along = m.along();
  // A uniform stroke of length L spreads L^2 / 12 along itself.
  if (std::sqrt(12 * along) < minLength) return false;
  return m.spreadAcross() <= kMaxSpreadRatio * std::sqrt(along);
}

int StrayStrokes::returnToGraphics(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight) {
  if (capHeight <= 0) return 0;
  const double minLength = kMinLengthShare * capHeight;
  int moved = 0;
  for (std::size_t i = 0; i < symbols.size();) {
    if (!isStraightStroke(*symbols[i], minLength)) {
      i++;
      continue;
    }
    graphics.push_back(symbols[i]);
    symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(i));
    moved++;
  }
  return moved;
}

}  // namespace varlo
