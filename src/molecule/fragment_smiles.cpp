/*
 * Turns a SMILES text into a Fragment in passes that share `_atoms` and `_bonds`. A left-to-right
 * read fills both lists, aromatic bonds are then made single or double, the hydrogens are compared
 * with what a molfile reader infers, and last the '*' is dropped and the other atoms are
 * renumbered. The order is fixed: the hydrogen check sums bond orders, which count correctly only
 * once no aromatic order is left, and the final step relies on there being one '*'. Refusals are
 * thrown as SmilesError and become a false result in `run`.
 */
#include "molecule/fragment_smiles.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "molecule/elements.h"

namespace varlo {

namespace {

// Marks a bond as aromatic until `_kekulize` has made it 1 or 2; it never reaches a Fragment.
constexpr int kAromaticOrder = 4;
// Long enough for every real group; a longer text is refused before any work is done.
constexpr std::size_t kMaxSmilesLength = 400;
constexpr int kMaxCount = 99;

struct ParsedAtom {
  std::string symbol;  // "*" for the attachment point
  int charge = 0;
  int isotope = 0;
  bool aromatic = false;
  // Written hydrogens of a bracket atom; -1 for an organic-subset atom, whose hydrogens the
  // reader infers.
  int hydrogens = -1;
};

// The ends are indices into `_atoms`, where the '*' counts too; `_build` translates them into
// fragment indices.
struct ParsedBond {
  int begin, end, order;
};

// Thrown inside the parser only; `parse` turns it into its false result.
struct SmilesError {
  std::string reason;
};

class Parser {
 public:
  // Keeps a reference, so the text must outlive the parser.
  explicit Parser(const std::string &text) : _text(text) {}

  bool run(Fragment &fragment, std::string &error);

 private:
  // Reports the place counted from 1. It never returns, so the code after a call can rely on the
  // tested condition being false.
  [[noreturn]] void _fail(const char *what) {
    char text[160];
    std::snprintf(text, sizeof text, "%s at position %d of the SMILES", what,
                  static_cast<int>(_pos) + 1);
    throw SmilesError{text};
  }
  bool _atEnd() const { return _pos >= _text.size(); }
  // The '\0' past the end matches no SMILES character, so callers can test the next one without a
  // bounds check.
  char _peek() const { return _atEnd() ? '\0' : _text[_pos]; }
  int _readNumber();

  void _parseChain();
  int _parseAtom();
  int _parseBracketAtom();
  void _addBond(int a, int b, int order);
  void _kekulize();
  bool _match(std::vector<int> &needing, std::vector<bool> &matched, std::size_t from);
  void _checkHydrogens();
  Fragment _build();

