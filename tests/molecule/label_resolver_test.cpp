/*
 * Checks that a label's text, the orders of its bonds and the side they come from lead to the
 * expected chemical reading. Cases are short strings: atomsOf turns one into a Superatom's atoms,
 * the resolver reads them, and describe flattens the LabelReading into one line that is compared
 * whole. The fixture shares one dictionary between test and resolver, so groups loaded during a
 * test count in later readings. The speller's tests ask for spellings directly, and the last test
 * places labels on a Molecule's vertices, so that orders and sides come from the graph.
 */
#include "molecule/label_resolver.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "molecule/group_dictionary.h"
#include "molecule/label_speller.h"
#include "molecule/molecule.h"
#include "support/session_fixture.h"

using namespace varlo;

namespace {

// The atoms of a label as label reading gives them: a capital (or a stray lower-case letter)
// starts an atom, a lower-case letter after a capital is its second letter, digits its count,
// signs its charge; '^' and digits before a capital its mass number.
std::vector<Atom> atomsOf(const std::string &text) {
  // A count or sign goes to the last atom made, so the text has to begin with a letter, a '?' or a
  // '^' mass number.
  std::vector<Atom> atoms;
  // Holds a mass number until the atom it belongs to is made.
  int isotope = 0;
  for (std::size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '^') {
      while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
        isotope = isotope * 10 + (text[++i] - '0');
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // Builds the number digit by digit: the H of "C6H11" gets 1, then 1 * 10 + 1 = 11. A count
      // of 0 means that no number was written.
      atoms.back().count = atoms.back().count * 10 + (c - '0');
    } else if (c == '+' || c == '-') {
      // Signs add up, one unit apiece, on the last atom: in "CO2-" the minus lands on the O that
      // already has count 2.
      atoms.back().charge += c == '+' ? 1 : -1;
    } else if (std::islower(static_cast<unsigned char>(c)) && !atoms.empty() &&
               std::isupper(static_cast<unsigned char>(atoms.back().labelFirst)) &&
               atoms.back().labelSecond == 0 && atoms.back().count == 0 &&
               text[i - 1] == atoms.back().labelFirst) {
      // The letter must directly follow its capital. "CHs" therefore gives C and an atom "Hs", as
      // a misread 3 would, while the t of "tBu" has no capital before it and becomes an atom of
      // its own.
      atoms.back().labelSecond = c;
    } else {
      Atom atom;
      atom.labelFirst = c;
      atom.isotope = isotope;
      // Cleared so that the mass stays with one atom: in "^13CH3" the C gets 13 and the H gets
      // none.
      isotope = 0;
      atoms.push_back(atom);
    }
  }
  return atoms;
}

const char *kindName(LabelReading::Kind kind) {
  switch (kind) {
    case LabelReading::Kind::Element:
      return "element";
    case LabelReading::Kind::Group:
      return "group";
    case LabelReading::Kind::RGroup:
      return "rgroup";
    case LabelReading::Kind::Variable:
      return "variable";
    case LabelReading::Kind::Unknown:
      return "unknown";
  }
  return "?";
}

// "kind text formula@attachment": the formula counts the atoms by symbol, charges and R-group
// numbers included ("C1 O2@C", "N+1 O-1 O1@N+1").
std::string describe(const LabelReading &r) {
  // A single element carries no text of its own, which is why expected strings such as "element
  // C1@C" have two spaces.
  std::string text = std::string(kindName(r.kind)) + " " + r.text;
  if (r.kind == LabelReading::Kind::RGroup) return text + " " + std::to_string(r.rgroup);
  // Variables and unknown labels end here. The return also keeps the attachment index below from
  // being used on an empty atom list.
  if (r.fragment.atoms.empty()) return text;
  auto name = [](const FragmentAtom &a) {
    std::string n = a.symbol;
    if (a.isotope) n = "^" + std::to_string(a.isotope) + n;
    // std::to_string writes a minus itself, so a plus is added for positive charges only. The atom
    // count follows directly: one N with charge 1 appears as "N+11" in the formula and as "N+1"
    // after the '@'.
    if (a.charge) n += (a.charge > 0 ? "+" : "") + std::to_string(a.charge);
    if (a.rgroup) n += std::to_string(a.rgroup);
    return n;
  };
  // The map sorts by name, so the text does not depend on the order of the fragment's atoms.
  // Charged atoms count apart from neutral ones: a nitro group gives "N+11 O1 O-11".
  std::map<std::string, int> counts;
  for (const FragmentAtom &a : r.fragment.atoms) counts[name(a)]++;
  text += " ";
  for (const auto &entry : counts) text += entry.first + std::to_string(entry.second) + " ";
  // Turns the space after the last count into the separator before the attachment atom.
  text.back() = '@';
  return text + name(r.fragment.atoms[static_cast<std::size_t>(r.fragment.attachment)]);
}

