#ifndef VARLO_SEGMENTATION_SEPARATOR_H
#define VARLO_SEGMENTATION_SEPARATOR_H

#include <utility>

#include "image/image.h"
#include "segmentation/segment.h"

namespace varlo {

// Sorts the segments of a page into the symbol layer (characters of atom labels) and the
// graphics layer (the bond drawing), estimating on the way the capital height of the label
// font, which it publishes as the setting "CapitalHeight".
//
// The separator owns nothing: it reorders the caller's list and moves its pointers on.
class Separator {
 public:
  // Sorts `segments` by ascending height (stable) and writes "SegmentVerEps", "SymHeightErr"
  // and "DoubleBondDist". `image` is the binarised page the segments were cut from; both must
  // outlive the separator.
  Separator(SegmentDeque &segments, const Image &image);

  // Moves every segment of the list to exactly one of the two layers (both expected empty)
  // and writes "CapitalHeight" (-1 when no capital height could be estimated, in which case
  // everything is graphics). The symbol layer ends sorted by ascending height.
  //
  // Each segment leaves the input list as it enters a layer, so at every moment, a failure
  // included, it is in exactly one of the three lists; whoever holds a list owns what is in it.
  // The input list ends empty.
  void firstSeparation(SegmentDeque &layerSymbols, SegmentDeque &layerGraphics);

  // True when `a` is lower than `b`.
  static bool _segmentsComparator(const Segment *a, const Segment *b);

 private:
  // A half-open index range [first, last) into the sorted segment list.
  using Range = std::pair<int, int>;

  int _estimateCapHeight();
  // Accepts a sequence of similar heights when it holds symbol-like segments; counts them and
  // accumulates their density, which is then divided into the mean.
  bool _checkSequence(const Range &range, int &symbolsCount, double &density);
  // True when a tall narrow segment has a parallel stroke beside it: one half of a vertical
  // double bond.
  bool _testDoubleBondV(const Segment &segment) const;
  // A tall narrow segment is a symbol unless it stands directly above or below one.
  bool _isSuspiciousSymbol(const Segment &segment, const SegmentDeque &layerSymbols,
                           int capHeight) const;

  SegmentDeque &_segs;
  const Image &_img;
};

}  // namespace varlo

#endif
