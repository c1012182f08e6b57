#include "ocr/signed_letters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include "ocr/charge_sign.h"
#include "ocr/letter_classifier.h"

namespace varlo {

namespace {

// The capitals the lower piece may read as (those of element symbols and common groups).
constexpr char kCapitals[] = "ABCEFGHIKLMNOPRSTUVWYZX";
// A capital is this many capital heights high; the whole of a letter with its sign at most the
// last share, and at least a capital with a sign's few rows over it.
constexpr double kMinLetterShare = 0.8;
constexpr double kMaxLetterShare = 1.3;
constexpr double kMinHeightShare = 1.3;
constexpr double kMaxHeightShare = 2.1;
// No wider than a wide capital, no narrower than a narrow one with its sign; the capital itself
// no narrower than the last share (a lone stem is the plus's, not an I).
constexpr double kMinWidthShare = 0.4;
constexpr double kMaxWidthShare = 1.3;
constexpr double kMinLetterWidthShare = 0.5;
// The largest side of a sign over a letter, as a share of the capital height, is at most the
// first (the sign may be as wide as the letter) and at least the second: a sliver of the
// letter's own top is no sign.
constexpr double kMaxSignShare = 1.0;
constexpr double kMinSignShare = 0.4;
// The neighbouring letter stands on the same line within this share of the capital height,
// and no farther off sideways.
constexpr double kMaxLineShift = 0.3;
constexpr double kMaxNeighbourGap = 0.6;

// Rows `from` to `to` (excluded) of `s`, as a segment of their own cropped to its ink; empty
// when they hold none.
std::unique_ptr<Segment> rows(const Segment &s, int from, int to) {
  auto piece = std::make_unique<Segment>();
  piece->init(s.getWidth(), to - from);
  piece->fillWhite();
  bool ink = false;
  for (int y = from; y < to; y++)
    for (int x = 0; x < s.getWidth(); x++)
      if (s.isInk(x, y)) {
        piece->getByte(x, y - from) = kInk;
        ink = true;
      }
  if (!ink) return nullptr;
  piece->getX() = s.getX();
  piece->getY() = s.getY() + from;
  piece->crop();
  return piece;
}

bool isCapitalHeight(const Segment &s, int capHeight) {
  return s.getHeight() >= kMinLetterShare * capHeight &&
         s.getHeight() <= kMaxLetterShare * capHeight;
}

// Whether a letter of capital height among `symbols` stands on the line of `letter`, just
// before or after it.
bool hasNeighbour(const SegmentDeque &symbols, const Segment &letter, int capHeight) {
  const int bottom = letter.getY() + letter.getHeight();
  for (const Segment *s : symbols) {
    if (!isCapitalHeight(*s, capHeight)) continue;
    if (std::abs(s->getY() + s->getHeight() - bottom) > kMaxLineShift * capHeight) continue;
    const int gap = std::max(s->getX() - (letter.getX() + letter.getWidth()),
                             letter.getX() - (s->getX() + s->getWidth()));
    if (gap >= 0 && gap <= kMaxNeighbourGap * capHeight) return true;
  }
  return false;
}

// The capital and the plus over it that `s` parts into, the capital read most surely of the
// rows it may begin at; false when it parts into none.
bool cut(const Segment &s, const SegmentDeque &symbols, int capHeight,
         std::unique_ptr<Segment> &letter, std::unique_ptr<Segment> &sign) {
  const int h = s.getHeight(), w = s.getWidth();
  if (h < kMinHeightShare * capHeight || h > kMaxHeightShare * capHeight ||
      w < kMinWidthShare * capHeight || w > kMaxWidthShare * capHeight)
    return false;
  // A sign set over a letter may be as wide as the letter: the shape tests of signs get the
  // capital height that allows for it.
  const int signScale =
      static_cast<int>(std::lround(kMaxSignShare * capHeight / ChargeSign::kMaxShare));
  double best = SignedLetters::kMinProbability;
  const int first = std::max(1, h - static_cast<int>(std::lround(kMaxLetterShare * capHeight)));
  const int last = h - static_cast<int>(std::lround(kMinLetterShare * capHeight));
  for (int row = first; row <= last; row++) {
    std::unique_ptr<Segment> below = rows(s, row, h), above = rows(s, 0, row);
    if (below == nullptr || above == nullptr || !isCapitalHeight(*below, capHeight)) continue;
    if (below->getWidth() < kMinLetterWidthShare * capHeight ||
        std::max(above->getWidth(), above->getHeight()) < kMinSignShare * capHeight ||
        !ChargeSign::isPlus(*above, signScale))
      continue;
    const double p = LetterClassifier::classify(*below, kCapitals).probability;
    if (p < best || !hasNeighbour(symbols, *below, capHeight)) continue;
    best = p;
    letter = std::move(below);
    sign = std::move(above);
  }
  return letter != nullptr;
}

}  // namespace

int SignedLetters::part(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight) {
  if (capHeight <= 0) return 0;
  int parted = 0;
  for (size_t i = 0; i < graphics.size();) {
    std::unique_ptr<Segment> letter, sign;
    if (!cut(*graphics[i], symbols, capHeight, letter, sign)) {
      i++;
      continue;
    }
    delete graphics[i];
    graphics.erase(graphics.begin() + static_cast<std::ptrdiff_t>(i));
    symbols.push_back(letter.release());
    symbols.push_back(sign.release());
    parted++;
  }
  if (parted > 0)
    std::stable_sort(symbols.begin(), symbols.end(), [](const Segment *a, const Segment *b) {
      return a->getHeight() < b->getHeight();
    });
  return parted;
}

}  // namespace varlo
