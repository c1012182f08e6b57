#ifndef VARLO_OCR_SIGNED_LETTERS_H
#define VARLO_OCR_SIGNED_LETTERS_H

#include "segmentation/segment.h"

namespace varlo {

// Parts the plus signs that touch the top of a letter. Drawing programs set the sign of an
// NH3+ or NH+ over the H, close enough that the plus's stem runs into the H's: the two are one
// connected component, too tall for a letter, and separation sorts it into the line work, where
// it is traced as bonds and the H and the charge are lost.
class SignedLetters {
 public:
  // Takes out of `graphics` every segment that parts, at some row, into a capital below (read
  // at least kMinProbability surely) and a plus above, with a letter of `symbols` standing
  // beside the capital on its line; both pieces go to `symbols`, which ends sorted by ascending
  // height, as separation leaves it. Does nothing without a capital height (capHeight <= 0).
  // Returns the number of segments parted.
  static int part(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight);

  static constexpr double kMinProbability = 0.5;
};

}  // namespace varlo

#endif
