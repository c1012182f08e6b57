#include "ocr/label_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "segmentation/scoped_segments.h"
#include "support/art_image.h"
#include "support/glyph_sheet.h"
#include "support/label_atom.h"
#include "support/session_fixture.h"
#include "support/temp_path.h"
#include "varlo_c.h"

using namespace varlo;

namespace {

// The cap height of the sans-serif sheet; its second sheet, drawn at 20 px (cap height 14),
// gives the small digits of sub- and superscripts.
constexpr int kCapHeight = 19;
constexpr double kCapHeightError = 0.85;
constexpr int kBaseline = 100;
constexpr int kSecondBaseline = 130;
constexpr int kGap = 2;

const std::vector<std::string> kPlusArt = {
    "....##....", "....##....", "....##....", "....##....", "##########",
    "##########", "....##....", "....##....", "....##....", "....##....",
};
const std::vector<std::string> kMinusArt = {"##########", "##########"};

std::string describe(const Atom &a) {
  std::string name(1, a.labelFirst ? a.labelFirst : '0');
  if (a.labelSecond) name += a.labelSecond;
  char text[96];
  std::snprintf(text, sizeof text, "%s charge %d isotope %d count %d", name.c_str(), a.charge,
                a.isotope, a.count);
  return text;
}

std::string describe(const std::vector<Atom> &atoms) {
  std::string text;
  for (const Atom &a : atoms) text += "[" + describe(a) + "] ";
  return text;
}

using test::atom;

// Lays out labels from a small notation, one line at a time: a glyph of the sheet stands on the
// base line; "^x" is a small glyph x raised as a superscript, "_x" one lowered as a subscript;
// "+" and "-" are drawn charge signs (raised with "^"); "#" is a tall segment without ink.
class LabelDrawer {
 public:
  LabelDrawer() : _big(test::glyphSheetPath(0)), _small(test::glyphSheetPath(0, true)) {}

  // Appends one line of characters to the label, starting at x = 10.
  void drawLine(Label &label, const std::string &drawing, int baseline) {
    int x = 10;
    for (size_t i = 0; i < drawing.size(); i++) {
      char place = 0;
      if (drawing[i] == '^' || drawing[i] == '_') place = drawing[i++];
      const char c = drawing[i];
      Segment *s = new Segment;
      _segments.list().push_back(s);
      if (c == '+')
        test::fromArt(*s, kPlusArt);
      else if (c == '-')
        test::fromArt(*s, kMinusArt);
      else if (c == '#')
        test::fromArt(*s, std::vector<std::string>(kCapHeight, "...."));
      else
        s->copy(*(place ? _small : _big).glyph(c));
      s->getX() = x;
      const int h = s->getHeight();
      if (place == '^')  // the middle well above a capital's middle
        s->getY() = c == '-' ? baseline - 16 : baseline - kCapHeight - 2;
      else if (place == '_')  // the bottom well below the line
        s->getY() = baseline + 5 - h;
      else
        s->getY() = baseline - h;
      x += s->getWidth() + kGap;
      label.symbols.push_back(s);
    }
  }

  // A one-line label measured as the combiner measures it.
  Label oneLine(const std::string &drawing) {
    Label label;
    drawLine(label, drawing, kBaseline);
    label.baseline = _hasCapitalHeight(label, 0) ? kBaseline : -1;
    _measure(label);
    return label;
  }

  Label twoLines(const std::string &first, const std::string &second) {
    Label label;
    drawLine(label, first, kBaseline);
    label.secondLineBegin = static_cast<int>(label.symbols.size());
    drawLine(label, second, kSecondBaseline);
    label.baseline = _hasCapitalHeight(label, 0) ? kBaseline : -1;
    label.secondBaseline = _hasCapitalHeight(label, label.secondLineBegin) ? kSecondBaseline : -1;
    _measure(label);
    return label;
  }

