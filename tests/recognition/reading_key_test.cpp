#include "recognition/reading_key.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/label_atom.h"

using namespace varlo;

namespace {

using test::atom;

// What may change from one reading of a drawing to another.
struct Shape {
  bool reversed = false;  // atoms made, and plain bonds drawn, in the other order
  double shift = 0;       // where on the page
  std::vector<Atom> hydroxyl = {atom('O'), atom('H')};
  BondType carbonyl = DOUBLE;
  bool wedgeFromCentre = true;
  int nitrogenCharge = 0;
  bool extraMethyl = false;
};

// N-C(=O)(-O-H) with a wedge from the carbon to a methyl: a reading as a pass leaves it.
std::uint64_t keyOf(const Shape &shape) {
  Molecule m;
  std::vector<Skeleton::Vertex> v(5);
  const std::vector<Vec2d> at = {Vec2d(10, 10), Vec2d(40, 10), Vec2d(55, 35), Vec2d(55, -15),
                                 Vec2d(70, 10)};
  for (int k = 0; k < 5; k++) {
    const int i = shape.reversed ? 4 - k : k;
    v[static_cast<size_t>(i)] = m.addVertex(
        Vec2d(at[static_cast<size_t>(i)].x + shape.shift, at[static_cast<size_t>(i)].y));
  }
  auto bond = [&](int a, int b, BondType type) {
    if (shape.reversed && type != SINGLE_UP && type != SINGLE_DOWN) std::swap(a, b);
    m.addBond(v[static_cast<size_t>(a)], v[static_cast<size_t>(b)], type);
  };
  bond(0, 1, SINGLE);
  bond(1, 2, shape.carbonyl);
  bond(1, 3, SINGLE);
  if (shape.wedgeFromCentre)
    bond(1, 4, SINGLE_UP);
  else
    bond(4, 1, SINGLE_UP);
  if (shape.extraMethyl) m.addBond(v[4], m.addVertex(Vec2d(90, 10)), SINGLE);
  const auto label = [&](int i, const std::vector<Atom> &atoms) {
    m.getLabels().emplace_back();
    m.getLabels().back().satom.atoms = atoms;
    m.getMappedLabels()[v[static_cast<size_t>(i)]] = &m.getLabels().back();
  };
  label(0, {atom('N', 0, shape.nitrogenCharge)});
  label(2, {atom('O')});
  label(3, shape.hydroxyl);
  return readingKey(m);
}

}  // namespace

TEST(ReadingKey, TheSameReadingWhereverAndHoweverItWasMade) {
  const std::uint64_t key = keyOf(Shape());
  Shape other;
  other.reversed = true;
  other.shift = 300;
  other.hydroxyl = {atom('H'), atom('O')};
  EXPECT_EQ(keyOf(other), key);
  // The hydrogen a label writes beside its atom is the atom's own: O and OH read alike.
  other.hydroxyl = {atom('O')};
  EXPECT_EQ(keyOf(other), key);
}

TEST(ReadingKey, ReadingsThatDifferGetOtherKeys) {
  struct Case {
    const char *name;
    std::function<void(Shape &)> change;
  };
  const std::vector<Case> cases = {
      {"a label",
       [](Shape &s) {
         s.hydroxyl = {atom('S'), atom('H')};
       }},
      {"a two-letter label", [](Shape &s) { s.hydroxyl = {atom('C', 'l')}; }},
      {"a count",
       [](Shape &s) {
         s.hydroxyl = {atom('O'), atom('C', 0, 0, 0, 1), atom('H', 0, 0, 0, 3)};
       }},
      {"a charge", [](Shape &s) { s.nitrogenCharge = 1; }},
      {"a bond order", [](Shape &s) { s.carbonyl = SINGLE; }},
      {"a wedge turned", [](Shape &s) { s.wedgeFromCentre = false; }},
      {"an atom more", [](Shape &s) { s.extraMethyl = true; }},
  };
  const std::uint64_t key = keyOf(Shape());
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Shape changed;
    k.change(changed);
    EXPECT_NE(keyOf(changed), key);
  }
}
