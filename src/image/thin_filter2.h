#ifndef VARLO_IMAGE_THIN_FILTER2_H
#define VARLO_IMAGE_THIN_FILTER2_H

#include <array>

#include "image/filter.h"

namespace varlo {

// Thins the ink of a binarised image in place to strokes one pixel wide that keep the
// connectivity and the end points of every stroke. Every pixel that is not pure white counts as
// ink; remaining ink keeps its value, deleted ink becomes 255.
//
// Each pass runs four directional sub-passes. A sub-pass decides every deletion on the image as
// it was when the sub-pass began, so the order in which pixels are visited does not matter.
//
// The filter works on the image's pixel array as it was at construction, so the image must not
// be re-initialised between construction and apply().
class ThinFilter2 : public Filter {
 public:
  // Direction masks of the four sub-passes, in order: north, south, west, east.
  static const std::array<int, 4> masks;
  // For every 3x3 neighbourhood code, 1 when its centre may be deleted.
  static const std::array<unsigned char, 512> del;
  // Work stops after this many passes even if the last one still deleted pixels.
  static constexpr int kMaxPasses = 20;

  explicit ThinFilter2(Image &image);

  void apply() override;

 private:
  int _width;
  int _height;
  unsigned char *_pixels;
};

}  // namespace varlo

#endif
