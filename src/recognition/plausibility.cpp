#include "recognition/plausibility.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "graph/skeleton.h"
#include "graph/wedge_bond_extractor.h"
#include "molecule/molecule.h"
#include "vector/cell_grid.h"

namespace varlo {

namespace {

// Faults cost their full weight in drawings of up to this many atoms; in larger ones a fault
// weighs in proportion to the size, so that one slip in a big drawing does not rank it below a
// small drawing read as badly.
constexpr double kReferenceAtoms = 30.0;

// The weights, one per term; each is explained where its term is computed.
constexpr double kOverValenceWeight = 3.0;
constexpr double kUnknownLabelWeight = 3.0;
constexpr double kExtraFragmentWeight = 3.0;
constexpr double kIsolatedAtomWeight = 2.0;
constexpr double kBondLengthWeight = 1.5;
constexpr double kAcuteAngleWeight = 2.0;
constexpr double kCloseVerticesWeight = 2.0;
constexpr double kUnattachedLabelWeight = 1.5;
constexpr double kMisplacedWedgeWeight = 1.0;
constexpr double kTerminalExcessWeight = 1.0;
constexpr double kUncommonElementWeight = 1.0;
constexpr double kLetterLoopWeight = 2.0;
constexpr double kBrokenAromaticWeight = 0.5;
constexpr double kSplitCarbonylWeight = 0.5;

// Bonds outside this band around the median length are not drawn that way on purpose: a
// drawing keeps its bonds within about 0.6 to 1.3 times the median, the shortening at labels
// included.
constexpr double kShortBondRatio = 0.35;
constexpr double kLongBondRatio = 2.5;
// No drawing puts two bonds of one atom closer than this (three-membered rings meet at 60
// degrees); lines closer than that are pieces of one stroke or of a letter.
constexpr double kMinBondAngle = 35.0 * kPi / 180.0;
// Two atoms closer than this share of the median bond length, without a bond between them, are
// one atom read twice: a bond stopped short of its label leaves its end about a quarter of a
// bond from the label's atom, while atoms not bonded lie a bond or more apart.
constexpr double kCloseVertexRatio = 1.0 / 3.0;
// Cells of the neighbour search never smaller than this, in pixels.
constexpr double kMinCellSize = 1.0;
// Real molecules of the size of a drawing have at most about two thirds of their atoms at chain
// ends (tert-butyl and trifluoromethyl groups are the extreme); a reading far above that is
// lines broken into pieces. Small molecules are left alone: their share says little.
constexpr double kTerminalShare = 0.7;
constexpr int kMinAtomsForTerminalShare = 6;
// A ring of three or four atoms drawn as such has bonds of the usual length; one whose bonds
// are much shorter is the outline of a letter (O, D, P, B) traced as line work.
constexpr double kLetterLoopRatio = 0.75;
// The elements of nearly every drawn organic molecule; others are more often a misread letter
// (B for F or O) than chemistry.
constexpr const char *kCommonElements[] = {"C", "H", "N", "O", "S", "P", "F", "Cl", "Br", "I"};

// Numbers in the JSON text: enough for weights and shares, short enough to read.
constexpr int kJsonDecimals = 4;

// Maximum valences by element and charge. S, P, Se and I also occur with lower valences; only
// the maximum matters, since a lower use leaves room for implicit hydrogens.
struct ValenceRow {
  const char *symbol;
  int charge;
  int maxValence;
};
constexpr ValenceRow kValences[] = {
    {"H", 0, 1},  {"B", 0, 3},  {"B", -1, 4}, {"C", 0, 4},  {"C", 1, 3},  {"C", -1, 3},
    {"N", 0, 3},  {"N", 1, 4},  {"N", -1, 2}, {"O", 0, 2},  {"O", 1, 3},  {"O", -1, 1},
    {"F", 0, 1},  {"Si", 0, 4}, {"P", 0, 5},  {"P", 1, 4},  {"S", 0, 6},  {"S", 1, 3},
    {"S", -1, 1}, {"Cl", 0, 1}, {"Br", 0, 1}, {"I", 0, 3},  {"Se", 0, 6}, {"Te", 0, 6},
    {"As", 0, 5}, {"Ge", 0, 4}, {"Sn", 0, 4}, {"Al", 0, 3}, {"Li", 0, 1}, {"Na", 0, 1},
    {"K", 0, 1},  {"Mg", 0, 2}, {"Zn", 0, 2}, {"R", 0, 1},  {"X", 0, 1},
};

// Every element symbol; the ones without a valence row (metals, mostly) are not checked.
constexpr const char *kElements[] = {
    "H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl",
    "Ar", "K", "Ca", "Sc", "Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As",
    "Se", "Br", "Kr", "Rb", "Sr", "Y", "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In",
    "Sn", "Sb", "Te", "I", "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb",
    "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W", "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl",
    "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U", "Np", "Pu", "Am", "Cm", "Bk",
    "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn", "Nh",
    "Fl", "Mc", "Lv", "Ts", "Og",
    // Generic substituent and halogen of drawings.
    "R", "X"};

// Condensed groups as drawings write them, in both reading directions, with the number of bond
// orders they take. Groups of one heavy atom and hydrogens (OH, NH2, CH3, CH2, NH and their
// mirrors) need no row: they are checked as that atom with its hydrogens. Abbreviations that are
// also element symbols (Ac, Pr, Ts) stand for the group in a drawing.
struct GroupRow {
  const char *text;
  int valence;
};
constexpr GroupRow kGroups[] = {
    {"CF3", 1},   {"F3C", 1},    {"CCl3", 1},   {"Cl3C", 1},  {"OCF3", 1},  {"F3CO", 1},
    {"CHF2", 1},  {"F2HC", 1},   {"OMe", 1},    {"MeO", 1},   {"OEt", 1},   {"EtO", 1},
    {"OCH3", 1},  {"H3CO", 1},   {"SCH3", 1},   {"H3CS", 1},  {"OPh", 1},   {"PhO", 1},
    {"OBn", 1},   {"BnO", 1},    {"OAc", 1},    {"AcO", 1},   {"OTs", 1},   {"TsO", 1},
    {"OMs", 1},   {"MsO", 1},    {"OTf", 1},    {"TfO", 1},   {"OTMS", 1},  {"TMSO", 1},
    {"OTBS", 1},  {"TBSO", 1},   {"CO2H", 1},   {"HO2C", 1},  {"COOH", 1},  {"HOOC", 1},
    {"SO3H", 1},  {"HO3S", 1},   {"CO2Me", 1},  {"MeO2C", 1}, {"COOMe", 1}, {"MeOOC", 1},
    {"CO2Et", 1}, {"EtO2C", 1},  {"COOEt", 1},  {"EtOOC", 1}, {"NO2", 1},   {"O2N", 1},
    {"CN", 1},    {"NC", 1},     {"NCO", 1},    {"OCN", 1},   {"NCS", 1},   {"SCN", 1},
    {"N3", 1},    {"SMe", 1},    {"MeS", 1},    {"SEt", 1},   {"EtS", 1},   {"SO2Me", 1},
    {"MeO2S", 1}, {"SO2NH2", 1}, {"H2NO2S", 1}, {"SO2Cl", 1}, {"ClO2S", 1}, {"CHO", 1},
    {"OHC", 1},   {"COMe", 1},   {"MeOC", 1},   {"COCl", 1},  {"ClOC", 1},  {"CONH2", 1},
    {"H2NOC", 1}, {"NHMe", 1},   {"MeHN", 1},   {"NMe2", 1},  {"Me2N", 1},  {"NEt2", 1},
    {"Et2N", 1},  {"NHAc", 1},   {"AcHN", 1},   {"NHBoc", 1}, {"BocHN", 1}, {"NHPh", 1},
    {"PhHN", 1},  {"CH2OH", 1},  {"HOH2C", 1},  {"CH2Cl", 1}, {"ClH2C", 1}, {"C2H5", 1},
    {"H5C2", 1},  {"CH2CH3", 1}, {"H3CH2C", 1}, {"C6H5", 1},  {"H5C6", 1},  {"Me", 1},
    {"Et", 1},    {"Pr", 1},     {"iPr", 1},    {"nPr", 1},   {"Bu", 1},    {"nBu", 1},
    {"tBu", 1},   {"iBu", 1},    {"Ph", 1},     {"Bn", 1},    {"Bz", 1},    {"Ac", 1},
    {"Ar", 1},    {"Boc", 1},    {"Cbz", 1},    {"Ts", 1},    {"Ms", 1},    {"Tf", 1},
    {"TMS", 1},   {"TBS", 1},    {"TIPS", 1},   {"Cy", 1},    {"CO", 2},    {"OC", 2},
    {"CO2", 2},   {"O2C", 2},    {"COO", 2},    {"OOC", 2},   {"SO2", 2},   {"O2S", 2},
    {"CONH", 2},  {"HNOC", 2},   {"NHCO", 2},   {"OCHN", 2},  {"NMe", 2},   {"MeN", 2},
    {"OCH2O", 2},
};

bool isElement(const std::string &symbol) {
  for (const char *e : kElements)
    if (symbol == e) return true;
  return false;
}

const GroupRow *findGroup(const std::string &text) {
  for (const GroupRow &g : kGroups)
    if (text == g.text) return &g;
  return nullptr;
}

// The maximum valence of an element with a charge, or -1 when it is not checked. A charge the
// table does not list is given the neutral valence plus its size: lenient, since such ions are
// rare and a wrong limit would count good readings as bad.
int maxValence(const std::string &symbol, int charge) {
  int neutral = -1;
  for (const ValenceRow &row : kValences) {
    if (symbol != row.symbol) continue;
    if (row.charge == charge) return row.maxValence;
    if (row.charge == 0) neutral = row.maxValence;
  }
  return neutral < 0 ? -1 : neutral + std::abs(charge);
}

bool isBareHydrogenLetter(const Atom &atom) {
  return atom.labelFirst == 'H' && atom.labelSecond == 0;
}

// The symbol text as the molfile carries it (MolfileSaver::_writeAtomText): a single atom by its
// letters alone, a group with its mass numbers, counts and charges, "\S" before superscripts.
std::string labelText(const Superatom &satom) {
  if (satom.atoms.size() == 1) return symbolOf(satom.atoms.front());
  std::string text;
  char number[32];
  for (const Atom &atom : satom.atoms) {
    if (atom.isotope > 0) {
      std::snprintf(number, sizeof number, "\\S%d", atom.isotope);
      text += number;
    }
    text += symbolOf(atom);
    if (atom.count > 1) {
      std::snprintf(number, sizeof number, "%d", atom.count);
      text += number;
    }
    if (atom.labelFirst == 'R' && atom.labelSecond == 0) {
      // An R-group number, not a charge.
      if (atom.charge != 0) {
        std::snprintf(number, sizeof number, "\\S%d", atom.charge);
        text += number;
      }
    } else if (atom.charge != 0) {
      std::snprintf(number, sizeof number, "\\S%lld%c",
                    std::llabs(static_cast<long long>(atom.charge)), atom.charge > 0 ? '+' : '-');
      text += number;
    }
  }
  return text;
}

// The value rounded to at most `decimals` places, without trailing zeros, the same in every
// locale: only integers go through the formatter. Non-finite values give "null", which is what
// JSON can carry of them.
std::string decimalText(double value, int decimals) {
  // Past this the fraction no longer fits beside the integer part.
  constexpr double kLargest = 1e14;
  char text[64];
  if (!std::isfinite(value)) return "null";
  if (std::fabs(value) >= kLargest) {
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  long long unit = 1;
  for (int d = 0; d < decimals; d++) unit *= 10;
  long long scaled = std::llround(value * static_cast<double>(unit));
  std::string out;
  if (scaled < 0) {
    out += '-';
    scaled = -scaled;
  }
  out += std::to_string(scaled / unit);
  long long fraction = scaled % unit;
  if (fraction == 0) return out;
  int places = decimals;
  while (fraction % 10 == 0) {
    fraction /= 10;
    places--;
  }
  std::snprintf(text, sizeof text, ".%0*lld", places, fraction);
  return out + text;
}

// What stands at a vertex, chemically.
struct Reading {
  enum Kind { kElement, kGroup, kUnknown };
  Kind kind = kElement;
  // The molfile text of the label; "C" for an unlabelled vertex.
  std::string text = "C";
  // For an element: its symbol, charge and the hydrogens the label writes beside it.
  std::string symbol = "C";
  int charge = 0;
  int hydrogens = 0;
  // Bond orders the atom or group can take; -1 when not checked.
  int valence = 4;
};

Reading unknownReading(const std::string &text) {
  Reading r;
  r.kind = Reading::kUnknown;
  r.text = text;
  r.symbol.clear();
  r.valence = -1;
  return r;
}

bool wellFormed(const Atom &atom) {
  const bool capital = atom.labelFirst >= 'A' && atom.labelFirst <= 'Z';
  const bool second = atom.labelSecond == 0 || (atom.labelSecond >= 'a' && atom.labelSecond <= 'z');
  return capital && second;
}

// Reads a label as an element (with the hydrogens it writes), a known group, or neither. The
// text decides first, so that abbreviations that are also element symbols count as groups.
Reading readLabel(const Label &label) {
  Reading r = unknownReading(labelText(label.satom));
  const std::vector<Atom> &atoms = label.satom.atoms;
  if (atoms.empty()) return r;

  if (const GroupRow *group = findGroup(r.text)) {
    r.kind = Reading::kGroup;
    r.valence = group->valence;
    return r;
  }
  for (const Atom &atom : atoms)
    if (!wellFormed(atom)) return r;

  // One heavy atom and hydrogens, in either order: that atom, carrying them. The charge may
  // have been read after the hydrogens (NH3+), so every atom's charge counts.
  const Atom *heavy = nullptr;
  int hydrogens = 0, charge = 0;
  for (const Atom &atom : atoms) {
    charge += atom.charge;
    if (atoms.size() > 1 && isBareHydrogenLetter(atom)) {
      hydrogens += std::max(atom.count, 1);
    } else if (heavy == nullptr) {
      heavy = &atom;
    } else {
      return r;
    }
  }
  // A lone atom is written by its letters alone, whatever its count; in a group, a count on the
  // heavy atom (C2H5) makes it a group of its own.
  if (heavy == nullptr || (atoms.size() > 1 && heavy->count > 1)) return r;
  const std::string symbol = symbolOf(*heavy);
  if (!isElement(symbol)) return r;
  r.kind = Reading::kElement;
  r.symbol = symbol;
  // The R-group number lives in the charge field.
  r.charge = symbol == "R" ? 0 : charge;
  r.hydrogens = hydrogens;
  r.valence = maxValence(symbol, r.charge);
  return r;
}

class Scorer {
 public:
  explicit Scorer(const Molecule &molecule)
      : _m(molecule), _vertices(molecule.getVertices()), _edges(molecule.getEdges()) {
    // Vertices come in creation order, which is that of their serials; sorted all the same, so
    // that lookups do not depend on it.
    _index.reserve(_vertices.size());
    for (std::size_t i = 0; i < _vertices.size(); i++)
      _index.emplace_back(_vertices[i].serial(), static_cast<int>(i));
    std::sort(_index.begin(), _index.end());
    _readingOf.assign(_vertices.size(), kUnlabelled);
    for (const auto &entry : molecule.getMappedLabels()) {
      const int i = _find(entry.first.serial());
      if (i < 0) continue;
      _atomsOf[entry.second].push_back(i);
      _labelAt[i] = entry.second;
      _readingOf[static_cast<std::size_t>(i)] = static_cast<int>(_labelReadings.size());
      _labelReadings.push_back(entry.second == nullptr ? unknownReading("")
                                                       : readLabel(*entry.second));
    }
    std::vector<double> lengths;
    for (const Skeleton::Edge &e : _edges) lengths.push_back(_length(e));
    _median = median(lengths);
  }

  Plausibility score() {
    Plausibility p;
    p.terms.push_back(_empty());
    p.terms.push_back(_overValence());
    p.terms.push_back(_unknownLabels());
    p.terms.push_back(_extraFragments());
    p.terms.push_back(_isolatedAtoms());
    p.terms.push_back(_bondLengths());
    p.terms.push_back(_acuteAngles());
    p.terms.push_back(_closeVertices());
    p.terms.push_back(_unattachedLabels());
    p.terms.push_back(_misplacedWedges());
    p.terms.push_back(_terminalExcess());
    p.terms.push_back(_uncommonElements());
    p.terms.push_back(_letterLoops());
    p.terms.push_back(_brokenAromatics());
    p.terms.push_back(_splitCarbonyls());

    const double n = static_cast<double>(_vertices.size());
    const double sizeFactor = kReferenceAtoms / std::max(n, kReferenceAtoms);
    double total = 0.0;
    for (PlausibilityTerm &t : p.terms) {
      // An empty reading is the worst whatever its size (it has none).
      t.penalty = t.weight * t.count * (t.name == "empty" ? 1.0 : sizeFactor);
      total += t.penalty;
    }
    p.score = std::min(total, kWorstPlausibilityScore);
    return p;
  }

 private:
  static double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid),
                     values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2.0;
  }

