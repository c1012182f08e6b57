/*
 * Splits a two-line label into one label per line when both lines prove to hold a heavy atom. Each
 * candidate is cut at secondLineBegin, both halves are read by the label logic, and the atoms
 * found decide whether the halves or the original go into the result, in the original order.
 */
#include "ocr/stacked_labels.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "ocr/label_logic.h"

namespace varlo {

namespace {

// An atom of the line other than hydrogen whose letter was read.
bool holdsHeavyAtom(const std::vector<Atom> &atoms) {
  for (const Atom &a : atoms)
    if (a.labelFirst != 'H' && a.labelFirst >= 'A' && a.labelFirst <= 'Z') return true;
  return false;
}

}  // namespace

Label StackedLabels::line(const Label &label, int first) {
  Label part;
  const size_t begin = first == 0 ? 0 : static_cast<size_t>(label.secondLineBegin);
  const size_t end = first == 0 ? static_cast<size_t>(label.secondLineBegin) : label.symbols.size();
  part.symbols.assign(label.symbols.begin() + static_cast<std::ptrdiff_t>(begin),
                      label.symbols.begin() + static_cast<std::ptrdiff_t>(end));
  part.baseline = first == 0 ? label.baseline : label.secondBaseline;
  if (part.symbols.empty()) return part;
  part.rect = part.symbols.front()->getRectangle();
  for (const Segment *s : part.symbols) part.rect = Rectangle::around(part.rect, s->getRectangle());
  return part;
}

int StackedLabels::part(std::deque<Label> &labels, LabelLogic &logic) {
  std::deque<Label> result;
  int parted = 0;
  for (Label &label : labels) {
    const int n = static_cast<int>(label.symbols.size());
    // One of the lines would be empty, so the label passes through unread.
    if (label.secondLineBegin <= 0 || label.secondLineBegin >= n) {
      result.push_back(std::move(label));
      continue;
    }
    // The halves are separate labels, so reading them leaves the original's reading intact in case
    // it stays.
    Label upper = line(label, 0), lower = line(label, 1);
    logic.recognizeLabel(upper);
    logic.recognizeLabel(lower);
    if (holdsHeavyAtom(upper.satom.atoms) && holdsHeavyAtom(lower.satom.atoms)) {
      result.push_back(std::move(upper));
      result.push_back(std::move(lower));
      parted++;
    } else {
      result.push_back(std::move(label));
    }
  }
  labels.swap(result);
  return parted;
}

}  // namespace varlo