 private:
  static bool _hasCapitalHeight(const Label &label, int from) {
    const int end = label.secondLineBegin > from ? label.secondLineBegin
                                                 : static_cast<int>(label.symbols.size());
    for (int i = from; i < end; i++)
      if (label.symbols[i]->getHeight() > kCapHeight * kCapHeightError) return true;
    return false;
  }

  // The box: top of the topmost symbol to the bottom of the symbol whose top is lowest.
  static void _measure(Label &label) {
    int left = 1 << 30, right = 0, top = 1 << 30, lowestTop = -1, bottom = 0;
    for (const Segment *s : label.symbols) {
      left = std::min(left, s->getX());
      right = std::max(right, s->getX() + s->getWidth());
      top = std::min(top, s->getY());
      if (s->getY() >= lowestTop) {
        lowestTop = s->getY();
        bottom = s->getY() + s->getHeight();
      }
    }
    label.rect = Rectangle(left, top, right - left, bottom - top);
  }

  test::GlyphSheet _big;
  test::GlyphSheet _small;
  ScopedSegments _segments;
};

class LabelLogicTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    getSettings().set<int>(keys::kCapitalHeight, kCapHeight);
  }

  std::vector<Atom> read(Label label, const Font &font) {
    LabelLogic logic(font, kCapHeightError);
    logic.recognizeLabel(label);
    return label.satom.atoms;
  }
  std::vector<Atom> read(const Label &label) { return read(label, _font); }

  static void expectAtoms(const std::vector<Atom> &actual, const std::vector<Atom> &expected) {
    EXPECT_EQ(describe(actual), describe(expected));
  }

  Font _font{0};
  LabelDrawer _drawer;
  ScopedSegments _signs;
};

}  // namespace

