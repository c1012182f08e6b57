#include "ocr/label_combiner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image_utils.h"
#include "ocr/font.h"
#include "segmentation/scoped_segments.h"
#include "support/art_image.h"
#include "support/glyph_sheet.h"
#include "support/session_fixture.h"
#include "varlo_c.h"

namespace varlo {
namespace {

// The sans-serif sheet's capitals and digits are 19 pixels high, those of its second, smaller
// rendering 14: with "CapHeightErr" 0.85 the small ones are below capital height. The combiner
// measures a capital height of 19, so half of it is 9 and symbols join up to 19 + 4.5 apart.
constexpr int kCapHeight = 19;

const std::vector<std::string> kPlus = {
    "....#....", "....#....", "....#....", "....#....", "#########",
    "....#....", "....#....", "....#....", "....#....",
};
const std::vector<std::string> kMinus = {"########", "########"};
const std::vector<std::string> kDot = {"###", "###", "###"};

std::vector<std::string> verticalStroke(int height) {
  return std::vector<std::string>(height, "#");
}

std::vector<std::string> slash(int size) {
  std::vector<std::string> art(size, std::string(size, '.'));
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++)
      if (std::abs(x - y) <= 1) art[y][x] = '#';
  return art;
}

// A letter-like hollow box with `holes` - 1 bars across it.
std::vector<std::string> box(int width, int height, int holes = 1) {
  std::vector<std::string> art(height, std::string(width, '.'));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const bool border = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      bool bar = false;
      for (int k = 1; k < holes; k++) bar = bar || y == k * height / holes;
      if (border || bar) art[y][x] = '#';
    }
  return art;
}

void dropSession() {
  uint64_t id = varloAllocSessionId();
  varloSetSessionId(id);
  varloReleaseSessionId(id);
}

class LabelCombinerTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    getSettings().set<int>(keys::kImgWidth, 300);
    getSettings().set<int>(keys::kImgHeight, 300);
  }

  static const test::GlyphSheet &sheet(bool small) {
    static const test::GlyphSheet normal(test::glyphSheetPath(0));
    static const test::GlyphSheet second(test::glyphSheetPath(0, true));
    return small ? second : normal;
  }

  // A copy of a glyph of the sans-serif sheet (or of its smaller rendering), placed on the page.
  Segment *glyph(SegmentDeque &layer, char c, int x, int y, bool small = false) {
    Segment *s = new Segment;
    layer.push_back(s);
    s->copy(*sheet(small).glyph(c));
    s->getX() = x;
    s->getY() = y;
    _names[s] = c;
    return s;
  }

  Segment *art(SegmentDeque &layer, const std::vector<std::string> &picture, int x, int y,
               char name = '#') {
    Segment *s = new Segment;
    layer.push_back(s);
    test::makeSegment(*s, picture, x, y);
    _names[s] = name;
    return s;
  }

  std::string text(const Label &label) const {
    std::string result;
    for (const Segment *s : label.symbols) result += _names.at(s);
    return result;
  }

  std::deque<Label> combine(int capHeight = kCapHeight, const Font *font = nullptr) {
    LabelCombiner combiner(_symbols.list(), _graphics.list(), capHeight, font ? *font : _font);
    std::deque<Label> labels;
    combiner.extractLabels(labels);
    return labels;
  }

  ScopedSegments _symbols, _graphics;
  Font _font{0};
  std::map<const Segment *, char> _names;
};

void expectRect(const Rectangle &actual, const Rectangle &expected, const std::string &name) {
  EXPECT_EQ(actual.x, expected.x) << name;
  EXPECT_EQ(actual.y, expected.y) << name;
  EXPECT_EQ(actual.width, expected.width) << name;
  EXPECT_EQ(actual.height, expected.height) << name;
}

