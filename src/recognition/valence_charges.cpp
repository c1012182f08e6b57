#include "recognition/valence_charges.h"

#include <set>
#include <vector>

namespace varlo {

namespace {

// The atom of a label that holds a bare element symbol (no hydrogens, mass or second letter), or
// null. A count of 1 is no count: nobody writes one, and what was read as one beside the letter
// is a stroke of the line work (the short line of a double bond).
Atom *bareAtom(Label &label, char symbol) {
  std::vector<Atom> &atoms = label.satom.atoms;
  if (atoms.size() != 1) return nullptr;
  Atom &atom = atoms.front();
  if (atom.labelFirst != symbol || atom.labelSecond != 0 || atom.count > 1 || atom.isotope != 0)
    return nullptr;
  return &atom;
}

// The same for the label of `vertex`; null for a vertex without one.
Atom *bareAtom(Molecule &molecule, const Skeleton::Vertex &vertex, char symbol) {
  auto it = molecule.getMappedLabels().find(vertex);
  return it == molecule.getMappedLabels().end() ? nullptr : bareAtom(*it->second, symbol);
}

// The sum of the orders of the vertex's bonds; -1 when one is aromatic.
int orderSum(const Molecule &molecule, const Skeleton::Vertex &vertex) {
  int sum = 0;
  for (const Skeleton::Edge &bond : molecule.getIncidentEdges(vertex)) {
    const BondType type = molecule.getBondType(bond);
    if (type == AROMATIC) return -1;
    sum += type == DOUBLE ? 2 : type == TRIPLE ? 3 : 1;
  }
  return sum;
}

// A label that no bond reached may be an O of a nitrogen whose box lies this many of its heights
// from its own.
constexpr double kMaxOxygenGap = 0.6;

}  // namespace

int ValenceCharges::infer(Molecule &molecule) {
  int set = 0, total = 0;
  std::vector<Skeleton::Vertex> cations;
  for (auto &mapped : molecule.getMappedLabels())
    for (const Atom &atom : mapped.second->satom.atoms) total += atom.charge;
  for (auto &mapped : molecule.getMappedLabels()) {
    Atom *n = bareAtom(molecule, mapped.first, 'N');
    if (n == nullptr) continue;
    const int order = orderSum(molecule, mapped.first);
    if (n->charge == 0 && n->hydrogens > 0 && order > 0 && order + n->hydrogens == 4) {
      // An ammonium drawn with its hydrogens (the NH+ of a protonated amine): the sign lost,
      // the bonds and the drawn H still make four. No oxide goes with it.
      n->charge = 1;
      set++;
      continue;
    }
    if (n->charge == 0 && order == 4) {
      n->charge = 1;
      total++;
      set++;
    }
    if (n->charge == 1) cations.push_back(mapped.first);
  }
  for (const Skeleton::Vertex &cation : cations) {
    if (total <= 0) break;
    for (const Skeleton::Edge &bond : molecule.getIncidentEdges(cation)) {
      const Skeleton::Vertex other = molecule.getOtherEnd(bond, cation);
      Atom *o = bareAtom(molecule, other, 'O');
      if (o == nullptr || o->charge != 0 || molecule.getDegree(other) != 1 ||
          molecule.getBondType(bond) != SINGLE)
        continue;
      o->charge = -1;
      total--;
      set++;
      break;
    }
  }
  return set;
}

int ValenceCharges::raiseBonds(Molecule &molecule) {
  int raised = 0;
  for (auto &mapped : molecule.getMappedLabels()) {
    const Atom *n = bareAtom(molecule, mapped.first, 'N');
    if (n == nullptr || n->charge != 1 || orderSum(molecule, mapped.first) != 3) continue;
    for (const Skeleton::Edge &bond : molecule.getIncidentEdges(mapped.first)) {
      const Skeleton::Vertex other = molecule.getOtherEnd(bond, mapped.first);
      const Atom *o = bareAtom(molecule, other, 'O');
      if (o == nullptr || o->charge != 0 || molecule.getDegree(other) != 1 ||
          molecule.getBondType(bond) != SINGLE)
        continue;
      molecule.setBondType(bond, DOUBLE);
      raised++;
      break;
    }
  }
  return raised;
}

int ValenceCharges::attachOxygens(Molecule &molecule) {
  std::set<const Label *> attached;
  for (const auto &mapped : molecule.getMappedLabels()) attached.insert(mapped.second);
  int bonded = 0;
  for (Label &label : molecule.getLabels()) {
    if (attached.count(&label) != 0) continue;
    const Atom *o = bareAtom(label, 'O');
    if (o == nullptr || o->charge > 0 || o->charge < -1) continue;
    Skeleton::Vertex nearest;
    double gap = kMaxOxygenGap * label.rect.height;
    int sum = 0;
    for (auto &mapped : molecule.getMappedLabels()) {
      const Atom *n = bareAtom(molecule, mapped.first, 'N');
      if (n == nullptr || n->charge < 0 || n->charge > 1) continue;
      const int order = orderSum(molecule, mapped.first);
      if (order < 1 || order > 3) continue;
      const double distance = Rectangle::distance(label.rect, mapped.second->rect);
      if (distance > gap) continue;
      gap = distance;
      nearest = mapped.first;
      sum = order;
    }
    if (nearest.isNull()) continue;
    const Vec2d centre(label.rect.x + label.rect.width / 2.0,
                       label.rect.y + label.rect.height / 2.0);
    const Skeleton::Vertex v = molecule.addVertex(centre);
    molecule.getMappedLabels()[v] = &label;
    molecule.addBond(nearest, v, o->charge == 0 && sum <= 2 ? DOUBLE : SINGLE);
    attached.insert(&label);
    bonded++;
  }
  return bonded;
}

}  // namespace varlo
