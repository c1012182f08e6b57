#ifndef VARLO_OCR_CHARGE_SIGN_H
#define VARLO_OCR_CHARGE_SIGN_H

#include "image/image.h"

namespace varlo {

// Tells the plus and minus signs written beside atom labels by their own shape, whatever their
// proportions. Drawing programs set them small and bold: a plus whose bar is thicker than its
// stem, or a minus three times as wide as it is high, which the tests of symbol proportions
// miss, so the charge is lost.
class ChargeSign {
 public:
  // A small cross: one row and one column of ink spanning nearly the whole box, meeting near
  // its middle, and empty corners. No more than `capHeight` * kMaxShare on either side.
  static bool isPlus(const Image &glyph, int capHeight);
  // A short, solid bar lying flat: at least twice as wide as high, and no longer than a charge
  // sign beside a capital of `capHeight`.
  static bool isMinus(const Image &glyph, int capHeight);

  // The largest side of a sign, as a share of the capital height.
  static constexpr double kMaxShare = 0.75;
};

}  // namespace varlo

#endif
