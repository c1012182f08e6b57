#ifndef VARLO_RECOGNITION_MISREAD_LABELS_H
#define VARLO_RECOGNITION_MISREAD_LABELS_H

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {

// Labels read as no element, or as one drawings hardly hold. On a blurred scan a letter grows
// into the bond that runs into it (the pale smear of a hashed wedge under a Br, a line glued to
// the N of an NH) and the label reading sees one misshapen letter, an A, a ?, the s of an Os. On
// the grey page the letters are darker than such smears and stand apart from each other: the
// label's box is read again there, from the ink darker than halfway between its darkest pixel and
// paper, and a text the classifier is sure of (one of N O S F Cl Br, the first three with one H)
// replaces the misread one.
class MisreadLabels {
 public:
  // Reads again the labels of `molecule` mapped to an atom whose text holds no element, or one
  // other than C H N O S P F Cl Br I B Si Se away from the wide end of a wedge (a stereo H), from
  // `grey`, the page before binarisation in the run's pixels (the molecule's positions are
  // placed on it by its placement offset); `capHeight` is the letters' height. Returns the
  // number of labels read again.
  static int reread(const Image &grey, int capHeight, Molecule &molecule);
};

}  // namespace varlo

#endif
