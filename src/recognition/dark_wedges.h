#ifndef VARLO_RECOGNITION_DARK_WEDGES_H
#define VARLO_RECOGNITION_DARK_WEDGES_H

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {

// Solid wedges to a label that a blurred scan leaves as a plain bond. A short wedge's wide end
// runs into the letters' blurred rims, so binarisation joins it to the label, the letters are
// carved out of it and what is left is traced as a line. On the grey page the wedge is still
// there: wider than a line, its core grows far darker than any line's towards the label.
class DarkWedges {
 public:
  // On a blurred page, read from `grey`, the page before binarisation in the run's pixels (the
  // molecule's positions are placed on it by its placement offset): makes a solid wedge, from
  // the atom of the line work, of every plain bond from an atom with two other bonds at least
  // to a label whose darkest ink near the label is far darker than the lines' while near the
  // other atom it is no darker than theirs. Returns how many bonds it changed.
  static int restore(const Image &grey, Molecule &molecule);
};

}  // namespace varlo

#endif
