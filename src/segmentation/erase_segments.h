#ifndef VARLO_SEGMENTATION_ERASE_SEGMENTS_H
#define VARLO_SEGMENTATION_ERASE_SEGMENTS_H

#include <algorithm>
#include <unordered_set>

#include "segmentation/segment.h"

namespace varlo {

// Removes from `list`, in one pass, every segment found in `drop`, and deletes it. Segments are
// found by identity, never by stored positions, which go stale as soon as the list changes; the
// rest keep their order. A segment in `drop` that is not in the list is left alone: whoever
// holds it still owns it.
inline void eraseSegments(SegmentDeque &list, const std::unordered_set<const Segment *> &drop) {
  if (drop.empty()) return;
  auto kept = std::stable_partition(list.begin(), list.end(),
                                    [&drop](const Segment *s) { return drop.count(s) == 0; });
  for (auto it = kept; it != list.end(); ++it) delete *it;
  list.erase(kept, list.end());
}

}  // namespace varlo

#endif
