#ifndef VARLO_OCR_FOURIER_DESCRIPTORS_EXTRACTOR_H
#define VARLO_OCR_FOURIER_DESCRIPTORS_EXTRACTOR_H

#include <vector>

#include "image/image.h"
#include "segmentation/segment.h"
#include "vector/vec2d.h"

namespace varlo {

// Describes the outer outline of a shape by the Fourier coefficients of its turning-angle
// function (the Zahn-Roskies form of Fourier descriptors): the outline is traced along pixel
// edges, simplified to a polygon, and the turning angles at its vertices are expanded over the
// arc length. The numbers do not depend on the shape's position or size.
class FourierDescriptorsExtractor {
 public:
  // Replaces `descriptors` with the 2 * count numbers a1, b1, ..., an, bn of the segment's outer
  // outline. Raises NoContourException when the segment holds no outline.
  static void getDescriptors(const Segment *segment, int count, std::vector<double> &descriptors);

  // The outline as a simplified polygon that starts at the corner nearest to the origin.
  static void _getBoundaryPolygon(const Image &image, std::vector<Vec2d> &polygon);
  // The outline traced along pixel edges, as corner indices y * (width + 1) + x, listed
  // backwards from the corner reached just before the start corner, which comes last.
  static void _getContour(const Image &image, std::vector<int> &contour);
  // Simplifies a closed polygon (its last point repeating the first) in place and drops the
  // closing point.
  static void _approximatePolygon(std::vector<Vec2d> &polygon);
};

}  // namespace varlo

#endif
