#ifndef VARLO_RECOGNITION_GLUED_TAILS_H
#define VARLO_RECOGNITION_GLUED_TAILS_H

#include "image/image.h"
#include "image/rectangle.h"
#include "molecule/molecule.h"
#include "segmentation/segment.h"

namespace varlo {

// Letters that came out of separation with a piece of line work glued on. Where blur closes the
// gap between a letter and its bond, the letter's symbol takes in the bond's end (an N standing
// taller than a capital) or the whole bond (the methyl of an N-CH3 or an OMe, a symbol three
// letters wide), and the classifier, shown letter and line together, answers with another letter
// or with nothing it is sure of. The letter is found again inside such a symbol, as the window of
// a capital's size whose ink reads as N, O, S or F beyond doubt; the label becomes that letter
// alone, and each glued piece that runs on from it as a straight line longer than half a bond is
// the bond it was, to the atom at its far end.
class GluedTails {
 public:
  // Reads the labels of `molecule` made of one symbol too large for a letter and read with
  // doubt, `capHeight` being the drawing's capital height. The new glyph segments go to
  // `symbols`, which owns them. Returns the number of labels read again.
  static int read(int capHeight, Molecule &molecule, SegmentDeque &symbols);

  // The letter found again inside `glyph` (ink is kInk), a picture wider or higher than one
  // letter of `capHeight`: its box in the picture's pixels and its symbol. False when no window
  // reads as a letter beyond doubt.
  static bool findLetter(const Image &glyph, int capHeight, Rectangle &letter, char &symbol);
};

}  // namespace varlo

#endif
