#include "segmentation/stray_strokes.h"

#include <cmath>
#include <cstddef>

namespace varlo {

namespace {

// Spread across the stroke's line as a share of the spread along it: a pen stroke is thin.
constexpr double kMaxSpreadRatio = 0.12;

}  // namespace

bool StrayStrokes::isStraightStroke(const Segment &s, double minLength) {
  const int w = s.getWidth(), h = s.getHeight();
  if (std::hypot(w, h) < minLength) return false;
  // The ink's spread along and across its principal axis.
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      if (!s.isInk(x, y)) continue;
      n++;
      sx += x;
      sy += y;
      sxx += static_cast<double>(x) * x;
      syy += static_cast<double>(y) * y;
      sxy += static_cast<double>(x) * y;
    }
  if (n < 2) return false;
  const double cxx = sxx / n - (sx / n) * (sx / n), cyy = syy / n - (sy / n) * (sy / n);
  const double cxy = sxy / n - (sx / n) * (sy / n);
  const double half = 0.5 * (cxx + cyy),
               root = std::sqrt(0.25 * (cxx - cyy) * (cxx - cyy) + cxy * cxy);
  const double along = half + root, across = half - root;
  // A uniform stroke of length L spreads L^2 / 12 along itself.
  if (std::sqrt(12 * along) < minLength) return false;
  return std::sqrt(std::fmax(across, 0.0)) <= kMaxSpreadRatio * std::sqrt(along);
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
