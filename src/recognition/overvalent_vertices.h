#ifndef VARLO_RECOGNITION_OVERVALENT_VERTICES_H
#define VARLO_RECOGNITION_OVERVALENT_VERTICES_H

#include "image/image.h"
#include "molecule/molecule.h"
#include "segmentation/segment.h"

namespace varlo {

// Letters of atoms of more than four bonds traced as line work. Where blur joins the S of a
// sulfonyl to its four bonds (two of them double, to its O), the letter's strokes are traced as
// the point where the bonds meet, or as a few vertices tied by short bonds, and the reading has
// carbons where an atom of six bond orders stands. No carbon takes more than four: the letter at
// such a vertex or knot is read from the grey page, within a capital height around it, and an S
// or P the classifier names there, whose valence the bonds fit, replaces it by one atom holding
// the bonds that leave it.
class OvervalentVertices {
 public:
  // Reads the letters at the unlabelled vertices of `molecule`, each with the vertices bonds
  // shorter than half the drawing's bond length tie to it (a letter's size at most), whose bonds
  // to the rest of the drawing have orders summing to more than four, from `grey`, the page before
  // binarisation in the run's pixels (the molecule's positions are placed on it by its placement
  // offset); `capHeight` is the letters' height. The glyph segments of the new labels go to
  // `symbols`, which owns them. Returns the number of labels read.
  static int read(const Image &grey, int capHeight, Molecule &molecule, SegmentDeque &symbols);
};

}  // namespace varlo

#endif