TEST_F(LabelCombinerTest, DrawnLabelsGetReadingOrderBoxesAndBaseLines) {
  struct Placed {
    char c;
    int x, y;
    // The smaller rendering, for sub- and superscripts.
    bool small = false;
    // Left in the graphics layer, as separation leaves a charge sign.
    bool graphics = false;
  };
  struct DrawnLabel {
    const char *name;
    std::vector<Placed> symbols;
    Rectangle rect;
    int baseline, secondBaseline, secondLineBegin;
    const char *order;
  };
  // Glyph sizes: O 19x19, H 15x19, N 15x19, C 18x19; small 1, 2 and 3 9x14; the plus 9x9.
  const DrawnLabel cases[] = {
      {"OH", {{'H', 121, 100}, {'O', 100, 100}}, Rectangle(100, 100, 36, 19), 119, -1, -1, "OH"},
      // The subscript hangs below the line; the box reaches the bottom of the symbol whose top
      // is lowest.
      {"CH3",
       {{'3', 137, 110, true}, {'C', 100, 100}, {'H', 120, 100}},
       Rectangle(100, 100, 46, 24),
       119,
       -1,
       -1,
       "CH3"},
      // An amine written downwards: N above H2.
      {"NH2 on two lines",
       {{'2', 117, 133, true}, {'N', 100, 100}, {'H', 100, 123}},
       Rectangle(100, 100, 26, 47),
       119,
       142,
       1,
       "NH2"},
      {"N+",
       {{'N', 100, 100}, {'+', 117, 96, false, true}},
       Rectangle(100, 96, 26, 23),
       119,
       -1,
       -1,
       "N+"},
      {"13C",
       {{'3', 110, 95, true}, {'1', 100, 95, true}, {'C', 121, 100}},
       Rectangle(100, 95, 39, 24),
       119,
       -1,
       -1,
       "13C"},
      // The N starts 3 pixels left of the H: the box still covers it.
      {"HO over N",
       {{'N', 97, 123}, {'O', 117, 100}, {'H', 100, 100}},
       Rectangle(97, 100, 39, 42),
       119,
       142,
       2,
       "HON"},
  };
  for (const DrawnLabel &c : cases) {
    _symbols.deleteAll();
    _graphics.deleteAll();
    for (const Placed &p : c.symbols) {
      SegmentDeque &layer = p.graphics ? _graphics.list() : _symbols.list();
      if (p.c == '+')
        art(layer, kPlus, p.x, p.y, '+');
      else
        glyph(layer, p.c, p.x, p.y, p.small);
    }
    // As separation leaves the symbol layer: by ascending height.
    std::stable_sort(
        _symbols.list().begin(), _symbols.list().end(),
        [](const Segment *a, const Segment *b) { return a->getHeight() < b->getHeight(); });
    const std::deque<Label> labels = combine(30);
    EXPECT_EQ(getSettings()[keys::kCapitalHeight].intValue, kCapHeight) << c.name;
    EXPECT_TRUE(_graphics.list().empty()) << c.name;
    ASSERT_EQ(labels.size(), 1u) << c.name;
    const Label &label = labels[0];
    EXPECT_EQ(text(label), c.order) << c.name;
    expectRect(label.rect, c.rect, c.name);
    EXPECT_EQ(label.baseline, c.baseline) << c.name;
    EXPECT_EQ(label.secondBaseline, c.secondBaseline) << c.name;
    EXPECT_EQ(label.secondLineBegin, c.secondLineBegin) << c.name;
    EXPECT_TRUE(label.satom.atoms.empty()) << c.name;
  }
}

