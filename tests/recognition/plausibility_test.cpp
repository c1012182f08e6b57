// The plausibility score on hand-built readings. No session is selected: the score must not need
// one.
#include "recognition/plausibility.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "molecule/molecule.h"

using namespace varlo;

namespace {

constexpr double kBond = 30.0;
constexpr double kDegree = kPi / 180.0;

// For a one-letter symbol symbol[1] is the terminating zero, which leaves labelSecond at 0. The
// test on symbol[0] keeps an empty string from being read past its end.
Atom atom(const char *symbol, int count = 0, int charge = 0) {
  Atom a;
  a.labelFirst = symbol[0];
  a.labelSecond = symbol[0] != 0 ? symbol[1] : 0;
  a.count = count;
  a.charge = charge;
  return a;
}

// A reading built by hand the way the pipeline leaves one.
class Drawing {
 public:
  // The score reports atoms by number, counted from 1 in the order they were added. The order of
  // at(), arm() and ring() calls in a test therefore fixes the atom lists it expects.
  Skeleton::Vertex at(double x, double y) { return m.addVertex(Vec2d(x, y)); }

  // A new atom one bond from `from`, in the direction `degrees`.
  Skeleton::Vertex arm(const Skeleton::Vertex &from, double degrees, BondType type = SINGLE,
                       double length = kBond) {
    const Vec2d p = m.getVertexPos(from);
    Skeleton::Vertex v =
        at(p.x + length * std::cos(degrees * kDegree), p.y + length * std::sin(degrees * kDegree));
    m.addBond(from, v, type);
    return v;
  }

  // A regular hexagon around (x, y), its bonds alternating between the two types.
  std::vector<Skeleton::Vertex> ring(double x, double y, BondType odd, BondType even) {
    // The corners lie kBond from the middle, and a regular hexagon's side equals that radius, so
    // every side is one bond long. A ring built first takes atoms 1 to 6.
    std::vector<Skeleton::Vertex> ring;
    for (int k = 0; k < 6; k++)
      ring.push_back(
          at(x + kBond * std::cos(60.0 * k * kDegree), y + kBond * std::sin(60.0 * k * kDegree)));
    // The bond from ring[0] to ring[1] takes `odd` and the types alternate from there. The modulo
    // closes the ring from ring[5] to ring[0] with `even`.
    for (int k = 0; k < 6; k++) m.addBond(ring[k], ring[(k + 1) % 6], k % 2 == 0 ? odd : even);
    return ring;
  }

  // The label is in the molecule but mapped to no vertex, which is what the score calls unattached
  // until label() maps it.
  Label &looseLabel(const std::vector<Atom> &atoms) {
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms = atoms;
    return m.getLabels().back();
  }

  // Stores the address of the new label, so labels added later must leave earlier ones where they
  // are. Several tests label more than one atom.
  void label(const Skeleton::Vertex &v, const std::vector<Atom> &atoms) {
    m.getMappedLabels()[v] = &looseLabel(atoms);
  }

  Molecule m;
};

// A copy, so that it may outlive the score it comes from.
PlausibilityTerm term(const Plausibility &p, const std::string &name) {
  for (const PlausibilityTerm &t : p.terms)
    if (t.name == name) return t;
  // A missing term fails the test without stopping it, and the caller goes on with a default term.
  ADD_FAILURE() << "no term " << name;
  return PlausibilityTerm();
}

// The terms that found something, for messages.
std::string found(const Plausibility &p) {
  std::string text;
  for (const PlausibilityTerm &t : p.terms)
    if (t.count != 0) text += t.name + "=" + std::to_string(t.count) + " ";
  return text;
}

// A recursive-descent check that a text is one well-formed JSON value and nothing else.
class JsonChecker {
 public:
  // Only a reference is kept, so the text must outlive the checker.
  explicit JsonChecker(const std::string &text) : _s(text) {}
  bool valid() {
    _pos = 0;
    // The comma expression skips trailing white space before the end is tested, so anything left
    // after the first value makes the text invalid.
    return value() && (_skip(), _pos == _s.size());
  }

