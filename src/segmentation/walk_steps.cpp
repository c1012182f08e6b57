#include "segmentation/walk_steps.h"

#include <cmath>
#include <map>
#include <mutex>

#include "vector/vec2d.h"

namespace varlo {

namespace {

// A run may drift sideways by this many pixels plus a share of its length (a direction between
// two measured ones, a line that is not quite straight).
constexpr double kDriftPixels = 1;
constexpr double kDriftShare = 0.03;
// The process keeps tables of at most this many offsets in all: a long-running host reading
// pages of ever new sizes must not grow without end. Tables past it are made for the caller.
constexpr size_t kMaxCachedOffsets = size_t{1} << 21;

// floor(v + 0.5), worked out inline: the tables need it thousands of times. Truncation rounds
// towards zero, so it is one too high below zero off the integers.
int nearest(double v) {
  const double up = v + 0.5;
  const int t = static_cast<int>(up);
  return static_cast<double>(t) > up ? t - 1 : t;
}

}  // namespace

WalkSteps::WalkSteps(int runLength)
    : length(runLength), maxDrift(static_cast<size_t>(runLength) + 1) {
  double dx[kDirections], dy[kDirections];
  for (int k = 0; k < kDirections; k++) {
    const double a = kPi * k / kDirections;
    dx[k] = std::cos(a);
    dy[k] = std::sin(a);
  }
  for (int step = 0; step <= length; step++)
    maxDrift[static_cast<size_t>(step)] =
        static_cast<int>(std::floor(kDriftPixels + kDriftShare * step));
  reach = maxDrift[static_cast<size_t>(length)];
  offsets.resize(static_cast<size_t>(2 * kDirections) * (length + 1) * (2 * reach + 3));
  for (int k = 0; k < kDirections; k++)
    for (int sign : {1, -1})
      for (int step = 1; step <= length; step++)
        for (int o = -reach - 1; o <= reach + 1; o++) {
          const double sx = sign * dx[k], sy = sign * dy[k];
          const double fx = step * sx - o * sy, fy = step * sy + o * sx;
          offsets[index(k, sign, step, o)] = {nearest(fx), nearest(fy)};
        }
}

std::shared_ptr<const WalkSteps> WalkSteps::of(int runLength) {
  static std::mutex lock;
  static std::map<int, std::shared_ptr<const WalkSteps>> tables;
  static size_t cached = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = tables.find(runLength);
    if (found != tables.end()) return found->second;
  }
  // Made outside the lock: other lengths need not wait. Two threads may both make one; the
  // tables are equal, and the first kept is the one every later caller gets.
  auto made = std::make_shared<const WalkSteps>(runLength);
  std::lock_guard<std::mutex> guard(lock);
  const auto found = tables.find(runLength);
  if (found != tables.end()) return found->second;
  if (cached + made->offsets.size() > kMaxCachedOffsets) return made;
  cached += made->offsets.size();
  tables.emplace(runLength, made);
  return made;
}

}  // namespace varlo
