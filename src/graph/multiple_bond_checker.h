#ifndef VARLO_GRAPH_MULTIPLE_BOND_CHECKER_H
#define VARLO_GRAPH_MULTIPLE_BOND_CHECKER_H

#include "graph/bond_maker_result.h"
#include "graph/skeleton.h"
#include "vector/vec2d.h"

namespace varlo {

// The geometric tests of the multiple-bond search: do two single bonds look like the two lines
// of one double bond, and does a third complete them to a triple bond? Built for one search; it
// reads the average bond length and "ParLinesEps" when it is built.
class MultipleBondChecker {
 public:
  // With `ownLengths`, the lines of a bond longer than the drawing's average may lie apart by a
  // share of their own length: in drawings whose bonds differ much in length (a ring drawn wide
  // beside short S=O bonds), the average says little of a long bond's spacing.
  // With `attachedMiddles`, a third line that runs between the pair's lines is their middle
  // line even where it joins the bonds of its atoms, the pair's lines being free.
  explicit MultipleBondChecker(const Skeleton &skeleton, bool ownLengths = false,
                               bool attachedMiddles = false);

  bool checkDouble(const Skeleton::Edge &first, const Skeleton::Edge &second);
  // Extends the pair of the last successful checkDouble; call it only right after one.
  bool checkTriple(const Skeleton::Edge &third);
  // Both tests pass only for lines that come this close to each other: a double bond's lines,
  // and a triple bond's third line and one of the pair's lines.
  double reach() const { return _reach; }
  // How close a line must come to `e` to pass checkDouble with it, as the graph stands: beyond
  // the reach, with own lengths, for a free line set far in beside a bond between two atoms.
  double reachFor(const Skeleton::Edge &e) const;

  // The widest spacing of a multiple bond's lines, as a share of the average bond length.
  static double gapFactor(double avgBondLength);
  // Lines closer than this are one line cut in two, not two lines of a bond.
  static double minLinesOffset(double avgBondLength);

 private:
  const Skeleton &_skeleton;
  BondLine _line1, _line2, _line3;
  double _gapFactor;
  double _avgBondLength;
  double _parLinesEps;
  bool _ownLengths;
  bool _attachedMiddles;
  double _reach;
  double _freeLineReach = 0;
};

// Orders candidate pairs longest first, by the mean length of their two lines.
class DoubleBondComparator {
 public:
  explicit DoubleBondComparator(const Skeleton &skeleton) : _skeleton(skeleton) {}

  bool operator()(const EdgePair &a, const EdgePair &b) const;

 private:
  const Skeleton &_skeleton;
};

}  // namespace varlo

#endif
