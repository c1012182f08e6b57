#ifndef VARLO_SEGMENTATION_SCOPED_SEGMENTS_H
#define VARLO_SEGMENTATION_SCOPED_SEGMENTS_H

#include "segmentation/segment.h"

namespace varlo {

// Owns a segment list: deletes every segment still in it when it goes out of scope, on every
// exit path.
class ScopedSegments {
 public:
  ScopedSegments() = default;
  ~ScopedSegments() { deleteAll(); }
  ScopedSegments(const ScopedSegments &) = delete;
  ScopedSegments &operator=(const ScopedSegments &) = delete;

  SegmentDeque &list() { return _segments; }
  const SegmentDeque &list() const { return _segments; }

  void deleteAll() {
    for (Segment *s : _segments) delete s;
    _segments.clear();
  }

 private:
  SegmentDeque _segments;
};

}  // namespace varlo

#endif
