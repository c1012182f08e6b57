#include "recognition/crossed_plus_signs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vector/vec2d.h"

namespace varlo {

namespace {

// An arm of the sign is at most this share of the N's height long; its crossing lies at most
// this share of the height from the N's box.
constexpr double kMaxArmShare = 0.6;
constexpr double kMaxCrossingGap = 0.8;
// The bond through the crossing runs on within this angle: the sign's middle, where its strokes
// meet, pulls the vertex a little off the bond's line.
constexpr double kMaxBend = 35 * kPi / 180;
// Below this product of their lengths two directions have no angle that can be told.
constexpr double kMinTurnLengths = 1e-10;

// The N atom of a one-letter label, no more than charged +1, or null.
Atom *nitrogen(Label &label) {
  if (label.symbols.size() != 1 || label.satom.atoms.size() != 1) return nullptr;
  Atom &atom = label.satom.atoms.front();
  if (atom.labelFirst != 'N' || atom.labelSecond != 0 || atom.count > 1 || atom.isotope != 0 ||
      atom.charge < 0 || atom.charge > 1)
    return nullptr;
  return &atom;
}

}  // namespace

int CrossedPlusSigns::read(Molecule &molecule) {
  int read = 0;
  for (const Skeleton::Vertex &v : molecule.getVertices()) {
    if (!molecule.containsVertex(v) || molecule.getMappedLabels().count(v) != 0 ||
        molecule.getDegree(v) < 3)
      continue;
    const std::vector<Skeleton::Edge> bonds = molecule.getIncidentEdges(v);
    if (std::any_of(bonds.begin(), bonds.end(), [&](const Skeleton::Edge &bond) {
          return molecule.getBondType(bond) != SINGLE;
        }))
      continue;
    const Vec2d crossing = molecule.getVertexPos(v);
    for (const Skeleton::Edge &toNitrogen : bonds) {
      const Skeleton::Vertex n = molecule.getOtherEnd(toNitrogen, v);
      auto mapped = molecule.getMappedLabels().find(n);
      if (mapped == molecule.getMappedLabels().end()) continue;
      Atom *atom = nitrogen(*mapped->second);
      if (atom == nullptr) continue;
      const Rectangle &box = mapped->second->rect;
      const double height = box.height;
      const double dx = std::max({box.x - crossing.x, 0.0, crossing.x - (box.x + box.width)});
      const double dy = std::max({box.y - crossing.y, 0.0, crossing.y - (box.y + box.height)});
      if (std::hypot(dx, dy) > kMaxCrossingGap * height) continue;
      // The sign's arms end loose and short; what else leaves the crossing is the bond on.
      std::vector<Skeleton::Vertex> arms, onward;
      for (const Skeleton::Edge &bond : bonds) {
        const Skeleton::Vertex w = molecule.getOtherEnd(bond, v);
        if (w == n) continue;
        const bool arm =
            molecule.getDegree(w) == 1 && molecule.getMappedLabels().count(w) == 0 &&
            Vec2d::distance(molecule.getVertexPos(w), crossing) <= kMaxArmShare * height;
        (arm ? arms : onward).push_back(w);
      }
      if (arms.empty() || onward.size() != 1) continue;
      const Skeleton::Vertex far = onward.front();
      Vec2d toN, toFar;
      toN.diff(molecule.getVertexPos(n), crossing);
      toFar.diff(molecule.getVertexPos(far), crossing);
      if (toN.norm() * toFar.norm() < kMinTurnLengths ||
          Vec2d::angle(toN, toFar) < kPi - kMaxBend || !molecule.findEdge(n, far).isNull())
        continue;
      for (const Skeleton::Vertex &arm : arms) molecule.removeVertex(arm);
      molecule.removeVertex(v);
      molecule.addBond(n, far, SINGLE);
      if (atom->charge == 0) atom->charge = 1;
      read++;
      break;
    }
  }
  return read;
}

}  // namespace varlo