  static PlausibilityTerm term(const char *name, double weight) {
    PlausibilityTerm t;
    t.name = name;
    t.weight = weight;
    return t;
  }

  // The position of the vertex with that serial in `_vertices`, or -1.
  int _find(std::uint64_t serial) const {
    const auto it = std::lower_bound(_index.begin(), _index.end(),
                                     std::make_pair(serial, std::numeric_limits<int>::min()));
    return it != _index.end() && it->first == serial ? it->second : -1;
  }

  // The same for a vertex that must be there.
  int _at(std::uint64_t serial) const {
    const int i = _find(serial);
    if (i < 0) throw std::out_of_range("vertex outside the reading");
    return i;
  }

  const Reading &_reading(std::size_t i) const {
    const int k = _readingOf[i];
    return k == kUnlabelled ? _unlabelled : _labelReadings[static_cast<std::size_t>(k)];
  }

  int _atomNumber(const Skeleton::Vertex &v) const { return _at(v.serial()) + 1; }

  double _length(const Skeleton::Edge &e) const {
    return Vec2d::distance(_m.getVertexPos(_m.getBondBegin(e)), _m.getVertexPos(_m.getBondEnd(e)));
  }

  // No atoms at all: nothing was read, the worst a reading can be.
  PlausibilityTerm _empty() const {
    PlausibilityTerm t = term("empty", kWorstPlausibilityScore);
    if (_vertices.empty()) t.count = 1;
    return t;
  }