  const std::string &_text;
  std::size_t _pos = 0;
  std::vector<ParsedAtom> _atoms;
  std::vector<ParsedBond> _bonds;
};

bool Parser::run(Fragment &fragment, std::string &error) {
  try {
    if (_text.empty()) _fail("empty SMILES");
    if (_text.size() > kMaxSmilesLength) _fail("SMILES too long");
    _parseChain();
    _kekulize();
    _checkHydrogens();
    // Assigned after every check has passed, so a refused text leaves the caller's fragment as it
    // was.
    fragment = _build();
    return true;
  } catch (const SmilesError &e) {
    error = e.reason;
    return false;
  }
}

// Returns -1 when no digit follows, which keeps a missing number apart from a written 0. The limit
// is tested at each digit, so the value cannot overflow.
int Parser::_readNumber() {
  int value = 0;
  bool any = false;
  while (std::isdigit(static_cast<unsigned char>(_peek()))) {
    value = value * 10 + (_peek() - '0');
    if (value > 999) _fail("number too large");
    _pos++;
    any = true;
  }
  return any ? value : -1;
}

// The whole text: atoms, bonds, branches and ring closures, read left to right.
void Parser::_parseChain() {
  // Atoms to go back to at a ')'. In "*C(=O)O" the C is pushed at '(', the first O is bonded to
  // it, and ')' makes it `previous` again, so the second O hangs on it too.
  std::vector<int> branches;
  std::map<int, std::pair<int, int>> openRings;  // number -> (atom, order written there)
  int previous = -1;
  // 0 means that no bond was written; `_addBond` then picks the order.
  int pendingOrder = 0;
  while (!_atEnd()) {
    const char c = _peek();
    if (c == '(') {
      if (previous < 0) _fail("branch without an atom before it");
      branches.push_back(previous);
      _pos++;
    } else if (c == ')') {
      if (branches.empty()) _fail("unmatched ')'");
      if (pendingOrder != 0) _fail("bond before ')'");
      previous = branches.back();
      branches.pop_back();
      _pos++;
    } else if (c == '-' || c == '=' || c == '#' || c == ':' || c == '/' || c == '\\') {
      if (pendingOrder != 0) _fail("two bonds in a row");
      if (previous < 0) _fail("bond without an atom before it");
      // Direction marks are no use without coordinates; they are single bonds.
      pendingOrder = c == '=' ? 2 : c == '#' ? 3 : c == ':' ? kAromaticOrder : 1;
      _pos++;
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '%') {
      if (previous < 0) _fail("ring closure without an atom before it");
      int number;
      if (c == '%') {
        _pos++;
        if (!std::isdigit(static_cast<unsigned char>(_peek())) || _pos + 1 >= _text.size() ||
            !std::isdigit(static_cast<unsigned char>(_text[_pos + 1])))
          _fail("'%' needs two digits");
        // Shares its keys with the single digits: "%05" and "5" are the same ring.
        number = (_text[_pos] - '0') * 10 + (_text[_pos + 1] - '0');
        _pos += 2;
      } else {
        number = c - '0';
        _pos++;
      }
      // The first sight of a number opens a ring; the second closes it and frees the number for
      // another ring.
      auto open = openRings.find(number);
      if (open == openRings.end()) {
        openRings[number] = {previous, pendingOrder};
      } else {
        const int other = open->second.first;
        const int writtenThere = open->second.second;
        if (writtenThere != 0 && pendingOrder != 0 && writtenThere != pendingOrder)
          _fail("ring closure with two different bonds");
        if (other == previous) _fail("ring closure onto the same atom");
        // The order may be written at either end of the closure; when neither end has one, 0 is
        // passed on as an unwritten bond.
        _addBond(other, previous, pendingOrder != 0 ? pendingOrder : writtenThere);
        openRings.erase(open);
      }
      pendingOrder = 0;
    } else if (c == '.') {
      _fail("a group must be one connected piece");
    } else {
      const int atom = _parseAtom();
      if (previous >= 0) _addBond(previous, atom, pendingOrder);
      pendingOrder = 0;
      previous = atom;
    }
  }
  if (pendingOrder != 0) _fail("bond at the end");
  if (!branches.empty()) _fail("unclosed '('");
  if (!openRings.empty()) _fail("unclosed ring");
}

int Parser::_parseAtom() {
  ParsedAtom atom;
  const char c = _peek();
  if (c == '[') return _parseBracketAtom();
  if (c == '*') {
    atom.symbol = "*";
    _pos++;
  } else if (c == 'C' && _pos + 1 < _text.size() && _text[_pos + 1] == 'l') {
    // Tested before the single letters, or "Cl" would be read as a carbon followed by a stray 'l'.
    atom.symbol = "Cl";
    _pos += 2;
  } else if (c == 'B' && _pos + 1 < _text.size() && _text[_pos + 1] == 'r') {
    atom.symbol = "Br";
    _pos += 2;
  } else if (std::string("BCNOPSFI").find(c) != std::string::npos) {
    atom.symbol = std::string(1, c);
    _pos++;
  } else if (std::string("bcnops").find(c) != std::string::npos) {
    atom.symbol = std::string(1, static_cast<char>(std::toupper(c)));
    atom.aromatic = true;
    _pos++;
  } else {
    _fail("unexpected character");
  }
  _atoms.push_back(atom);
  return static_cast<int>(_atoms.size()) - 1;
}

int Parser::_parseBracketAtom() {
  ParsedAtom atom;
  _pos++;  // '['
  const int isotope = _readNumber();
  // A written 0 is refused because the record uses 0 for an atom without a mass number.
  if (isotope == 0) _fail("mass number 0");
  atom.isotope = isotope > 0 ? isotope : 0;
  const char c = _peek();
  if (c == '*') {
    atom.symbol = "*";
    _pos++;
  } else if (std::isupper(static_cast<unsigned char>(c))) {
    // Two letters are tried first, so "[Sn]" is tin and not sulfur. In "[NH3+]" the 'H' is not
    // lower case, so N is taken alone.
    std::string two = _text.substr(_pos, 2);
    if (two.size() == 2 && std::islower(static_cast<unsigned char>(two[1])) &&
        Elements::isSymbol(two)) {
      atom.symbol = two;
      _pos += 2;
    } else if (Elements::isSymbol(std::string(1, c))) {
      atom.symbol = std::string(1, c);
      _pos++;
    } else {
      _fail("unknown element");
    }
  } else if (std::islower(static_cast<unsigned char>(c))) {
    const std::string two = _text.substr(_pos, 2);
    if (two == "se" || two == "as") {
      atom.symbol = two == "se" ? "Se" : "As";
      _pos += 2;
    } else if (std::string("bcnops").find(c) != std::string::npos) {
      atom.symbol = std::string(1, static_cast<char>(std::toupper(c)));
      _pos++;
    } else {
      _fail("unknown aromatic element");
    }
    atom.aromatic = true;
  } else {
    _fail("element expected");
  }
  if (_peek() == '@') _fail("stereo marks are not supported");
  // A bracket atom has just the hydrogens written in it, so a missing 'H' means 0, not -1, and
  // `_checkHydrogens` holds the atom to that.
  atom.hydrogens = 0;
  if (_peek() == 'H') {
    _pos++;
    const int n = _readNumber();
    atom.hydrogens = n < 0 ? 1 : n;
    if (atom.hydrogens > kMaxCount) _fail("too many hydrogens");
  }
  if (_peek() == '+' || _peek() == '-') {
    const char sign = _peek();
    // Covers both ways of writing a charge: "++" counts its signs to 2, while in "+2" the number
    // replaces the count of one sign. A mixture such as "++2" is refused.
    int magnitude = 0;
    while (_peek() == sign) {
      magnitude++;
      _pos++;
    }
    const int n = _readNumber();
    if (n >= 0) {
      if (magnitude != 1) _fail("malformed charge");
      magnitude = n;
    }
    if (magnitude > 9) _fail("charge too large");
    atom.charge = sign == '+' ? magnitude : -magnitude;
  }
  if (_peek() == ':') _fail("atom classes are not supported");
  if (_peek() != ']') _fail("']' expected");
  _pos++;
  if (atom.symbol == "*" && (atom.isotope != 0 || atom.hydrogens != 0 || atom.charge != 0))
    _fail("the attachment point carries nothing");
  _atoms.push_back(atom);
  return static_cast<int>(_atoms.size()) - 1;
}

// The scan catches a ring closure that repeats a chain bond: in "C1C1" the two atoms are already
// bonded when the ring closes.
void Parser::_addBond(int a, int b, int order) {
  for (const ParsedBond &bond : _bonds)
    if ((bond.begin == a && bond.end == b) || (bond.begin == b && bond.end == a))
      _fail("two bonds between the same atoms");
  // An unwritten bond between two aromatic atoms becomes aromatic even outside a ring, so the
  // single link between two phenyl rings has to be written '-'.
  if (order == 0) order = _atoms[a].aromatic && _atoms[b].aromatic ? kAromaticOrder : 1;
  _bonds.push_back({a, b, order});
}

// Gives every aromatic bond order 1 or 2 so that each aromatic atom that needs a double bond
// gets exactly one (a perfect matching, found by backtracking: groups are small).
void Parser::_kekulize() {
  const int n = static_cast<int>(_atoms.size());
  std::vector<int> orderSum(n, 0), neighbours(n, 0);
  std::vector<bool> hasDouble(n, false);
  for (const ParsedBond &bond : _bonds) {
    // An aromatic bond counts as single here, the least it can become; the matching adds the
    // double bonds afterwards.
    const int counted = bond.order == kAromaticOrder ? 1 : bond.order;
    for (int end : {bond.begin, bond.end}) {
      orderSum[end] += counted;
      neighbours[end]++;
      if (bond.order == 2) hasDouble[end] = true;
    }
  }
  std::vector<int> needing;
  for (int i = 0; i < n; i++) {
    const ParsedAtom &atom = _atoms[i];
    if (!atom.aromatic) continue;
    bool needs;
    if (atom.hydrogens < 0) {
      // Organic subset: c always, unless it carries an exocyclic double bond; n only with two
      // neighbours, as in pyridine; o and s never.
      needs =
          (atom.symbol == "C" && !hasDouble[i]) ||
          ((atom.symbol == "N" || atom.symbol == "P" || atom.symbol == "B") && neighbours[i] == 2);
    } else {
      // A bracket atom needs a double bond when one more order would use up its last free valence.
      // For "[nH]" in pyrrole the sum is 2 + 1 = 3, which already fills a neutral nitrogen, so it
      // stays out of the matching.
      const int valence = orderSum[i] + atom.hydrogens;
      needs = !hasDouble[i] && Elements::implicitHydrogens(atom.symbol, atom.charge, valence) > 0 &&
              Elements::implicitHydrogens(atom.symbol, atom.charge, valence + 1) == 0;
    }
    if (needs) needing.push_back(i);
  }
  std::vector<bool> matched(n, false);
  if (!_match(needing, matched, 0)) {
    // The failure belongs to no single character, so the message points at the last one. `run` has
    // refused an empty text, so the subtraction cannot wrap.
    _pos = _text.size() - 1;
    _fail("aromatic ring without alternating bonds");
  }
  // Aromatic bonds the matching did not choose are the single ones between the double bonds.
  for (ParsedBond &bond : _bonds)
    if (bond.order == kAromaticOrder) bond.order = 1;
}

// Pairs the first unmatched atom with a neighbour and recurses for the rest. In "*c1ccccc1" atom 1
// takes 2, 3 takes 4 and 5 takes 6, which gives three double bonds. With an odd number of needing
// atoms, as in a ring of five plain 'c', one is left without a partner and the result is false.
bool Parser::_match(std::vector<int> &needing, std::vector<bool> &matched, std::size_t from) {
  while (from < needing.size() && matched[needing[from]]) from++;
  if (from == needing.size()) return true;
  const int atom = needing[from];
  auto isNeeding = [&](int other) {
    for (int i : needing)
      if (i == other) return true;
    return false;
  };
  for (ParsedBond &bond : _bonds) {
    if (bond.order != kAromaticOrder || (bond.begin != atom && bond.end != atom)) continue;
    const int other = bond.begin == atom ? bond.end : bond.begin;
    // Keeps double bonds off atoms that need none, such as the nitrogen of pyrrole.
    if (matched[other] || !isNeeding(other)) continue;
    matched[atom] = matched[other] = true;
    bond.order = 2;
    if (_match(needing, matched, from + 1)) return true;
    // The rest could not be paired with this choice: both changes are taken back before the next
    // bond is tried.
    bond.order = kAromaticOrder;
    matched[atom] = matched[other] = false;
  }
  return false;
}

// Every atom must end up with the hydrogens a molfile reader will infer for it, since the
// molfile cannot say otherwise.
void Parser::_checkHydrogens() {
  const int n = static_cast<int>(_atoms.size());
  std::vector<int> orderSum(n, 0);
  for (const ParsedBond &bond : _bonds) {
    orderSum[bond.begin] += bond.order;
    orderSum[bond.end] += bond.order;
  }
  int stars = 0;
  for (int i = 0; i < n; i++) {
    const ParsedAtom &atom = _atoms[i];
    if (atom.symbol == "*") {
      stars++;
      continue;
    }
    const int inferred = Elements::implicitHydrogens(atom.symbol, atom.charge, orderSum[i]);
    char what[96];
    // A negative result means more bonds than the valence allows. An element without a valence
    // rule passes as long as no hydrogens are written on it.
    if (inferred < 0 && (atom.hydrogens > 0 || Elements::hasValenceRule(atom.symbol))) {
      std::snprintf(what, sizeof what, "too many bonds on atom %d (%s)", i + 1,
                    atom.symbol.c_str());
      throw SmilesError{what};
    }
    // Atoms outside brackets carry -1 and skip this. In "*[CH]C" the carbon has two single bonds,
    // so a reader infers 2 hydrogens where 1 is written, and the text is refused.
    if (atom.hydrogens >= 0 && inferred >= 0 && atom.hydrogens != inferred) {
      std::snprintf(what, sizeof what,
                    "atom %d (%s) has %d hydrogens where a molfile reader infers %d", i + 1,
                    atom.symbol.c_str(), atom.hydrogens, inferred);
      throw SmilesError{what};
    }
  }
  if (stars != 1) throw SmilesError{"a group needs exactly one '*' where it is attached"};
  if (n < 2) throw SmilesError{"a group needs at least one atom besides '*'"};
}

Fragment Parser::_build() {
  Fragment fragment;
  // From parsed to fragment indices. For "*C(=O)O" atoms 1, 2 and 3 become 0, 1 and 2, and the
  // attachment is 0 with order 1. The '*' keeps -1, which is never used because its bonds are
  // diverted below.
  std::vector<int> index(_atoms.size(), -1);
  int star = -1;
  for (std::size_t i = 0; i < _atoms.size(); i++) {
    if (_atoms[i].symbol == "*") {
      star = static_cast<int>(i);
      continue;
    }
    index[i] = static_cast<int>(fragment.atoms.size());
    FragmentAtom atom;
    atom.symbol = _atoms[i].symbol;
    atom.charge = _atoms[i].charge;
    atom.isotope = _atoms[i].isotope;
    fragment.atoms.push_back(atom);
  }
  int starBonds = 0;
  for (const ParsedBond &bond : _bonds) {
    if (bond.begin == star || bond.end == star) {
      starBonds++;
      fragment.attachment = index[bond.begin == star ? bond.end : bond.begin];
      fragment.attachmentOrder = bond.order;
      continue;
    }
    fragment.bonds.push_back({index[bond.begin], index[bond.end], bond.order});
  }
  // Refuses texts such as "C*C", where the attachment would be ambiguous. Still thrown inside the
  // `try` of `run`.
  if (starBonds != 1) throw SmilesError{"the '*' must have exactly one bond"};
  return fragment;
}

}  // namespace

bool FragmentSmiles::parse(const std::string &smiles, Fragment &fragment, std::string &error) {
  Parser parser(smiles);
  return parser.run(fragment, error);
}

}  // namespace varlo
