#ifndef VARLO_GRAPH_DOUBLE_BOND_MAKER_H
#define VARLO_GRAPH_DOUBLE_BOND_MAKER_H

#include "graph/bond_maker_result.h"
#include "graph/skeleton.h"
#include "vector/vec2d.h"

namespace varlo {

// Rewrites a pair of parallel single bonds, found by the multiple-bond search, into one DOUBLE
// bond. Lines of similar length become one bond; a long line beside a short one is split, and
// the pieces that stick out are handed back as single bonds.
class DoubleBondMaker {
 public:
  // With `innerLines`, a free line beside the middle of a bond between two atoms is that bond's
  // second line however much shorter it is: a ring's inner line set far in.
  explicit DoubleBondMaker(Skeleton &skeleton, bool innerLines = false);
  virtual ~DoubleBondMaker();
  DoubleBondMaker(const DoubleBondMaker &) = delete;
  DoubleBondMaker &operator=(const DoubleBondMaker &) = delete;

  // The pair holds the longer line first. A pair whose lines an earlier call consumed is
  // answered with its surviving lines, or with nothing, and the graph is left as it is.
  BondMakerResult operator()(const EdgePair &pair);

 private:
  BondMakerResult _validateVertices() const;
  // Cuts the links between two line ends that would become one atom.
  void _disconnect(const Skeleton::Vertex &a, const Skeleton::Vertex &b);
  bool _isPairEdge(const Skeleton::Edge &edge) const;
  BondMakerResult _simple();
  BondMakerResult _hard();
  // The short line is free and lies beside the middle of the long one, which joins two atoms.
  bool _isInnerLine() const;

  const Skeleton::Edge _empty;
  BondLine _line1, _line2;
  Skeleton &_skeleton;
  double _avgBondLength;
  bool _innerLines;
};

}  // namespace varlo

#endif