  // Atoms with more bond orders (plus the hydrogens of their label) than their element allows,
  // and groups with more than they take. Weight 3: an extra bond at an atom is almost always a
  // stray line joined in, a bond end joined to the wrong atom, or a letter misread.
  PlausibilityTerm _overValence() const {
    PlausibilityTerm t = term("over_valence", kOverValenceWeight);
    for (std::size_t i = 0; i < _vertices.size(); i++) {
      const Reading &r = _reading(i);
      // An unknown label is counted once, as unknown; its valence is anyone's guess.
      if (r.kind == Reading::kUnknown || r.valence < 0) continue;
      int single = 0, aromatic = 0;
      for (const Skeleton::Edge &e : _m.getIncidentEdges(_vertices[i])) {
        switch (_m.getBondType(e)) {
          case DOUBLE:
            single += 2;
            break;
          case TRIPLE:
            single += 3;
            break;
          case AROMATIC:
            aromatic++;
            break;
          default:
            single += 1;
        }
      }
      // Aromatic bonds of 1.5 rounded down: a ring carbon has one double bond among its ring
      // bonds. Other atoms may give a lone pair instead (the N of pyrrole), so they are not
      // charged for it.
      int used = single + aromatic + r.hydrogens;
      if (aromatic >= 2 && r.kind == Reading::kElement && r.symbol == "C") used++;
      if (used <= r.valence) continue;
      t.count++;
      t.atoms.push_back(static_cast<int>(i) + 1);
      std::string detail = r.text;
      if (r.charge != 0)
        detail += "(" + std::string(r.charge > 0 ? "+" : "") + std::to_string(r.charge) + ")";
      t.details.push_back(detail + " " + std::to_string(used) + "/" + std::to_string(r.valence));
    }
    return t;
  }

