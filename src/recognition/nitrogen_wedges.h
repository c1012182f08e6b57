#ifndef VARLO_RECOGNITION_NITROGEN_WEDGES_H
#define VARLO_RECOGNITION_NITROGEN_WEDGES_H

#include "molecule/molecule.h"

namespace varlo {

// The wedges read as beginning at a nitrogen that ends them. A wedge from a ring carbon to the
// N of a heterocycle has its wide end at the letter, where the label's box cuts it short, while
// the carbon's vertex, a junction of three lines, is the thicker one: the wedge is read the
// wrong way round. A neutral N with three plain bonds inverts and is no stereo centre, so a
// wedge beginning there says nothing; the carbon at its other end is the centre the drawing
// gives.
class NitrogenWedges {
 public:
  // Turns each wedge that begins at an uncharged N of a one-letter label with three plain bonds
  // and ends at an unlabelled vertex of three or four plain bonds, none of them another wedge.
  // Returns how many wedges it turned.
  static int turn(Molecule &molecule);
};

}  // namespace varlo

#endif
