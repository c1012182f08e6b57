#ifndef VARLO_RECOGNITION_GRAPH_LETTERS_H
#define VARLO_RECOGNITION_GRAPH_LETTERS_H

#include "image/image.h"
#include "molecule/molecule.h"
#include "segmentation/segment.h"

namespace varlo {

// Letters that were traced as bonds. Where a letter touches its bonds (blur closing the gap on
// scans, a bond drawn on into a bold letter), the letter joins the line work and comes out of
// tracing as a knot of bonds far shorter than the others (an N as a zigzag, an O as a small
// ring). Each knot is read again from the grey page, where the letter's strokes still stand
// apart at a darker level, and a label the classifier is sure of (N, O, S, F, Cl, Br, with an H)
// replaces the knot by one atom that keeps the knot's bonds to the rest of the drawing; a knot
// that no bond leaves becomes an atom of its own, for the bonds stopping short of it to join.
class GraphLetters {
 public:
  // Reads the knots of `molecule` from `grey`, the page before binarisation in the run's pixels
  // (the molecule's positions are placed on it by its placement offset). Labels already read
  // keep their knots. The glyph segments of the new labels go to `symbols`, which owns them.
  // Returns the number of labels read or given an H.
  static int read(const Image &grey, Molecule &molecule, SegmentDeque &symbols);
};

}  // namespace varlo

#endif
