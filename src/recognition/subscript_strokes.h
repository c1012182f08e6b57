#ifndef VARLO_RECOGNITION_SUBSCRIPT_STROKES_H
#define VARLO_RECOGNITION_SUBSCRIPT_STROKES_H

#include "molecule/molecule.h"

namespace varlo {

// The count of a label's hydrogens traced as a bond. On a blurred scan the small digit after the
// H of an NH3+ or an NH2 may be taken for line work: it comes out of tracing as a short bond from
// the label's atom down to a carbon of no other bond below the label's right end, where a
// subscript stands, and the atom gets a neighbour the drawing lacks. The bond is no bond of the
// drawing (a bond leaving a label starts at its side, not under its last letter); without it the
// atom's hydrogens follow from its valence.
class SubscriptStrokes {
 public:
  // Takes out of `molecule` each unlabelled vertex of one single bond, shorter than three
  // quarters of the drawing's bond length, to the atom of a label that holds hydrogens, the
  // vertex lying right of and below the atom, in the lower part of the label's right half or
  // less than half of `capHeight` beyond it. Returns how many it took out.
  static int remove(int capHeight, Molecule &molecule);
};

}  // namespace varlo

#endif
