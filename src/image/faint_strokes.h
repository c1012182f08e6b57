#ifndef VARLO_IMAGE_FAINT_STROKES_H
#define VARLO_IMAGE_FAINT_STROKES_H

#include "image/image.h"

namespace varlo {

// Hashed wedges a binarisation level drops. A blurred scan smears the thin strokes of a hashed
// wedge, which lie closer together than the blur's reach, into one pale patch, paler than the
// level that keeps the gaps between letters and bonds open: at that level the wedge, and the
// bond it stands for, are gone. What the level drops but a paler one keeps, thicker than the
// pale rim every stroke of a blurred page has, darker than what lies around it (a gap between
// two strokes is paler) and long for its width (a small letter is not), is such a smear; it is
// drawn back as the solid wedge it looks like, from the ink its thin end points at.
class FaintStrokes {
 public:
  // Draws into `binary` (ink and paper, the same size as `grey`) the smears among the pixels of
  // `grey` at or above `level` and darker than `paleLevel` that binarisation left paper, found
  // by an opening with a square of radius `rim` (the rim's width). Returns how many it drew.
  static int restore(Image &binary, const Image &grey, int level, int paleLevel, int rim);
};

}  // namespace varlo

#endif
