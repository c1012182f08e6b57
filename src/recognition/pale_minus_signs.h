#ifndef VARLO_RECOGNITION_PALE_MINUS_SIGNS_H
#define VARLO_RECOGNITION_PALE_MINUS_SIGNS_H

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {

// The minus of an O- that binarisation lost. Drawing programs set the sign small at the letter's
// upper right; on a blurred scan its short stroke spreads into a pale smudge lighter than the
// page's threshold, and a carboxylate, sulfonate or nitro group's O- is read as a neutral O. On
// the grey page the smudge is still there: a flat piece of ink standing alone beside the O.
class PaleMinusSigns {
 public:
  // Gives -1 to each uncharged bare O label of `molecule` with one bond where `grey` (the page
  // before binarisation, in the run's pixels; the molecule is placed on it by its placement
  // offset) shows a minus at the label's upper right, of the shape a minus of letters
  // `capHeight` high has, with no other ink there. The bond is single, or double to an N+ whose
  // bonds add up to more than four, which is lowered to single: the N+ of a nitro group that
  // took the blurred line of its O- for a double bond. Returns how many charges it set.
  static int read(const Image &grey, int capHeight, Molecule &molecule);
};

}  // namespace varlo

#endif