// Reads labels without a molecule: the bonds are given as a list of orders and a side.
class LabelResolverTest : public ::testing::Test {
 protected:
  // The list has one order per bond: {1, 1} is two single bonds, {2} one double bond. The label
  // stays in its left-to-right spelling even with fromRight set.
  std::string read(const std::string &text, std::vector<int> orders = {1}, bool fromRight = false) {
    Superatom satom;
    satom.atoms = atomsOf(text);
    return describe(resolver.resolve(satom, orders, fromRight));
  }

  struct ReadCase {
    const char *label;
    std::vector<int> orders;
    bool fromRight;
    const char *expected;
  };
  void expectReadings(const std::vector<ReadCase> &cases) {
    for (const ReadCase &c : cases)
      EXPECT_EQ(read(c.label, c.orders, c.fromRight), c.expected) << c.label;
  }

  // Must stay declared before the resolver, because members are initialised in declaration order
  // and the resolver is built from this dictionary.
  GroupDictionary groups = GroupDictionary::builtIn();
  LabelResolver resolver{groups};
};

}  // namespace

TEST(LabelSpeller, ReadingAsReadComesFirstThenFewerEdits) {
  const std::vector<LabelSpeller::Spelling> s = LabelSpeller::spellings("CE3");
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].text, "CE3");
  EXPECT_EQ(s[0].edits, 0);
  std::set<std::string> seen;
  // Starting from 0 and raised at each step, this makes the loop check that the edits never fall
  // from one spelling to the next.
  int previous = 0;
  // Without this flag the loop would also pass if CF3 were missing from the list.
  bool foundCF3 = false;
  for (const LabelSpeller::Spelling &spelling : s) {
    EXPECT_TRUE(seen.insert(spelling.text).second) << spelling.text << " twice";
    EXPECT_GE(spelling.edits, previous);
    EXPECT_LE(spelling.edits, LabelSpeller::kMaxEdits);
    previous = spelling.edits;
    if (spelling.text == "CF3") {
      foundCF3 = true;
      EXPECT_EQ(spelling.edits, 1);
    }
  }
  EXPECT_TRUE(foundCF3);
}

TEST(LabelSpeller, KnowsTheConfusionsOfRealDrawings) {
  // Stops at the first match, which is enough as no spelling comes twice. A spelling that is
  // missing counts as a failure, like one with the wrong number of edits.
  auto oneEditAway = [](const std::string &read, const std::string &meant) {
    for (const LabelSpeller::Spelling &s : LabelSpeller::spellings(read))
      if (s.text == meant) return s.edits == 1;
    return false;
  };
  // One edit may change the length: "FC" gains a 3, and the M of "M2" becomes the two letters CH.
  const std::pair<const char *, const char *> pairs[] = {
      {"NN", "NH"},  {"CN3", "CH3"},   {"CE3", "CF3"},   {"CL3", "CF3"}, {"F9C", "F3C"},
      {"CI", "Cl"},  {"C1", "Cl"},     {"0Me", "OMe"},   {"5Me", "SMe"}, {"8n", "Bn"},
      {"FC", "F3C"}, {"CO2N", "CO2H"}, {"?O2H", "CO2H"}, {"M2", "CH2"},
      {"CHs", "CH3"},
  };
  for (const auto &p : pairs) EXPECT_TRUE(oneEditAway(p.first, p.second)) << p.first;
  for (const LabelSpeller::Spelling &s : LabelSpeller::spellings("?OH")) {
    if (s.text == "COH") {
      EXPECT_TRUE(s.guessed);
    }
  }
  // Nothing is guessed without two letters read to check it against.
  for (const LabelSpeller::Spelling &s : LabelSpeller::spellings("?O")) EXPECT_FALSE(s.guessed);
  // An N can be a misread H, so a short run of them would have other spellings. A single result
  // shows that text this long is not varied at all.
  EXPECT_EQ(LabelSpeller::spellings(std::string(30, 'N')).size(), 1u);
}

