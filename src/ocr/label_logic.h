#ifndef VARLO_OCR_LABEL_LOGIC_H
#define VARLO_OCR_LABEL_LOGIC_H

#include <cstddef>
#include <string>
#include <vector>

#include "molecule/label.h"
#include "ocr/font.h"
#include "segmentation/segment.h"

namespace varlo {

// Reads the characters of one label into atoms: element symbols of one or two letters with
// their charge, mass number and count. Each character is classified by its height and by where
// it sits against the base line of its line (capital, second letter on the line, superscript,
// subscript); a small grammar of element symbols narrows what the font may answer.
//
// One object serves every label of a run; the font must outlive it.
class LabelLogic {
 public:
  // Digit runs (mass numbers, counts, charges) stop growing here instead of overflowing.
  static constexpr int kMaxDigitRun = 9999;

  // Reads the setting "CapitalHeight"; `capHeightError` is the share of it above which a
  // character counts as capital height. With the setting "LetterClassifier" non-zero the
  // characters are read by the letter classifier; the font then serves nothing here.
  LabelLogic(const Font &font, double capHeightError);

  // Appends the label's atoms to its superatom. A character that cannot be read or placed is
  // skipped and the atom read so far is finished; only failures other than recognition ones
  // pass.
  void recognizeLabel(Label &label);

  // Starts reading into `satom`, which must outlive the `process` calls that follow: appends one
  // atom, which the next capital fills.
  void setSuperatom(Superatom &satom);
  // Reads one character of the line whose base line is the y coordinate `baseline`.
  void process(const Segment *segment, int baseline);

 private:
  Atom &_current() { return (*_atoms)[_currentIndex]; }
  // Appends a fresh atom and makes it the current one.
  void _appendAtom();
  // The candidate characters for the segment, given what the current atom holds so far.
  void _predict(const Segment *segment, std::string &candidates);
  // Finishes the current atom: '?' without a capital, no charge without a sign.
  void _postProcess();
  bool _isCapitalHeight(const Segment *segment) const;
  // The answer among the candidates; raises a label failure when none took part.
  char _findBest(const Segment *segment, const std::string &candidates) const;
  // A digit 1 to 9 (the font's digit items, or those digits for the classifier).
  int _findDigit(const Segment *segment) const;

  void _processCapitalHeight(const Segment *segment, int baseline, double sameLineEps);
  void _processSmall(const Segment *segment, int baseline, double sameLineEps);

  const Font &_font;
  bool _useClassifier;
  // "LabelRepairs": charge signs are also told by their own shape (ChargeSign), descender
  // letters standing on the base line are no second letters, and the hydrogens of a counted
  // heavy atom (C2H5) stay in the label.
  bool _repairs;
  int _capHeight;
  double _capHeightError;
  // The atoms of the label being read; held by position, since appending moves them.
  std::vector<Atom> *_atoms = nullptr;
  std::size_t _currentIndex = 0;
  // The current atom was just created and has not received a capital yet.
  bool _newAtom = false;
  // A plus or minus sign was read for the current atom.
  bool _chargeSeen = false;
  // The previous character was a capital (or a tall second letter), so a second letter may come.
  bool _afterCapital = false;
};

}  // namespace varlo

#endif
