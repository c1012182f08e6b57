#include "recognition/overlapping_hydrogens.h"

#include <string>
#include <vector>

#include "molecule/elements.h"

namespace varlo {

namespace {

// A lone letter that can stand for an H: the H itself, or a letter no element has, which is
// what two H set a stroke apart look like.
bool hydrogenLike(const Label &label) {
  if (label.symbols.size() != 1 || label.satom.atoms.size() != 1) return false;
  const Atom &atom = label.satom.atoms.front();
  if (atom.charge != 0 || atom.isotope != 0 || atom.count != 0) return false;
  const std::string symbol = symbolOf(atom);
  return symbol == "H" || !Elements::isSymbol(symbol);
}

}  // namespace

int OverlappingHydrogens::part(Molecule &molecule) {
  // Collected first: parting adds vertices and labels, and the map must not change under the
  // walk.
  std::vector<Skeleton::Vertex> pairs;
  for (const auto &mapped : molecule.getMappedLabels()) {
    if (!hydrogenLike(*mapped.second) || molecule.getDegree(mapped.first) != 2) continue;
    const std::vector<Skeleton::Edge> edges = molecule.getIncidentEdges(mapped.first);
    if (!isStereo(molecule.getBondType(edges[0])) || !isStereo(molecule.getBondType(edges[1])))
      continue;
    pairs.push_back(mapped.first);
  }
  for (const Skeleton::Vertex &first : pairs) {
    Label &label = *molecule.getMappedLabels()[first];
    Atom hydrogen;
    hydrogen.labelFirst = 'H';
    label.satom.atoms.front() = hydrogen;
    // The second H gets a label of its own with the same box, so that both atoms are placed
    // where the letters are drawn. A deque keeps the other labels where they are.
    molecule.getLabels().push_back(label);
    const Skeleton::Vertex second = molecule.addVertex(molecule.getVertexPos(first));
    const Skeleton::Edge moved = molecule.getIncidentEdges(first).back();
    const Skeleton::Vertex begin = molecule.getBondBegin(moved);
    const Skeleton::Vertex end = molecule.getBondEnd(moved);
    const BondType type = molecule.getBondType(moved);
    molecule.removeBond(moved);
    // The wedge keeps its direction: the stereo centre is still the end it began at.
    molecule.addBond(begin == first ? second : begin, end == first ? second : end, type);
    molecule.getMappedLabels()[second] = &molecule.getLabels().back();
  }
  return static_cast<int>(pairs.size());
}

}  // namespace varlo