TEST_F(LabelCombinerTest, GraphicsPiecesJoinWhereLabelCharactersStand) {
  struct Case {
    const char *name;
    std::vector<std::string> picture;
    int x, y;
    bool joins;
  };
  // Beside an H at (100, 100), 15x19: top 100, middle 109.5, bottom 119, right edge 115.
  const Case cases[] = {
      // Minus signs: the middle within a quarter of a capital height of the top edge.
      {"charge at the top right", kMinus, 117, 99, true},
      {"charge at the top left", kMinus, 90, 99, true},
      {"charge half a capital height away", kMinus, 124, 99, true},
      {"charge farther than half a capital height", kMinus, 125, 99, false},
      {"dash level with the middle", kMinus, 117, 108, false},
      // A vertical stroke filling the lower half (a broken-off letter part).
      {"stroke in the lower half", verticalStroke(10), 117, 109, true},
      {"stroke as tall as the letter", verticalStroke(19), 117, 100, false},
      {"stroke taller than a capital", verticalStroke(20), 117, 90, false},
      {"slash at a charge place", slash(10), 117, 95, false},
      {"dot at a charge place", kDot, 117, 99, false},
  };
  for (const Case &c : cases) {
    _symbols.deleteAll();
    _graphics.deleteAll();
    glyph(_symbols.list(), 'H', 100, 100);
    Segment *piece = art(_graphics.list(), c.picture, c.x, c.y);
    const std::deque<Label> labels = combine();
    if (c.joins) {
      ASSERT_EQ(_symbols.list().size(), 2u) << c.name;
      EXPECT_EQ(_symbols.list()[1], piece) << c.name;
      EXPECT_TRUE(_graphics.list().empty()) << c.name;
      ASSERT_EQ(labels.size(), 1u) << c.name;
      EXPECT_EQ(labels[0].symbols.size(), 2u) << c.name;
    } else {
      EXPECT_EQ(_symbols.list().size(), 1u) << c.name;
      ASSERT_EQ(_graphics.list().size(), 1u) << c.name;
      EXPECT_EQ(_graphics.list()[0], piece) << c.name;
    }
  }
}

TEST_F(LabelCombinerTest, BoldSignsJoinAsChargesOnlyWithTheLabelRepairs) {
  // A plus wider than high with a bar thicker than its stem, and a minus three times as wide as
  // high: the symbol proportions and the configurations' sign tests take neither.
  const std::vector<std::string> boldPlus = {"....#.....", "....#.....", "....##....",
                                             "..#######.", "##########", "...####...",
                                             "....##....", "....##...."};
  const std::vector<std::string> shortMinus = {"######", "######"};
  struct Case {
    const char *name;
    const std::vector<std::string> &picture;
    int x, y;
    bool repairs, joins;
  };
  // Beside an H at (100, 100), 15x19, right edge 115.
  const Case cases[] = {
      {"bold plus", boldPlus, 117, 100, true, true},
      {"bold plus, configurations", boldPlus, 117, 100, false, false},
      {"short minus", shortMinus, 117, 100, true, true},
      {"short minus, configurations", shortMinus, 117, 100, false, false},
      // Charges are raised after their atom.
      {"plus level with the bottom", boldPlus, 117, 111, true, false},
      {"minus before the letter", shortMinus, 92, 100, true, false},
  };
  for (const Case &c : cases) {
    _symbols.deleteAll();
    _graphics.deleteAll();
    getSettings().set<int>(keys::kLabelRepairs, c.repairs ? 1 : 0);
    glyph(_symbols.list(), 'H', 100, 100);
    art(_graphics.list(), c.picture, c.x, c.y);
    const std::deque<Label> labels = combine();
    EXPECT_EQ(_symbols.list().size(), c.joins ? 2u : 1u) << c.name;
    EXPECT_EQ(_graphics.list().size(), c.joins ? 0u : 1u) << c.name;
    if (!c.joins) continue;
    ASSERT_EQ(labels.size(), 1u) << c.name;
    // The sign comes last in reading order but ends above the H's bottom: the box still holds
    // the H.
    const int right = c.x + static_cast<int>(c.picture[0].size());
    expectRect(labels[0].rect, Rectangle(100, 100, right - 100, 19), c.name);
  }
}