  // Labels read as '?', or as letters that make no element and no known group (NN where the H
  // of NH was read as N). Every label of the list counts, attached or not. Weight 3: the letters
  // were there, but what they say is lost.
  PlausibilityTerm _unknownLabels() const {
    PlausibilityTerm t = term("unknown_label", kUnknownLabelWeight);
    for (const Label &label : _m.getLabels()) {
      const Reading r = readLabel(label);
      if (r.kind != Reading::kUnknown) continue;
      t.count++;
      auto mapped = _atomsOf.find(&label);
      if (mapped != _atomsOf.end())
        for (int i : mapped->second) t.atoms.push_back(i + 1);
      t.details.push_back(r.text.empty() ? "(no atoms)" : r.text);
    }
    // A mapped label that is not in the list names nothing.
    for (const auto &at : _labelAt) {
      if (at.second != nullptr) continue;
      t.count++;
      t.atoms.push_back(at.first + 1);
      t.details.push_back("(no label)");
    }
    return t;
  }

  // The connected pieces with bonds, largest first by atoms (the first of equal ones).
  std::vector<std::vector<int>> _bondedPieces() const {
    std::vector<std::vector<int>> pieces;
    std::vector<bool> seen(_vertices.size(), false);
    for (std::size_t start = 0; start < _vertices.size(); start++) {
      if (seen[start] || _m.getDegree(_vertices[start]) == 0) continue;
      std::vector<int> piece{static_cast<int>(start)};
      seen[start] = true;
      for (std::size_t k = 0; k < piece.size(); k++) {
        const Skeleton::Vertex &v = _vertices[static_cast<std::size_t>(piece[k])];
        for (const Skeleton::Edge &e : _m.getIncidentEdges(v)) {
          const int w = _at(_m.getOtherEnd(e, v).serial());
          if (seen[static_cast<std::size_t>(w)]) continue;
          seen[static_cast<std::size_t>(w)] = true;
          piece.push_back(w);
        }
      }
      std::sort(piece.begin(), piece.end());
      pieces.push_back(std::move(piece));
    }
    std::stable_sort(
        pieces.begin(), pieces.end(),
        [](const std::vector<int> &a, const std::vector<int> &b) { return a.size() > b.size(); });
    return pieces;
  }