 private:
  void _skip() {
    while (_pos < _s.size() && std::isspace(static_cast<unsigned char>(_s[_pos]))) _pos++;
  }
  // Takes the character only if it comes next after white space, and otherwise leaves it in place.
  // Callers can thus use it both for a required sign and to try an optional one.
  bool _eat(char c) {
    _skip();
    if (_pos < _s.size() && _s[_pos] == c) {
      _pos++;
      return true;
    }
    return false;
  }
  // The first character alone picks the branch, so nothing is ever tried twice: a false from any
  // depth goes straight up and ends the check.
  bool value() {
    _skip();
    if (_pos >= _s.size()) return false;
    const char c = _s[_pos];
    if (c == '{') return object();
    if (c == '[') return array();
    if (c == '"') return string();
    // compare() clips the range at the end of the text, so a cut-off "nul" is unequal rather than
    // out of range.
    if (_s.compare(_pos, 4, "null") == 0) return _pos += 4, true;
    return number();
  }
  bool object() {
    _eat('{');
    if (_eat('}')) return true;
    // A comma commits the loop to another member, so a trailing one as in {"a":1,} fails when
    // string() meets the brace.
    do {
      _skip();
      if (!string() || !_eat(':') || !value()) return false;
    } while (_eat(','));
    return _eat('}');
  }
  bool array() {
    _eat('[');
    if (_eat(']')) return true;
    // As in object(), an element must follow each comma: in [1,] value() meets the bracket, finds
    // no digit and fails.
    do {
      if (!value()) return false;
    } while (_eat(','));
    return _eat(']');
  }
  bool string() {
    if (_pos >= _s.size() || _s[_pos] != '"') return false;
    // Starts past the opening quote. The only successful way out is an unescaped closing quote;
    // running off the end falls through to false.
    for (_pos++; _pos < _s.size(); _pos++) {
      const unsigned char c = static_cast<unsigned char>(_s[_pos]);
      if (c == '"') return _pos++, true;
      // JSON allows no raw control characters in a string, so a writer that forgets to escape one
      // is caught here.
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (++_pos >= _s.size()) return false;
      if (_s[_pos] == 'u') {
        // The index moves before each test and so stops on the fourth hex digit. The outer loop's
        // own step then goes on to the character after the escape.
        for (int k = 0; k < 4; k++)
          if (++_pos >= _s.size() || !std::isxdigit(static_cast<unsigned char>(_s[_pos])))
            return false;
      } else if (std::string("\"\\/bfnrt").find(_s[_pos]) == std::string::npos) {
        return false;
      }
    }
    return false;
  }
  bool number() {
    const std::size_t start = _pos;
    if (_pos < _s.size() && _s[_pos] == '-') _pos++;
    std::size_t digits = 0;
    while (_pos < _s.size() && std::isdigit(static_cast<unsigned char>(_s[_pos]))) _pos++, digits++;
    if (digits == 0) return false;
    if (_pos < _s.size() && _s[_pos] == '.') {
      _pos++;
      // Counting starts again for the fraction, so "4." fails although it has a digit before the
      // point.
      digits = 0;
      while (_pos < _s.size() && std::isdigit(static_cast<unsigned char>(_s[_pos])))
        _pos++, digits++;
      if (digits == 0) return false;
    }
    return _pos > start;
  }

  const std::string &_s;
  std::size_t _pos = 0;
};

}  // namespace

// The score is compared with exactly zero, so a single term finding anything fails the test, and
// found() names that term in the message.
TEST(Plausibility, CleanReadingsScoreZero) {
  {
    SCOPED_TRACE("benzene drawn with alternating bonds");
    Drawing d;
    d.ring(100, 100, SINGLE, DOUBLE);
    const Plausibility p = scorePlausibility(d.m);
    EXPECT_EQ(p.score, 0.0) << found(p);
  }
  {
    SCOPED_TRACE("phenol, its OH read as O");
    Drawing d;
    std::vector<Skeleton::Vertex> ring = d.ring(100, 100, SINGLE, DOUBLE);
    // ring[0] lies at 0 degrees from the middle, so an arm at 0 points straight outwards and meets
    // both ring bonds at 120 degrees. Arms elsewhere on the ring follow the same rule, which keeps
    // the angle term quiet.
    d.label(d.arm(ring[0], 0), {atom("O")});
    const Plausibility p = scorePlausibility(d.m);
    EXPECT_EQ(p.score, 0.0) << found(p);
  }
  {
    SCOPED_TRACE("toluene drawn with a ring circle: two aromatic bonds and one single");
    Drawing d;
    std::vector<Skeleton::Vertex> ring = d.ring(100, 100, AROMATIC, AROMATIC);
    d.arm(ring[0], 0);
    const Plausibility p = scorePlausibility(d.m);
    EXPECT_EQ(p.score, 0.0) << found(p);
  }
  {
    SCOPED_TRACE("condensed groups in both directions, and the hydrogens of NH2");
    Drawing d;
    std::vector<Skeleton::Vertex> ring = d.ring(100, 100, SINGLE, DOUBLE);
    // The group may be written from either end: here the bonded C comes first, while in F3C below
    // it comes last. Neither order may be taken for an unknown label or an excess of bonds.
    d.label(d.arm(ring[0], 0), {atom("C"), atom("O", 2), atom("H")});
    d.label(d.arm(ring[3], 180), {atom("F", 3), atom("C")});
    d.label(d.arm(ring[1], 60), {atom("N"), atom("H", 2)});
    d.label(d.arm(ring[4], 240), {atom("Me")});
    const Plausibility p = scorePlausibility(d.m);
    EXPECT_EQ(p.score, 0.0) << found(p);
  }
}