TEST_F(LabelCombinerTest, SubscriptPieceOfSymbolProportionsJoins) {
  glyph(_symbols.list(), 'H', 100, 100);
  // Its middle on the H's bottom edge.
  Segment *three = glyph(_graphics.list(), '3', 117, 112, true);
  const std::deque<Label> labels = combine();
  ASSERT_EQ(_symbols.list().size(), 2u);
  EXPECT_EQ(_symbols.list()[1], three);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(text(labels[0]), "H3");
}

TEST_F(LabelCombinerTest, JoinedPiecesMoveOnceAndEachSegmentEndsInOneLayer) {
  Segment *h = glyph(_symbols.list(), 'H', 100, 100);
  // a stands beside j1 but too far from the H: it is judged before j1 joins and not again.
  Segment *a = art(_graphics.list(), verticalStroke(10), 126, 109, 'a');
  Segment *j1 = art(_graphics.list(), verticalStroke(10), 117, 109, '1');
  Segment *b = art(_graphics.list(), verticalStroke(10), 250, 30, 'b');
  Segment *c = art(_graphics.list(), box(14, 20), 200, 200, 'c');
  Segment *j2 = art(_graphics.list(), kMinus, 90, 99, '2');
  Segment *d = art(_graphics.list(), kMinus, 10, 10, 'd');
  std::set<const Segment *> all(_symbols.list().begin(), _symbols.list().end());
  all.insert(_graphics.list().begin(), _graphics.list().end());

  combine();
  // Joined pieces are appended in graphics order; each swap into the front run moved the piece
  // it displaced to the joiner's place.
  EXPECT_EQ(_symbols.list(), (SegmentDeque{h, j1, j2}));
  EXPECT_EQ(_graphics.list(), (SegmentDeque{b, c, a, d}));
  std::multiset<const Segment *> after(_symbols.list().begin(), _symbols.list().end());
  after.insert(_graphics.list().begin(), _graphics.list().end());
  EXPECT_EQ(std::set<const Segment *>(after.begin(), after.end()), all);
  EXPECT_EQ(after.size(), all.size());
}

TEST_F(LabelCombinerTest, WithTheRepairsASubscriptRunJoinsWholeWhateverItsOrder) {
  // The 1 of a subscript 17 beside the H, the 7 judged first and too far from the H alone.
  struct Case {
    const char *name;
    int x, y, height;
    bool repairs, joins;
  };
  const Case cases[] = {
      {"next digit", 126, 109, 10, true, true},
      {"configurations judge it once", 126, 109, 10, false, false},
      {"a gap wider than half its height", 128, 109, 10, true, false},
      {"raised above the run", 126, 104, 10, true, false},
      {"twice as high", 126, 99, 20, true, false},
  };
  for (const Case &c : cases) {
    _symbols.deleteAll();
    _graphics.deleteAll();
    getSettings().set<int>(keys::kLabelRepairs, c.repairs ? 1 : 0);
    glyph(_symbols.list(), 'H', 100, 100);
    Segment *seven = art(_graphics.list(), verticalStroke(c.height), c.x, c.y, '7');
    art(_graphics.list(), verticalStroke(10), 121, 109, '1');
    const std::deque<Label> labels = combine();
    EXPECT_EQ(_graphics.list().size(), c.joins ? 0u : 1u) << c.name;
    if (!c.joins) {
      ASSERT_FALSE(_graphics.list().empty()) << c.name;
      EXPECT_EQ(_graphics.list().front(), seven) << c.name;
      continue;
    }
    ASSERT_EQ(labels.size(), 1u) << c.name;
    EXPECT_EQ(text(labels[0]), "H17") << c.name;
  }
}

TEST_F(LabelCombinerTest, PieceBesideAnEarlierJoinedPieceJoinsToo) {
  Segment *h = glyph(_symbols.list(), 'H', 100, 100);
  Segment *j1 = art(_graphics.list(), verticalStroke(10), 117, 109);
  Segment *a = art(_graphics.list(), verticalStroke(10), 126, 109);
  combine();
  EXPECT_EQ(_symbols.list(), (SegmentDeque{h, j1, a}));
  EXPECT_TRUE(_graphics.list().empty());
}

