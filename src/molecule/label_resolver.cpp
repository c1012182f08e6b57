#include "molecule/label_resolver.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <cstdio>

#include "molecule/elements.h"
#include "molecule/group_dictionary.h"
#include "molecule/label_speller.h"
#include "molecule/molecule.h"

namespace varlo {

namespace {

// Labels of Markush drawings that stand for a variable part, besides the numbered R.
constexpr const char *kVariables[] = {"X", "Y", "Z", "Ar", "Het", "Q", "L", "A"};
constexpr char kRGroup[] = "R";
constexpr char kHydrogen[] = "H";
constexpr char kCarbon[] = "C";
constexpr char kOxygen[] = "O";
constexpr const char *kHalogens[] = {"F", "Cl", "Br", "I"};

// A label read the other way round costs more than one misread letter: drawing programs write
// "ON" for a nitroso group on the right, so "NO" there is likelier a misread "HO".
constexpr int kReversalCost = 3;
constexpr int kEditCost = 2;
// A label has few pieces; more ways of cutting it than this are not worth trying.
constexpr std::size_t kMaxTokenizations = 32;
constexpr std::size_t kMaxWordLength = 16;
constexpr int kMaxCount = 99;
constexpr std::size_t kMaxUnits = 24;
constexpr std::size_t kMaxRespeltUnits = 4;
// A chain written between two bonds has few pieces (CO2CH2 has four); its carbonyls are
// looked for among this many single oxygens at most.
constexpr std::size_t kMaxLinkerUnits = 8;
constexpr int kMaxLinkerOxygens = 4;
// Longer alkyl chains than this are drawn as chains, not written as formulas.
constexpr int kMaxChain = 30;

// One piece of a label text: an element, a group or a variable, with its count and charge.
struct Unit {
  int isotope = 0;
  std::string symbol;
  // As written; 0 when no count follows.
  int count = 0;
  int charge = 0;
};

using Units = std::vector<Unit>;

bool isVariable(const std::string &symbol) {
  for (const char *variable : kVariables)
    if (symbol == variable) return true;
  return false;
}

bool isHalogen(const std::string &symbol) {
  for (const char *halogen : kHalogens)
    if (symbol == halogen) return true;
  return false;
}

// Atoms whose oxygens counted after them are double bonds (SO2, PO2): a chain of oxygens never
// is what such a label means.
bool takesOxygens(const std::string &symbol) {
  return symbol == "S" || symbol == "Se" || symbol == "P";
}

bool hasDigitOrSign(const std::string &word) {
  for (char c : word)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-') return true;
  return false;
}

void appendCharge(std::string &text, int charge) {
  // Repeated signs, so that a charge of 2 cannot merge with the count before it.
  for (int i = 0; i < std::min(std::abs(charge), 9); i++) text += charge > 0 ? '+' : '-';
}

std::string textOfUnits(const Units &units) {
  std::string text;
  for (const Unit &unit : units) {
    if (unit.isotope > 0) text += "^" + std::to_string(unit.isotope);
    text += unit.symbol;
    // The number of R1 or Ar1 names the group; a count of 1 elsewhere is not written.
    if (unit.count > 1 || (unit.count > 0 && (unit.symbol == kRGroup || isVariable(unit.symbol))))
      text += std::to_string(unit.count);
    appendCharge(text, unit.charge);
  }
  return text;
}

// Every way of cutting `text` into units whose symbols `isWord` accepts, fewer units first; with
// `finest`, only the ways with the most units.
template <typename IsWord>
std::vector<Units> tokenize(const std::string &text, std::size_t longestWord, IsWord isWord,
                            bool finest = false) {
  std::vector<Units> found;
  Units current;
  auto readNumber = [&text](std::size_t &pos, int &value) {
    value = 0;
    bool any = false;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      value = std::min(value * 10 + (text[pos] - '0'), kMaxCount);
      pos++;
      any = true;
    }
    return any;
  };
  // Depth-first, longer words first at each place.
  auto walk = [&](auto &&self, std::size_t pos) -> void {
    if (found.size() >= kMaxTokenizations) return;
    if (pos == text.size()) {
      if (!current.empty()) found.push_back(current);
      return;
    }
    if (current.size() >= kMaxUnits) return;
    Unit unit;
    std::size_t start = pos;
    if (text[pos] == '^') {
      start++;
      if (!readNumber(start, unit.isotope)) return;
    }
    const std::size_t longest = std::min(longestWord, text.size() - start);
    for (std::size_t length = longest; length >= 1; length--) {
      const std::string word = text.substr(start, length);
      if (!isWord(word)) continue;
      Unit piece = unit;
      piece.symbol = word;
      std::size_t next = start + length;
      readNumber(next, piece.count);
      if (!word.empty() && word.back() != '+' && word.back() != '-') {
        while (next < text.size() && (text[next] == '+' || text[next] == '-')) {
          piece.charge += text[next] == '+' ? 1 : -1;
          next++;
        }
      }
      current.push_back(piece);
      self(self, next);
      current.pop_back();
    }
  };
  walk(walk, 0);
  std::stable_sort(found.begin(), found.end(),
                   [](const Units &a, const Units &b) { return a.size() < b.size(); });
  if (finest && !found.empty()) {
    const std::size_t most = found.back().size();
    found.erase(std::remove_if(found.begin(), found.end(),
                               [most](const Units &units) { return units.size() != most; }),
                found.end());
  }
  return found;
}

int bondOrderSum(const std::vector<int> &orders) {
  int sum = 0;
  for (int order : orders) sum += order;
  return sum;
}

// The sum of the orders of the fragment's bonds at `atom`.
int internalOrder(const Fragment &fragment, int atom) {
  int sum = 0;
  for (const FragmentBond &bond : fragment.bonds)
    if (bond.begin == atom || bond.end == atom) sum += bond.order;
  return sum;
}

// A group fits when the skeleton's bonds take the place of the bond it was defined with
// without changing the hydrogens readers give its attachment atom.
bool groupFits(const Fragment &fragment, const std::vector<int> &bondOrders) {
  if (bondOrders.empty()) return false;
  const FragmentAtom &atom = fragment.atoms[static_cast<std::size_t>(fragment.attachment)];
  const int inner = internalOrder(fragment, fragment.attachment);
  const int defined =
      Elements::implicitHydrogens(atom.symbol, atom.charge, inner + fragment.attachmentOrder);
  const int here =
      Elements::implicitHydrogens(atom.symbol, atom.charge, inner + bondOrderSum(bondOrders));
  return defined >= 0 && here == defined;
}

// Appends `group` to `fragment`, bonded from `to`; returns the index of its attachment atom.
int appendGroup(Fragment &fragment, const Fragment &group, int to) {
  const int offset = static_cast<int>(fragment.atoms.size());
  fragment.atoms.insert(fragment.atoms.end(), group.atoms.begin(), group.atoms.end());
  for (FragmentBond bond : group.bonds) {
    bond.begin += offset;
    bond.end += offset;
    fragment.bonds.push_back(bond);
  }
  fragment.bonds.push_back({to, group.attachment + offset, group.attachmentOrder});
  return group.attachment + offset;
}

// A condensed formula read left to right: a chain of heavy atoms, each followed by its
// hydrogens ("CH2OH"), halogens counted on the atom before them ("CF3"), and groups or
// variables hanging on the atom before them ("NMe2", "OR1"). Hydrogens before the first heavy
// atom are its own ("H2N"). Only single bonds are made, so every heavy atom's drawn hydrogens
// must be exactly those a reader infers, or the formula means something else.
// A chain between bonds on either side: the sum of the orders of the bonds its last heavy atom
// takes, and which of the single oxygens after a carbon (bit k for the k-th) are that carbon's
// carbonyl.
struct Linker {
  int lastOrders = 1;
  unsigned carbonyls = 0;
};

bool readFormula(const Units &units, const GroupDictionary &groups,
                 const std::vector<int> &bondOrders, Fragment &fragment, int &heavyAtoms,
                 bool &hasGroup, const Linker *linker = nullptr) {
  fragment = Fragment();
  std::vector<int> backbone;
  std::vector<int> unitHydrogens;  // hydrogens counted for each fragment atom
  int last = -1;
  int leadingHydrogens = 0;
  int leadingCharge = 0;
  hasGroup = false;
  auto newAtom = [&](const std::string &symbol) {
    FragmentAtom atom;
    atom.symbol = symbol;
    fragment.atoms.push_back(atom);
    unitHydrogens.push_back(0);
    return static_cast<int>(fragment.atoms.size()) - 1;
  };
  int oxygenAfterCarbon = 0;
  for (const Unit &unit : units) {
    const int count = std::max(unit.count, 1);
    const bool afterCarbon = linker != nullptr && last >= 0 && unit.isotope == 0 &&
                             unit.charge == 0 && unit.symbol == kOxygen &&
                             fragment.atoms[static_cast<std::size_t>(last)].symbol == kCarbon &&
                             unitHydrogens[static_cast<std::size_t>(last)] == 0;
    if (afterCarbon && count == 1 && (linker->carbonyls >> oxygenAfterCarbon++ & 1U) != 0) {
      fragment.bonds.push_back({last, newAtom(kOxygen), 2});
      continue;
    }
    if (afterCarbon && count == 2) {
      // CO2 between two bonds is an ester: its carbonyl, then the chain's oxygen.
      fragment.bonds.push_back({last, newAtom(kOxygen), 2});
      const int atom = newAtom(kOxygen);
      fragment.bonds.push_back({last, atom, 1});
      backbone.push_back(atom);
      last = atom;
      continue;
    }
    if (unit.symbol == kHydrogen) {
      if (unit.isotope != 0) return false;
      if (last < 0) {
        leadingHydrogens += count;
        leadingCharge += unit.charge;
      } else {
        unitHydrogens[static_cast<std::size_t>(last)] += count;
        fragment.atoms[static_cast<std::size_t>(last)].charge += unit.charge;
      }
      continue;
    }
    if (Elements::hasValenceRule(unit.symbol)) {
      if (count == 1) {
        const int atom = newAtom(unit.symbol);
        fragment.atoms[static_cast<std::size_t>(atom)].isotope = unit.isotope;
        fragment.atoms[static_cast<std::size_t>(atom)].charge = unit.charge;
        if (last >= 0) fragment.bonds.push_back({last, atom, 1});
        backbone.push_back(atom);
        last = atom;
        continue;
      }
      if (unit.symbol == kOxygen && last >= 0 && unit.isotope == 0 && unit.charge == 0 &&
          takesOxygens(fragment.atoms[static_cast<std::size_t>(last)].symbol)) {
        for (int i = 0; i < count; i++) fragment.bonds.push_back({last, newAtom(kOxygen), 2});
        continue;
      }
      if (!isHalogen(unit.symbol) || last < 0 || unit.isotope != 0 || unit.charge != 0)
        return false;
      for (int i = 0; i < count; i++) {
        const int atom = newAtom(unit.symbol);
        fragment.bonds.push_back({last, atom, 1});
      }
      continue;
    }
    if (last < 0 || unit.isotope != 0) return false;
    if (unit.symbol == kRGroup || isVariable(unit.symbol)) {
      const int atom = newAtom(unit.symbol == kRGroup ? "R#" : "*");
      if (unit.symbol == kRGroup) {
        if (unit.count > LabelResolver::kMaxRGroup) return false;
        fragment.atoms[static_cast<std::size_t>(atom)].rgroup = unit.count;
      }
      fragment.bonds.push_back({last, atom, 1});
    } else {
      const GroupDictionary::Group *group = groups.find(unit.symbol);
      if (group == nullptr || group->fragment.attachmentOrder != 1) return false;
      for (int i = 0; i < count; i++) {
        appendGroup(fragment, group->fragment, last);
        unitHydrogens.resize(fragment.atoms.size(), -1);
      }
    }
    hasGroup = true;
    fragment.atoms[static_cast<std::size_t>(last)].charge += unit.charge;
  }
  if (backbone.empty() || (linker != nullptr && backbone.size() < 2)) return false;
  fragment.attachment = backbone.front();
  fragment.attachmentOrder = 1;
  if (linker != nullptr) fragment.secondAttachment = backbone.back();
  unitHydrogens[static_cast<std::size_t>(backbone.front())] += leadingHydrogens;
  fragment.atoms[static_cast<std::size_t>(backbone.front())].charge += leadingCharge;

  for (int atom : backbone) {
    const FragmentAtom &a = fragment.atoms[static_cast<std::size_t>(atom)];
    int sum = internalOrder(fragment, atom);
    if (atom == fragment.attachment) {
      if (bondOrders.empty()) return false;
      sum += bondOrderSum(bondOrders);
    }
    if (atom == fragment.secondAttachment) sum += linker->lastOrders;
    if (Elements::implicitHydrogens(a.symbol, a.charge, sum) !=
        unitHydrogens[static_cast<std::size_t>(atom)])
      return false;
  }
  heavyAtoms = static_cast<int>(fragment.atoms.size());
  return true;
}

// A label that is a whole formula of carbons and hydrogens (C2H5, H17C8): CnH2n+1 is the
// straight alkyl chain of n carbons, C6H5 phenyl and C6H11 cyclohexyl. Such a text only comes
// from a reading that keeps the hydrogens of a counted carbon; a chain among other pieces
// (OC8H17) is not guessed at.
bool readHydrocarbon(const std::vector<Atom> &atoms, const GroupDictionary &groups,
                     const std::vector<int> &bondOrders, Fragment &fragment) {
  if (atoms.size() != 2 || bondOrders.size() != 1 || bondOrders.front() != 1) return false;
  auto plain = [](const Atom &atom, char symbol) {
    return atom.labelFirst == symbol && atom.labelSecond == 0 && atom.charge == 0 &&
           atom.isotope == 0;
  };
  const bool forward = plain(atoms[0], 'C') && plain(atoms[1], 'H');
  if (!forward && !(plain(atoms[0], 'H') && plain(atoms[1], 'C'))) return false;
  const int carbons = atoms[forward ? 0 : 1].count;
  const int hydrogens = atoms[forward ? 1 : 0].count;
  if (carbons < 2 || carbons > kMaxChain) return false;
  if (hydrogens == 2 * carbons + 1) {
    fragment = Fragment();
    for (int i = 0; i < carbons; i++) {
      FragmentAtom carbon;
      carbon.symbol = kCarbon;
      fragment.atoms.push_back(carbon);
      if (i > 0) fragment.bonds.push_back({i - 1, i, 1});
    }
    return true;
  }
  const char *ring = carbons != 6      ? nullptr
                     : hydrogens == 5  ? "Ph"
                     : hydrogens == 11 ? "Cy"
                                       : nullptr;
  const GroupDictionary::Group *group = ring != nullptr ? groups.find(ring) : nullptr;
  if (group == nullptr || !groupFits(group->fragment, bondOrders)) return false;
  fragment = group->fragment;
  return true;
}

bool hasPseudoAtom(const Fragment &fragment) {
  for (const FragmentAtom &atom : fragment.atoms)
    if (!Elements::isSymbol(atom.symbol)) return true;
  return false;
}

Units reversed(Units units) {
  std::reverse(units.begin(), units.end());
  return units;
}

// Element symbols have two letters at most; no longer word than the dictionary's can match.
std::size_t longestWordOf(const GroupDictionary &groups) {
  return std::min(kMaxWordLength, std::max<std::size_t>(2, groups.longestLabel()));
}

// A piece of a condensed formula: an element, an R-group, a variable or a group.
bool isFormulaWord(const GroupDictionary &groups, const std::string &word) {
  return Elements::isSymbol(word) || word == kRGroup || isVariable(word) ||
         groups.find(word) != nullptr;
}

// The forward texts of `text` read from its right end. Pieces reverse as a whole: elements,
// variables and groups spelt in letters only, cut as finely as they go (SCN is S, C and N; OMe
// is O and Me; TBS stays TBS).
std::vector<std::string> readFromRight(const std::string &text, const GroupDictionary &groups) {
  auto pieceWord = [&groups](const std::string &word) {
    return Elements::isSymbol(word) || word == kRGroup || isVariable(word) ||
           (!hasDigitOrSign(word) && groups.find(word) != nullptr);
  };
  std::vector<std::string> texts;
  for (const Units &pieces : tokenize(text, longestWordOf(groups), pieceWord, true))
    texts.push_back(textOfUnits(reversed(pieces)));
  return texts;
}

}  // namespace

