#ifndef VARLO_VECTOR_GRAPHICS_DETECTOR_H
#define VARLO_VECTOR_GRAPHICS_DETECTOR_H

#include <vector>

#include "image/image.h"
#include "segmentation/segment.h"
#include "vector/vec2d.h"

namespace varlo {

// Finds the straight line pieces of a bond drawing. Has no state.
class GraphicsDetector {
 public:
  // Thins the drawing (ink 0 on paper 255), cuts it at its junctions into simple strokes and
  // appends every edge of every stroke's polyline to `lines` as two points, in page pixels.
  static void detect(const Image &image, std::vector<Vec2d> &lines);

  // Erases, in place, every ink pixel with three or more ink neighbours at the moment it is
  // visited in row-major order.
  static void _decorner(Image &image);
  // Traces the stroke held by `segment` and appends its polyline in page coordinates; a stroke
  // of one pixel, or a segment without ink, adds nothing.
  static void _extractPolygon(const Segment &segment, std::vector<Vec2d> &polyline);
};

}  // namespace varlo

#endif
