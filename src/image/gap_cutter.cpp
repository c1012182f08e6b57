#include "image/gap_cutter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/ink_moments.h"

namespace varlo {

namespace {

constexpr unsigned char kPaperByte = 255;
// The letter size is this many times the median height of the compact seeds: a letter's box
// with room for the blur around it.
constexpr double kLetterSizeFactor = 1.25;
// Seeds lower than this many pixels say nothing of the letters' size (specks, dots).
constexpr int kMinCompactHeight = 8;
// A compact seed is about as wide as high and not one straight stroke (its ink spreads across its
// main axis by this share of its height).
constexpr double kMinCompactRatio = 0.4;
constexpr double kMaxCompactRatio = 1.3;
constexpr double kMinCompactSpread = 0.15;
// The median needs this many compact seeds.
constexpr size_t kMinCompactSeeds = 2;
// A letter seed, in letter sizes: at least this high, and spreading across its main axis by at
// least this much (a piece of a bond broken at the seed level is a thin stroke).
constexpr double kMinLetterHeight = 0.45;
constexpr double kMinLetterSpread = 0.1;

// A component of the seed level: its box and the moments of its ink.
struct Seed {
  int left, top, right, bottom;
  InkMoments ink;

  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  int extent() const { return std::max(width(), height()); }

  void add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    ink.add(x, y);
  }

  // The standard deviation of the ink across its main axis.
  double spread() const { return ink.spreadAcross(); }
};

enum class Kind { kOther, kLetter, kLine };

// The pixels darker than `level` become ink, the others paper; with `cut`, the pixels it marks
// become paper too. The page and the marks never overlap, and the result is worked out without
// a branch: saying both lets the compiler use vector instructions.
void thresholdPage(unsigned char *__restrict page, size_t count, int level) {
  if (level <= 0) {
    std::fill(page, page + count, kPaperByte);
    return;
  }
  const unsigned char last = static_cast<unsigned char>(std::min(level - 1, 255));
  for (size_t i = 0; i < count; i++)
    page[i] = static_cast<unsigned char>((page[i] <= last ? 1 : 0) - 1);
}

void thresholdPage(unsigned char *__restrict page, const unsigned char *__restrict cut,
                   unsigned char mark, size_t count, int level) {
  if (level <= 0) {
    std::fill(page, page + count, kPaperByte);
    return;
  }
  const unsigned char last = static_cast<unsigned char>(std::min(level - 1, 255));
  for (size_t i = 0; i < count; i++)
    page[i] =
        static_cast<unsigned char>((((page[i] <= last) & ((cut[i] & mark) == 0)) ? 1 : 0) - 1);
}

// Tones of the framed copy of the page: paper at the cut's level, ink between the two levels,
// and seed ink below the seed level.
constexpr unsigned char kPaperTone = 0;
constexpr unsigned char kSeedTone = 2;
// Added to the tone of a pixel the cut makes paper.
constexpr unsigned char kCutMark = 4;

// The tones of `count` pixels, for a level of 1 or more. As in thresholdPage, without a branch
// and on pixels and tones that never overlap.
void tonesOf(const unsigned char *__restrict page, unsigned char *__restrict tones, size_t count,
             int level, int seedLevel) {
  const unsigned char inkLast = static_cast<unsigned char>(std::min(level - 1, 255));
  if (seedLevel <= 0) {
    for (size_t i = 0; i < count; i++) tones[i] = page[i] <= inkLast ? 1 : 0;
    return;
  }
  const unsigned char seedLast = static_cast<unsigned char>(std::min(seedLevel - 1, 255));
  for (size_t i = 0; i < count; i++)
    tones[i] =
        static_cast<unsigned char>((page[i] <= inkLast ? 1 : 0) + (page[i] <= seedLast ? 1 : 0));
}

}  // namespace

GapCutter::GapCutter(Image &image, int level, int seedLevel)
    : Filter(image), _level(level), _seedLevel(seedLevel) {}