  // Pieces with bonds beyond the largest. The drawings read are single molecules, so a second
  // piece is a stray line, a broken bond or a letter traced as lines. Weight 3 per piece.
  PlausibilityTerm _extraFragments() const {
    PlausibilityTerm t = term("extra_fragments", kExtraFragmentWeight);
    const std::vector<std::vector<int>> pieces = _bondedPieces();
    for (std::size_t k = 1; k < pieces.size(); k++) {
      t.count++;
      for (int i : pieces[k]) t.atoms.push_back(i + 1);
      t.details.push_back(std::to_string(pieces[k].size()) + " atoms");
    }
    std::sort(t.atoms.begin(), t.atoms.end());
    return t;
  }

  // Atoms without bonds. A charged one-atom label (a counter-ion such as Na+ or Cl-) and a
  // label that is the whole drawing are chemistry; anything else is a speck. Weight 2.
  PlausibilityTerm _isolatedAtoms() const {
    PlausibilityTerm t = term("isolated_atoms", kIsolatedAtomWeight);
    for (std::size_t i = 0; i < _vertices.size(); i++) {
      if (_m.getDegree(_vertices[i]) != 0) continue;
      const bool labelled = _labelAt.count(static_cast<int>(i)) != 0;
      const Reading &r = _reading(i);
      if (labelled && r.kind == Reading::kElement && r.charge != 0) continue;
      if (labelled && _vertices.size() == 1) continue;
      t.count++;
      t.atoms.push_back(static_cast<int>(i) + 1);
    }
    return t;
  }

  // Bonds far off the median length: a line through several atoms that lost its middle
  // vertices, or a stub of a letter or of a wedge's hash. Weight 1.5 per bond: lengths also
  // vary for honest reasons (bonds into labels, perspective drawings).
  PlausibilityTerm _bondLengths() const {
    PlausibilityTerm t = term("bond_length_outliers", kBondLengthWeight);
    if (_edges.size() < 2 || !(_median > 0.0)) return t;
    for (const Skeleton::Edge &e : _edges) {
      const double ratio = _length(e) / _median;
      if (ratio >= kShortBondRatio && ratio <= kLongBondRatio) continue;
      t.count++;
      t.atoms.push_back(_atomNumber(_m.getBondBegin(e)));
      t.atoms.push_back(_atomNumber(_m.getBondEnd(e)));
      t.details.push_back(decimalText(ratio, 2) + "x median");
    }
    return t;
  }

