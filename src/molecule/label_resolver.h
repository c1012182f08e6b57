#ifndef VARLO_MOLECULE_LABEL_RESOLVER_H
#define VARLO_MOLECULE_LABEL_RESOLVER_H

#include <cstddef>
#include <string>
#include <vector>

#include "graph/skeleton.h"
#include "molecule/fragment.h"
#include "molecule/label.h"

namespace varlo {

class GroupDictionary;
class Molecule;

// What a label stands for, in atoms that every molfile reader accepts.
struct LabelReading {
  enum class Kind {
    // One element, written as the plain writer writes it.
    Element,
    // Atoms and bonds; the skeleton's bonds reach the fragment's attachment atom.
    Group,
    // A numbered R-group of a Markush drawing.
    RGroup,
    // A variable group (X, Ar, Het ...): a pseudo-atom that keeps the label.
    Variable,
    // A label that makes no sense here: an atom that says so and keeps what was read.
    Unknown,
  };

  Kind kind = Kind::Unknown;
  // Group: the label as drawn, in drawing order (HO2C stays HO2C); Variable and Unknown: the
  // text read. Empty for an Element.
  std::string text;
  // Element and Group.
  Fragment fragment;
  // Group: whether the atoms are a named group to be kept as a superatom; a condensed formula
  // that is one heavy atom with its hydrogens (OH, H3C) is just that atom.
  bool named = false;
  // RGroup: 1 to 99, or 0 for a bare R numbered by the writer.
  int rgroup = 0;
  // Spelling edits that were needed to make sense of the label.
  int edits = 0;
  // Group with a second attachment atom: the neighbours whose bonds reach it.
  std::vector<Skeleton::Vertex> linkedNeighbours;
};

// Decides what each vertex of a molecule stands for: an element, a group of the dictionary read
// in its drawing direction (a label whose bond comes from the right is read from the right:
// HO2C is CO2H), a condensed formula (CH2OH, NHMe), an R-group or a variable, or, when nothing
// fits the bonds at its place, an unknown atom. Readings that need no hydrogens other than what
// readers infer are the only ones accepted, so no atom is invented or lost silently.
class LabelResolver {
 public:
  static constexpr int kMaxRGroup = 99;

  // The dictionary must outlive the resolver.
  explicit LabelResolver(const GroupDictionary &groups);

  // What `vertex` of `molecule` stands for: the reading of its label, or for a vertex without
  // one a carbon, unless it has more bonds than a carbon can have (then Unknown).
  LabelReading resolve(const Molecule &molecule, const Skeleton::Vertex &vertex) const;
  // The reading of `satom` with skeleton bonds of these orders (1 to 3; aromatic counts 1),
  // read from the right when `fromRight`.
  LabelReading resolve(const Superatom &satom, const std::vector<int> &bondOrders,
                       bool fromRight) const;
  // The reading of `satom` as a chain between bonds from its left of orders `leftOrders` and
  // bonds from its right of orders `rightOrders` (CONH, HNOC, CO2CH2), read from either end: the
  // fragment's attachment atom takes the left bonds, its second attachment the right ones. A
  // single O after a carbon may be its carbonyl, and an O2 after one makes an ester. Returns
  // false, leaving `reading` alone, when no reading gives every atom the hydrogens drawn.
  bool resolveLinker(const Superatom &satom, const std::vector<int> &leftOrders,
                     const std::vector<int> &rightOrders, LabelReading &reading) const;

  // How many atoms of the molecule are read as Unknown: a measure of how much of the drawing
  // made no sense, for scoring a reading.
  int countUnknown(const Molecule &molecule) const;

  // The text of the atoms, as the dictionary's labels are written: each symbol with its count
  // and charge ("CO2H", "NH3+", "SO3-", "R1"); a mass number as "^13" before its symbol.
  static std::string textOf(const std::vector<Atom> &atoms);

 private:
  // Reads `text` (in drawing order) as a group spelt whole or, unless `wholeGroups`, as a
  // condensed formula of at most `maxUnits` pieces; from its right end when `reversed`.
  bool _readText(const std::string &text, const std::vector<int> &bondOrders, bool reversed,
                 bool wholeGroups, std::size_t maxUnits, LabelReading &reading) const;

  const GroupDictionary &_groups;
};

}  // namespace varlo

#endif