LabelResolver::LabelResolver(const GroupDictionary &groups) : _groups(groups) {}

std::string LabelResolver::textOf(const std::vector<Atom> &atoms) {
  Units units;
  for (const Atom &atom : atoms) {
    Unit unit;
    unit.isotope = atom.isotope;
    unit.symbol = symbolOf(atom);
    unit.count = std::clamp(atom.count, 0, kMaxCount);
    // The R-group number of a bare R is kept in its charge.
    if (unit.symbol == kRGroup && atom.charge > 0 && unit.count == 0)
      unit.count = std::min(atom.charge, kMaxCount);
    else if (unit.symbol != kRGroup)
      unit.charge = std::clamp(atom.charge, -9, 9);
    units.push_back(unit);
  }
  return textOfUnits(units);
}

LabelReading LabelResolver::resolve(const Molecule &molecule,
                                    const Skeleton::Vertex &vertex) const {
  std::vector<int> orders;
  for (const Skeleton::Edge &edge : molecule.getIncidentEdges(vertex)) {
    const BondType type = molecule.getBondType(edge);
    orders.push_back(type == DOUBLE ? 2 : type == TRIPLE ? 3 : 1);
  }
  auto mapped = molecule.getMappedLabels().find(vertex);
  if (mapped == molecule.getMappedLabels().end()) {
    LabelReading reading;
    // A carbon with more bonds than a carbon can have was not drawn as one: the recognizer
    // joined or doubled something there.
    if (Elements::implicitHydrogens(kCarbon, 0, bondOrderSum(orders)) < 0) return reading;
    reading.kind = LabelReading::Kind::Element;
    FragmentAtom carbon;
    carbon.symbol = kCarbon;
    reading.fragment.atoms.push_back(carbon);
    return reading;
  }
  const Label &label = *mapped->second;
  // The bond end lies beside the letter it reaches; right of the middle, the label is read
  // from its right end.
  const double middle = label.rect.x + label.rect.width / 2.0;
  const bool fromRight = molecule.getVertexPos(vertex).x > middle;
  LabelReading reading = resolve(label.satom, orders, fromRight);
  // A label with no sense on one atom, with bonds from its left and from its right, may be a
  // chain from the ones to the others (CONH, CO2C with the bonds of a tert-butyl).
  if (reading.kind != LabelReading::Kind::Unknown || label.secondLineBegin >= 0) return reading;
  std::vector<int> leftOrders, rightOrders;
  std::vector<Skeleton::Vertex> right;
  std::size_t k = 0;
  for (const Skeleton::Edge &edge : molecule.getIncidentEdges(vertex)) {
    const Skeleton::Vertex other = molecule.getOtherEnd(edge, vertex);
    if (molecule.getVertexPos(other).x < middle) {
      leftOrders.push_back(orders[k]);
    } else {
      rightOrders.push_back(orders[k]);
      right.push_back(other);
    }
    k++;
  }
  if (resolveLinker(label.satom, leftOrders, rightOrders, reading))
    reading.linkedNeighbours = right;
  return reading;
}

