#include "recognition/adjacent_labels.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "molecule/group_dictionary.h"
#include "molecule/label_resolver.h"
#include "ocr/label_logic.h"

namespace varlo {

namespace {

// Whether the atoms read as something a bond can reach: an element or a group, with one single
// bond from either side or, for the whole label, with the two bonds of two atoms.
bool makesSense(const LabelResolver &resolver, const Superatom &satom,
                const std::vector<std::vector<int>> &bondings) {
  if (satom.atoms.empty()) return false;
  for (const Atom &a : satom.atoms)
    if (a.isotope != 0) return false;
  for (const std::vector<int> &orders : bondings)
    for (bool fromRight : {false, true}) {
      const LabelReading::Kind kind = resolver.resolve(satom, orders, fromRight).kind;
      if (kind == LabelReading::Kind::Element || kind == LabelReading::Kind::Group) return true;
    }
  return false;
}

// Capitals of one line stand on one base line, to within the overshoot of round letters; a
// capital lower or higher than its neighbour by more than this share of the letters' height
// belongs to another label.
constexpr double kBaselineStepRatio = 0.2;
// Symbols at least this share of the tallest one's height are capitals, not sub- or superscripts.
constexpr double kCapitalShare = 0.75;

// The bottom of the nearest capital at or after `from` going by `step`, or -1 when none.
int capitalBottom(const std::vector<Segment *> &symbols, int from, int step, int capital) {
  for (int i = from; i >= 0 && i < static_cast<int>(symbols.size()); i += step)
    if (symbols[static_cast<std::size_t>(i)]->getHeight() >= capital)
      return symbols[static_cast<std::size_t>(i)]->getY() +
             symbols[static_cast<std::size_t>(i)]->getHeight();
  return -1;
}

// An atom other than hydrogen whose letter was read.
bool holdsHeavyAtom(const std::vector<Atom> &atoms) {
  for (const Atom &a : atoms)
    if (a.labelFirst != 'H' && a.labelFirst >= 'A' && a.labelFirst <= 'Z') return true;
  return false;
}

}  // namespace

Label AdjacentLabels::run(const Label &label, int begin, int end, int baseline) {
  Label part;
  part.symbols.assign(label.symbols.begin() + begin, label.symbols.begin() + end);
  part.baseline = baseline;
  if (part.symbols.empty()) return part;
  part.rect = part.symbols.front()->getRectangle();
  for (const Segment *s : part.symbols) part.rect = Rectangle::around(part.rect, s->getRectangle());
  return part;
}

int AdjacentLabels::part(std::deque<Label> &labels, LabelLogic &logic) {
  // Parsed once: the built-in groups decide what a label can mean.
  static const GroupDictionary groups = GroupDictionary::builtIn();
  const LabelResolver resolver(groups);
  const std::vector<std::vector<int>> whole = {{1}, {2}, {1, 1}, {2, 1}};
  const std::vector<std::vector<int>> single = {{1}, {2}};
  std::deque<Label> result;
  int parted = 0;
  for (Label &label : labels) {
    const int n = static_cast<int>(label.symbols.size());
    if (label.secondLineBegin > 0 || n < 2 || !holdsHeavyAtom(label.satom.atoms) ||
        makesSense(resolver, label.satom, whole)) {
      result.push_back(std::move(label));
      continue;
    }
    int tallest = 0;
    for (const Segment *symbol : label.symbols) tallest = std::max(tallest, symbol->getHeight());
    const int capital = static_cast<int>(kCapitalShare * tallest);
    std::vector<std::pair<Label, Label>> splits;
    for (int k = 1; k < n; k++) {
      const int before = capitalBottom(label.symbols, k - 1, -1, capital);
      const int after = capitalBottom(label.symbols, k, 1, capital);
      if (before < 0 || after < 0 || std::abs(before - after) <= kBaselineStepRatio * tallest)
        continue;
      Label left = run(label, 0, k, label.baseline), right = run(label, k, n, after);
      logic.recognizeLabel(left);
      logic.recognizeLabel(right);
      if (holdsHeavyAtom(left.satom.atoms) && holdsHeavyAtom(right.satom.atoms) &&
          makesSense(resolver, left.satom, single) && makesSense(resolver, right.satom, single))
        splits.emplace_back(std::move(left), std::move(right));
    }
    // Two ways to part it are a guess between them: the label stays as read.
    if (splits.size() != 1) {
      result.push_back(std::move(label));
      continue;
    }
    result.push_back(std::move(splits.front().first));
    result.push_back(std::move(splits.front().second));
    parted++;
  }
  labels.swap(result);
  return parted;
}

}  // namespace varlo
