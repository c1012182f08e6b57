#include "image/binarizer.h"

#include <algorithm>
#include <vector>

namespace varlo {

namespace {

constexpr int kGreyLevels = 256;
// The automatic threshold is the grey value whose frequency ranks 129th from the rarest.
constexpr int kThresholdRank = 128;

}  // namespace

Binarizer::Binarizer(Image &image, int level) : Filter(image), _threshold(0) {
  if (level > 255)
    _threshold = 255;
  else if (level >= 0)
    _threshold = level;
  else
    _threshold = _getThreshold();
}

bool Binarizer::_comparePair(const std::pair<int, int> &a, const std::pair<int, int> &b) {
  return a.second < b.second;
}

int Binarizer::_getThreshold() const {
  std::vector<std::pair<int, int>> histogram(kGreyLevels);
  for (int v = 0; v < kGreyLevels; v++) histogram[v] = std::make_pair(v, 0);
  const unsigned char *p = _image.pixels();
  const size_t n = static_cast<size_t>(_image.getWidth()) * static_cast<size_t>(_image.getHeight());
  for (size_t i = 0; i < n; i++) histogram[p[i]].second++;
  // Stable: bins of equal count keep ascending grey order.
  std::stable_sort(histogram.begin(), histogram.end(), &Binarizer::_comparePair);
  return histogram[kThresholdRank].first;
}

void Binarizer::apply() {
  unsigned char *p = _image.pixels();
  const size_t n = static_cast<size_t>(_image.getWidth()) * static_cast<size_t>(_image.getHeight());
  // The threshold is 0 to 255: below it is ink. A comparison without a branch, which the compiler
  // turns into vector instructions.
  if (_threshold <= 0) {
    std::fill(p, p + n, 255);
    return;
  }
  const unsigned char last = static_cast<unsigned char>(_threshold - 1);
  for (size_t i = 0; i < n; i++) p[i] = static_cast<unsigned char>((p[i] <= last ? 1 : 0) - 1);
}

}  // namespace varlo
