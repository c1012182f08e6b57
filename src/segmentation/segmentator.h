#ifndef VARLO_SEGMENTATION_SEGMENTATOR_H
#define VARLO_SEGMENTATION_SEGMENTATOR_H

#include <vector>

#include "image/image.h"
#include "segmentation/segment.h"

namespace varlo {

// Finds connected components: pixels of one colour linked by chains whose steps stay within a
// square window of the given size (3 is 8-connectivity, 5 also bridges one-pixel gaps).
class Segmentator {
 public:
  // Clears `segments` (without deleting what it held) and appends one new segment per
  // component, in the order of their first pixels in row-major order.
  static void segmentate(const Image &image, SegmentDeque &segments, int windowSize,
                         unsigned char colour);

  // Collects the component that holds the seed at `segment`'s position and fills the segment.
  // `visited` has one entry per page pixel and is shared by the walks of one scan.
  static void _walkSegment(const Image &image, std::vector<unsigned char> &visited,
                           Segment *segment, int windowSize, unsigned char colour);
};

}  // namespace varlo

#endif