TEST(Plausibility, AtomsOverTheirValenceAreFound) {
  struct Case {
    const char *what;
    std::vector<Atom> label;  // at the centre; empty for carbon
    std::vector<BondType> bonds;
    bool over;
  };
  // Hydrogens and other atoms in a label use up valence too: NH2 with two bonds makes 2 + 2 = 4,
  // over nitrogen's three, and CF3 on a double bond makes 3 + 2 = 5, over carbon's four. In NH3+
  // the charge stands on the H entry but must still give the nitrogen its fourth bond. Aromatic
  // bonds can't be summed at one and a half each: a fused carbon would reach 4.5 and a substituted
  // pyrrole nitrogen 4, and both must pass.
  const Case cases[] = {
      {"carbon with five bonds", {}, {SINGLE, SINGLE, SINGLE, SINGLE, SINGLE}, true},
      {"carbon with four bonds", {}, {SINGLE, SINGLE, DOUBLE}, false},
      {"carbon with a double and a triple bond", {}, {DOUBLE, TRIPLE}, true},
      {"carbon with a wedge counts it as single", {}, {SINGLE_UP, SINGLE, SINGLE, SINGLE}, false},
      {"fused ring carbon: three aromatic bonds", {}, {AROMATIC, AROMATIC, AROMATIC}, false},
      {"aromatic carbon with two more bonds", {}, {AROMATIC, AROMATIC, SINGLE, SINGLE}, true},
      {"substituted pyrrole nitrogen", {atom("N")}, {AROMATIC, AROMATIC, SINGLE}, false},
      {"neutral nitrogen with four bonds", {atom("N")}, {SINGLE, SINGLE, SINGLE, SINGLE}, true},
      {"ammonium nitrogen with four bonds",
       {atom("N", 0, 1)},
       {SINGLE, SINGLE, SINGLE, SINGLE},
       false},
      {"NH2 with two bonds", {atom("N"), atom("H", 2)}, {SINGLE, SINGLE}, true},
      {"H2N with one bond", {atom("H", 2), atom("N")}, {SINGLE}, false},
      {"NH3+ with one bond", {atom("N"), atom("H", 3, 1)}, {SINGLE}, false},
      {"oxide with two bonds", {atom("O", 0, -1)}, {SINGLE, SINGLE}, true},
      {"sulfone sulfur", {atom("S")}, {DOUBLE, DOUBLE, SINGLE, SINGLE}, false},
      {"chlorine with two bonds", {atom("Cl")}, {SINGLE, SINGLE}, true},
      {"CF3 with a double bond", {atom("C"), atom("F", 3)}, {DOUBLE}, true},
      {"CH2 in a chain", {atom("C"), atom("H", 2)}, {SINGLE, SINGLE}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Drawing d;
    Skeleton::Vertex centre = d.at(100, 100);
    // Spreads the bonds evenly round the centre, five of them 72 degrees apart, so that no two lie
    // on each other.
    for (std::size_t k = 0; k < c.bonds.size(); k++)
      d.arm(centre, 360.0 * static_cast<double>(k) / static_cast<double>(c.bonds.size()),
            c.bonds[k]);
    if (!c.label.empty()) d.label(centre, c.label);
    // Only this term is read, so the bare star of bonds may score on other terms without
    // disturbing the case.
    const PlausibilityTerm t = term(scorePlausibility(d.m), "over_valence");
    EXPECT_EQ(t.count, c.over ? 1.0 : 0.0);
    if (c.over) {
      // The centre is the first vertex.
      EXPECT_EQ(t.atoms, std::vector<int>{1});
      ASSERT_EQ(t.details.size(), 1u);
    }
  }
}

TEST(Plausibility, UnreadableAndUnknownLabelsAreFound) {
  {
    SCOPED_TRACE("a lone ? label");
    Drawing d;
    std::vector<Skeleton::Vertex> ring = d.ring(100, 100, SINGLE, DOUBLE);
    d.label(d.arm(ring[0], 0), {atom("?")});
    const Plausibility p = scorePlausibility(d.m);
    const PlausibilityTerm t = term(p, "unknown_label");
    EXPECT_EQ(t.count, 1);
    // The ring holds atoms 1 to 6, so the labelled arm is atom 7.
    EXPECT_EQ(t.atoms, std::vector<int>{7});
    EXPECT_EQ(t.details, std::vector<std::string>{"?"});
    EXPECT_GT(p.score, 0.0);
  }
  // Pyrrole: its NH read right (the lone H dropped, or kept as an atom) or with the H read as N.
  const struct {
    std::vector<Atom> label;
    bool unknown;
  } pyrroles[] = {
      {{atom("N")}, false}, {{atom("N"), atom("H")}, false}, {{atom("N"), atom("N")}, true}};
  double scoreWithH = 0.0, scoreWithN = 0.0;
  for (const auto &c : pyrroles) {
    SCOPED_TRACE(c.label.size() == 2 ? std::string("N") + c.label[1].labelFirst : "N");
    Drawing d;
    std::vector<Skeleton::Vertex> v;
    for (int k = 0; k < 5; k++)
      v.push_back(d.at(100 + kBond * std::cos(72.0 * k * kDegree),
                       100 + kBond * std::sin(72.0 * k * kDegree)));
    // The double bonds are v[1]-v[2] and v[3]-v[4], which leaves v[0] two single bonds. With its
    // hydrogen the nitrogen there has exactly three.
    for (int k = 0; k < 5; k++)
      d.m.addBond(v[k], v[(k + 1) % 5], k == 1 || k == 3 ? DOUBLE : SINGLE);
    d.label(v[0], c.label);
    const Plausibility p = scorePlausibility(d.m);
    const PlausibilityTerm t = term(p, "unknown_label");
    EXPECT_EQ(t.count, c.unknown ? 1 : 0) << found(p);
    if (c.unknown) {
      EXPECT_EQ(t.details, std::vector<std::string>{"NN"});
      // A label that can't be understood gives no valence to compare with, so the same misreading
      // must not be charged under a second term.
      EXPECT_EQ(term(p, "over_valence").count, 0) << "counted once, as unknown";
      scoreWithN = p.score;
    } else {
      EXPECT_EQ(p.score, 0.0) << found(p);
      scoreWithH = p.score;
    }
  }
  // What matters to a caller choosing between readings is the order: the misread label must come
  // out worse than the right one.
  EXPECT_GT(scoreWithN, scoreWithH);
}

TEST(Plausibility, PiecesBeyondTheLargestAndIsolatedAtomsAreFound) {
  Drawing d;
  d.ring(100, 100, SINGLE, DOUBLE);
  // A stray line beside the ring: atoms 7 and 8.
  Skeleton::Vertex stray = d.at(300, 100);
  // Two bonded atoms form a piece of their own.
  d.arm(stray, 90);
  // A speck read as an atom (9), and a counter-ion (10), which is chemistry.
  d.at(400, 400);
  // An atom without bonds is excused when its label makes it an ion, so atom 10 must appear in
  // neither list below.
  d.label(d.at(500, 100), {atom("Na", 0, 1)});

  const Plausibility p = scorePlausibility(d.m);
  // The pair counts as a piece and the speck only as an isolated atom. One stray mark is not
  // charged under both terms.
  const PlausibilityTerm pieces = term(p, "extra_fragments");
  EXPECT_EQ(pieces.count, 1);
  EXPECT_EQ(pieces.atoms, (std::vector<int>{7, 8}));
  const PlausibilityTerm isolated = term(p, "isolated_atoms");
  EXPECT_EQ(isolated.count, 1);
  EXPECT_EQ(isolated.atoms, std::vector<int>{9});
}

TEST(Plausibility, GeometryNoDrawingUsesIsFound) {
  {
    SCOPED_TRACE("a bond ten times the median");
    Drawing d;
    Skeleton::Vertex v = d.at(0, 0);
    // Four ordinary bonds hold the median at 30 px, so the fifth, of 300 px, stands out. It joins
    // atoms 5 and 6.
    for (int k = 0; k < 4; k++) v = d.arm(v, k % 2 == 0 ? 30 : -30);
    d.arm(v, 0, SINGLE, 10 * kBond);
    const PlausibilityTerm t = term(scorePlausibility(d.m), "bond_length_outliers");
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.atoms, (std::vector<int>{5, 6}));
  }
  {
    SCOPED_TRACE("bonds meeting at 20 degrees, and at 60");
    Drawing d;
    Skeleton::Vertex v = d.at(100, 100);
    d.arm(v, 0);
    d.arm(v, 20);
    // The second pair of bonds sets the other side of the limit: 60 degrees is the angle of a
    // three-membered ring and must not be flagged.
    Skeleton::Vertex w = d.at(300, 100);
    d.arm(w, 0);
    d.arm(w, 60);
    const PlausibilityTerm t = term(scorePlausibility(d.m), "acute_angles");
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.atoms, std::vector<int>{1});
  }
  {
    SCOPED_TRACE("two bond ends a tenth of a bond apart, not joined");
    Drawing d;
    Skeleton::Vertex a = d.at(100, 100);
    d.arm(a, 180);
    // The ends are 3 px apart. Each arm adds an atom right after its own end, so the ends
    // themselves are atoms 1 and 3.
    Skeleton::Vertex b = d.at(100 + 0.1 * kBond, 100);
    d.arm(b, 0);
    const Plausibility p = scorePlausibility(d.m);
    const PlausibilityTerm t = term(p, "close_vertices");
    EXPECT_EQ(t.count, 1);
    EXPECT_EQ(t.atoms, (std::vector<int>{1, 3}));
    // Joined by a bond, the same pair is a short bond instead.
    d.m.addBond(a, b, SINGLE);
    // The lengths are now 30, 30 and 3 px, so the joining bond is far below the median. The fault
    // moves from one term to the other instead of counting in both.
    const Plausibility joined = scorePlausibility(d.m);
    EXPECT_EQ(term(joined, "close_vertices").count, 0);
    EXPECT_EQ(term(joined, "bond_length_outliers").count, 1);
  }
  // A label's atom and the bond end stopped short of it lie about a quarter of a bond apart;
  // half a bond is already two atoms.
  const struct {
    double apart;
    int pairs;
  } gaps[] = {{0.26, 1}, {0.3, 1}, {0.5, 0}};
  // At 30 px a bond the gaps are 7.8, 9 and 15 px, so the limit must lie above 0.3 and no higher
  // than 0.5 of a bond.
  for (const auto &gap : gaps) {
    SCOPED_TRACE("two bond ends apart by " + std::to_string(gap.apart) + " bonds");
    Drawing d;
    Skeleton::Vertex a = d.at(100, 100);
    d.arm(a, 180);
    Skeleton::Vertex b = d.at(100 + gap.apart * kBond, 100);
    d.arm(b, 0);
    EXPECT_EQ(term(scorePlausibility(d.m), "close_vertices").count, gap.pairs);
  }
}