TEST_F(LabelCombinerTest, SymbolsJoinUpToACapitalHeightAndAQuarterApart) {
  // Boxes 20 high: capital height 20, symbols join up to 25 pixels between centres.
  struct Case {
    int dx, dy;
    size_t labels;
  };
  const Case cases[] = {{25, 0, 1}, {26, 0, 2}, {15, 20, 1}, {16, 20, 2}, {0, 25, 1}, {0, 26, 2}};
  for (const Case &c : cases) {
    _symbols.deleteAll();
    art(_symbols.list(), box(14, 20), 50, 50);
    art(_symbols.list(), box(14, 20), 50 + c.dx, 50 + c.dy);
    EXPECT_EQ(combine().size(), c.labels) << c.dx << ", " << c.dy;
    EXPECT_EQ(getSettings()[keys::kCapitalHeight].intValue, 20);
  }
}

TEST_F(LabelCombinerTest, CapitalsBetweenOneLineAndTwoArePartedWithTheLabelRepairs) {
  // An H beside and below an HN, 20-pixel capitals: at 16 pixels lower it stands on neither the
  // line nor a second line and is a label of its own; on the line, or a line lower (under the
  // N), it belongs.
  struct Case {
    int x, dy;
    bool repairs;
    size_t labels;
  };
  const Case cases[] = {{50, 16, true, 2}, {50, 16, false, 1}, {50, 8, true, 1}, {84, 24, true, 1}};
  for (const Case &c : cases) {
    _symbols.deleteAll();
    getSettings().set<int>(keys::kLabelRepairs, c.repairs ? 1 : 0);
    art(_symbols.list(), box(14, 20), 66, 50, 'H');
    art(_symbols.list(), box(14, 20), 84, 50, 'N');
    art(_symbols.list(), box(14, 20), c.x, 50 + c.dy, 'h');
    const std::deque<Label> labels = combine();
    ASSERT_EQ(labels.size(), c.labels) << c.dy << (c.repairs ? " repairs" : "");
    if (c.labels == 2) {
      EXPECT_EQ(text(labels[0]), "HN");
      EXPECT_EQ(text(labels[1]), "h");
      EXPECT_EQ(labels[1].baseline, 50 + c.dy + 20);
    }
  }
}

TEST_F(LabelCombinerTest, WideNeighboursNearlyTouchingJoinWithTheLabelRepairs) {
  // An O and a wide M, 20-pixel capitals: 27 pixels between centres, beyond the reach of the
  // edges, but their boxes 3 pixels apart, as close as letters of one word.
  struct Case {
    int gap;
    bool repairs;
    size_t labels;
  };
  const Case cases[] = {{3, true, 1}, {3, false, 2}, {6, true, 2}};
  for (const Case &c : cases) {
    _symbols.deleteAll();
    getSettings().set<int>(keys::kLabelRepairs, c.repairs ? 1 : 0);
    art(_symbols.list(), box(20, 20), 50, 50, 'O');
    art(_symbols.list(), box(28, 20), 70 + c.gap, 50, 'M');
    const std::deque<Label> labels = combine();
    ASSERT_EQ(labels.size(), c.labels) << c.gap << (c.repairs ? " repairs" : "");
    if (c.labels == 1) {
      EXPECT_EQ(text(labels[0]), "OM");
    }
  }
}

TEST_F(LabelCombinerTest, ThreeInARowFormOneLabelInXOrder) {
  Segment *r = art(_symbols.list(), box(14, 20), 90, 50, 'R');
  Segment *p = art(_symbols.list(), box(14, 20), 50, 50, 'P');
  Segment *q = art(_symbols.list(), box(14, 20), 70, 50, 'Q');
  const std::deque<Label> labels = combine();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0].symbols, (std::vector<Segment *>{p, q, r}));
  expectRect(labels[0].rect, Rectangle(50, 50, 54, 20), "PQR");
  EXPECT_EQ(labels[0].baseline, 70);
}