TEST_F(LabelLogicTest, OneLineLabelsReadIntoAtoms) {
  const std::string nines(24, '9');
  auto raised = [](const std::string &digits, char mark) {
    std::string text;
    for (char d : digits) text += std::string(1, mark) + d;
    return text;
  };
  const struct {
    std::string drawing;
    std::vector<Atom> atoms;
  } cases[] = {
      // The hydrogen of CH3, OH, HO and NH2 belongs to its neighbour and is dropped.
      {"CH_3", {atom('C')}},
      {"OH", {atom('O')}},
      {"HO", {atom('O')}},
      {"NH_2", {atom('N')}},
      // Of two bare hydrogens the first goes, whatever its count.
      {"H_2H", {atom('H')}},
      // A charged hydrogen is no bare one.
      {"OH^-", {atom('O'), atom('H', 0, -1)}},
      // After C no I may follow: a tall bar, drawn as l or as I, is the l of Cl.
      {"Cl", {atom('C', 'l')}},
      {"CI", {atom('C', 'l')}},
      // The small a is matched only against the second letters of N.
      {"Na", {atom('N', 'a')}},
      {"N^+", {atom('N', 0, 1)}},
      {"O^2^-", {atom('O', 0, -2)}},
      {"Fe^3^+", {atom('F', 'e', 3)}},
      // Charge digits without a sign are dropped.
      {"O^2", {atom('O')}},
      {"^1^3C", {atom('C', 0, 0, 13)}},
      // A superscript after a sign begins the mass number of the next atom.
      {"N^+^1^3C", {atom('N', 0, 1), atom('C', 0, 0, 13)}},
      {"C_1_2H_2_2O_1_1", {atom('C', 0, 0, 0, 12), atom('H', 0, 0, 0, 22), atom('O', 0, 0, 0, 11)}},
      // A leading subscript has no atom to count: the first atom becomes '?', and the next
      // capital-height character is matched against the lower-case letters, where an O reads
      // as its look-alike o and takes that atom, and an N (read as n) cannot stand.
      {"_2O", {atom('O')}},
      {"_2N", {atom('?')}},
      // U has no second letters and a small letter is no capital: nothing to match against.
      {"Ua", {atom('U')}},
      // A small letter after a tall second letter would replace it; it is dropped instead.
      {"Cla", {atom('C', 'l')}},
      // A segment without ink has no outline; the reading goes on after it.
      {"C#O", {atom('C'), atom('O')}},
      // Digit runs saturate instead of overflowing.
      {"C" + raised(nines, '_'), {atom('C', 0, 0, 0, LabelLogic::kMaxDigitRun)}},
      {raised(nines, '^') + "C", {atom('C', 0, 0, LabelLogic::kMaxDigitRun)}},
      {"O" + raised(nines, '^') + "^-", {atom('O', 0, -LabelLogic::kMaxDigitRun)}},
      // Without a capital-height character the line is read against the bottom of the label's
      // box: the raised plus is a charge of the unread atom, not a count.
      {"a^+", {atom('?', 0, 1)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.drawing);
    expectAtoms(read(_drawer.oneLine(c.drawing)), c.atoms);
  }
}

TEST_F(LabelLogicTest, BoldSignsAreChargesWithTheLabelRepairs) {
  // A plus wider than high with a thick bar, a minus of three widths to one height and the bare
  // stem of a plus, raised after an N and an O.
  const std::vector<std::string> boldPlus = {"....#.....", "....#.....", "....##....",
                                             "..#######.", "##########", "...####...",
                                             "....##....", "....##...."};
  const std::vector<std::string> shortMinus = {"######", "######"};
  auto charged = [this](char letter, const std::vector<std::string> &sign) {
    Label label = _drawer.oneLine(std::string(1, letter));
    Segment *s = new Segment;
    _signs.list().push_back(s);
    test::makeSegment(*s, sign, label.rect.x + label.rect.width + kGap, kBaseline - kCapHeight);
    label.symbols.push_back(s);
    label.rect.width = s->getX() + s->getWidth() - label.rect.x;
    return label;
  };
  // The stem of a plus whose bar a bond ending at it took into the line work.
  const std::vector<std::string> stem(10, "##");
  getSettings().set<int>(keys::kLabelRepairs, 1);
  expectAtoms(read(charged('N', boldPlus)), {atom('N', 0, 1)});
  expectAtoms(read(charged('O', shortMinus)), {atom('O', 0, -1)});
  expectAtoms(read(charged('N', stem)), {atom('N', 0, 1)});
  // Without the repairs the configurations' tests take them for no sign: the charge is lost.
  getSettings().set<int>(keys::kLabelRepairs, 0);
  expectAtoms(read(charged('N', boldPlus)), {atom('N')});
  expectAtoms(read(charged('O', shortMinus)), {atom('O')});
  expectAtoms(read(charged('N', stem)), {atom('N')});
}

TEST_F(LabelLogicTest, LabelRepairsKeepFormulasAndCapitalsOnTheLine) {
  getSettings().set<int>(keys::kLabelRepairs, 1);
  // The hydrogens of a counted carbon belong to the formula, not to a neighbour.
  expectAtoms(read(_drawer.oneLine("C_2H_5")), {atom('C', 0, 0, 0, 2), atom('H', 0, 0, 0, 5)});
  expectAtoms(read(_drawer.oneLine("H_5C_2")), {atom('H', 0, 0, 0, 5), atom('C', 0, 0, 0, 2)});
  expectAtoms(read(_drawer.oneLine("CH_3")), {atom('C')});
  // A g standing on the base line as tall as the S before it is no second letter.
  const std::vector<Atom> sg = read(_drawer.oneLine("Sg"));
  ASSERT_FALSE(sg.empty());
  EXPECT_NE(sg.front().labelSecond, 'g') << describe(sg);

  getSettings().set<int>(keys::kLabelRepairs, 0);
  expectAtoms(read(_drawer.oneLine("C_2H_5")), {atom('C', 0, 0, 0, 2)});
  expectAtoms(read(_drawer.oneLine("Sg")), {atom('S', 'g')});
}

TEST_F(LabelLogicTest, LabelRepairsCountTheHydrogensGivenToTheirNeighbour) {
  struct Case {
    const char *text;
    int hydrogens;
  };
  const Case cases[] = {{"NH", 1}, {"HN", 1}, {"NH_2", 2}, {"H_2N", 2}, {"N", 0}, {"CH_3", 3}};
  for (const Case &c : cases) {
    getSettings().set<int>(keys::kLabelRepairs, 1);
    const std::vector<Atom> counted = read(_drawer.oneLine(c.text));
    ASSERT_EQ(counted.size(), 1u) << c.text;
    EXPECT_EQ(counted.front().hydrogens, c.hydrogens) << c.text;
    getSettings().set<int>(keys::kLabelRepairs, 0);
    const std::vector<Atom> plain = read(_drawer.oneLine(c.text));
    ASSERT_EQ(plain.size(), 1u) << c.text;
    EXPECT_EQ(plain.front().hydrogens, 0) << c.text;
  }
}

TEST_F(LabelLogicTest, SecondLineIsReadAgainstItsOwnBaseline) {
  // Against the first line's base line the a and the plus of the second line would be counts.
  expectAtoms(read(_drawer.twoLines("HO", "Na^+")), {atom('H'), atom('O'), atom('N', 'a', 1)});

  // A second line without a capital-height character stands on the bottom of its symbols.
  Label smallSecond = _drawer.twoLines("N", "a");
  ASSERT_EQ(smallSecond.secondBaseline, -1);
  expectAtoms(read(smallSecond), {atom('N', 'a')});
}

TEST_F(LabelLogicTest, FontWithoutDigitsLeavesTheCountUnread) {
  // A font of only C and H: its digit positions are empty, so the subscript has no digit to
  // give, and nothing else may stand in for one.
  test::GlyphSheet sheet(test::glyphSheetPath(0));
  const std::string path = varlo::test::tempPrefix() + "varlo_label_logic_ch.font";
  {
    std::ofstream out(path);
    out.precision(17);
    out << "25\n";
    for (char c : {'C', 'H'}) {
      Segment *glyph = sheet.glyph(c);
      glyph->initFeatures(25);
      out << c << " -1\n";
      for (double v : glyph->getFeatures().descriptors) out << v << " ";
      out << "\n";
    }
  }
  Font small(path, 25);
  ASSERT_EQ(small.getItems().size(), 2u);
  expectAtoms(read(_drawer.oneLine("C_3"), small), {atom('C')});
  expectAtoms(read(_drawer.oneLine("C_3")), {atom('C', 0, 0, 0, 3)});
  std::remove(path.c_str());
}

TEST_F(LabelLogicTest, OneReaderServesManyLabels) {
  LabelLogic logic(_font, kCapHeightError);
  Label first = _drawer.oneLine("N^+");
  Label second = _drawer.oneLine("Cl");
  logic.recognizeLabel(first);
  logic.recognizeLabel(second);
  // The charge sign of the first label does not reach the second.
  expectAtoms(first.satom.atoms, {atom('N', 0, 1)});
  expectAtoms(second.satom.atoms, {atom('C', 'l')});
}

TEST(LabelLogic, NeedsASelectedSession) {
  Font font(0);
  test::GlyphSheet sheet(test::glyphSheetPath(0));
  const uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  getSettings().set<int>(keys::kCapitalHeight, kCapHeight);
  LabelLogic logic(font, kCapHeightError);
  varloReleaseSessionId(id);

  Label label;
  label.symbols.push_back(sheet.glyph('C'));
  label.baseline = sheet.glyph('C')->getY() + kCapHeight;
  // Not a recognition failure: it is not swallowed per character.
  EXPECT_THROW(logic.recognizeLabel(label), LogicException);
  EXPECT_THROW(LabelLogic(font, kCapHeightError), LogicException);
}