TEST(Plausibility, LabelsAttachedToNothingAreFound) {
  Drawing d;
  std::vector<Skeleton::Vertex> ring = d.ring(100, 100, SINGLE, DOUBLE);
  d.label(d.arm(ring[0], 0), {atom("O")});
  // Only this label is unmapped. Its detail is expected as the symbols run together, "OH".
  d.looseLabel({atom("O"), atom("H")});
  const PlausibilityTerm t = term(scorePlausibility(d.m), "unattached_labels");
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(t.details, std::vector<std::string>{"OH"});
}

TEST(Plausibility, WedgesFromNoStereoCentreAreFound) {
  for (bool fromCentre : {true, false}) {
    SCOPED_TRACE(fromCentre ? "from a carbon with three bonds" : "from a chain end");
    Drawing d;
    Skeleton::Vertex centre = d.at(100, 100);
    // With the tip at -30 degrees the three bonds are 120 degrees apart, so the two cases differ
    // only in the wedge's type and in where it begins.
    d.arm(centre, 90);
    d.arm(centre, 210);
    Skeleton::Vertex tip =
        d.at(100 + kBond * std::cos(-30 * kDegree), 100 + kBond * std::sin(-30 * kDegree));
    // The first argument of addBond is the wedge's narrow end. From the centre it starts at an
    // atom of three bonds; from the tip it starts at a chain end, atom 4, which can't be a stereo
    // centre.
    if (fromCentre)
      d.m.addBond(centre, tip, SINGLE_DOWN);
    else
      d.m.addBond(tip, centre, SINGLE_UP);
    const PlausibilityTerm t = term(scorePlausibility(d.m), "misplaced_wedges");
    EXPECT_EQ(t.count, fromCentre ? 0 : 1);
    if (!fromCentre) {
      EXPECT_EQ(t.atoms, std::vector<int>{4});
    }
  }
}

