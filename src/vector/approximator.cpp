#include "vector/approximator.h"

#include <cmath>

#include "vector/algebra.h"

namespace varlo {

namespace {

// A chord is kept while every point between its ends lies within this distance, in pixels.
constexpr double kChordTolerance = 1.33;
// Runs whose x spread (sample variance) is below this are fitted as vertical lines.
constexpr double kVerticalSpread = 1;
// Neighbouring lines whose slopes differ by less than this are one run.
constexpr double kMergeDeterminant = 0.35;

}  // namespace

void Approximator::_prepare(const std::vector<Vec2d> &input, std::vector<int> &breakpoints) {
  breakpoints.push_back(0);
  const int n = static_cast<int>(input.size());
  if (n < 3) return;
  int i = 0;
  for (;;) {
    int j = i + 1;
    bool ok = true;
    for (;;) {
      if (j >= n - 1) {
        breakpoints.push_back(n - 1);
        break;
      }
      if (!ok) {
        breakpoints.push_back(j - 1);
        break;
      }
      j++;
      for (int k = i + 1; k < j; k++) {
        if (Algebra::distance2segment(input[k], input[i], input[j]) > kChordTolerance) {
          ok = false;
          break;
        }
      }
    }
    // The next chord starts two indices after the breakpoint just recorded.
    i = j + 1;
    if (i >= n - 2) return;
  }
}

void Approximator::_calc_line(const std::vector<Vec2d> &input, int begin, int end, _Line &line) {
  const int m = end - begin;
  // A run of one point has no spread (the variance formula would give 0 / 0): it is fitted as
  // the vertical line through the point, which crosses every non-vertical neighbour at a finite
  // corner and merges with a vertical one.
  if (m < 2) {
    line.a = 1;
    line.b = 0;
    line.c = -input[begin].x;
    return;
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int k = begin; k < end; k++) {
    const Vec2d &p = input[k];
    sx += p.x;
    sy += p.y;
    sxx += p.x * p.x;
    sxy += p.x * p.y;
  }
  const double spread = (sxx - 2 * sx * (sx / m) + sx * sx / m) / (m - 1);
  if (spread < kVerticalSpread) {
    line.a = 1;
    line.b = 0;
    line.c = -sx / m;
    return;
  }
  const double d = sxx * m - sx * sx;
  line.a = (sxy * m - sy * sx) / d;
  line.b = -1;
  line.c = (sy * sxx - sxy * sx) / d;
}

void Approximator::apply(const std::vector<Vec2d> &input, std::vector<Vec2d> &output) {
  output.clear();
  if (input.empty()) return;

  std::vector<int> breakpoints;
  _prepare(input, breakpoints);
  const int runs = static_cast<int>(breakpoints.size()) - 1;
  std::vector<_Line> lines(static_cast<size_t>(runs > 0 ? runs : 0));
  for (int t = 0; t < runs; t++) _calc_line(input, breakpoints[t], breakpoints[t + 1], lines[t]);

  output.push_back(input.front());
  for (int t = 0; t + 1 < runs; t++) {
    const _Line &l1 = lines[t];
    _Line &l2 = lines[t + 1];
    const double det = l1.a * l2.b - l2.a * l1.b;
    if (std::fabs(det) < kMergeDeterminant) {
      // The merged line takes part in the next comparison.
      l2.a = (l1.a + l2.a) / 2;
      l2.b = (l1.b + l2.b) / 2;
      l2.c = (l1.c + l2.c) / 2;
      continue;
    }
    output.push_back(Vec2d((l1.b * l2.c - l2.b * l1.c) / det, (l1.c * l2.a - l2.c * l1.a) / det));
  }
  output.push_back(input.back());
}

}  // namespace varlo
