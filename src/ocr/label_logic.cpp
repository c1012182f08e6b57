#include "ocr/label_logic.h"

#include <algorithm>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image_utils.h"
#include "ocr/charge_sign.h"
#include "ocr/letter_classifier.h"

namespace varlo {

namespace {

// No D, which the outline alone cannot tell from the far more common O, and no J, which starts
// no element symbol.
constexpr char kCapitals[] = "ABCEFGHIKLMNOPQRSTUVWYZX";
// What a capital-height character may be once the capital before it could not be read.
constexpr char kLowerCase[] = "abcdeghiklmnoprstuyz";
constexpr char kChargeDigits[] = "0123456789";
// A charge does not start with 0.
constexpr char kFirstChargeDigits[] = "123456789";
// Lower-case letters that look like their capitals; a capital-height one is taken as the capital.
constexpr char kCapitalLookalikes[] = "ciopsuvw";
// Lower-case letters that reach below the base line.
constexpr char kDescenders[] = "gpqy";

// The second letters allowed after each capital A to Z.
// clang-format off
constexpr const char *kSecondLetters[26] = {
    /* A */ "lcmsur",  /* B */ "aehkrnz",  /* C */ "aoldrsef", /* D */ "by",
    /* E */ "turs",    /* F */ "er",       /* G */ "aed",      /* H */ "efgso",
    /* I */ "",        /* J */ "",         /* K */ "r",        /* L */ "iau",
    /* M */ "egnotd",  /* N */ "aeibdop",  /* O */ "s",        /* P */ "hdtormu",
    /* Q */ "",        /* R */ "bhuena",   /* S */ "iecbnrg",  /* T */ "ilaechmb",
    /* U */ "",        /* V */ "",         /* W */ "",         /* X */ "e",
    /* Y */ "b",       /* Z */ "nr"};
// clang-format on

// Mass numbers and counts are read against the items of the digits 1 to 9: a leading 0 is not
// written, so it cannot be read there either.
constexpr int kFirstDigitItem = 53;
constexpr int kDigitItemsEnd = 62;
constexpr char kCountDigits[] = "123456789";

constexpr char kUnknownCapital = '?';

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// Appends a decimal digit to a run, saturating at the largest value a label can sensibly hold.
int appendDigit(int value, int digit) {
  const long long next = static_cast<long long>(value) * 10 + digit;
  return static_cast<int>(
      std::clamp<long long>(next, -LabelLogic::kMaxDigitRun, LabelLogic::kMaxDigitRun));
}

void removeChar(std::string &text, char c) {
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
}

// A hydrogen with nothing but a count: in OH, NH2 or CH3 it belongs to its neighbour.
bool isBareHydrogen(const Atom &atom) {
  return atom.labelFirst == 'H' && atom.labelSecond == 0 && atom.charge == 0 && atom.isotope == 0;
}

// A thin upright bar no taller than a charge sign: at least this many times as high as wide.
constexpr double kMinStemAspect = 2.5;

bool isSignStem(const Segment &segment, int capHeight) {
  const int w = segment.getWidth(), h = segment.getHeight();
  return h >= kMinStemAspect * w && h <= ChargeSign::kMaxShare * capHeight;
}

[[noreturn]] void unexpectedPosition() { throw LabelException("Unexpected symbol position"); }

}  // namespace

LabelLogic::LabelLogic(const Font &font, double capHeightError)
    : _font(font),
      _useClassifier(getSettings().isOn(keys::kLetterClassifier)),
      _repairs(getSettings().isOn(keys::kLabelRepairs)),
      _capHeight(getSettings()[keys::kCapitalHeight].intValue),
      _capHeightError(capHeightError) {}

void LabelLogic::setSuperatom(Superatom &satom) {
  _atoms = &satom.atoms;
  _appendAtom();
  _newAtom = true;
  _chargeSeen = false;
  _afterCapital = false;
}

void LabelLogic::_appendAtom() {
  _atoms->emplace_back();
  _currentIndex = _atoms->size() - 1;
}

void LabelLogic::recognizeLabel(Label &label) {
  setSuperatom(label.satom);
  const int n = static_cast<int>(label.symbols.size());
  const bool twoLines = label.secondLineBegin >= 0;
  // A line without a capital-height character has no measured base line; its characters are
  // then read against the bottom of the box they stand in, not against a y of -1, which would
  // make every one of them a subscript.
  const int boxBottom = label.rect.y + label.rect.height;
  const int firstBaseline = label.baseline >= 0 ? label.baseline : boxBottom;
  int secondBaseline = label.secondBaseline;
  if (twoLines && secondBaseline < 0) {
    secondBaseline = boxBottom;
    bool any = false;
    for (int i = label.secondLineBegin; i < n; i++) {
      const Segment *s = label.symbols[static_cast<size_t>(i)];
      if (s == nullptr) continue;
      const int bottom = s->getY() + s->getHeight();
      secondBaseline = any ? std::max(secondBaseline, bottom) : bottom;
      any = true;
    }
  }
  for (int i = 0; i < n; i++) {
    const int baseline = twoLines && i >= label.secondLineBegin ? secondBaseline : firstBaseline;
    try {
      process(label.symbols[static_cast<size_t>(i)], baseline);
    } catch (const OCRException &) {
      // The character is dropped; the atom read so far is finished as it stands.
      _postProcess();
    }
  }
  _postProcess();

  std::vector<Atom> &atoms = label.satom.atoms;
  // A counted heavy atom makes the label a formula of several atoms (C2H5, H17C8): its
  // hydrogens are no neighbour's and stay for the formula to be read whole.
  const bool counted = _repairs && atoms.size() == 2 &&
                       ((isBareHydrogen(atoms[0]) && atoms[1].count > 1) ||
                        (isBareHydrogen(atoms[1]) && atoms[0].count > 1));
  if (atoms.size() == 2 && !counted) {
    // With the repairs the neighbour keeps the number of its drawn hydrogens, which tells a
    // charge the bonds alone do not (an NH+ whose sign was lost).
    const auto hydrogens = [](const Atom &h) { return h.count > 1 ? h.count : 1; };
    if (isBareHydrogen(atoms[0])) {
      if (_repairs) atoms[1].hydrogens = hydrogens(atoms[0]);
      atoms.erase(atoms.begin());
    } else if (isBareHydrogen(atoms[1])) {
      if (_repairs) atoms[0].hydrogens = hydrogens(atoms[1]);
      atoms.pop_back();
    }
  }
}

void LabelLogic::process(const Segment *segment, int baseline) {
  const double sameLineEps = getSettings()[keys::kSameLineEps].doubleValue;
  if (segment == nullptr) throw NullPointerException("LabelLogic::process: no segment");
  if (_atoms == nullptr) throw LogicException("LabelLogic::process: no superatom to read into");
  if (_isCapitalHeight(segment))
    _processCapitalHeight(segment, baseline, sameLineEps);
  else
    _processSmall(segment, baseline, sameLineEps);
}

bool LabelLogic::_isCapitalHeight(const Segment *segment) const {
  return segment->getHeight() > _capHeight * _capHeightError;
}

void LabelLogic::_processCapitalHeight(const Segment *segment, int baseline, double sameLineEps) {
  std::string candidates;
  _predict(segment, candidates);
  if (_repairs) {
    // A g, p, q or y as tall as a capital reaches below the line; one standing on it is a
    // capital (the O of SO2 read as the g of Sg).
    const int bottom = segment->getY() + segment->getHeight();
    if (bottom <= baseline + _capHeight * sameLineEps)
      for (char descender : kDescenders) removeChar(candidates, descender);
  }
  char ch = _findBest(segment, candidates);
  if (std::string(kCapitalLookalikes).find(ch) != std::string::npos)
    ch = static_cast<char>(ch - 'a' + 'A');
  if (isLower(ch)) {
    // A tall second letter (the l of Cl, the b of Pb).
    if (!_afterCapital) unexpectedPosition();
    _current().labelSecond = ch;
    return;
  }
  if (_newAtom) {
    _newAtom = false;
  } else {
    _postProcess();
    _appendAtom();
  }
  _current().labelFirst = ch;
  _afterCapital = true;
  _chargeSeen = false;
}

void LabelLogic::_processSmall(const Segment *segment, int baseline, double sameLineEps) {
  const int bottom = segment->getY() + segment->getHeight();
  const double tolerance = _capHeight * sameLineEps;
  if (baseline - tolerance <= bottom && bottom <= baseline + tolerance) {
    // A small letter on the line can only be the second letter of the capital just read; once
    // the atom has one (a tall second letter), the next would replace it.
    if (!_afterCapital || _current().labelSecond != 0) unexpectedPosition();
    std::string candidates;
    _predict(segment, candidates);
    _current().labelSecond = _findBest(segment, candidates);
  } else {
    const double capitalMiddle = baseline - 0.5 * _capHeight;
    const int middle = static_cast<int>(bottom - 0.5 * segment->getHeight());
    if (capitalMiddle > middle) {
      // Superscript. After a sign the charge is complete: what follows is the mass number of
      // the next atom.
      if (_chargeSeen) {
        _postProcess();
        _appendAtom();
        _chargeSeen = false;
        _newAtom = true;
      }
      Atom &atom = _current();
      if (atom.labelFirst == 0) {
        atom.isotope = appendDigit(atom.isotope, _findDigit(segment));
      } else if (ImageUtils::testPlus(*segment) ||
                 (_repairs && ChargeSign::isPlus(*segment, _capHeight))) {
        if (atom.charge == 0) atom.charge = 1;
        _chargeSeen = true;
      } else if (ImageUtils::testMinus(*segment, _capHeight) ||
                 (_repairs && ChargeSign::isMinus(*segment, _capHeight))) {
        if (atom.charge == 0) atom.charge = 1;
        atom.charge = -atom.charge;
        _chargeSeen = true;
      } else if (_repairs && atom.charge == 0 && isSignStem(*segment, _capHeight)) {
        // The stem of a plus whose bar a bond ending at it took into the line work: a charge
        // is never written as a lone 1.
        atom.charge = 1;
        _chargeSeen = true;
      } else {
        const char digit =
            _findBest(segment, atom.charge == 0 ? kFirstChargeDigits : kChargeDigits);
        atom.charge = appendDigit(atom.charge, digit - '0');
      }
    } else if (capitalMiddle < middle) {
      Atom &atom = _current();
      if (atom.labelFirst == 0) unexpectedPosition();
      atom.count = appendDigit(atom.count, _findDigit(segment));
    } else {
      unexpectedPosition();
    }
  }
  _afterCapital = false;
}

void LabelLogic::_predict(const Segment *segment, std::string &candidates) {
  candidates = kCapitals;
  const Atom &atom = _current();
  if (atom.labelFirst == 0 || atom.labelSecond != 0) return;
  // Ci, Ai and Ek are no symbols, and the tall l of Cl and Al would be read as I.
  if (atom.labelFirst == 'C' || atom.labelFirst == 'A') removeChar(candidates, 'I');
  if (atom.labelFirst == 'E') removeChar(candidates, 'K');
  if (!_isCapitalHeight(segment)) candidates.clear();
  if (atom.labelFirst == kUnknownCapital) {
    candidates = kLowerCase;
    return;
  }
  if (isCapital(atom.labelFirst)) candidates += kSecondLetters[atom.labelFirst - 'A'];
}

void LabelLogic::_postProcess() {
  Atom &atom = _current();
  if (atom.labelFirst == 0) {
    atom.labelFirst = kUnknownCapital;
    atom.labelSecond = 0;
  }
  // Charge digits without a sign were no charge.
  if (!_chargeSeen) atom.charge = 0;
}

char LabelLogic::_findBest(const Segment *segment, const std::string &candidates) const {
  const char ch = _useClassifier ? LetterClassifier::classify(*segment, candidates).symbol
                                 : _font.findBest(segment, candidates);
  // Both answer 0 when no candidate took part (none left, or none they know).
  if (ch == 0) throw LabelException("No candidate character for the symbol");
  return ch;
}

int LabelLogic::_findDigit(const Segment *segment) const {
  const char ch = _useClassifier ? LetterClassifier::classify(*segment, kCountDigits).symbol
                                 : _font.findBest(segment, kFirstDigitItem, kDigitItemsEnd);
  // A font with fewer items, or other characters at these places, has no digit to give.
  if (ch < '1' || ch > '9') throw LabelException("No digit item for the symbol");
  return ch - '0';
}

}  // namespace varlo
