#include "recognition/label_stubs.h"

#include <algorithm>
#include <vector>

#include "molecule/elements.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// Bonds shorter than this share of the drawing's bond length are no bonds of the drawing.
constexpr double kStubShare = 0.35;

int orderOf(BondType type) {
  if (type == DOUBLE) return 2;
  if (type == TRIPLE) return 3;
  return 1;
}

// Whether the label's one heavy atom, with its H and the bonds of `atom` less `less` orders,
// keeps to a valence of its element. Labels of several heavy atoms and elements without a rule
// tell nothing, and count as keeping.
bool keepsValence(const Molecule &m, const Skeleton::Vertex &atom, const Label &label, int less) {
  const Atom *heavy = nullptr;
  int hydrogens = 0;
  for (const Atom &a : label.satom.atoms) {
    if (symbolOf(a) == "H") {
      hydrogens += a.count > 0 ? a.count : 1;
    } else if (heavy != nullptr) {
      return true;
    } else {
      heavy = &a;
    }
  }
  if (heavy == nullptr || !Elements::hasValenceRule(symbolOf(*heavy))) return true;
  int sum = hydrogens - less;
  for (const Skeleton::Edge &e : m.getIncidentEdges(atom)) sum += orderOf(m.getBondType(e));
  return Elements::implicitHydrogens(symbolOf(*heavy), heavy->charge, sum) >= 0;
}

}  // namespace

int LabelStubs::remove(int capHeight, Molecule &m) {
  if (capHeight <= 0) return 0;
  const double bond = m.drawingBondLength();
  if (!(bond > 0)) return 0;
  int removed = 0;
  for (const Skeleton::Vertex &v : m.getVertices()) {
    if (!m.containsVertex(v) || m.getDegree(v) != 1 || m.getMappedLabels().count(v) != 0) continue;
    const Skeleton::Edge e = m.getIncidentEdges(v).front();
    if (!(m.getBondInfo(e).length < kStubShare * bond)) continue;
    const auto label = m.getMappedLabels().find(m.getOtherEnd(e, v));
    if (label == m.getMappedLabels().end() || label->second == nullptr) continue;
    if (Algebra::distance2rect(m.getVertexPos(v), label->second->rect) > capHeight) continue;
    // Only a stub the atom has a bond too many with.
    const int order = orderOf(m.getBondType(e));
    if (keepsValence(m, label->first, *label->second, 0) ||
        !keepsValence(m, label->first, *label->second, order))
      continue;
    m.removeVertex(v);
    removed++;
  }
  return removed;
}

}  // namespace varlo
