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
  // A glyph that reads as no such label and is larger than a letter of `capHeight` (taking in
  // the end of a bond) has the letter looked for inside it (0: no such second look).
  // Returns the number of labels read or given an H.
  static int read(const Image &grey, Molecule &molecule, SegmentDeque &symbols, int capHeight = 0);

  // The letter a loose bond end ran into. Where the gap between a terminal atom's letter and
  // its bond closes (an F of a CF3, the O of a carbonyl), the letter's strokes along the bond
  // are traced as the bond's last bit and those across it are lost, leaving a plain carbon.
  // Along each bond to an unlabelled atom of one bond, the ink across the bond on `grey` (as
  // for `read`) is measured; where it widens from the bond's width to a letter's, near the
  // loose end, the ink from there on, `capHeight` high and wide, is read, and a label the
  // classifier is sure of (as for `read`) becomes the atom's, the atom set at its middle.
  // Returns the number of labels read.
  static int readEnds(const Image &grey, int capHeight, Molecule &molecule, SegmentDeque &symbols);
};

}  // namespace varlo

#endif
