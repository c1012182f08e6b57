#ifndef VARLO_MOLECULE_MOLECULE_H
#define VARLO_MOLECULE_MOLECULE_H

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "graph/skeleton.h"
#include "molecule/label.h"
#include "vector/vec2d.h"

namespace varlo {

// The result of a recognition: the bond graph, the labels found beside it and which label stands
// at which vertex.
class Molecule : public Skeleton {
 public:
  using Labels = std::deque<Label>;
  // Ordered by vertex serial, so every walk over it is reproducible. The pointers point into the
  // label list, which is not changed once labels are mapped.
  using MappedLabels = std::map<Skeleton::Vertex, Label *>;

  Molecule();
  // Moves and swaps keep the vertex handles and the label pointers of the map valid: both follow
  // their records, so a kept reading can be compared with a new one and the better one kept.
  Molecule(Molecule &&) = default;
  Molecule &operator=(Molecule &&) = default;
  void swap(Molecule &other);

  Skeleton &getSkeleton() { return *this; }
  const Skeleton &getSkeleton() const { return *this; }
  Labels &getLabels() { return _labels; }
  const Labels &getLabels() const { return _labels; }
  MappedLabels &getMappedLabels() { return _mappedLabels; }
  const MappedLabels &getMappedLabels() const { return _mappedLabels; }

  // Empties the graph, the labels and the map.
  void clear();
  // Attaches every label to the loose bond end nearest to it; a label that several loose ends
  // run into gets one new vertex where those bonds meet.
  void mapLabels();
  // Marks as aromatic the bonds of the ring around each centre.
  void aromatize(const std::vector<Vec2d> &centers);

 private:
  // The loose ends of `edges` (in their order) that lie within `limit` of the label's box, at
  // most the nearer end of each bond.
  std::vector<Vertex> _findCandidates(const Label &label, double limit,
                                      const std::vector<Edge> &edges) const;
  Vertex _joinCandidates(const std::vector<Vertex> &candidates);

  MappedLabels _mappedLabels;
  Labels _labels;
};

}  // namespace varlo

#endif
