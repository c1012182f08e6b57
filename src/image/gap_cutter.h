#ifndef VARLO_IMAGE_GAP_CUTTER_H
#define VARLO_IMAGE_GAP_CUTTER_H

#include "image/filter.h"

namespace varlo {

// Binarises a blurred grey page so that letters come apart from the bonds and letters they touch.
//
// Blur fills the thin gap between a letter and the bond ending at it, or the letter stacked on
// it, with grey a little lighter than the strokes: a threshold that keeps the strokes whole closes
// the gap, and a darker one opens it but breaks the strokes. The page is first binarised at the
// darker seed level. Its components shaped like letters are letter seeds and those larger than a
// letter are line work; the letter size is taken from the compact seeds, so each page's own
// letters set it. Every seed then grows, ring by ring, over the ink of the lighter level, and where
// a letter seed meets line work, or another letter seed with which it would be larger than one
// letter, the pixels on both sides of the meeting become paper. Where the seeds hold too few
// letters to tell their size, or no pixel lies between the two levels, the page is only
// binarised.
class GapCutter : public Filter {
 public:
  // `level` and `seedLevel` are thresholds as the binariser takes them (ink below), 0 to 255;
  // `seedLevel` darker (lower) than `level`.
  GapCutter(Image &image, int level, int seedLevel);

  void apply() override;
  // After apply: the letter size found (0: none, no gap was cut) and the pixels made paper.
  int letterSize() const { return _letterSize; }
  int cutPixels() const { return _cutPixels; }

 private:
  int _level, _seedLevel;
  int _letterSize = 0;
  int _cutPixels = 0;
};

}  // namespace varlo

#endif
