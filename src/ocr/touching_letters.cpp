#include "ocr/touching_letters.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "ocr/letter_classifier.h"

namespace varlo {

namespace {

// The capitals a piece may read as (those of element symbols and common groups).
constexpr char kCapitals[] = "ABCEFGHIKLMNOPRSTUVWYZX";
// A piece must read as one of them at least this sure.
constexpr double kMinProbability = 0.5;
// Cut at any column instead, both pieces must read this surely.
constexpr double kMinBlurredProbability = 0.95;

// Whether column `x` of `s` is a stem: inked over most of the middle half of the height.
bool isStem(const Segment &s, int x) {
  const int h = s.getHeight();
  int ink = 0;
  for (int y = h / 4; y < h - h / 4; y++) ink += s.isInk(x, y) ? 1 : 0;
  return ink >= 0.8 * (h - 2 * (h / 4));
}

// Whether the columns from `from` on, stepping by `step`, reach a stem within a serif's length.
bool stemNear(const Segment &s, int from, int step) {
  const int reach = std::max(2, s.getHeight() / 4);
  for (int k = 0, x = from; k < reach && x >= 0 && x < s.getWidth(); k++, x += step)
    if (isStem(s, x)) return true;
  return false;
}

// Whether column `x` of `s` can be where two letters meet. Neighbours of a tightly set serif face
// touch by their serifs: the column is thin, its ink lies along the top or bottom edge only,
// and a stem stands close on either side. (The crossbar of an H is as thin, but in the middle;
// the middle of an O has ink only at its edges, but no stem near.)
bool isJoint(const Segment &s, int x) {
  const int h = s.getHeight();
  int ink = 0;
  for (int y = 0; y < h; y++) {
    if (!s.isInk(x, y)) continue;
    if (y >= h / 4 && y < h - h / 4) return false;
    ink++;
  }
  return ink <= std::max(3, h / 4) && stemNear(s, x - 1, -1) && stemNear(s, x + 1, 1);
}

bool isCapitalHeight(const Segment &s, int capHeight) {
  return s.getHeight() >= 0.8 * capHeight && s.getHeight() <= 1.3 * capHeight;
}

bool isWide(const Segment &s, int capHeight) {
  return isCapitalHeight(s, capHeight) &&
         s.getWidth() >= TouchingLetters::kMinRatio * s.getHeight() &&
         s.getWidth() <= TouchingLetters::kMaxRatio * s.getHeight();
}

double bestCut(const Segment &s, int capHeight, int depth, int *column);

// How surely `piece` reads as capitals: as one, or when it is wider than a capital as the
// letters it parts into (looked into once: a piece of a piece is read whole); 0 for a piece of
// another size.
double letterProbability(const Segment &piece, int capHeight, int depth) {
  if (!isCapitalHeight(piece, capHeight) || piece.getWidth() < 0.3 * piece.getHeight()) return 0;
  if (depth == 0 && isWide(piece, capHeight)) return bestCut(piece, capHeight, depth + 1, nullptr);
  return LetterClassifier::classify(piece, kCapitals).probability;
}

void split(const Segment &s, int x, Segment &left, Segment &right) {
  s.splitVert(x, left, right);
  left.crop();
  right.crop();
}

// Of the joints in the middle of `s` (each run of joint columns tried at its middle), the one
// whose pieces both read best: how surely the worse of them reads, with its column in `column`;
// 0 when there is none.
double bestCut(const Segment &s, int capHeight, int depth, int *column) {
  const int w = s.getWidth();
  const int from = w / 4, to = (3 * w) / 4;
  double best = 0;
  for (int x = from; x <= to; x++) {
    if (!isJoint(s, x)) continue;
    int end = x;
    while (end + 1 <= to && isJoint(s, end + 1)) end++;
    const int middle = (x + end) / 2;
    x = end;
    Segment left, right;
    split(s, middle, left, right);
    const double p = std::min(letterProbability(left, capHeight, depth),
                              letterProbability(right, capHeight, depth));
    if (p > best) {
      best = p;
      if (column != nullptr) *column = middle;
    }
  }
  return best;
}

// Of every column in the middle third of `s`, the one whose pieces both read best as capitals:
// how surely the worse of them reads, with its column in `column`. Blur joins round letters to
// the stem beside them (the O and H of an OH) over their whole height, with no joint to cut at.
double bestBlurredCut(const Segment &s, int capHeight, int *column) {
  const int w = s.getWidth();
  double best = 0;
  for (int x = w / 3; x <= (2 * w) / 3; x++) {
    Segment left, right;
    split(s, x, left, right);
    if (!left.isInit() || !right.isInit()) continue;
    const double p =
        std::min(letterProbability(left, capHeight, 1), letterProbability(right, capHeight, 1));
    if (p > best) {
      best = p;
      *column = x;
    }
  }
  return best;
}

// The letters of a wide symbol `s`, or nothing when it does not part into letters.
bool cut(const Segment &s, int capHeight, std::unique_ptr<Segment> &left,
         std::unique_ptr<Segment> &right) {
  if (!isWide(s, capHeight)) return false;
  int x = 0;
  if (bestCut(s, capHeight, 0, &x) < kMinProbability &&
      bestBlurredCut(s, capHeight, &x) < kMinBlurredProbability)
    return false;
  left = std::make_unique<Segment>();
  right = std::make_unique<Segment>();
  split(s, x, *left, *right);
  return true;
}

}  // namespace

int TouchingLetters::part(SegmentDeque &symbols, int capHeight) {
  if (capHeight <= 0) return 0;
  int parted = 0;
  for (size_t i = 0; i < symbols.size();) {
    std::unique_ptr<Segment> left, right;
    if (!cut(*symbols[i], capHeight, left, right)) {
      i++;
      continue;
    }
    // The left piece takes the symbol's place and is looked at again (three letters joined);
    // the right one follows it.
    symbols.insert(symbols.begin() + static_cast<std::ptrdiff_t>(i) + 1, right.get());
    right.release();
    delete symbols[i];
    symbols[i] = left.release();
    parted++;
  }
  if (parted > 0)
    std::stable_sort(symbols.begin(), symbols.end(), [](const Segment *a, const Segment *b) {
      return a->getHeight() < b->getHeight();
    });
  return parted;
}

}  // namespace varlo
