#include "ocr/charge_sign.h"

#include <algorithm>

namespace varlo {

namespace {

// A sign has at least this many pixels on each side: smaller, it is a speck.
constexpr int kMinSide = 3;
// Width over height of a plus.
constexpr double kMinPlusAspect = 0.6;
constexpr double kMaxPlusAspect = 1.7;
// The bar and the stem of a plus cover this share of the box's width and height, and cross
// in its middle part.
constexpr double kMinArmCover = 0.8;
constexpr double kCrossingMargin = 0.25;
// The corners of a plus, this share of each side, hold at most this share of ink.
constexpr double kCornerShare = 0.3;
constexpr double kMaxCornerInk = 0.1;
// Height over width of a minus, and its least share of ink.
constexpr double kMaxMinusAspect = 0.5;
constexpr double kMinMinusDensity = 0.8;

}  // namespace

bool ChargeSign::isPlus(const Image &glyph, int capHeight) {
  const int w = glyph.getWidth(), h = glyph.getHeight();
  if (w < kMinSide || h < kMinSide || capHeight <= 0) return false;
  if (std::max(w, h) > kMaxShare * capHeight) return false;
  const double aspect = static_cast<double>(w) / h;
  if (aspect < kMinPlusAspect || aspect > kMaxPlusAspect) return false;

  // The row (or column) with the most ink, and its ink.
  auto fullest = [&glyph, w, h](bool rows, int &at) {
    const int lines = rows ? h : w, length = rows ? w : h;
    int most = -1;
    for (int i = 0; i < lines; i++) {
      int ink = 0;
      for (int j = 0; j < length; j++)
        ink += (rows ? glyph.isInk(j, i) : glyph.isInk(i, j)) ? 1 : 0;
      if (ink > most) {
        most = ink;
        at = i;
      }
    }
    return most;
  };
  int bestRow = 0, bestColumn = 0;
  const int bestRowInk = fullest(true, bestRow), bestColumnInk = fullest(false, bestColumn);
  if (bestRowInk < kMinArmCover * w || bestColumnInk < kMinArmCover * h) return false;
  auto central = [](int at, int side) {
    return at >= kCrossingMargin * (side - 1) && at <= (1 - kCrossingMargin) * (side - 1);
  };
  if (!central(bestRow, h) || !central(bestColumn, w)) return false;

  // At least a pixel, so that the smallest signs still have corners to test.
  const int cw = std::max(1, static_cast<int>(kCornerShare * w));
  const int ch = std::max(1, static_cast<int>(kCornerShare * h));
  int cornerInk = 0;
  for (int y = 0; y < ch; y++)
    for (int x = 0; x < cw; x++)
      cornerInk += (glyph.isInk(x, y) ? 1 : 0) + (glyph.isInk(w - 1 - x, y) ? 1 : 0) +
                   (glyph.isInk(x, h - 1 - y) ? 1 : 0) +
                   (glyph.isInk(w - 1 - x, h - 1 - y) ? 1 : 0);
  return cornerInk <= kMaxCornerInk * 4 * cw * ch;
}

bool ChargeSign::isMinus(const Image &glyph, int capHeight) {
  const int w = glyph.getWidth(), h = glyph.getHeight();
  if (w < kMinSide || h < 1 || capHeight <= 0) return false;
  if (w > kMaxShare * capHeight) return false;
  if (h > kMaxMinusAspect * w) return false;
  return glyph.density() >= kMinMinusDensity;
}

}  // namespace varlo