TEST(Plausibility, LinesBrokenIntoPiecesLeaveTooManyChainEnds) {
  // A star of eight arms around one atom: real molecules keep most atoms off the chain ends.
  Drawing d;
  Skeleton::Vertex centre = d.at(100, 100);
  // The inner call adds a bond from the centre and the outer one a second bond from its end. That
  // makes nine atoms with four ends, 44 %, well under the 70 % allowed.
  for (int k = 0; k < 4; k++) d.arm(d.arm(centre, 90.0 * k), 90.0 * k + 45);
  EXPECT_EQ(term(scorePlausibility(d.m), "terminal_excess").count, 0);
  // Each loose line adds two atoms, both of them ends: 4 + 8 = 12 ends among 9 + 8 = 17 atoms. The
  // excess is 12 - 11.9 = 0.1.
  for (int k = 0; k < 4; k++) d.arm(d.at(300 + 40 * k, 300), 90);
  const PlausibilityTerm t = term(scorePlausibility(d.m), "terminal_excess");
  // Four loose lines more: 12 of 17 bonded atoms are ends, a tenth of an atom above 70 %.
  EXPECT_NEAR(t.count, 12 - 0.7 * 17, 1e-9);
}

TEST(Plausibility, LettersReadAsChemistryAreFound) {
  // A chain ending in a cyclopropane drawn at the usual bond length, with an F read as B and an
  // O traced as a small square at the other end.
  Drawing d;
  Skeleton::Vertex v = d.at(100, 100);
  Skeleton::Vertex start = v;
  // The chain runs from atom 1 to atom 5, the three-membered ring adds 6 and 7, and the B is atom
  // 8. The square's new corners are therefore 9 to 11.
  for (int k = 0; k < 4; k++) v = d.arm(v, k % 2 == 0 ? 30 : -30);
  Skeleton::Vertex r1 = d.arm(v, 0);
  Skeleton::Vertex r2 = d.arm(r1, 60);
  d.m.addBond(r2, v, SINGLE);
  d.label(d.arm(start, 150), {atom("B")});
  // The sides are 12 px against the usual 30. Size is what tells a traced letter from a real small
  // ring, whose bonds here are at least a full bond long.
  const double side = 0.4 * kBond;
  Skeleton::Vertex s1 = d.arm(start, 210, SINGLE, side);
  Skeleton::Vertex s2 = d.arm(s1, 300, SINGLE, side);
  Skeleton::Vertex s3 = d.arm(s2, 30, SINGLE, side);
  // The three arms turn by 90 degrees each time, so this last side is also 12 px and closes the
  // square on atom 1.
  d.m.addBond(s3, start, SINGLE);

  const Plausibility p = scorePlausibility(d.m);
  const PlausibilityTerm loops = term(p, "letter_loops");
  EXPECT_EQ(loops.count, 1) << "the square, not the cyclopropane";
  EXPECT_EQ(loops.atoms, (std::vector<int>{1, 9, 10, 11}));
  const PlausibilityTerm uncommon = term(p, "uncommon_elements");
  EXPECT_EQ(uncommon.count, 1);
  EXPECT_EQ(uncommon.details, std::vector<std::string>{"B"});
}

