#ifndef VARLO_VECTOR_GRAPH_EXTRACTOR_H
#define VARLO_VECTOR_GRAPH_EXTRACTOR_H

#include <vector>

#include "image/image.h"
#include "segmentation/segment.h"
#include "vector/vec2d.h"

namespace varlo {

class Skeleton;

// Turns the bond drawing into the skeleton graph: every straight line piece becomes a single
// bond, and the skeleton's clean-up then joins ends, repairs broken lines and finds multiple
// bonds. Has no state.
class GraphExtractor {
 public:
  // Draws the segments into a fresh page (10 pixels of margin beyond the farthest segment) and
  // extracts from it.
  static void extract(const SegmentDeque &segments, Skeleton &skeleton,
                      bool graphRepairs = false);
  // Extracts from a drawing of ink 0 on paper 255. Without any line piece the skeleton is left
  // unchanged, but its average bond length is still published as "AvgBondLength".
  // `graphRepairs` goes to the clean-up (Skeleton::modifyGraph).
  static void extract(const Image &image, Skeleton &skeleton, bool graphRepairs = false);

 private:
  // Builds the skeleton from the line pieces found on `image`, which only lends its size.
  static void _build(const Image &image, std::vector<Vec2d> &lines, Skeleton &skeleton,
                     bool graphRepairs);
};

}  // namespace varlo

#endif
