/*
 * Single pass over the labels that overwrites the misread atom in place; bonds and the label's
 * recognised symbols stay untouched.
 */
#include "recognition/stereo_hydrogens.h"

#include <string>
#include <vector>

#include "molecule/elements.h"

namespace varlo {

int StereoHydrogens::restore(Molecule &molecule) {
  int restored = 0;
  for (auto &mapped : molecule.getMappedLabels()) {
    const Label &label = *mapped.second;
    std::vector<Atom> &atoms = mapped.second->satom.atoms;
    if (label.symbols.size() != 1 || atoms.size() != 1) continue;
    Atom &atom = atoms.front();
    // Exactly one bond also guarantees that front() below has an edge to return.
    if (Elements::isSymbol(symbolOf(atom)) || molecule.getDegree(mapped.first) != 1) continue;
    const BondType type = molecule.getBondType(molecule.getIncidentEdges(mapped.first).front());
    if (type != SINGLE_UP && type != SINGLE_DOWN) continue;
    // Starting from a fresh Atom drops whatever was misread with the letter, such as a charge.
    atom = Atom();
    atom.labelFirst = 'H';
    restored++;
  }
  return restored;
}

}  // namespace varlo
