#include "image/scan_cleaner.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace varlo {

namespace {

// A page is grey when at least this share of its pixels lies strictly between ink and paper: the
// edges of blurred strokes. Two-level pages (most patent scans) have none; a few stray levels
// of a converted page stay below it.
constexpr double kMinGreyShare = 0.005;
// Weight of the detail added back: the difference between the page and its blur.
constexpr int kSharpenWeight = 1;

unsigned char clampLevel(int v) { return static_cast<unsigned char>(std::min(255, std::max(0, v))); }

// The middle one of nine values, by the exchange network of 19 comparisons that leaves it in
// the middle place: the same value a selection finds, without its branches.
unsigned char middleOfNine(unsigned char *v) {
  const auto order = [v](int a, int b) {
    const unsigned char low = std::min(v[a], v[b]), high = std::max(v[a], v[b]);
    v[a] = low;
    v[b] = high;
  };
  order(1, 2), order(4, 5), order(7, 8), order(0, 1), order(3, 4), order(6, 7);
  order(1, 2), order(4, 5), order(7, 8), order(0, 3), order(5, 8), order(4, 7);
  order(3, 6), order(1, 4), order(2, 5), order(4, 7), order(4, 2), order(6, 4);
  order(4, 2);
  return v[4];
}

// The 3 x 3 median, edges replicated.
void median3(const std::vector<unsigned char> &in, int w, int h, unsigned char *out) {
  unsigned char window[9];
  for (int y = 0; y < h; y++) {
    const unsigned char *rows[3];
    for (int dy = -1; dy <= 1; dy++)
      rows[dy + 1] = in.data() + static_cast<size_t>(std::min(h - 1, std::max(0, y + dy))) * w;
    for (int x = 0; x < w; x++) {
      const int left = std::max(0, x - 1), right = std::min(w - 1, x + 1);
      for (int r = 0; r < 3; r++) {
        window[3 * r] = rows[r][left];
        window[3 * r + 1] = rows[r][x];
        window[3 * r + 2] = rows[r][right];
      }
      out[static_cast<size_t>(x) + static_cast<size_t>(y) * w] = middleOfNine(window);
    }
  }
}

// Sums of three along rows, then along columns, edges replicated: nine times a 3 x 3 box blur.
std::vector<int> boxSums(const unsigned char *in, int w, int h) {
  std::vector<int> rows(static_cast<size_t>(w) * h), sums(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const size_t row = static_cast<size_t>(y) * w;
      rows[row + x] = in[row + std::max(0, x - 1)] + in[row + x] + in[row + std::min(w - 1, x + 1)];
    }
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const size_t up = static_cast<size_t>(std::max(0, y - 1)) * w;
      const size_t down = static_cast<size_t>(std::min(h - 1, y + 1)) * w;
      sums[static_cast<size_t>(y) * w + x] =
          rows[up + x] + rows[static_cast<size_t>(y) * w + x] + rows[down + x];
    }
  return sums;
}

}  // namespace

ScanCleaner::ScanCleaner(Image &image) : Filter(image), _grey(false) {
  const unsigned char *p = _image.pixels();
  const size_t n = static_cast<size_t>(_image.getWidth()) * static_cast<size_t>(_image.getHeight());
  size_t grey = 0;
  for (size_t i = 0; i < n; i++)
    if (p[i] != 0 && p[i] != 255) grey++;
  _grey = static_cast<double>(grey) >= kMinGreyShare * static_cast<double>(n);
}

void ScanCleaner::apply() {
  if (!_grey) return;
  const int w = _image.getWidth(), h = _image.getHeight();
  unsigned char *p = _image.pixels();
  const std::vector<unsigned char> original(p, p + static_cast<size_t>(w) * h);
  median3(original, w, h, p);
  // The blur is a 3 x 3 box applied twice (a 5 x 5 tent), in integers: 81 times its value.
  const std::vector<int> once = boxSums(p, w, h);
  std::vector<unsigned char> blurredOnce(once.size());
  for (size_t i = 0; i < once.size(); i++) blurredOnce[i] = clampLevel((once[i] + 4) / 9);
  const std::vector<int> twice = boxSums(blurredOnce.data(), w, h);
  for (size_t i = 0; i < twice.size(); i++) {
    const int blurred = (twice[i] + 4) / 9;
    p[i] = clampLevel(p[i] + kSharpenWeight * (p[i] - blurred));
  }
}

}  // namespace varlo