TEST(Plausibility, EmptyIsTheWorstAndFaultsWeighLessInLargeDrawings) {
  Drawing empty;
  const Plausibility nothing = scorePlausibility(empty.m);
  EXPECT_EQ(nothing.score, kWorstPlausibilityScore);
  EXPECT_EQ(term(nothing, "empty").count, 1);

  // Dozens of faults never rank a reading below an empty one.
  Drawing junk;
  // The single atom keeps the drawing from being empty. Sixty unreadable labels would add up to
  // more than the worst score, which must therefore act as a cap.
  junk.at(0, 0);
  for (int k = 0; k < 60; k++) junk.looseLabel({atom("?")});
  EXPECT_EQ(scorePlausibility(junk.m).score, kWorstPlausibilityScore);

  // One five-bonded carbon costs its weight in a small drawing and half of it in one twice the
  // reference size.
  double penalty[2] = {};
  for (int size : {0, 1}) {
    Drawing d;
    Skeleton::Vertex centre = d.at(0, 0);
    for (int k = 0; k < 5; k++) d.arm(centre, 72.0 * k);
    Skeleton::Vertex v = d.at(1000, 1000);
    // Only the second drawing gets the chain: 5 + 1 + 1 = 7 atoms grow by 53 to 60. Half the
    // penalty at 60 atoms puts the reference size at 30, and below it the full weight applies.
    for (int k = 0; size == 1 && k < 53; k++) v = d.arm(v, k % 2 == 0 ? 30 : -30);
    // The chain is a second piece; only the valence term is compared.
    penalty[size] = term(scorePlausibility(d.m), "over_valence").penalty;
  }
  EXPECT_GT(penalty[0], 0.0);
  EXPECT_NEAR(penalty[1], penalty[0] / 2, 1e-9);
}

