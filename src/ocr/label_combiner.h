#ifndef VARLO_OCR_LABEL_COMBINER_H
#define VARLO_OCR_LABEL_COMBINER_H

#include <deque>

#include "molecule/label.h"
#include "ocr/font.h"
#include "segmentation/segment.h"

namespace varlo {

// Groups the characters of the symbol layer into labels (OH, NH2, CH3, ...): takes back from the
// graphics layer the small pieces that sit beside a symbol the way label characters do, joins
// neighbouring symbols through their relative neighbourhood graph, and measures every group's
// reading order, box and base lines.
//
// The combiner owns no segment. Pieces it takes back leave the graphics layer as they enter the
// symbol layer, so every segment stays in exactly one of the two; whoever holds a layer owns
// what is in it. Labels point into the symbol layer and are valid as long as its segments are.
class LabelCombiner {
 public:
  // Does all the work; the labels are ready afterwards. The capital height is measured afresh
  // from the symbol layer with `font` and published as "CapitalHeight"; `capHeight` (the
  // separation's estimate) stays in use when the font finds no capital-like symbol. Both layers
  // and the font must outlive the combiner.
  LabelCombiner(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight, const Font &font);

  // Replaces the contents of `labels` with copies of the combined labels, in the combiner's
  // order (that of each label's first symbol in the symbol layer).
  void extractLabels(std::deque<Label> &labels) const;

  void setParameters(double capHeightError, double maxSymRatio, double minSymRatio);

  // Reading order: higher first, then further left, by the top-left corners.
  static bool _segmentsComparator(const Segment *a, const Segment *b);
  static bool _segmentsCompareX(const Segment *a, const Segment *b);

 private:
  // Moves to the symbol layer the graphics pieces that stand beside a symbol like a character.
  void _fetchSymbols(SegmentDeque &graphics);
  // A piece that may be a character: a vertical stroke, a minus sign or a piece of symbol
  // proportions, no taller than a capital.
  bool _isCandidate(Segment &piece) const;
  // The piece stands beside `symbol` at the height of a charge, a subscript or a letter part.
  bool _standsBeside(const Segment &piece, const Segment &symbol) const;
  // The piece is a plus or minus sign (ChargeSign) raised beside the right half of `symbol`.
  bool _isRaisedSign(const Segment &piece, const Segment &symbol) const;
  // With the repairs: the piece continues the run of small characters `joined` starts (the 7
  // after the 1 of a subscript 17), at its height and close beside it.
  bool _continuesRun(const Segment &piece, const Segment &joined) const;
  // One label per group of symbols joined by short relative-neighbourhood edges.
  void _locateLabels();
  // With the repairs: parts a label whose capitals stand between one line and two.
  void _partOffsetLines();
  // With the repairs: joins labels on one line whose boxes nearly touch. The edges join by the
  // distance between centres, which beside a wide capital (the M of OMe) exceeds the reach
  // though the letters stand as close as any in a word.
  void _joinCloseNeighbours();
  // Reading order, box, base lines and the start of a second line.
  void _fillLabelInfo(Label &label) const;
  bool _isCapital(const Segment &symbol) const;

  SegmentDeque &_symbols;
  const Font &_font;
  int _capHeight;
  int _halfCapHeight;
  std::deque<Label> _labels;
  int _imgWidth;
  int _imgHeight;
  double _capHeightError;
  double _maxSymRatio;
  double _minSymRatio;
  // Charge signs of any proportion are taken back too, as "LabelRepairs" asks.
  bool _signsByShape = false;
};

}  // namespace varlo

#endif
