#ifndef VARLO_MOLECULE_MOLECULE_H
#define VARLO_MOLECULE_MOLECULE_H

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "graph/skeleton.h"
#include "image/rectangle.h"
#include "segmentation/segment.h"
#include "vector/vec2d.h"

namespace varlo {

// One atom read from a label.
struct Atom {
  // The capital of the element symbol; '?' when none could be read.
  char labelFirst = 0;
  // The lower-case second letter, or 0.
  char labelSecond = 0;
  // For the symbol R this is the R-group number.
  std::int32_t charge = 0;
  // The mass number written as a superscript before the symbol; 0 for none.
  std::int32_t isotope = 0;
  // The subscript written after the symbol; 0 for none.
  std::int32_t count = 0;
};

// The atoms of one label, in reading order.
struct Superatom {
  std::vector<Atom> atoms;
};

struct Label {
  // The characters in reading order: the first line, then the second, each left to right. Not
  // owned, and valid only during the recognition run that made the label.
  std::vector<Segment *> symbols;
  Rectangle rect;
  // Bottom edge of the first capital-height character of the first line; -1 when there is none.
  std::int32_t baseline = 0;
  // The same for the second line; -1 for a one-line label.
  std::int32_t secondBaseline = -1;
  // Index in `symbols` where the second line starts; -1 for a one-line label.
  std::int32_t secondLineBegin = -1;
  Superatom satom;
};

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
  std::vector<Vertex> _findCandidates(const Label &label, double limit) const;
  Vertex _joinCandidates(const std::vector<Vertex> &candidates);

  MappedLabels _mappedLabels;
  Labels _labels;
};

}  // namespace varlo

#endif
