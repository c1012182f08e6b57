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

// The 3 x 3 median, edges replicated.
void median3(const std::vector<unsigned char> &in, int w, int h, unsigned char *out) {
  unsigned char window[9];
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int n = 0;
      for (int dy = -1; dy <= 1; dy++) {
        const int yy = std::min(h - 1, std::max(0, y + dy));
        for (int dx = -1; dx <= 1; dx++) {
          const int xx = std::min(w - 1, std::max(0, x + dx));
          window[n++] = in[static_cast<size_t>(xx) + static_cast<size_t>(yy) * w];
        }
      }
      std::nth_element(window, window + 4, window + 9);
      out[static_cast<size_t>(x) + static_cast<size_t>(y) * w] = window[4];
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
