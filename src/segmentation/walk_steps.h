#ifndef VARLO_SEGMENTATION_WALK_STEPS_H
#define VARLO_SEGMENTATION_WALK_STEPS_H

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace varlo {

// The straight walks of one run length that the label carver measures runs with, the same for
// every segment: the drift allowed at each step, and the offset in x and y of every step and
// sideways offset along each direction, forwards and backwards. Each step also has the offsets
// one beyond the drift on either side, so that a walk may read all three of its candidates
// before it knows which of them are allowed.
class WalkSteps {
 public:
  // Directions over half a turn in which runs are measured.
  static constexpr int kDirections = 24;

  explicit WalkSteps(int runLength);

  // The walks of `runLength`, made once per process for the lengths that pages ask for most:
  // every pass over every page of the same scale walks the same. Safe to call from any thread;
  // the tables never change.
  static std::shared_ptr<const WalkSteps> of(int runLength);

  // Where the offset of step `step` and sideways offset `o` along direction k, forwards (sign 1)
  // or backwards, is kept in `offsets`.
  size_t index(int k, int sign, int step, int o) const {
    const size_t side = static_cast<size_t>(2 * reach + 3);
    return ((static_cast<size_t>(2 * k + (sign > 0 ? 0 : 1)) * (length + 1) + step) * side) +
           static_cast<size_t>(o + reach + 1);
  }

  int length;
  // The largest sideways offset allowed at each step, and at the last.
  std::vector<int> maxDrift;
  int reach = 0;
  std::vector<std::pair<int, int>> offsets;
};

}  // namespace varlo

#endif