TEST(Plausibility, JsonIsCompactEscapedAndWellFormed) {
  Plausibility p;
  // The score has no relation to the terms below, which shows that the writer prints what it is
  // given and doesn't add it up again.
  p.score = 4.5;
  PlausibilityTerm t;
  t.name = "unknown_label";
  t.weight = 3;
  t.count = 1.5;
  // Needs more than four decimals so that the expected 0.3333 proves the rounding.
  t.penalty = 0.33333333;
  t.atoms = {2, 7};
  t.details = {"CO2\\S1-", "say \"N\"", std::string("\x01\xe9", 2)};
  p.terms.push_back(t);
  // Nothing was found for this term, yet it must still be written, with empty arrays in place of
  // its lists.
  p.terms.push_back(PlausibilityTerm{"empty", 100, 0, 0, {}, {}});
  EXPECT_EQ(plausibilityToJson(p),
            R"({"score":4.5,"terms":[{"name":"unknown_label","weight":3,"count":1.5,)"
            R"("penalty":0.3333,"atoms":[2,7],"details":["CO2\\S1-","say \"N\"","\u0001\u00e9"]},)"
            R"({"name":"empty","weight":100,"count":0,"penalty":0,"atoms":[],"details":[]}]})");

  // A real score of a faulty reading, every term present once.
  Drawing d;
  std::vector<Skeleton::Vertex> ring = d.ring(100, 100, SINGLE, DOUBLE);
  d.label(d.arm(ring[0], 0), {atom("N"), atom("N")});
  // The length is in pixels, not bonds, so the new atom lies almost on top of ring[1] and gives
  // the geometry terms something to report.
  d.arm(ring[1], 60, SINGLE, 0.1);
  d.looseLabel({atom("?"), atom("O", 2)});
  const std::string json = plausibilityToJson(scorePlausibility(d.m));
  // The exact text was compared above; here only the form is checked, so weights and limits may
  // change without breaking this part.
  EXPECT_TRUE(JsonChecker(json).valid()) << json;
  for (const char *name :
       {"empty", "over_valence", "unknown_label", "extra_fragments", "isolated_atoms",
        "bond_length_outliers", "acute_angles", "close_vertices", "unattached_labels",
        "misplaced_wedges", "terminal_excess"})
    EXPECT_NE(json.find(std::string("\"name\":\"") + name + "\""), std::string::npos) << name;
}