TEST_F(LabelResolverTest, GroupsAreReadInTheirDrawingDirection) {
  // Hydrogens are left out of the formulas. The side alone can move the attachment: "SCN" holds on
  // by its S with the bond on the left and by its N with the bond on the right.
  const struct {
    const char *label;
    bool fromRight;
    const char *expected;
  } cases[] = {
      {"CO2H", false, "group CO2H C1 O2@C"},
      {"HO2C", true, "group HO2C C1 O2@C"},
      {"COOH", false, "group COOH C1 O2@C"},
      {"HOOC", true, "group HOOC C1 O2@C"},
      {"OMe", false, "group OMe C1 O1@O"},
      {"MeO", true, "group MeO C1 O1@O"},
      {"NO2", false, "group NO2 N+11 O1 O-11@N+1"},
      {"O2N", true, "group O2N N+11 O1 O-11@N+1"},
      {"CF3", false, "group CF3 C1 F3@C"},
      {"F3C", true, "group F3C C1 F3@C"},
      {"NHBoc", false, "group NHBoc C5 N1 O2@N"},
      {"BocHN", true, "group BocHN C5 N1 O2@N"},
      {"EtO2C", true, "group EtO2C C3 O2@C"},
      {"SCN", false, "group SCN C1 N1 S1@S"},
      {"SCN", true, "group SCN C1 N1 S1@N"},
      {"CN", false, "group CN C1 N1@C"},
      {"NC", true, "group NC C1 N1@C"},
      {"Me", false, "group Me C1@C"},
      {"Ph", true, "group Ph C6@C"},
      {"tBu", false, "group tBu C4@C"},
      {"Ac", false, "group Ac C2 O1@C"},
  };
  for (const auto &c : cases) EXPECT_EQ(read(c.label, {1}, c.fromRight), c.expected) << c.label;
}

TEST_F(LabelResolverTest, CondensedFormulasNeedTheHydrogensReadersInfer) {
  // The bond orders decide whether a formula fits. "NHMe" with two bonds would give its N four,
  // and "CO2H" on a double bond would give its carbon five, so both stay unknown.
  expectReadings({
      {"CH2OH", {1}, false, "group CH2OH C1 O1@C"},
      {"HOH2C", {1}, true, "group HOH2C C1 O1@C"},
      {"OCH3", {1}, false, "group OCH3 C1 O1@O"},
      {"H3CO", {1}, true, "group H3CO C1 O1@O"},
      {"NMe2", {1}, false, "group NMe2 C2 N1@N"},
      {"NHMe", {1, 1}, false, "unknown NHMe"},
      {"CH2CH2OH", {1}, false, "group CH2CH2OH C2 O1@C"},
      {"CH2Ph", {1}, false, "group CH2Ph C7@C"},
      {"CCl3", {1}, false, "group CCl3 C1 Cl3@C"},
      {"NH3+", {1}, false, "element  N+11@N+1"},
      {"NMe3+", {1}, false, "group NMe3+ C3 N+11@N+1"},
      {"CO2-", {1}, false, "group CO2- C1 O1 O-11@C"},
      {"^13CH3", {1}, false, "element  ^13C1@^13C"},
      {"NOH", {2}, false, "group NOH N1 O1@N"},
      {"OR1", {1}, false, "group OR1 O1 R#11@O"},
      {"OAr", {1}, false, "group OAr *1 O1@O"},
      {"CO2H", {2}, false, "unknown CO2H"},
      {"OMe", {1, 1}, false, "unknown OMe"},
  });
}

