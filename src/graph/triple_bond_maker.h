#ifndef VARLO_GRAPH_TRIPLE_BOND_MAKER_H
#define VARLO_GRAPH_TRIPLE_BOND_MAKER_H

#include "graph/bond_maker_result.h"
#include "graph/skeleton.h"

namespace varlo {

// Rewrites three parallel single bonds, found by the multiple-bond search, into one TRIPLE
// bond. When the longest line reaches clearly beyond the others it is split, and the pieces that
// stick out are handed back as single bonds.
class TripleBondMaker {
 public:
  explicit TripleBondMaker(Skeleton &skeleton);
  virtual ~TripleBondMaker();
  TripleBondMaker(const TripleBondMaker &) = delete;
  TripleBondMaker &operator=(const TripleBondMaker &) = delete;

  // The triple is sorted by length, longest first. A triple whose lines an earlier call
  // consumed is answered with its surviving lines, or with nothing, and the graph is left as it
  // is.
  BondMakerResult operator()(const EdgeTriple &triple);

 private:
  // Counts 3 when all three lines still have both ends.
  BondMakerResult _validateVertices() const;
  // Replaces the three lines, already removed, by one triple bond between the means of their
  // ends; the line whose begin lies nearest the mean hands over its links.
  void _mergeLines();

  const Skeleton::Edge _empty;
  BondLine _line1, _line2, _line3;
  Skeleton &_skeleton;
  double _avgBondLength;
};

}  // namespace varlo

#endif