void GapCutter::apply() {
  _letterSize = 0;
  _cutPixels = 0;
  const int w = _image.getWidth(), h = _image.getHeight();
  unsigned char *p = _image.pixels();
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Without grey between the two levels (a page of two levels) no seed can grow.
  if (_seedLevel >= _level ||
      std::none_of(p, p + count, [&](unsigned char v) { return v >= _seedLevel && v < _level; })) {
    thresholdPage(p, count, _level);
    return;
  }

  // The page's tones and labels are kept in a frame of one paper pixel, so that the eight
  // neighbours of a pixel lie at fixed offsets and need no bounds test; the pixels outside the
  // page are paper, which neither fill enters. Neighbours are visited row by row, west to east,
  // as over the page itself.
  const size_t stride = static_cast<size_t>(w) + 2;
  const size_t framed = stride * (static_cast<size_t>(h) + 2);
  const auto cell = [stride](int x, int y) {
    return (static_cast<size_t>(y) + 1) * stride + static_cast<size_t>(x) + 1;
  };
  const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(stride);
  const std::ptrdiff_t around[9] = {-row - 1, -row, -row + 1, -1, 0, 1, row - 1, row, row + 1};
  const int seedLevel = _seedLevel, level = _level;
  // Some pixel lies between the two levels, so the level is 1 or more.
  std::vector<unsigned char> tone(framed, kPaperTone);
  for (int y = 0; y < h; y++)
    tonesOf(p + static_cast<size_t>(y) * static_cast<size_t>(w), tone.data() + cell(0, y),
            static_cast<size_t>(w), level, seedLevel);
  // The seed pixels in page order, by their cells; the C library finds them many bytes at a time.
  // Cell indices fit 32 bits: pages hold at most Image::kMaxPixels pixels.
  std::vector<std::uint32_t> queue;
  queue.reserve(count / 4);
  for (const unsigned char *t = tone.data(), *end = t + framed;
       (t = static_cast<const unsigned char *>(
            std::memchr(t, kSeedTone, static_cast<size_t>(end - t)))) != nullptr;
       t++)
    queue.push_back(static_cast<std::uint32_t>(t - tone.data()));

  // The seeds: 8-connected components of the pixels darker than the seed level.
  std::vector<int> label(framed, -1);
  std::vector<Seed> seeds;
  struct Pixel {
    int x, y;
  };
  std::vector<Pixel> stack;
  for (const std::uint32_t start : queue) {
    if (label[start] >= 0) continue;
    const int id = static_cast<int>(seeds.size());
    const int x0 = static_cast<int>(start % stride) - 1;
    const int y0 = static_cast<int>(start / stride) - 1;
    Seed seed{x0, y0, x0, y0, InkMoments()};
    label[start] = id;
    stack.assign(1, Pixel{x0, y0});
    while (!stack.empty()) {
      const Pixel at = stack.back();
      stack.pop_back();
      seed.add(at.x, at.y);
      const size_t i = cell(at.x, at.y);
      for (int k = 0; k < 9; k++) {
        const size_t q = i + static_cast<size_t>(around[k]);
        if (tone[q] == kSeedTone && label[q] < 0) {
          label[q] = id;
          stack.push_back(Pixel{at.x + k % 3 - 1, at.y + k / 3 - 1});
        }
      }
    }
    seeds.push_back(seed);
  }

  std::vector<int> heights;
  for (const Seed &s : seeds)
    if (s.height() >= kMinCompactHeight && s.width() >= kMinCompactRatio * s.height() &&
        s.width() <= kMaxCompactRatio * s.height() && s.spread() >= kMinCompactSpread * s.height())
      heights.push_back(s.height());
  if (heights.size() < kMinCompactSeeds) {
    thresholdPage(p, count, _level);
    return;
  }
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const int size = static_cast<int>(std::lround(kLetterSizeFactor * heights[heights.size() / 2]));
  _letterSize = size;

  std::vector<Kind> kinds(seeds.size(), Kind::kOther);
  for (size_t k = 0; k < seeds.size(); k++) {
    const Seed &s = seeds[k];
    if (s.extent() >= size)
      kinds[k] = Kind::kLine;
    else if (s.height() >= kMinLetterHeight * size && s.spread() >= kMinLetterSpread * size)
      kinds[k] = Kind::kLetter;
  }
  // Whether the meeting of seeds a and b is a gap the blur closed.
  const auto parted = [&](int a, int b) {
    const Kind ka = kinds[static_cast<size_t>(a)], kb = kinds[static_cast<size_t>(b)];
    if (ka == Kind::kLetter && kb == Kind::kLetter) {
      const Seed &sa = seeds[static_cast<size_t>(a)], &sb = seeds[static_cast<size_t>(b)];
      const int width = std::max(sa.right, sb.right) - std::min(sa.left, sb.left) + 1;
      const int height = std::max(sa.bottom, sb.bottom) - std::min(sa.top, sb.top) + 1;
      return std::max(width, height) >= size;
    }
    return (ka == Kind::kLetter && kb == Kind::kLine) || (ka == Kind::kLine && kb == Kind::kLetter);
  };

  // Every seed grows over the ink of the lighter level, ring by ring, all at once.
  int cutPixels = 0;
  for (size_t head = 0; head < queue.size(); head++) {
    const size_t i = queue[head];
    const int own = label[i];
    for (int k = 0; k < 9; k++) {
      const size_t q = i + static_cast<size_t>(around[k]);
      if ((tone[q] & ~kCutMark) == kPaperTone) continue;
      if (label[q] < 0) {
        label[q] = own;
        queue.push_back(static_cast<std::uint32_t>(q));
      } else if (label[q] != own && parted(label[q], own)) {
        cutPixels += ((tone[q] & kCutMark) == 0 ? 1 : 0) + ((tone[i] & kCutMark) == 0 ? 1 : 0);
        tone[q] |= kCutMark;
        tone[i] |= kCutMark;
      }
    }
  }
  _cutPixels = cutPixels;
  for (int y = 0; y < h; y++)
    thresholdPage(p + static_cast<size_t>(y) * static_cast<size_t>(w), tone.data() + cell(0, y),
                  kCutMark, static_cast<size_t>(w), level);
}

}  // namespace varlo
