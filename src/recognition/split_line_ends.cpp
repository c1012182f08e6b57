/*
 * Closes narrow triangles in a molecule: where a short single bond, the stub, links two unlabelled
 * vertices, one vertex is dropped and its other bonds are folded into the parallel bonds of the
 * one kept. The merge is worked out in full before the molecule is touched, so a refused stub
 * changes nothing.
 */
#include "recognition/split_line_ends.h"

#include <utility>
#include <vector>

#include "vector/vec2d.h"

namespace varlo {

namespace {

// Zero marks every other bond type, which makes mergedLines refuse the whole merge.
int order(BondType type) { return type == SINGLE ? 1 : type == DOUBLE ? 2 : 0; }

// The bonds of `keep` that take the lines of `drop` when `drop` goes, each with the order of
// both together; empty when a line of `drop` (other than the stub) has no such bond beside it.
std::vector<std::pair<Skeleton::Edge, BondType>> mergedLines(const Molecule &molecule,
                                                             const Skeleton::Vertex &keep,
                                                             const Skeleton::Vertex &drop,
                                                             const Skeleton::Edge &stub) {
  std::vector<std::pair<Skeleton::Edge, BondType>> merged;
  for (const Skeleton::Edge &line : molecule.getIncidentEdges(drop)) {
    if (line == stub) continue;
    const Skeleton::Edge beside = molecule.findEdge(keep, molecule.getOtherEnd(line, drop));
    if (beside.isNull()) return {};
    const int a = order(molecule.getBondType(line)), b = order(molecule.getBondType(beside));
    // Orders add up: 1 + 1 gives a double bond, 1 + 2 a triple, while 2 + 2 = 4 is refused.
    if (a == 0 || b == 0 || a + b > 3) return {};
    merged.emplace_back(beside, a + b == 2 ? DOUBLE : TRIPLE);
  }
  return merged;
}

}  // namespace

int SplitLineEnds::join(Molecule &molecule) {
  const double limit = kMaxStubShare * molecule.getAvgBondLength();
  int joined = 0;
  for (const Skeleton::Edge &stub : molecule.getEdges()) {
    // An earlier join may have removed this edge along with its vertex, or raised its order.
    if (!molecule.containsEdge(stub) || molecule.getBondType(stub) != SINGLE) continue;
    const Skeleton::Vertex a = molecule.getBondBegin(stub), b = molecule.getBondEnd(stub);
    // Written as a negated "less than" so that a NaN distance or limit also skips the stub.
    if (molecule.getMappedLabels().count(a) != 0 || molecule.getMappedLabels().count(b) != 0 ||
        !(Vec2d::distance(molecule.getVertexPos(a), molecule.getVertexPos(b)) < limit))
      continue;
    // Either end may go: b is tried first, then a if b has a line that a cannot take over.
    for (int k = 0; k < 2; k++) {
      const Skeleton::Vertex keep = k == 0 ? a : b, drop = k == 0 ? b : a;
      if (molecule.getDegree(drop) < 2) continue;
      const std::vector<std::pair<Skeleton::Edge, BondType>> merged =
          mergedLines(molecule, keep, drop, stub);
      if (merged.empty()) continue;
      for (const auto &line : merged) molecule.setBondType(line.first, line.second);
      molecule.removeVertex(drop);
      joined++;
      break;
    }
  }
  return joined;
}

}  // namespace varlo
