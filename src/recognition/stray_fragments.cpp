#include "recognition/stray_fragments.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

namespace varlo {

namespace {

// The largest fragment a stray stroke makes, and the smallest drawing it is told from.
constexpr std::size_t kMaxStrayAtoms = 2;
constexpr std::size_t kMinDrawingAtoms = 5;

}  // namespace

int StrayFragments::remove(Molecule &molecule) {
  std::map<Skeleton::Vertex, bool> seen;
  std::vector<std::vector<Skeleton::Vertex>> fragments;
  std::size_t largest = 0;
  for (const Skeleton::Vertex &v : molecule.getVertices()) {
    if (seen[v]) continue;
    seen[v] = true;
    std::vector<Skeleton::Vertex> fragment{v};
    for (std::size_t next = 0; next < fragment.size(); next++)
      for (const Skeleton::Edge &e : molecule.getIncidentEdges(fragment[next])) {
        const Skeleton::Vertex w = molecule.getOtherEnd(e, fragment[next]);
        if (seen[w]) continue;
        seen[w] = true;
        fragment.push_back(w);
      }
    largest = std::max(largest, fragment.size());
    fragments.push_back(fragment);
  }
  if (largest < kMinDrawingAtoms) return 0;
  int removed = 0;
  for (const std::vector<Skeleton::Vertex> &fragment : fragments) {
    if (fragment.size() > kMaxStrayAtoms) continue;
    bool labelled = false;
    for (const Skeleton::Vertex &v : fragment)
      labelled = labelled || molecule.getMappedLabels().count(v) != 0;
    if (labelled) continue;
    for (const Skeleton::Vertex &v : fragment) molecule.removeVertex(v);
    removed++;
  }
  return removed;
}

}  // namespace varlo