TEST_F(LabelCombinerTest, LabelsFollowTheSymbolLayerAndSmallOnesHaveNoBaseLine) {
  glyph(_symbols.list(), '2', 210, 200, true);
  glyph(_symbols.list(), 'H', 100, 100);
  glyph(_symbols.list(), '3', 200, 200, true);
  std::deque<Label> labels(3);
  labels[0].baseline = 77;
  LabelCombiner(_symbols.list(), _graphics.list(), kCapHeight, _font).extractLabels(labels);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(text(labels[0]), "32");
  expectRect(labels[0].rect, Rectangle(200, 200, 19, 14), "32");
  EXPECT_EQ(labels[0].baseline, -1);
  EXPECT_EQ(labels[0].secondBaseline, -1);
  EXPECT_EQ(labels[0].secondLineBegin, -1);
  EXPECT_EQ(text(labels[1]), "H");
  EXPECT_EQ(labels[1].baseline, 119);
}

TEST_F(LabelCombinerTest, EmptySymbolLayerKeepsTheGivenCapitalHeight) {
  art(_graphics.list(), verticalStroke(10), 10, 10);
  EXPECT_TRUE(combine(17).empty());
  EXPECT_EQ(getSettings()[keys::kCapitalHeight].intValue, 17);
  EXPECT_EQ(_graphics.list().size(), 1u);
}

TEST_F(LabelCombinerTest, WithoutCapitalLikeSymbolsTheGivenCapitalHeightStays) {
  // A font that compares holes finds no capital with three holes, and so no capital height:
  // the separation's 20 stays in use and the two symbols, 20 apart, form one label.
  const Font holes(test::glyphSheetPath(0), 25);
  art(_symbols.list(), box(14, 20, 3), 50, 50);
  art(_symbols.list(), box(14, 20, 3), 70, 50);
  EXPECT_EQ(holes.findCapitalHeight(_symbols.list()), 0);
  EXPECT_EQ(combine(20, &holes).size(), 1u);
  EXPECT_EQ(getSettings()[keys::kCapitalHeight].intValue, 20);
}

TEST_F(LabelCombinerTest, SymbolWithoutOutlineDoesNotStopTheCapitalHeight) {
  // A blank symbol as tall as the letters has no outline to describe.
  Segment *blank = art(_symbols.list(), std::vector<std::string>(19, std::string(10, '.')), 10, 10);
  glyph(_symbols.list(), 'H', 100, 100);
  glyph(_symbols.list(), 'N', 120, 100);
  EXPECT_THROW(blank->initFeatures(_font.getDescriptorsCount()), NoContourException);
  EXPECT_EQ(_font.findCapitalHeight(_symbols.list()), kCapHeight);
  const std::deque<Label> labels = combine(30);
  EXPECT_EQ(getSettings()[keys::kCapitalHeight].intValue, kCapHeight);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(text(labels[1]), "HN");
}

