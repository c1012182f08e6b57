#ifndef VARLO_RECOGNITION_ADJACENT_LABELS_H
#define VARLO_RECOGNITION_ADJACENT_LABELS_H

#include <deque>

#include "molecule/label.h"

namespace varlo {

class LabelLogic;

// Parts the labels of two atoms drawn side by side. Where a label is drawn over the end of a
// neighbour's label (the O of a carbonyl against the H2N of the next atom), the combiner joins
// the letters of both into one line that reads as no atom or group at all ("OH2N"). A one-line
// label that makes no sense, whose letters split in exactly one such place into two labels that
// each hold a heavy atom and make sense alone, is those two labels.
class AdjacentLabels {
 public:
  // Replaces each such label of `labels`, read with `logic`, by its two parts, read. The labels
  // that stay keep their reading. Returns the number of labels parted.
  static int part(std::deque<Label> &labels, LabelLogic &logic);

  // The label of symbols `begin` to `end` (exclusive) of the first line of `label`: its symbols,
  // their box, and `baseline`, that of its own capitals.
  static Label run(const Label &label, int begin, int end, int baseline);
};

}  // namespace varlo

#endif