// "describe>second": the reading, then the symbol of the atom the right bonds reach.
TEST_F(LabelResolverTest, LabelsBetweenBondsOnEitherSideAreChainsFromOneToTheOther) {
  // Both lists count towards the valence of their end atom: the last C of "CO2C" has one bond to
  // the chain and three on the right, four together.
  const struct {
    const char *label;
    std::vector<int> left, right;
    const char *expected;
  } cases[] = {
      {"CONH", {1}, {1}, "group CONH C1 N1 O1@C>N"},
      {"HNOC", {1}, {1}, "group HNOC C1 N1 O1@N>C"},
      {"CO2CH2", {1}, {1}, "group CO2CH2 C2 O2@C>C"},
      {"CO2C", {1}, {1, 1, 1}, "group CO2C C2 O2@C>C"},
      {"CH2OCH2", {1}, {1}, "group CH2OCH2 C2 O1@C>C"},
      {"OCH2O", {1}, {1}, "group OCH2O C1 O2@O>O"},
      {"CONH", {2}, {1}, "none"},    // the carbon would have five bonds
      {"CONH2", {1}, {1}, "none"},   // the N would have four
      {"NH", {1}, {1}, "none"},      // one heavy atom makes no chain
      {"CONH", {1}, {}, "none"},     // nothing on the right
      {"CO2CH3", {1}, {1}, "none"},  // a methyl ends the chain
  };
  for (const auto &c : cases) {
    Superatom satom;
    satom.atoms = atomsOf(c.label);
    LabelReading reading;
    const bool read = resolver.resolveLinker(satom, c.left, c.right, reading);
    const Fragment &f = reading.fragment;
    // The second attachment is looked up only after a successful reading, since it indexes the
    // fragment's atoms.
    const std::string got = read ? describe(reading) + ">" +
                                       f.atoms[static_cast<std::size_t>(f.secondAttachment)].symbol
                                 : "none";
    EXPECT_EQ(got, c.expected) << c.label;
  }
}

TEST_F(LabelResolverTest, WholeHydrocarbonFormulasAreChainsOrRings) {
  // A chain of n carbons with one open bond has 2n + 1 hydrogens, so C8 needs 17. One ring takes
  // two away: C6H11 has 2 * 6 - 1. C8H16 fits neither count.
  expectReadings({
      {"C2H5", {1}, false, "group C2H5 C2@C"},
      {"H17C8", {1}, true, "group H17C8 C8@C"},
      {"C3H7", {1}, false, "group C3H7 C3@C"},
      {"C6H5", {1}, false, "group C6H5 C6@C"},
      {"C6H11", {1}, false, "group C6H11 C6@C"},
      // No alkyl: the hydrogens do not fit a chain, or its bond is no single one.
      {"C8H16", {1}, false, "unknown C8H16"},
      {"C2H5", {2}, false, "unknown C2H5"},
      {"C2H5", {1, 1}, false, "unknown C2H5"},
      {"C5H5", {1}, false, "unknown C5H5"},
  });
}

