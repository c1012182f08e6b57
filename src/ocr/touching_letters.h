#ifndef VARLO_OCR_TOUCHING_LETTERS_H
#define VARLO_OCR_TOUCHING_LETTERS_H

#include "segmentation/segment.h"

namespace varlo {

// Parts letters that touch one another. Tightly set faces join the serifs of neighbours (the H
// and N of HN), so two letters become one connected component that is read as a single wide
// letter, and the atom is lost. A symbol of capital height that is far wider than any capital
// is cut near its middle at a column where two letters can meet (thin, with ink only at the top
// and bottom edge, where serifs are), when both pieces read as letters; failing that, where blur
// joined a round letter to the stem beside it (the O and H of an OH), at the column of its
// middle third where both pieces read as capitals most surely, when they read so very surely.
class TouchingLetters {
 public:
  // Replaces each such symbol of `symbols` by its pieces (the list owns them; it ends sorted by
  // ascending height, as separation leaves it). Does nothing without a capital height
  // (capHeight <= 0). Returns the number of symbols parted.
  static int part(SegmentDeque &symbols, int capHeight);

  // Width / height above which a symbol of capital height is taken for more than one letter,
  // and beyond which it is no run of touching letters (a word, or line work) and stays whole.
  static constexpr double kMinRatio = 1.6;
  static constexpr double kMaxRatio = 4.0;
};

}  // namespace varlo

#endif
