#include "recognition/reading_key.h"

#include <algorithm>
#include <boost/container_hash/hash.hpp>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace varlo {

namespace {

// Rounds of refinement: each takes in the atoms one bond further away.
constexpr int kRounds = 4;

std::size_t atomLabel(const Molecule &molecule, const Skeleton::Vertex &v) {
  const auto it = molecule.getMappedLabels().find(v);
  if (it == molecule.getMappedLabels().end() || it->second == nullptr) return 0;
  // In either order, and without the hydrogens a label writes beside its atom (which the
  // valence gives back): OH, HO and O are one atom.
  std::vector<std::size_t> atoms;
  for (const Atom &atom : it->second->satom.atoms) {
    if (atom.labelFirst == 'H' && atom.labelSecond == 0 && atom.isotope == 0) continue;
    std::size_t h = 0;
    boost::hash_combine(h, atom.labelFirst);
    boost::hash_combine(h, atom.labelSecond);
    boost::hash_combine(h, atom.count);
    boost::hash_combine(h, atom.charge);
    boost::hash_combine(h, atom.isotope);
    atoms.push_back(h);
  }
  std::sort(atoms.begin(), atoms.end());
  return boost::hash_range(atoms.begin(), atoms.end()) + 1;
}

}  // namespace

std::uint64_t readingKey(const Molecule &molecule) {
  const std::vector<Skeleton::Vertex> vertices = molecule.getVertices();
  std::map<Skeleton::Vertex, std::size_t> index;
  for (std::size_t k = 0; k < vertices.size(); k++) index[vertices[k]] = k;
  std::vector<std::size_t> labels(vertices.size());
  for (std::size_t k = 0; k < vertices.size(); k++) labels[k] = atomLabel(molecule, vertices[k]);

  // Per atom, its bonds: the bond's own label (its type, and for a wedge whether it starts here,
  // at its narrow end) and the atom at the other end. Other bonds run either way.
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> bonds(vertices.size());
  for (const Skeleton::Edge &e : molecule.getEdges()) {
    const std::size_t a = index[molecule.getBondBegin(e)], b = index[molecule.getBondEnd(e)];
    const BondType type = molecule.getBondType(e);
    const std::size_t label = static_cast<std::size_t>(type) * 2;
    const bool wedge = type == SINGLE_UP || type == SINGLE_DOWN;
    bonds[a].emplace_back(label, b);
    bonds[b].emplace_back(wedge ? label + 1 : label, a);
  }
  std::vector<std::size_t> next(labels.size());
  std::vector<std::pair<std::size_t, std::size_t>> around;
  for (int round = 0; round < kRounds; round++) {
    for (std::size_t k = 0; k < labels.size(); k++) {
      around.clear();
      for (const auto &bond : bonds[k]) around.emplace_back(bond.first, labels[bond.second]);
      std::sort(around.begin(), around.end());
      std::size_t h = labels[k];
      for (const auto &pair : around) {
        boost::hash_combine(h, pair.first);
        boost::hash_combine(h, pair.second);
      }
      next[k] = h;
    }
    labels.swap(next);
  }
  std::sort(labels.begin(), labels.end());
  std::size_t key = boost::hash_value(vertices.size());
  for (std::size_t label : labels) boost::hash_combine(key, label);
  return static_cast<std::uint64_t>(key);
}

}  // namespace varlo
