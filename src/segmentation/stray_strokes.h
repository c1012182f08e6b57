#ifndef VARLO_SEGMENTATION_STRAY_STROKES_H
#define VARLO_SEGMENTATION_STRAY_STROKES_H

#include "segmentation/segment.h"

namespace varlo {

// Returns to the line work the pieces of bonds that separation took for symbols. A bond broken
// off its drawing (a gap at a junction, a line set apart from its atom) is a small segment of
// its own, and one short enough is sorted among the letters; read there it becomes a label
// nobody wrote, which attaches to nothing. No character of a label is a single straight stroke
// well longer than a capital.
class StrayStrokes {
 public:
  // Moves every such symbol of `symbols` to the end of `graphics`; both keep their order
  // otherwise. Does nothing without a capital height (capHeight <= 0). Returns the number moved.
  static int returnToGraphics(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight);

  // Moves to the end of `graphics` every symbol that is the second line of a double bond: a
  // straight stroke at least kMinInnerShare of the capital height long, with a line of `page`
  // (the drawing) beside it, parallel, no farther than half its length, along all of it. Such a
  // line, short and set apart from its bond, looks like an l or an I. Returns the number moved.
  static int returnInnerLines(SegmentDeque &symbols, SegmentDeque &graphics, const Image &page,
                              int capHeight);

  // Whether the ink of `s` is one straight stroke longer than `minLength`: it lies along one
  // line, across which it is no wider than a pen.
  static bool isStraightStroke(const Segment &s, double minLength);

  // Longest side of a stray stroke, as a share of the capital height.
  static constexpr double kMinLengthShare = 1.5;
  static constexpr double kMinInnerShare = 0.8;
};

}  // namespace varlo

#endif