  // Pairs of bonds at one atom meeting at under 35 degrees. The lines of a drawn double or
  // triple bond are one edge here, so they do not count. Weight 2 per pair.
  PlausibilityTerm _acuteAngles() const {
    PlausibilityTerm t = term("acute_angles", kAcuteAngleWeight);
    for (std::size_t i = 0; i < _vertices.size(); i++) {
      const Skeleton::Vertex &v = _vertices[i];
      const std::vector<Skeleton::Edge> edges = _m.getIncidentEdges(v);
      const Vec2d p = _m.getVertexPos(v);
      std::vector<Vec2d> arms;
      for (const Skeleton::Edge &e : edges) {
        Vec2d arm;
        arm.diff(_m.getVertexPos(_m.getOtherEnd(e, v)), p);
        // A bond without length has no direction; its length is judged elsewhere.
        if (arm.norm() > 0.0) arms.push_back(arm);
      }
      for (std::size_t a = 0; a < arms.size(); a++) {
        for (std::size_t b = a + 1; b < arms.size(); b++) {
          const double cross = arms[a].x * arms[b].y - arms[a].y * arms[b].x;
          const double angle = std::atan2(std::fabs(cross), Vec2d::dot(arms[a], arms[b]));
          if (angle >= kMinBondAngle) continue;
          t.count++;
          t.atoms.push_back(static_cast<int>(i) + 1);
          t.details.push_back(decimalText(angle * 180.0 / kPi, 0) + " deg");
        }
      }
    }
    return t;
  }

  // Atoms closer than a third of the median bond length without a bond between them: one atom
  // read twice, or two bond ends that should have been joined. Weight 2 per pair.
  PlausibilityTerm _closeVertices() const {
    PlausibilityTerm t = term("close_vertices", kCloseVerticesWeight);
    const double limit = kCloseVertexRatio * _median;
    if (!(limit > 0.0) || !std::isfinite(limit)) return t;
    CellGrid grid(std::max(limit, kMinCellSize));
    for (std::size_t i = 0; i < _vertices.size(); i++) {
      const Vec2d p = _m.getVertexPos(_vertices[i]);
      grid.add(static_cast<int>(i), p, p);
    }
    std::vector<int> near;
    for (std::size_t i = 0; i < _vertices.size(); i++) {
      const Vec2d p = _m.getVertexPos(_vertices[i]);
      grid.near(p, p, limit, near);
      for (int j : near) {
        if (j <= static_cast<int>(i)) continue;
        const Skeleton::Vertex &w = _vertices[static_cast<std::size_t>(j)];
        if (Vec2d::distance(p, _m.getVertexPos(w)) >= limit) continue;
        if (!_m.findEdge(_vertices[i], w).isNull()) continue;
        t.count++;
        t.atoms.push_back(static_cast<int>(i) + 1);
        t.atoms.push_back(j + 1);
      }
    }
    return t;
  }

  // Labels attached to no atom: letters the graph does not explain, often the atom whose bond
  // ends were not found. Weight 1.5: a stray caption letter is also possible.
  PlausibilityTerm _unattachedLabels() const {
    PlausibilityTerm t = term("unattached_labels", kUnattachedLabelWeight);
    for (const Label &label : _m.getLabels()) {
      if (_atomsOf.count(&label) != 0) continue;
      t.count++;
      const std::string text = labelText(label.satom);
      t.details.push_back(text.empty() ? "(no atoms)" : text);
    }
    return t;
  }

  // Wedges that begin at no possible stereo centre (the same table the stereo stage uses). The
  // stage demotes or turns such wedges, so this finds molecules built by other means. Weight 1.
  PlausibilityTerm _misplacedWedges() const {
    PlausibilityTerm t = term("misplaced_wedges", kMisplacedWedgeWeight);
    for (const Skeleton::Edge &e : _edges) {
      const BondType type = _m.getBondType(e);
      if (type != SINGLE_UP && type != SINGLE_DOWN) continue;
      if (WedgeBondExtractor::_checkStereoCenter(_m.getBondBegin(e), _m)) continue;
      t.count++;
      t.atoms.push_back(_atomNumber(_m.getBondBegin(e)));
    }
    return t;
  }

  // Atoms of degree 1 beyond 70 % of the bonded atoms, counted as an amount: line work broken
  // into loose pieces. Weight 1 per atom over the share.
  PlausibilityTerm _terminalExcess() const {
    PlausibilityTerm t = term("terminal_excess", kTerminalExcessWeight);
    int bonded = 0, terminal = 0;
    for (const Skeleton::Vertex &v : _vertices) {
      const int degree = _m.getDegree(v);
      if (degree > 0) bonded++;
      if (degree == 1) terminal++;
    }
    if (bonded < kMinAtomsForTerminalShare) return t;
    const double excess = terminal - kTerminalShare * bonded;
    if (excess <= 0.0) return t;
    t.count = excess;
    t.details.push_back(std::to_string(terminal) + " of " + std::to_string(bonded) + " atoms");
    return t;
  }

  // Atoms of elements outside the common organic set. Weight 1: boron, silicon and metals do
  // occur, but in readings they are mostly letters misread; it tips the balance between two
  // readings that are otherwise alike.
  PlausibilityTerm _uncommonElements() const {
    PlausibilityTerm t = term("uncommon_elements", kUncommonElementWeight);
    for (std::size_t i = 0; i < _vertices.size(); i++) {
      const Reading &r = _reading(i);
      if (r.kind != Reading::kElement || r.symbol == "R" || r.symbol == "X") continue;
      if (std::find_if(std::begin(kCommonElements), std::end(kCommonElements),
                       [&r](const char *e) { return r.symbol == e; }) != std::end(kCommonElements))
        continue;
      t.count++;
      t.atoms.push_back(static_cast<int>(i) + 1);
      t.details.push_back(r.symbol);
    }
    return t;
  }