LabelReading LabelResolver::resolve(const Superatom &satom, const std::vector<int> &bondOrders,
                                    bool fromRight) const {
  LabelReading reading;
  const std::vector<Atom> &atoms = satom.atoms;
  const std::string text = textOf(atoms);
  reading.text = text;
  if (atoms.empty()) return reading;

  if (isVariable(text)) {
    reading.kind = LabelReading::Kind::Variable;
    return reading;
  }
  if (atoms.size() == 1) {
    const Atom &atom = atoms.front();
    const std::string symbol = symbolOf(atom);
    if (symbol == kRGroup) {
      const int number = atom.charge != 0 ? atom.charge : atom.count;
      if (number >= 0 && number <= kMaxRGroup) {
        reading.kind = LabelReading::Kind::RGroup;
        reading.rgroup = number;
      }
      return reading;
    }
    if (isVariable(symbol)) {
      reading.kind = LabelReading::Kind::Variable;
      return reading;
    }
    const GroupDictionary::Group *group = _groups.find(text);
    if (group != nullptr && groupFits(group->fragment, bondOrders)) {
      reading.kind = LabelReading::Kind::Group;
      reading.named = true;
      reading.text = group->label;
      reading.fragment = group->fragment;
      return reading;
    }
    // An element is written as read, unless it has more bonds than any reader allows it: then
    // the label was misread or wrongly attached, and saying so keeps the molecule readable.
    const bool overloaded =
        Elements::hasValenceRule(symbol) &&
        Elements::implicitHydrogens(symbol, atom.charge, bondOrderSum(bondOrders)) < 0;
    if (Elements::isSymbol(symbol) && overloaded) {
      // Not respelt: a well-read symbol is no misreading of some group.
      reading.kind = LabelReading::Kind::Unknown;
      return reading;
    }
    if (Elements::isSymbol(symbol)) {
      reading.kind = LabelReading::Kind::Element;
      reading.text.clear();
      FragmentAtom element;
      element.symbol = symbol;
      element.charge = atom.charge;
      element.isotope = atom.isotope;
      reading.fragment.atoms.push_back(element);
      return reading;
    }
  }

  if (readHydrocarbon(atoms, _groups, bondOrders, reading.fragment)) {
    reading.kind = LabelReading::Kind::Group;
    reading.named = true;
    return reading;
  }

  struct Attempt {
    std::size_t spelling;
    bool reversed;
    int cost;
  };
  const std::vector<LabelSpeller::Spelling> spellings = LabelSpeller::spellings(text);
  std::vector<Attempt> attempts;
  for (std::size_t i = 0; i < spellings.size(); i++) {
    const int cost = spellings[i].edits * kEditCost;
    attempts.push_back({i, fromRight, cost});
    attempts.push_back({i, !fromRight, cost + kReversalCost});
  }
  std::stable_sort(attempts.begin(), attempts.end(),
                   [](const Attempt &a, const Attempt &b) { return a.cost < b.cost; });
  // At each cost, a group of the dictionary spelt whole goes before a condensed formula: of
  // "HNBoc" and "NHBoc" for a read "NNBoc", the second is how the label is written.
  for (std::size_t first = 0; first < attempts.size();) {
    std::size_t end = first;
    while (end < attempts.size() && attempts[end].cost == attempts[first].cost) end++;
    for (bool wholeGroups : {true, false}) {
      for (std::size_t a = first; a < end; a++) {
        const LabelSpeller::Spelling &spelling = spellings[attempts[a].spelling];
        LabelReading found;
        // A respelt label must be a group spelt whole or a short formula: a long one can be
        // made to fit almost any stray text.
        const std::size_t maxUnits = spelling.edits > 0 ? kMaxRespeltUnits : kMaxUnits;
        if (!_readText(spelling.text, bondOrders, attempts[a].reversed, wholeGroups, maxUnits,
                       found))
          continue;
        // A letter guessed from nothing is only believed when it completes a known group, and
        // a respelt label never turns into variables: stray letters read as X, L or A so often
        // that they would explain anything.
        if (spelling.guessed && !(found.kind == LabelReading::Kind::Group && found.named)) continue;
        if (spelling.edits > 0 && hasPseudoAtom(found.fragment)) continue;
        found.edits = spelling.edits;
        return found;
      }
    }
    first = end;
  }
  reading.kind = LabelReading::Kind::Unknown;
  return reading;
}

