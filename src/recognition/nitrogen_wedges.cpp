/*
 * Finds stereo bonds that begin at a plain three-bonded N and end at an unlabelled vertex that
 * could be a stereo centre, and swaps their ends. Candidates are first gathered in one walk over
 * the edges and reversed after it, so each test sees the directions as they were read.
 */
#include "recognition/nitrogen_wedges.h"

#include <vector>

namespace varlo {

namespace {

// Whether every bond of `v` is plain or `wedge`.
bool plainBesides(const Molecule &molecule, const Skeleton::Vertex &v,
                  const Skeleton::Edge &wedge) {
  // The wedge itself is passed over because its stereo type is not SINGLE; a double, aromatic or
  // second stereo bond fails the vertex.
  for (const Skeleton::Edge &bond : molecule.getIncidentEdges(v))
    if (bond != wedge && molecule.getBondType(bond) != SINGLE) return false;
  return true;
}

bool isInvertingNitrogen(const Molecule &molecule, const Skeleton::Vertex &v) {
  auto mapped = molecule.getMappedLabels().find(v);
  if (mapped == molecule.getMappedLabels().end()) return false;
  const Label &label = *mapped->second;
  if (label.symbols.size() != 1 || label.satom.atoms.size() != 1) return false;
  const Atom &atom = label.satom.atoms.front();
  return atom.labelFirst == 'N' && atom.labelSecond == 0 && atom.charge == 0 && atom.isotope == 0 &&
         atom.count == 0 && molecule.getDegree(v) == 3;
}

}  // namespace

int NitrogenWedges::turn(Molecule &molecule) {
  std::vector<Skeleton::Edge> turned;
  for (const Skeleton::Edge &wedge : molecule.getEdges()) {
    if (!isStereo(molecule.getBondType(wedge))) continue;
    const Skeleton::Vertex n = molecule.getBondBegin(wedge), centre = molecule.getBondEnd(wedge);
    if (!isInvertingNitrogen(molecule, n) || !plainBesides(molecule, n, wedge)) continue;
    // Fewer than three bonds make no centre worth turning to, and a labelled end leaves the wedge
    // as it is.
    const int degree = molecule.getDegree(centre);
    if (molecule.getMappedLabels().count(centre) != 0 || degree < 3 || degree > 4 ||
        !plainBesides(molecule, centre, wedge))
      continue;
    turned.push_back(wedge);
  }
  for (const Skeleton::Edge &wedge : turned) molecule.reverseEdge(wedge);
  return static_cast<int>(turned.size());
}

}  // namespace varlo