  // Rings of three or four atoms whose bonds average under 0.75 of the median length: a letter
  // traced as lines. Weight 2 per ring.
  PlausibilityTerm _letterLoops() const {
    PlausibilityTerm t = term("letter_loops", kLetterLoopWeight);
    if (!(_median > 0.0)) return t;
    const std::size_t n = _vertices.size();
    std::vector<std::vector<int>> neighbours(n);
    for (std::size_t i = 0; i < n; i++)
      for (const Skeleton::Edge &e : _m.getIncidentEdges(_vertices[i]))
        neighbours[i].push_back(_at(_m.getOtherEnd(e, _vertices[i]).serial()));
    auto adjacent = [&neighbours](int a, int b) {
      const std::vector<int> &na = neighbours[static_cast<std::size_t>(a)];
      return std::find(na.begin(), na.end(), b) != na.end();
    };
    auto judge = [&](const std::vector<int> &ring) {
      double sum = 0.0;
      for (std::size_t k = 0; k < ring.size(); k++)
        sum += Vec2d::distance(
            _m.getVertexPos(_vertices[static_cast<std::size_t>(ring[k])]),
            _m.getVertexPos(_vertices[static_cast<std::size_t>(ring[(k + 1) % ring.size()])]));
      if (sum / static_cast<double>(ring.size()) >= kLetterLoopRatio * _median) return;
      t.count++;
      for (int v : ring) t.atoms.push_back(v + 1);
      t.details.push_back(std::to_string(ring.size()) + "-ring");
    };
    // Each ring once: a is its smallest atom, and b < the last atom fixes the direction.
    for (int a = 0; a < static_cast<int>(n); a++) {
      for (int b : neighbours[static_cast<std::size_t>(a)]) {
        if (b < a) continue;
        for (int c : neighbours[static_cast<std::size_t>(b)]) {
          if (c <= a) continue;
          if (b < c && adjacent(c, a)) judge({a, b, c});
          for (int d : neighbours[static_cast<std::size_t>(c)]) {
            if (d <= a || d == b || b >= d) continue;
            if (adjacent(d, a)) judge({a, b, c, d});
          }
        }
      }
    }
    return t;
  }

  // Whether the atom is a neutral carbon or nitrogen, which aromatic rings are made of.
  bool _aromaticCapable(std::size_t i) const {
    const Reading &r = _reading(i);
    return r.kind == Reading::kElement && r.charge == 0 && (r.symbol == "C" || r.symbol == "N");
  }

  // Whether the atom is the neutral S, O or N whose lone pair makes a five-ring aromatic.
  bool _ringHeteroatom(std::size_t i) const {
    const Reading &r = _reading(i);
    return r.kind == Reading::kElement && r.charge == 0 &&
           (r.symbol == "S" || r.symbol == "O" || r.symbol == "N");
  }

  bool _onlySingleBonds(std::size_t i) const {
    for (const Skeleton::Edge &e : _m.getIncidentEdges(_vertices[i]))
      if (_m.getBondType(e) != SINGLE) return false;
    return true;
  }

  // Whether every bond of the atom is a plain single one and it has room for one bond more.
  bool _saturatedWithRoom(std::size_t i) const {
    if (!_onlySingleBonds(i)) return false;
    const Reading &r = _reading(i);
    return _m.getDegree(_vertices[i]) + r.hydrogens < r.valence;
  }

  // One step of a walk round a ring: the bond crossed, and whether the atom reached is the
  // heteroatom of a five-ring (S, O or N with single bonds only) rather than a C or N.
  struct RingStep {
    BondType type;
    bool hetero;
  };

  // Aromatic rings with one double bond lost (often a short inner line): six-rings of carbon
  // and nitrogen with two double bonds, and thiophene-, furan- and pyrrole-like five-rings with
  // one, whose other two atoms are bonded to each other, have only single bonds and room for
  // one more. Drawn cyclohexadienes and dihydro five-rings are rare beside that. Weight 0.5 per
  // ring: it ranks such a reading behind one that found the bond, no further.
  PlausibilityTerm _brokenAromatics() const {
    PlausibilityTerm t = term("broken_aromatics", kBrokenAromaticWeight);
    // From one atom of the open bond round to the other, which a single bond then closes.
    const std::vector<RingStep> sixRing = {
        {SINGLE, false}, {DOUBLE, false}, {SINGLE, false}, {DOUBLE, false}};
    const std::vector<RingStep> fiveRing = {{SINGLE, false}, {DOUBLE, false}, {SINGLE, true}};
    const std::size_t n = _vertices.size();
    std::vector<char> open(n, 0);
    for (std::size_t i = 0; i < n; i++) open[i] = _aromaticCapable(i) && _saturatedWithRoom(i);
    for (const Skeleton::Edge &e : _edges) {
      const int u = _at(_m.getBondBegin(e).serial()), v = _at(_m.getBondEnd(e).serial());
      if (!open[static_cast<std::size_t>(u)] || !open[static_cast<std::size_t>(v)]) continue;
      // The six-ring walk is the same both ways round; the five-ring's heteroatom may sit
      // beside either end.
      std::vector<int> path = {u};
      bool ring = _walkToRing(path, sixRing, v) || _walkToRing(path, fiveRing, v);
      if (!ring) ring = _walkToRing(path = {v}, fiveRing, u);
      if (!ring) continue;
      t.count++;
      for (int x : path) t.atoms.push_back(x + 1);
      t.atoms.push_back((path.front() == u ? v : u) + 1);
    }
    return t;
  }

