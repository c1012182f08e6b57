#ifndef VARLO_RECOGNITION_TOUCHING_SIGNS_H
#define VARLO_RECOGNITION_TOUCHING_SIGNS_H

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {

// Finds the charge signs that touch a bond. Drawing programs set the sign of a one-letter atom
// (the minus of a carboxylate's O, the plus of a nitro group's N) at the label's upper right,
// where a bond coming from that side ends: the sign joins the bond's stroke, becomes part of
// the line work, and the charge is lost. The strokes of the label's bonds are taken off the page
// near the label, and what ink is left at its upper right is tested for a sign's shape.
class TouchingSigns {
 public:
  // Gives each uncharged one-letter atom of `molecule` the charge of the sign found touching its
  // bonds on `page` (the binarised drawing the molecule was read from); returns how many.
  static int read(const Image &page, Molecule &molecule);
};

}  // namespace varlo

#endif
