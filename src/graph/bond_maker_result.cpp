/*
 * Prepares the two lines of a candidate bond for comparison and rebuilds a long line as up to
 * three consecutive bonds.
 */
#include "graph/bond_maker_result.h"

namespace varlo {

BondLine BondLine::endsOf(const Skeleton &skeleton, const Skeleton::Edge &edge) {
  BondLine line;
  line.edge = edge;
  line.b = skeleton.getBondBegin(edge);
  line.e = skeleton.getBondEnd(edge);
  return line;
}

void BondLine::measure(const Skeleton &skeleton) {
  pb = skeleton.getVertexPos(b);
  pe = skeleton.getVertexPos(e);
  bond = skeleton.getBondInfo(edge);
}

// The edge and its record stay as they are, so afterwards `b` need not be the edge's own begin.
void BondLine::flip() {
  std::swap(b, e);
  std::swap(pb, pe);
}

void alignWith(const BondLine &reference, BondLine &line) {
  if (Vec2d::distance(reference.pb, line.pb) + Vec2d::distance(reference.pe, line.pe) >
      Vec2d::distance(reference.pe, line.pb) + Vec2d::distance(reference.pb, line.pe))
    line.flip();
}

BondMakerResult splitLongLine(Skeleton &skeleton, const Skeleton::Vertex &begin,
                              const Skeleton::Vertex &end, const std::pair<Vec2d, Vec2d> &stretch,
                              bool outAtBegin, bool outAtEnd, BondType type) {
  BondMakerResult result;
  // An end that does not stick out keeps its old vertex. With only the end out, count is 1 and
  // edges[0] runs from `ne` to `end`.
  const Skeleton::Vertex nb = outAtBegin ? skeleton.addVertex(stretch.first) : begin;
  const Skeleton::Vertex ne = outAtEnd ? skeleton.addVertex(stretch.second) : end;
  if (outAtBegin) result.edges[result.count++] = skeleton.addBond(begin, nb, SINGLE);
  skeleton.addBond(nb, ne, type);
  if (outAtEnd) result.edges[result.count++] = skeleton.addBond(ne, end, SINGLE);
  return result;
}

}  // namespace varlo