  // Extends `path` (its first atom given) by the steps of `walk`, then closes it by a single
  // bond at `end`; true, with `path` filled, when the ring is there, else `path` is as it was.
  bool _walkToRing(std::vector<int> &path, const std::vector<RingStep> &walk, int end) const {
    const std::size_t step = path.size() - 1;
    const Skeleton::Vertex &last = _vertices[static_cast<std::size_t>(path.back())];
    if (step == walk.size()) {
      for (const Skeleton::Edge &e : _m.getIncidentEdges(last))
        if (_m.getBondType(e) == SINGLE && _at(_m.getOtherEnd(e, last).serial()) == end)
          return true;
      return false;
    }
    for (const Skeleton::Edge &e : _m.getIncidentEdges(last)) {
      if (_m.getBondType(e) != walk[step].type) continue;
      const int next = _at(_m.getOtherEnd(e, last).serial());
      const std::size_t k = static_cast<std::size_t>(next);
      const bool fits =
          walk[step].hetero ? _ringHeteroatom(k) && _onlySingleBonds(k) : _aromaticCapable(k);
      if (!fits || next == end || std::find(path.begin(), path.end(), next) != path.end()) continue;
      path.push_back(next);
      if (_walkToRing(path, walk, end)) return true;
      path.pop_back();
    }
    return false;
  }

  // Carbons and sulfurs with only single bonds, one of them to an oxygen at a chain end, and a
  // second to such an oxygen or to a nitrogen: C(OH)OH, S(O)(O) and the hemiaminal N-C-OH are a
  // carbonyl, sulfonyl or amide whose second line was lost far more often than they are drawn.
  // Weight 0.5 per atom, a tie-breaker as above.
  PlausibilityTerm _splitCarbonyls() const {
    PlausibilityTerm t = term("split_carbonyls", kSplitCarbonylWeight);
    for (std::size_t i = 0; i < _vertices.size(); i++) {
      const Reading &centre = _reading(i);
      if (centre.kind != Reading::kElement || (centre.symbol != "C" && centre.symbol != "S"))
        continue;
      if (!_onlySingleBonds(i)) continue;
      int endOxygens = 0, nitrogens = 0;
      for (const Skeleton::Edge &e : _m.getIncidentEdges(_vertices[i])) {
        const Skeleton::Vertex other = _m.getOtherEnd(e, _vertices[i]);
        const Reading &r = _reading(static_cast<std::size_t>(_at(other.serial())));
        if (r.kind != Reading::kElement || r.charge != 0) continue;
        if (r.symbol == "N") nitrogens++;
        if (r.symbol == "O" && _m.getDegree(other) == 1) endOxygens++;
      }
      if (endOxygens == 0 || endOxygens + nitrogens < 2) continue;
      t.count++;
      t.atoms.push_back(static_cast<int>(i) + 1);
    }
    return t;
  }

  const Molecule &_m;
  const std::vector<Skeleton::Vertex> _vertices;
  const std::vector<Skeleton::Edge> _edges;
  // (serial, position in `_vertices`), by serial.
  std::vector<std::pair<std::uint64_t, int>> _index;
  // Most vertices carry no label and read as carbon: readings are kept only for the labelled
  // ones, so that a page of noise with a million vertices does not hold a million of them.
  static constexpr int kUnlabelled = -1;
  const Reading _unlabelled;
  std::vector<int> _readingOf;
  std::vector<Reading> _labelReadings;
  // The label at each labelled atom, by atom index, and the atoms of each mapped label.
  std::map<int, const Label *> _labelAt;
  std::map<const Label *, std::vector<int>> _atomsOf;
  double _median = 0.0;
};

}  // namespace

Plausibility scorePlausibility(const Molecule &molecule) { return Scorer(molecule).score(); }

std::string plausibilityToJson(const Plausibility &plausibility) {
  std::string out = "{\"score\":";
  out += decimalText(plausibility.score, kJsonDecimals);
  out += ",\"terms\":[";
  for (std::size_t k = 0; k < plausibility.terms.size(); k++) {
    const PlausibilityTerm &t = plausibility.terms[k];
    if (k > 0) out += ',';
    out += "{\"name\":";
    appendJsonString(out, t.name);
    out += ",\"weight\":";
    out += decimalText(t.weight, kJsonDecimals);
    out += ",\"count\":";
    out += decimalText(t.count, kJsonDecimals);
    out += ",\"penalty\":";
    out += decimalText(t.penalty, kJsonDecimals);
    out += ",\"atoms\":[";
    for (std::size_t i = 0; i < t.atoms.size(); i++) {
      if (i > 0) out += ',';
      out += std::to_string(t.atoms[i]);
    }
    out += "],\"details\":[";
    for (std::size_t i = 0; i < t.details.size(); i++) {
      if (i > 0) out += ',';
      appendJsonString(out, t.details[i]);
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

}  // namespace varlo
