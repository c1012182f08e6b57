#ifndef VARLO_VECTOR_GRAPHICS_DETECTOR_H
#define VARLO_VECTOR_GRAPHICS_DETECTOR_H

#include <vector>

#include "image/image.h"
#include "segmentation/segment.h"
#include "vector/vec2d.h"

namespace varlo {

// Finds the straight line pieces of a bond drawing and the circles drawn inside aromatic rings.
// Has no state.
class GraphicsDetector {
 public:
  // Thins the drawing (ink 0 on paper 255), cuts it at its junctions into simple strokes and
  // appends every edge of every stroke's polyline to `lines` as two points, in page pixels.
  static void detect(const Image &image, std::vector<Vec2d> &lines);
  // The same, thinning `page` itself instead of a copy: for a caller that no longer needs it.
  static void detectOnPage(Image &page, std::vector<Vec2d> &lines);

  // Erases, in place, every ink pixel with three or more ink neighbours at the moment it is
  // visited in row-major order.
  static void _decorner(Image &image);
  // Traces the stroke held by `segment` and appends its polyline in page coordinates; a stroke
  // of one pixel, or a segment without ink, adds nothing.
  static void _extractPolygon(const Segment &segment, std::vector<Vec2d> &polyline);

  // Finds the ring circles of the graphics layer by comparing each roughly square segment with
  // an ideal circle, appends their centres (page pixels) to `ringCenters`, and deletes them from
  // the layer; the other segments keep their order. Reads "BinarizationLvl".
  static void extractRingsCenters(SegmentDeque &layerGraphics, std::vector<Vec2d> &ringCenters);
  // Ink pixels on the picture's border: rows 0 and H - 1 over every column, then columns 0 and
  // W - 1 over every row, so corner pixels count twice.
  static int _countBorderBlackPoints(const Image &image);
};

}  // namespace varlo

#endif
