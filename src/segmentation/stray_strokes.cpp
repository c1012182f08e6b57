#include "segmentation/stray_strokes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "image/ink_moments.h"

namespace varlo {

namespace {

// Spread across the stroke's line as a share of the spread along it: a pen stroke is thin.
constexpr double kMaxSpreadRatio = 0.12;
// A double bond's other line runs beside the stroke at least this far from its axis (pixels,
// and a share of its length), at most this share of its length away; it covers this share of
// the samples along the middle part of the stroke, looked for a pixel to either side.
constexpr double kMinGap = 3;
constexpr double kMinGapShare = 0.1;
constexpr double kMaxGapShare = 0.5;
constexpr double kSampledShare = 0.8;
constexpr double kMinCover = 0.9;

// Whether a line of `page` runs beside the stroke through `centre` along `dir` (unit), of the
// given length, on either side.
bool lineBeside(const Image &page, double cx, double cy, double dx, double dy, double length) {
  const double nx = -dy, ny = dx;
  auto ink = [&page](double x, double y) {
    return page.isInk(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  };
  const double half = kSampledShare * length / 2;
  for (int side : {1, -1})
    for (double d = std::max(kMinGap, kMinGapShare * length); d <= kMaxGapShare * length; d += 1) {
      int samples = 0, hits = 0;
      for (double t = -half; t <= half; t += 1) {
        const double x = cx + t * dx + side * d * nx, y = cy + t * dy + side * d * ny;
        samples++;
        hits += ink(x, y) || ink(x + nx, y + ny) || ink(x - nx, y - ny) ? 1 : 0;
      }
      if (samples > 0 && hits >= kMinCover * samples) return true;
    }
  return false;
}

// Whether ink of moments `m` is one straight stroke longer than `minLength`: it spreads along its
// main axis as far as such a stroke, across it no wider than a pen.
bool straight(const InkMoments &m, double minLength) {
  if (m.count() < 2) return false;
  const double along = m.along();
  // A uniform stroke of length L spreads L^2 / 12 along itself.
  if (std::sqrt(12 * along) < minLength) return false;
  return m.spreadAcross() <= kMaxSpreadRatio * std::sqrt(along);
}

// Moves every symbol that `stray` holds true for to the end of `graphics`; both lists keep their
// order otherwise. Returns the number moved.
template <typename Stray>
int moveWhere(SegmentDeque &symbols, SegmentDeque &graphics, const Stray &stray) {
  int moved = 0;
  for (std::size_t i = 0; i < symbols.size();) {
    if (!stray(*symbols[i])) {
      i++;
      continue;
    }
    graphics.push_back(symbols[i]);
    symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(i));
    moved++;
  }
  return moved;
}

}  // namespace

bool StrayStrokes::isStraightStroke(const Segment &s, double minLength) {
  if (std::hypot(s.getWidth(), s.getHeight()) < minLength) return false;
  return straight(InkMoments::of(s), minLength);
}

int StrayStrokes::returnInnerLines(SegmentDeque &symbols, SegmentDeque &graphics, const Image &page,
                                   int capHeight) {
  if (capHeight <= 0) return 0;
  const double minLength = kMinInnerShare * capHeight;
  return moveWhere(symbols, graphics, [&page, minLength](const Segment &s) {
    if (std::hypot(s.getWidth(), s.getHeight()) < minLength) return false;
    const InkMoments m = InkMoments::of(s);
    if (!straight(m, minLength)) return false;
    const double angle = m.axis();
    return lineBeside(page, s.getX() + m.meanX(), s.getY() + m.meanY(), std::cos(angle),
                      std::sin(angle), std::sqrt(12 * m.along()));
  });
}

int StrayStrokes::returnToGraphics(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight) {
  if (capHeight <= 0) return 0;
  const double minLength = kMinLengthShare * capHeight;
  return moveWhere(symbols, graphics,
                   [minLength](const Segment &s) { return isStraightStroke(s, minLength); });
}

}  // namespace varlo
