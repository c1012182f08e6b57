#include "recognition/stray_fragments.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace varlo {

namespace {

// The largest fragment a stray stroke makes, and the smallest drawing it is told from.
constexpr std::size_t kMaxStrayAtoms = 2;
constexpr std::size_t kMinDrawingAtoms = 5;
// The atoms of a compound's name traced as a fragment: two letters and the hyphen between.
constexpr std::size_t kCaptionAtoms = 2;

// The box of the atoms of a fragment.
struct AtomBox {
  Vec2d low{1e300, 1e300}, high{-1e300, -1e300};
  bool holds(const Vec2d &p) const {
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
  }
};

AtomBox boxOf(const Molecule &molecule, const std::vector<Skeleton::Vertex> &fragment) {
  AtomBox box;
  for (const Skeleton::Vertex &v : fragment) {
    const Vec2d p = molecule.getVertexPos(v);
    box.low = Vec2d(std::min(box.low.x, p.x), std::min(box.low.y, p.y));
    box.high = Vec2d(std::max(box.high.x, p.x), std::max(box.high.y, p.y));
  }
  return box;
}

// Whether `fragment` is a compound's name beside the drawing (HB-1, A-2): two atoms, both
// labels, bonded by the name's hyphen, and neither inside the box of the drawing's atoms.
bool isCaption(const Molecule &molecule, const std::vector<Skeleton::Vertex> &fragment,
               const AtomBox &drawing) {
  if (fragment.size() != kCaptionAtoms) return false;
  for (const Skeleton::Vertex &v : fragment)
    if (molecule.getMappedLabels().count(v) == 0 || drawing.holds(molecule.getVertexPos(v)))
      return false;
  return !molecule.findEdge(fragment[0], fragment[1]).isNull();
}

}  // namespace

int StrayFragments::remove(Molecule &molecule) {
  const std::vector<std::vector<Skeleton::Vertex>> fragments = molecule.parts();
  std::size_t largest = 0;
  for (const std::vector<Skeleton::Vertex> &fragment : fragments)
    largest = std::max(largest, fragment.size());
  if (largest < kMinDrawingAtoms) return 0;
  AtomBox drawing;
  for (const std::vector<Skeleton::Vertex> &fragment : fragments)
    if (fragment.size() == largest) drawing = boxOf(molecule, fragment);
  int removed = 0;
  for (const std::vector<Skeleton::Vertex> &fragment : fragments) {
    if (fragment.size() > kMaxStrayAtoms) continue;
    bool labelled = false;
    for (const Skeleton::Vertex &v : fragment)
      labelled = labelled || molecule.getMappedLabels().count(v) != 0;
    if (labelled && !isCaption(molecule, fragment, drawing)) continue;
    for (const Skeleton::Vertex &v : fragment) molecule.removeVertex(v);
    removed++;
  }
  return removed;
}

}  // namespace varlo