TEST(Plausibility, LostSecondLinesOfRingsAndCarbonylsAreFound) {
  // A benzene ring read with one double bond lost, beside one read whole.
  Drawing broken;
  std::vector<Skeleton::Vertex> ring = broken.ring(100, 100, DOUBLE, SINGLE);
  // Relies on a vertex listing its bonds in the order they were added. For ring[4] that is the
  // single bond from ring[3], then the double bond to ring[5]. Making the latter single leaves two
  // neighbouring carbons without a double bond.
  broken.m.setBondType(broken.m.getIncidentEdges(ring[4])[1], SINGLE);
  EXPECT_EQ(term(scorePlausibility(broken.m), "broken_aromatics").count, 1);
  Drawing whole;
  whole.ring(100, 100, DOUBLE, SINGLE);
  EXPECT_EQ(term(scorePlausibility(whole.m), "broken_aromatics").count, 0);

  // Not flagged: the open pair holds a stereo bond, or one of its atoms has no room (NH).
  Drawing wedged;
  ring = wedged.ring(100, 100, DOUBLE, SINGLE);
  wedged.m.setBondType(wedged.m.getIncidentEdges(ring[4])[1], SINGLE);
  // The wedge marks ring[4] as a drawn stereo centre, so its single bonds are meant and no double
  // bond was lost there.
  wedged.arm(ring[4], 0, SINGLE_UP);
  EXPECT_EQ(term(scorePlausibility(wedged.m), "broken_aromatics").count, 0);
  Drawing dihydro;
  ring = dihydro.ring(100, 100, DOUBLE, SINGLE);
  dihydro.m.setBondType(dihydro.m.getIncidentEdges(ring[4])[1], SINGLE);
  // Two ring bonds and the hydrogen already fill nitrogen's three, so a double bond could not be
  // put back here.
  dihydro.label(ring[4], {atom("N"), atom("H")});
  EXPECT_EQ(term(scorePlausibility(dihydro.m), "broken_aromatics").count, 0);

  // A thiophene with the double bond beside its S lost, and the same ring read whole.
  for (bool lost : {true, false}) {
    Drawing thiophene;
    std::vector<Skeleton::Vertex> five;
    for (int k = 0; k < 5; k++)
      five.push_back(thiophene.at(100 + kBond * std::cos(72.0 * k * kDegree),
                                  100 + kBond * std::sin(72.0 * k * kDegree)));
    // The fourth bond joins five[3] and five[4], the latter next to the S at five[0]. Losing it
    // leaves those two carbons open, while the S needs no double bond of its own.
    const BondType types[] = {SINGLE, DOUBLE, SINGLE, lost ? SINGLE : DOUBLE, SINGLE};
    for (int k = 0; k < 5; k++) thiophene.m.addBond(five[k], five[(k + 1) % 5], types[k]);
    thiophene.label(five[0], {atom("S")});
    EXPECT_EQ(term(scorePlausibility(thiophene.m), "broken_aromatics").count, lost ? 1 : 0);
  }

  // C(OH)OH where a carboxylic acid was drawn; the acid read whole is not flagged.
  for (BondType first : {SINGLE, DOUBLE}) {
    Drawing acid;
    // The carbon has bonds at 180, 60 and -60 degrees, two of them to oxygens. Read with `first`
    // as SINGLE it has no double bond at all, which is the sign of a lost C=O line.
    Skeleton::Vertex c = acid.arm(acid.at(100, 100), 0);
    acid.label(acid.arm(c, 60, first), {atom("O")});
    acid.label(acid.arm(c, -60), {atom("O"), atom("H")});
    EXPECT_EQ(term(scorePlausibility(acid.m), "split_carbonyls").count, first == SINGLE ? 1 : 0);
  }
  // An amide whose C=O line was lost reads as HN-C-OH; an alcohol beside a carbon is left alone.
  for (bool nitrogen : {true, false}) {
    Drawing amide;
    Skeleton::Vertex c = amide.arm(amide.at(100, 100), 0);
    amide.label(amide.arm(c, 60), {atom("O")});
    Skeleton::Vertex n = amide.arm(c, -60);
    // Without the label this atom is a plain carbon, so the same shape is an ordinary alcohol. The
    // nitrogen beside the C-O is what makes a lost double bond likely.
    if (nitrogen) amide.label(n, {atom("N"), atom("H")});
    EXPECT_EQ(term(scorePlausibility(amide.m), "split_carbonyls").count, nitrogen ? 1 : 0);
  }
}
