#include "recognition/double_bond_stubs.h"

#include <cstddef>
#include <vector>

namespace varlo {

namespace {

// The stub is shorter than this share of the average bond length, the double bond at least the
// second share long: a drawn bond is a bond's length long.
constexpr double kMaxStubShare = 0.5;
constexpr double kMinBondShare = 0.5;
// The stub's end lies on the label's letters: in its box, or less than this share of its height
// out of it.
constexpr double kMargin = 0.15;

bool onLetters(const Vec2d &p, const Rectangle &box) {
  const double margin = kMargin * box.height;
  return p.x > box.x - margin && p.x < box.x + box.width + margin && p.y > box.y - margin &&
         p.y < box.y + box.height + margin;
}

}  // namespace

int DoubleBondStubs::join(Molecule &m) {
  const double length = m.getAvgBondLength();
  const auto &labels = m.getMappedLabels();
  int joined = 0;
  for (const Skeleton::Vertex &v : m.getVertices()) {
    if (!m.containsVertex(v) || m.getDegree(v) != 2 || labels.count(v) != 0) continue;
    const std::vector<Skeleton::Edge> edges = m.getIncidentEdges(v);
    for (size_t k = 0; k < edges.size(); k++) {
      const Skeleton::Edge &stub = edges[k], &bond = edges[1 - k];
      const Skeleton::Vertex atom = m.getOtherEnd(stub, v), end = m.getOtherEnd(bond, v);
      if (labels.count(atom) == 0 || labels.count(end) == 0 || m.getDegree(end) != 1 ||
          m.getBondType(stub) != SINGLE || m.getBondType(bond) != DOUBLE)
        continue;
      const Vec2d p = m.getVertexPos(v);
      if (!(Vec2d::distance(p, m.getVertexPos(atom)) < kMaxStubShare * length) ||
          Vec2d::distance(p, m.getVertexPos(end)) < kMinBondShare * length ||
          !onLetters(p, labels.at(atom)->rect))
        continue;
      m.removeVertex(v);
      m.addBond(atom, end, DOUBLE);
      joined++;
      break;
    }
  }
  return joined;
}

}  // namespace varlo
