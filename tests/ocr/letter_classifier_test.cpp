#include "ocr/letter_classifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image_utils.h"
#include "ocr/font.h"
#include "ocr/label_logic.h"
#include "ocr/letter_classifier_tables.h"
#include "molecule/label.h"
#include "segmentation/scoped_segments.h"
#include "support/session_fixture.h"

using namespace varlo;

namespace {

std::string fixture(const std::string &name) {
  return std::string(VARLO_TEST_DATA_DIR) + "/letters/" + name;
}

// The candidates a label asks among for a character of this kind.
std::string candidatesFor(char c) {
  if (std::isupper(static_cast<unsigned char>(c))) return "ABCEFGHIKLMNOPQRSTUVWYZX";
  if (std::islower(static_cast<unsigned char>(c))) return "abcdefghijklmnopqrstuvwxyz";
  return "123456789";
}

struct Glyph {
  char symbol;
  Segment picture;
};

// The glyphs of degraded.png, each cut out at its box (degraded.txt): FreeSans and FreeSerif,
// never trained on, small, blurred, noisy and binarised (make_fixtures.py).
std::vector<Glyph> degradedGlyphs() {
  Image page;
  ImageUtils::loadImageFromFile(page, fixture("degraded.png"));
  std::ifstream listing(fixture("degraded.txt"));
  std::vector<Glyph> glyphs;
  char c;
  int x, y, w, h;
  while (listing >> c >> x >> y >> w >> h) {
    glyphs.emplace_back();
    glyphs.back().symbol = c;
    Segment &picture = glyphs.back().picture;
    picture.init(w, h);
    for (int row = 0; row < h; row++)
      for (int col = 0; col < w; col++) picture.getByte(col, row) = page.getByte(x + col, y + row);
    glyphs.back().picture.getX() = x;
    glyphs.back().picture.getY() = y;
  }
  return glyphs;
}

}  // namespace

TEST(LetterClassifier, ReadsDegradedGlyphsOfFacesItNeverLearnedFrom) {
  const std::vector<Glyph> glyphs = degradedGlyphs();
  ASSERT_EQ(glyphs.size(), 156u);
  const Font fonts[] = {Font(0), Font(1), Font(2)};
  int right = 0, bestFont = 0;
  std::string misread;
  int fontRight[Font::kBuiltInFonts] = {0, 0, 0};
  for (const Glyph &g : glyphs) {
    const std::string candidates = candidatesFor(g.symbol);
    const LetterClassifier::Answer answer = LetterClassifier::classify(g.picture, candidates);
    EXPECT_GT(answer.probability, 0.0);
    EXPECT_LE(answer.probability, 1.0 + 1e-9);
    if (answer.symbol == g.symbol)
      right++;
    else
      misread += std::string(1, g.symbol) + " as " + answer.symbol + "; ";
    for (int f = 0; f < Font::kBuiltInFonts; f++)
      fontRight[f] += fonts[f].findBest(&g.picture, candidates) == g.symbol;
  }
  for (int f : fontRight) bestFont = std::max(bestFont, f);
  // About 97 % today; the descriptors of the best built-in font read under half of them.
  EXPECT_GE(right, 148) << misread;
  EXPECT_GT(right, bestFont + 50) << "fonts read " << bestFont;
}

TEST(LetterClassifier, TablesAreWellFormed) {
  const LetterNetwork &net = kLetterNetwork;
  EXPECT_EQ(net.inputs, LetterClassifier::kFeatureCount);
  EXPECT_GT(net.hidden, 0);
  ASSERT_GT(net.classes, 0);
  // Every character of a label belongs to exactly one class, and no class is empty.
  std::set<char> seen;
  for (int k = 0; k < net.classes; k++) {
    const std::string members = net.classCharacters[k];
    EXPECT_FALSE(members.empty()) << "class " << k;
    for (char c : members) {
      EXPECT_TRUE(seen.insert(c).second) << c << " in two classes";
      EXPECT_EQ(LetterClassifier::classOf(c), k);
    }
  }
  for (const char *c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"; *c; c++)
    EXPECT_TRUE(LetterClassifier::knows(*c)) << *c;
  for (char c : {'?', '+', '\0', static_cast<char>(0xC3)}) EXPECT_FALSE(LetterClassifier::knows(c));
}

TEST(LetterClassifier, ProbabilitiesAndCandidates) {
  const std::vector<Glyph> glyphs = degradedGlyphs();
  const Segment &o = glyphs[11].picture;  // the O of the first row
  ASSERT_EQ(glyphs[11].symbol, 'O');
  const std::vector<double> p = LetterClassifier::classProbabilities(LetterClassifier::features(o));
  ASSERT_EQ(static_cast<int>(p.size()), kLetterNetwork.classes);
  EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 1.0, 1e-9);

  // O and o are one class: the first of them among the candidates answers.
  EXPECT_EQ(LetterClassifier::classify(o, "oO").symbol, 'o');
  EXPECT_EQ(LetterClassifier::classify(o, "CO").symbol, 'O');
  // One known candidate takes all the probability; unknown ones take part in nothing.
  const LetterClassifier::Answer only = LetterClassifier::classify(o, "?H+");
  EXPECT_EQ(only.symbol, 'H');
  EXPECT_DOUBLE_EQ(only.probability, 1.0);
  EXPECT_EQ(LetterClassifier::classify(o, "?+").symbol, 0);
  EXPECT_EQ(LetterClassifier::classify(o, "").symbol, 0);

  EXPECT_THROW(LetterClassifier::classProbabilities(std::vector<float>(3, 0.0f)), LogicException);
  Image blank(5, 7);
  blank.fillWhite();
  EXPECT_THROW(LetterClassifier::features(blank), NoContourException);
  // One ink pixel is a glyph too: features of a 1 x 1 box stay finite.
  blank.getByte(2, 3) = 0;
  for (float f : LetterClassifier::features(blank)) EXPECT_TRUE(std::isfinite(f));
}

class LetterClassifierSetting : public SessionTest {};

TEST_F(LetterClassifierSetting, SwitchesTheReaderOfLabels) {
  // "NH" of the last row (FreeSerif, cap height 18, blurred and noisy), which the descriptors of
  // font 0 misread.
  std::vector<Glyph> glyphs = degradedGlyphs();
  const size_t rowStart = glyphs.size() / 4 * 3;
  Label label;
  int bottom = 0;
  for (char c : {'N', 'H'}) {
    for (size_t i = rowStart; i < glyphs.size(); i++)
      if (glyphs[i].symbol == c) {
        label.symbols.push_back(&glyphs[i].picture);
        bottom = std::max(bottom, glyphs[i].picture.getY() + glyphs[i].picture.getHeight());
        break;
      }
  }
  ASSERT_EQ(label.symbols.size(), 2u);
  label.baseline = bottom;
  getSettings().set<int>(keys::kCapitalHeight, 18);
  auto read = [&] {
    Label copy = label;
    LabelLogic(Font(0), 0.85).recognizeLabel(copy);
    std::string text;
    for (const Atom &a : copy.satom.atoms) {
      text += a.labelFirst;
      if (a.labelSecond) text += a.labelSecond;
      text += ';';
    }
    return text;
  };
  const std::string byFont = read();
  EXPECT_NE(byFont, "N;");
  getSettings().set<int>(keys::kLetterClassifier, 1);
  EXPECT_EQ(read(), "N;");  // the H of NH is dropped as the nitrogen's own
  getSettings().set<int>(keys::kLetterClassifier, 0);
  EXPECT_EQ(read(), byFont);
}
