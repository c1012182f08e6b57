#ifndef VARLO_OCR_STACKED_LABELS_H
#define VARLO_OCR_STACKED_LABELS_H

#include <deque>

#include "molecule/label.h"

namespace varlo {

class LabelLogic;

// Parts the labels of two atoms drawn one above the other. Where the font is large beside the
// bonds (the O- set over the N+ of a nitro group), the letters of the two atoms are close enough
// for the combiner to join them as one label of two lines, which reads as no group at all and
// swallows the bond between them. A two-line label whose lines each hold an atom other than
// hydrogen is two labels; an NH written with its H under the N stays one.
class StackedLabels {
 public:
  // Reads both lines of every two-line label of `labels` with `logic` and replaces each label
  // whose lines each hold a heavy atom by one label per line, read. The labels that stay keep
  // their reading. Returns the number of labels parted.
  static int part(std::deque<Label> &labels, LabelLogic &logic);

  // The label of lines `first` (0 or 1) of `label`: its symbols, their box and base line.
  static Label line(const Label &label, int first);
};

}  // namespace varlo

#endif