TEST_F(LabelCombinerTest, DebugPictureShowsTheJoinsThatSurvived) {
  char work[] = "/tmp/varlo_combiner_debug_XXXXXX";
  ASSERT_NE(mkdtemp(work), nullptr);
  const std::string dir(work);
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(chdir(work), 0);

  // Centres (107, 109) and (126, 109) join; the N's centre (207, 159) is too far.
  glyph(_symbols.list(), 'H', 100, 100);
  glyph(_symbols.list(), 'O', 117, 100);
  glyph(_symbols.list(), 'N', 200, 150);
  getSettings()[keys::kDebugSession].boolValue = true;
  EXPECT_THROW(combine(), IOException);
  ASSERT_EQ(mkdir("output", 0700), 0);
  EXPECT_EQ(combine().size(), 2u);

  Image picture;
  const std::string path = dir + "/output/lc_rng.png";
  ImageUtils::loadImageFromFile(picture, path);
  ASSERT_EQ(picture.getWidth(), 300);
  ASSERT_EQ(picture.getHeight(), 300);
  EXPECT_EQ(picture.getByte(116, 109), 100);  // on the H-O join
  EXPECT_EQ(picture.getByte(211, 159), 100);  // the N's circle
  EXPECT_EQ(picture.getByte(207, 159), 255);  // inside it
  EXPECT_EQ(picture.getByte(166, 134), 255);  // between O and N: no join
  std::remove(path.c_str());
  EXPECT_EQ(chdir(previous), 0);
  rmdir((dir + "/output").c_str());
  rmdir(dir.c_str());
}

TEST(LabelCombinerSession, WithoutSessionFailsAndLeavesTheLayers) {
  dropSession();
  ScopedSegments symbols, graphics;
  symbols.list().push_back(new Segment);
  const Font font(0);
  EXPECT_THROW(LabelCombiner(symbols.list(), graphics.list(), 20, font), LogicException);
  EXPECT_EQ(symbols.list().size(), 1u);
}

TEST_F(LabelCombinerTest, CombinesAPageOfThousandsOfLetters) {
  // Rows of OH, CH3, N+ (the charge in the graphics layer) and HO over N, 70 pixels apart.
  struct Piece {
    char c;
    int x, y;
    bool small = false, graphics = false;
  };
  struct Kind {
    std::vector<Piece> pieces;
    const char *text;
    Rectangle rect;
  };
  const Kind kinds[] = {
      {{{'O', 0, 0}, {'H', 21, 0}}, "OH", Rectangle(0, 0, 36, 19)},
      {{{'C', 0, 0}, {'H', 20, 0}, {'3', 37, 10, true}}, "CH3", Rectangle(0, 0, 46, 24)},
      {{{'N', 0, 0}, {'+', 17, -4, false, true}}, "N+", Rectangle(0, -4, 26, 23)},
      {{{'H', 3, 0}, {'O', 20, 0}, {'N', 0, 23}}, "HON", Rectangle(0, 0, 39, 42)},
  };
  constexpr int kColumns = 40, kRows = 30, kStep = 70, kKinds = 4;
  getSettings().set<int>(keys::kImgWidth, kColumns * kStep);
  getSettings().set<int>(keys::kImgHeight, kRows * kStep);
  auto origin = [](int cell) {
    return std::make_pair(10 + kStep * (cell % kColumns), 10 + kStep * (cell / kColumns));
  };
  for (int cell = 0; cell < kColumns * kRows; cell++)
    for (const Piece &p : kinds[cell % kKinds].pieces) {
      SegmentDeque &layer = p.graphics ? _graphics.list() : _symbols.list();
      const int x = origin(cell).first + p.x, y = origin(cell).second + p.y;
      if (p.c == '+')
        art(layer, kPlus, x, y, '+');
      else
        glyph(layer, p.c, x, y, p.small);
    }
  ASSERT_EQ(_symbols.list().size() + _graphics.list().size(), 3000u);

  const std::deque<Label> labels = combine(30);
  EXPECT_TRUE(_graphics.list().empty());
  ASSERT_EQ(labels.size(), static_cast<size_t>(kColumns * kRows));
  int wrong = 0;
  for (int cell = 0; cell < kColumns * kRows; cell++) {
    const Kind &kind = kinds[cell % kKinds];
    const Rectangle &r = labels[cell].rect;
    if (text(labels[cell]) != kind.text || r.x != origin(cell).first + kind.rect.x ||
        r.y != origin(cell).second + kind.rect.y || r.width != kind.rect.width ||
        r.height != kind.rect.height)
      wrong++;
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace varlo
