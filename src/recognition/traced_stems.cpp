#include "recognition/traced_stems.h"

namespace varlo {

namespace {

// Where the l stands, in label heights: from the middle of the C's box to this far beyond its
// right edge, and this far above or below the box (the l is taller than the C).
constexpr double kStemReach = 0.8;
constexpr double kStemRise = 0.4;
// The bond from the C to the l's vertex is no longer than this many label heights.
constexpr double kStemBond = 1.2;

bool loneCarbon(const Superatom &satom) {
  if (satom.atoms.size() != 1) return false;
  const Atom &a = satom.atoms.front();
  return a.labelFirst == 'C' && a.labelSecond == 0 && a.charge == 0 && a.isotope == 0 &&
         a.count == 0;
}

}  // namespace

int TracedStems::restore(Molecule &molecule) {
  int restored = 0;
  for (auto &mapped : molecule.getMappedLabels()) {
    const Skeleton::Vertex atom = mapped.first;
    Label &label = *mapped.second;
    if (!loneCarbon(label.satom) || molecule.getDegree(atom) != 1) continue;
    const Skeleton::Edge stem = molecule.getIncidentEdges(atom).front();
    if (molecule.getBondType(stem) != SINGLE) continue;
    const Skeleton::Vertex end = molecule.getOtherEnd(stem, atom);
    if (molecule.getMappedLabels().count(end) != 0 || molecule.getDegree(end) < 2) continue;
    const Rectangle &box = label.rect;
    const double h = box.height;
    const Vec2d p = molecule.getVertexPos(end);
    const bool besideC = p.x >= box.x + box.width / 2.0 &&
                         p.x <= box.x + box.width + kStemReach * h &&
                         p.y >= box.y - kStemRise * h && p.y <= box.y + (1 + kStemRise) * h;
    if (!besideC || molecule.getBondInfo(stem).length > kStemBond * h) continue;
    // The l's vertex gives its other bonds to the label's atom (the bond between the two goes).
    molecule._reconnectBonds(end, atom);
    molecule.removeVertex(end);
    label.satom.atoms.front().labelSecond = 'l';
    restored++;
  }
  return restored;
}

}  // namespace varlo