TEST_F(LabelResolverTest, MisreadLabelsAreSpeltByTheirLikeliestFittingReading) {
  // The expected text is the corrected spelling, not the one read. A carbon, nitrogen or oxygen
  // left with nothing but hydrogens is reported as an element, so "CN3", meant as CH3, gives
  // "element  C1@C".
  const struct {
    const char *label;
    std::vector<int> orders;
    bool fromRight;
    const char *expected;
  } cases[] = {
      {"CE3", {1}, false, "group CF3 C1 F3@C"},
      {"E3C", {1}, true, "group F3C C1 F3@C"},
      {"F9C", {1}, true, "group F3C C1 F3@C"},
      {"NNAc", {1}, false, "group NHAc C2 N1 O1@N"},
      {"NNBoc", {1}, false, "group NHBoc C5 N1 O2@N"},
      {"CONN2", {1}, false, "group CONH2 C1 N1 O1@C"},
      {"OCN3", {1}, false, "group OCH3 C1 O1@O"},
      {"CN3", {1}, false, "element  C1@C"},
      {"N3C", {1}, true, "element  C1@C"},
      {"NN2", {1}, false, "element  N1@N"},
      {"NN", {1, 1}, false, "element  N1@N"},
      {"ON", {1}, false, "element  O1@O"},
      // On the right, "NO" is a misread HO: drawing programs write a nitroso group there as ON.
      {"NO", {1}, true, "element  O1@O"},
      {"NO", {1}, false, "group NO N1 O1@N"},
      {"CI", {1}, false, "element  Cl1@Cl"},
      {"?O2H", {1}, false, "group CO2H C1 O2@C"},
      {"M3", {1}, false, "element  C1@C"},
      {"M", {1, 1, 1}, false, "element  C1@C"},
      {"Me", {1}, false, "group Me C1@C"},
      {"CHs", {1}, false, "element  C1@C"},
      {"HsC", {1}, true, "element  C1@C"},
      // Oxygens counted after a sulfur are double bonds: a sulfonyl between two bonds, read
      // either way; a Q that an O2 makes; a sulfonyl has no room for one bond only.
      {"SO2", {1, 1}, false, "group SO2 O2 S1@S"},
      {"O2S", {1, 1}, true, "group O2S O2 S1@S"},
      {"SO2CH3", {1}, false, "group SO2CH3 C1 O2 S1@S"},
      {"SQ", {1, 1}, false, "group SO2 O2 S1@S"},
      {"SO2", {1}, false, "unknown SO2"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(read(c.label, c.orders, c.fromRight), c.expected) << c.label;
}

TEST_F(LabelResolverTest, RGroupsVariablesAndUnknownLabels) {
  // Builds the atom directly so that count and charge can be set apart. A positive charge without
  // a count serves as the number: charge 2 reads as R2. A count of 100 is unknown, and its text
  // stops at R99.
  auto rLabel = [this](int count, int charge) {
    Superatom satom;
    Atom r;
    r.labelFirst = 'R';
    r.count = count;
    r.charge = charge;
    satom.atoms.push_back(r);
    return describe(resolver.resolve(satom, {1}, false));
  };
  EXPECT_EQ(rLabel(0, 0), "rgroup R 0");
  EXPECT_EQ(rLabel(1, 0), "rgroup R1 1");
  EXPECT_EQ(rLabel(0, 2), "rgroup R2 2");
  EXPECT_EQ(rLabel(99, 0), "rgroup R99 99");
  EXPECT_EQ(rLabel(100, 0), "unknown R99");
  EXPECT_EQ(rLabel(0, -1), "unknown R");
  for (const char *variable : {"X", "Y", "Z", "Ar", "Het", "Q", "L", "A"})
    EXPECT_EQ(read(variable), std::string("variable ") + variable);
  EXPECT_EQ(read("Ar1"), "variable Ar1");
  EXPECT_EQ(read("Xq?"), "unknown Xq?");
  EXPECT_EQ(read("?"), "unknown ?");
  // An empty label has no atoms and still gets a reading: unknown, with empty text.
  EXPECT_EQ(read(""), "unknown ");
}

TEST_F(LabelResolverTest, OneElementIsWrittenAsBeforeWhereReadersAllowIt) {
  // Charge and bond orders are weighed together: N+ takes four single bonds, O+ three, and S takes
  // orders 2, 2, 1 and 1, six in sum.
  EXPECT_EQ(read("Cl"), "element  Cl1@Cl");
  EXPECT_EQ(read("N+", {1, 1, 1, 1}), "element  N+11@N+1");
  EXPECT_EQ(read("^15N"), "element  ^15N1@^15N");
  EXPECT_EQ(read("Os"), "element  Os1@Os");
  EXPECT_EQ(read("S", {2, 2, 1, 1}), "element  S1@S");
  EXPECT_EQ(read("O+", {1, 1, 1}), "element  O+11@O+1");
  // Bonds beyond every valence readers allow mean a misread or misplaced label.
  EXPECT_EQ(read("O", {1, 1, 1}), "unknown O");
  EXPECT_EQ(read("H", {1, 1}), "unknown H");
  EXPECT_EQ(read("Cl", {1, 1}), "unknown Cl");
  EXPECT_EQ(read("N", {2, 2}), "unknown N");
}

TEST_F(LabelResolverTest, HostGroupsAndReadingsTakePart) {
  // The first line defines a group by its structure, with '*' where the bond attaches: one CH2,
  // six ring carbons and two OMe make C9 O2. The second maps a misreading to its meaning. Neither
  // applies to the reversed text, as the bmD and eNN cases show.
  groups.loadText("Dmb *Cc1ccc(OC)cc1OC\nNNe = NMe2\n", "host");
  EXPECT_EQ(read("Dmb"), "group Dmb C9 O2@C");
  EXPECT_EQ(read("bmD", {1}, true), "unknown bmD");
  EXPECT_EQ(read("NNe"), "group NMe2 C2 N1@N");
  EXPECT_EQ(read("eNN", {1}, true), "unknown eNN");
}

// Reads labels in place on a molecule's graph, where neighbours' positions supply the side that
// the other fixture is given by hand.
class LabelResolverMoleculeTest : public SessionTest {};

TEST_F(LabelResolverMoleculeTest, VerticesAreReadWithTheBondsAtTheirPlace) {
  const GroupDictionary groups = GroupDictionary::builtIn();
  const LabelResolver resolver(groups);
  Molecule m;
  m.setInitialAvgBondLength(40);
  const Skeleton::Vertex left = m.addVertex(Vec2d(100, 100)), right = m.addVertex(Vec2d(300, 100));
  const Skeleton::Vertex a = m.addVertex(Vec2d(140, 100)), b = m.addVertex(Vec2d(260, 100));
  m.addBond(left, a, SINGLE);
  m.addBond(right, b, SINGLE);
  // Both labels hold the same atoms "SCN", so the different attachments expected below can come
  // only from where the bonds lie.
  Label scn;
  scn.rect = Rectangle(142, 92, 36, 16);  // bond from the left
  scn.satom.atoms = atomsOf("SCN");
  Label ncs;
  ncs.rect = Rectangle(222, 92, 36, 16);  // bond from the right
  ncs.satom.atoms = atomsOf("SCN");
  m.getLabels().push_back(scn);
  // This address is kept while another label is pushed, so the label container must not move its
  // elements when it grows at the end.
  m.getMappedLabels()[a] = &m.getLabels().back();
  m.getLabels().push_back(ncs);
  m.getMappedLabels()[b] = &m.getLabels().back();
  EXPECT_EQ(describe(resolver.resolve(m, a)), "group SCN C1 N1 S1@S");
  EXPECT_EQ(describe(resolver.resolve(m, b)), "group SCN C1 N1 S1@N");
  // A vertex without a label is a carbon, and its reading has no text.
  EXPECT_EQ(describe(resolver.resolve(m, left)), "element  C1@C");
  EXPECT_EQ(resolver.countUnknown(m), 0);
  // Changed in place through the map: the next call has to see the new atoms, so readings cannot
  // be kept from earlier calls.
  m.getMappedLabels()[b]->satom.atoms = atomsOf("Qq?");
  EXPECT_EQ(resolver.countUnknown(m), 1);
  // A label that makes no sense on one atom, with bonds from both sides, links them: the bond
  // from the right reaches the chain's other end. With both bonds on one side it stays unknown.
  const Skeleton::Edge toLeft = m.addBond(b, m.addVertex(Vec2d(200, 100)), SINGLE);
  m.getMappedLabels()[b]->satom.atoms = atomsOf("CONH");
  const LabelReading linker = resolver.resolve(m, b);
  EXPECT_EQ(describe(linker), "group CONH C1 N1 O1@C");
  // Lists the neighbours whose bonds go to the chain's second attachment, here the N. The bond to
  // the vertex at x = 200 stays on the C.
  EXPECT_EQ(linker.linkedNeighbours, std::vector<Skeleton::Vertex>{right});
  m.removeBond(toLeft);
  m.addBond(b, m.addVertex(Vec2d(420, 100)), SINGLE);
  EXPECT_EQ(describe(resolver.resolve(m, b)), "unknown CONH");
  // Makes this label unreadable again, so that it is one of the two unknowns counted at the end.
  m.getMappedLabels()[b]->satom.atoms = atomsOf("Qq?");
  // A carbon with five bonds is no carbon a reader accepts.
  for (int i = 0; i < 4; i++) m.addBond(left, m.addVertex(Vec2d(100 + i, 140)), SINGLE);
  // The bond to the first label and the four just added make five. The text is empty because no
  // label stands here.
  EXPECT_EQ(describe(resolver.resolve(m, left)), "unknown ");
  EXPECT_EQ(resolver.countUnknown(m), 2);
}
