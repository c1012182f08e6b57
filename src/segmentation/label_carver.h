#ifndef VARLO_SEGMENTATION_LABEL_CARVER_H
#define VARLO_SEGMENTATION_LABEL_CARVER_H

#include "segmentation/segment.h"

namespace varlo {

class SpareThreads;

// Cuts letters that touch the line work out of the graphics layer. Drawing programs often end a
// bond inside the letter of its atom (bold lines, tight label boxes), and scans close the thin
// gap between them, so the letter becomes part of the bond's component and is read as bonds.
//
// Bonds are long straight strokes and letters are made of strokes no longer than their height:
// every ink pixel of a graphics segment that lies on a straight run longer than the capital
// height (with some room) is line work. What is left are blobs, and those of a letter's height
// and width, with the fragments of one letter joined, are letters: their box is cut out of the
// segment and becomes a symbol.
class LabelCarver {
 public:
  // Moves the letters carved from `graphics` into `symbols` (which ends sorted by ascending
  // height, as separation leaves it); every graphics segment keeps the rest of its ink. Does
  // nothing without a capital height (capHeight <= 0). Returns the number of letters carved.
  // Large segments are looked at on the threads `spare` lends, if any; the letters are the same.
  static int carve(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight,
                   SpareThreads *spare = nullptr);
};

}  // namespace varlo

#endif