bool LabelResolver::_readText(const std::string &text, const std::vector<int> &bondOrders,
                              bool reversedReading, bool wholeGroups, std::size_t maxUnits,
                              LabelReading &reading) const {
  const std::size_t longestWord = longestWordOf(_groups);
  auto anyWord = [this](const std::string &word) { return isFormulaWord(_groups, word); };
  // The label's drawing-order text for a group found by its forward text `label`.
  auto drawnText = [&](const std::string &label) {
    if (!reversedReading) return label;
    const std::vector<std::string> texts = readFromRight(label, _groups);
    return texts.empty() ? label : texts.front();
  };

  auto readForward = [&](const std::string &forward, const std::string &drawn) {
    const GroupDictionary::Group *group = _groups.find(forward);
    if (group != nullptr && groupFits(group->fragment, bondOrders)) {
      reading.kind = LabelReading::Kind::Group;
      reading.named = true;
      // Through a reading of the dictionary the label is the group it stands for.
      reading.text = group->label == forward ? drawn : drawnText(group->label);
      reading.fragment = group->fragment;
      return true;
    }
    if (wholeGroups) return false;
    for (const Units &units : tokenize(forward, longestWord, anyWord)) {
      if (units.size() > maxUnits) break;  // fewer units come first
      Fragment fragment;
      int heavyAtoms = 0;
      bool hasGroup = false;
      if (!readFormula(units, _groups, bondOrders, fragment, heavyAtoms, hasGroup)) continue;
      reading.fragment = fragment;
      reading.text = drawn;
      reading.named = heavyAtoms > 1 || hasGroup;
      reading.kind = reading.named ? LabelReading::Kind::Group : LabelReading::Kind::Element;
      if (!reading.named) reading.text.clear();
      return true;
    }
    return false;
  };

  if (!reversedReading) return readForward(text, text);
  for (const std::string &forward : readFromRight(text, _groups))
    if (readForward(forward, text)) return true;
  return false;
}

