#ifndef VARLO_RECOGNITION_LABEL_STUBS_H
#define VARLO_RECOGNITION_LABEL_STUBS_H

#include "molecule/molecule.h"

namespace varlo {

// Strokes of a label's letter traced as a bond hanging from the label. Where blur or a smeared
// hashed wedge joins the lower part of a letter (the bowls of a B, the foot of an N) to the line
// work, that part is traced as a short bond from the label's atom to a carbon of no other bond,
// which gives the atom a bond too many (a Br of two bonds). A bond that short ending on the
// label's letters is no bond of the drawing: a methyl is drawn a bond's length long.
class LabelStubs {
 public:
  // Takes out of `molecule` each unlabelled vertex of one bond, shorter than a third of the
  // drawing's bond length, to a labelled atom, the vertex lying within `capHeight` of the
  // label's box. Returns the number of vertices taken out.
  static int remove(int capHeight, Molecule &molecule);
};

}  // namespace varlo

#endif
