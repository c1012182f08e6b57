#include "graph/bond_maker_result.h"

namespace varlo {

BondMakerResult splitLongLine(Skeleton &skeleton, const Skeleton::Vertex &begin,
                              const Skeleton::Vertex &end, const std::pair<Vec2d, Vec2d> &stretch,
                              bool outAtBegin, bool outAtEnd, BondType type) {
  BondMakerResult result;
  const Skeleton::Vertex nb = outAtBegin ? skeleton.addVertex(stretch.first) : begin;
  const Skeleton::Vertex ne = outAtEnd ? skeleton.addVertex(stretch.second) : end;
  if (outAtBegin) result.edges[result.count++] = skeleton.addBond(begin, nb, SINGLE);
  skeleton.addBond(nb, ne, type);
  if (outAtEnd) result.edges[result.count++] = skeleton.addBond(ne, end, SINGLE);
  return result;
}

}  // namespace varlo
