#include "recognition/cut_labels.h"

#include <string>

#include "molecule/group_dictionary.h"
#include "molecule/label_resolver.h"

namespace varlo {

namespace {

// A label whose box comes this close to the page's border is cut by it.
constexpr int kBorder = 1;

bool organic(const std::string &symbol) {
  static const char *const kSymbols[] = {"C", "N", "O", "S", "P", "F", "Cl", "Br", "I", "B", "H"};
  for (const char *s : kSymbols)
    if (symbol == s) return true;
  return false;
}

// Whether the label's reading makes no sense for a whole label at the end of a bond: no group,
// no R-group, no atom of the elements organic drawings hold. A variable (X) counts: the cut
// lower half of an H and a 3 reads as one.
bool senseless(const LabelReading &reading) {
  switch (reading.kind) {
    case LabelReading::Kind::Unknown:
      return true;
    case LabelReading::Kind::Variable:
      return true;
    case LabelReading::Kind::Element:
      return reading.fragment.atoms.empty() || !organic(reading.fragment.atoms.front().symbol);
    default:
      return false;
  }
}

}  // namespace

int CutLabels::restore(int pageWidth, int pageHeight, Molecule &molecule) {
  const Vec2d &offset = molecule.getPlacement().offset;
  int restored = 0;
  for (auto &mapped : molecule.getMappedLabels()) {
    const Rectangle &box = mapped.second->rect;
    const int left = static_cast<int>(box.x + offset.x), top = static_cast<int>(box.y + offset.y);
    const bool cut = left <= kBorder || top <= kBorder || left + box.width >= pageWidth - kBorder ||
                     top + box.height >= pageHeight - kBorder;
    if (!cut || molecule.getDegree(mapped.first) != 1) continue;
    // Parsed once, and only when a label is cut.
    static const GroupDictionary groups = GroupDictionary::builtIn();
    if (!senseless(LabelResolver(groups).resolve(molecule, mapped.first))) continue;
    mapped.second->satom.atoms.assign(1, Atom());
    mapped.second->satom.atoms.front().labelFirst = 'C';
    restored++;
  }
  return restored;
}

}  // namespace varlo