bool LabelResolver::resolveLinker(const Superatom &satom, const std::vector<int> &leftOrders,
                                  const std::vector<int> &rightOrders,
                                  LabelReading &reading) const {
  if (leftOrders.empty() || rightOrders.empty()) return false;
  const std::string text = textOf(satom.atoms);
  const std::size_t longestWord = longestWordOf(_groups);
  auto anyWord = [this](const std::string &word) { return isFormulaWord(_groups, word); };
  // Drawn left to right (CONH) the chain's first atom takes the left bond; read from the right
  // (HNOC, drawn for CONH on the other side) it takes the right one.
  for (bool fromRight : {false, true}) {
    const std::vector<std::string> texts =
        fromRight ? readFromRight(text, _groups) : std::vector<std::string>{text};
    const std::vector<int> &firstOrders = fromRight ? rightOrders : leftOrders;
    const Linker plain{bondOrderSum(fromRight ? leftOrders : rightOrders), 0};
    for (const std::string &forward : texts)
      for (const Units &units : tokenize(forward, longestWord, anyWord)) {
        if (units.size() > kMaxLinkerUnits) break;  // fewer units come first
        int oxygens = 0;
        for (std::size_t u = 1; u < units.size(); u++)
          if (units[u].symbol == kOxygen && units[u].count <= 1) oxygens++;
        // Fewer carbonyls first: an ether chain is read as drawn when it fits.
        std::vector<unsigned> masks;
        const int choices = std::min(oxygens, kMaxLinkerOxygens);
        for (unsigned mask = 0; mask < (1U << choices); mask++) masks.push_back(mask);
        std::stable_sort(masks.begin(), masks.end(), [](unsigned a, unsigned b) {
          return std::bitset<32>(a).count() < std::bitset<32>(b).count();
        });
        for (unsigned mask : masks) {
          Linker linker = plain;
          linker.carbonyls = mask;
          Fragment fragment;
          int heavyAtoms = 0;
          bool hasGroup = false;
          if (!readFormula(units, _groups, firstOrders, fragment, heavyAtoms, hasGroup, &linker))
            continue;
          if (fromRight) std::swap(fragment.attachment, fragment.secondAttachment);
          fragment.attachmentOrder = 1;
          reading = LabelReading();
          reading.kind = LabelReading::Kind::Group;
          reading.named = true;
          reading.text = text;
          reading.fragment = fragment;
          return true;
        }
      }
  }
  return false;
}

int LabelResolver::countUnknown(const Molecule &molecule) const {
  int unknown = 0;
  for (const Skeleton::Vertex &vertex : molecule.getVertices())
    if (resolve(molecule, vertex).kind == LabelReading::Kind::Unknown) unknown++;
  return unknown;
}

}  // namespace varlo
