#include "recognition/subscript_strokes.h"

#include <algorithm>
#include <vector>

namespace varlo {

namespace {

// A stroke is shorter than this share of the drawing's bond length.
constexpr double kStrokeShare = 0.75;
// A subscript's place: below this share of the label's height from its top, right of its
// middle, and at most this many capital heights beyond its box.
constexpr double kLowerShare = 0.6;
constexpr double kOverhang = 0.5;

bool holdsHydrogens(const Label &label) {
  if (label.satom.atoms.size() < 2) return false;
  for (const Atom &a : label.satom.atoms)
    if (symbolOf(a) == "H") return true;
  return false;
}

}  // namespace

int SubscriptStrokes::remove(int capHeight, Molecule &m) {
  if (capHeight <= 0) return 0;
  const double bond = m.drawingBondLength();
  if (!(bond > 0)) return 0;
  const double overhang = kOverhang * capHeight;
  int removed = 0;
  for (const Skeleton::Vertex &v : m.getVertices()) {
    if (!m.containsVertex(v) || m.getDegree(v) != 1 || m.getMappedLabels().count(v) != 0) continue;
    const Skeleton::Edge e = m.getIncidentEdges(v).front();
    const Skeleton::Vertex atom = m.getOtherEnd(e, v);
    const auto label = m.getMappedLabels().find(atom);
    if (label == m.getMappedLabels().end() || label->second == nullptr ||
        !holdsHydrogens(*label->second) || m.getBondType(e) != SINGLE ||
        !(m.getBondInfo(e).length < kStrokeShare * bond))
      continue;
    const Rectangle &r = label->second->rect;
    const Vec2d p = m.getVertexPos(v), a = m.getVertexPos(atom);
    const bool below = p.x > a.x && p.y > a.y && p.y > r.y + kLowerShare * r.height &&
                       p.y < r.y + r.height + overhang && p.x > r.x + r.width / 2.0 &&
                       p.x < r.x + r.width + overhang;
    if (!below) continue;
    m.removeVertex(v);
    removed++;
  }
  return removed;
}

}  // namespace varlo
