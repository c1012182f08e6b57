#include "segmentation/label_carver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/spare_threads.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"

namespace varlo {
namespace {

constexpr int kCap = 30;
constexpr int kStroke = 3;

// A straight stroke `stroke` pixels wide from (x0, y0) to (x1, y1).
void line(Image &page, double x0, double y0, double x1, double y1, double stroke = kStroke) {
  const double len = std::hypot(x1 - x0, y1 - y0);
  for (int y = 0; y < page.getHeight(); y++)
    for (int x = 0; x < page.getWidth(); x++) {
      const double t = ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / (len * len);
      if (t < 0 || t > 1) continue;
      const double d = std::fabs((x - x0) * (y1 - y0) - (y - y0) * (x1 - x0)) / len;
      if (d <= stroke / 2.0) page.getByte(x, y) = kInk;
    }
}

// An N of the capital height with its top-left corner at (x, y).
void letterN(Image &page, int x, int y) {
  const int w = kCap * 7 / 10;
  line(page, x + 1, y, x + 1, y + kCap - 1);
  line(page, x + w - 2, y, x + w - 2, y + kCap - 1);
  line(page, x + 1, y, x + w - 2, y + kCap - 1);
}

// An H of the capital height with its top-left corner at (x, y).
void letterH(Image &page, int x, int y) {
  const int w = kCap * 7 / 10;
  line(page, x + 1, y, x + 1, y + kCap - 1);
  line(page, x + w - 2, y, x + w - 2, y + kCap - 1);
  line(page, x + 1, y + kCap / 2, x + w - 2, y + kCap / 2);
}

long long inkOf(const SegmentDeque &list) {
  long long n = 0;
  for (const Segment *s : list)
    for (int i = 0; i < s->getWidth() * s->getHeight(); i++) n += (*s)[i] == kInk;
  return n;
}

struct Carving {
  ScopedSegments symbols, graphics;
  int carved = 0;
  long long inkBefore = 0;
};

// Segments the page into the graphics layer and carves it.
void carvePage(const Image &page, Carving &c, int capHeight = kCap, SpareThreads *spare = nullptr) {
  Segmentator::segmentate(page, c.graphics.list(), 3, kInk);
  c.inkBefore = inkOf(c.graphics.list());
  c.carved = LabelCarver::carve(c.symbols.list(), c.graphics.list(), capHeight, spare);
}

// Each segment's place, size and ink, in order.
std::vector<std::vector<int>> layout(const SegmentDeque &list) {
  std::vector<std::vector<int>> boxes;
  for (const Segment *s : list) {
    std::vector<int> box = {s->getX(), s->getY(), s->getWidth(), s->getHeight()};
    for (int i = 0; i < s->getWidth() * s->getHeight(); i++) box.push_back((*s)[i]);
    boxes.push_back(box);
  }
  return boxes;
}

Image blankPage() {
  Image page(300, 200);
  page.fillWhite();
  return page;
}

TEST(LabelCarverTest, LetterTouchingBondsIsCutOutWithItsBox) {
  Image page = blankPage();
  letterN(page, 150, 80);
  // A bond running into the middle of the left stem, another leaving the top-right corner.
  line(page, 60, 95, 151, 95);
  line(page, 169, 80, 230, 30);
  Carving c;
  carvePage(page, c);
  ASSERT_EQ(c.graphics.list().size(), 1u);
  ASSERT_EQ(c.carved, 1);
  ASSERT_EQ(c.symbols.list().size(), 1u);
  const Segment *n = c.symbols.list().front();
  EXPECT_NEAR(n->getX(), 150 - kStroke / 2, 2);
  EXPECT_NEAR(n->getY(), 80 - kStroke / 2, 2);
  EXPECT_NEAR(n->getHeight(), kCap + kStroke - 1, 3);
  EXPECT_NEAR(n->getWidth(), kCap * 7 / 10 + kStroke - 1, 3);
  // The ink is moved, not lost; the bonds stay graphics and keep their extent.
  EXPECT_EQ(inkOf(c.symbols.list()) + inkOf(c.graphics.list()), c.inkBefore);
  const Segment *g = c.graphics.list().front();
  EXPECT_LE(g->getX(), 60);
  EXPECT_GE(g->getX() + g->getWidth(), 229);
}

TEST(LabelCarverTest, LettersJoinedToBondsAreCutOutWhole) {
  struct Case {
    const char *name;
    void (*letter)(Image &, int, int);  // drawn at (150, 80), or none: its strokes are lines
    std::vector<std::vector<double>> lines;
    int minWidth;
  };
  const int h = kCap * 7 / 10;
  const std::vector<Case> cases = {
      // A bond shorter than the line runs (between two close labels) ends in the right stem: N
      // and stub together are too wide for a letter.
      {"N: short bond off the right stem", letterN, {{169, 95, 194, 95}}, h},
      // The stems hold most of the ink, all of one direction.
      {"H: bond on the top of a stem, short one off the bar",
       letterH,
       {{151, 80, 90, 30}, {169, 95, 185, 95}},
       h},
      // What is left of the letter off the line are the four halves of its stems.
      {"H: bond running on through the bar", letterH, {{60, 95, 240, 95}}, h},
      // A narrow N, as fonts with tall letters draw it, whose right stem is part of the bond's
      // line: the stem and diagonal left lie close to one direction, but each on its own.
      {"narrow N: right stem running on into a bond",
       nullptr,
       {{151, 80, 151, 109}, {151, 80, 166, 109}, {166, 109, 166, 10}},
       kCap * 4 / 10},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Image page = blankPage();
    if (k.letter != nullptr) k.letter(page, 150, 80);
    for (const std::vector<double> &l : k.lines) line(page, l[0], l[1], l[2], l[3]);
    Carving c;
    carvePage(page, c);
    ASSERT_EQ(c.carved, 1);
    const Segment *letter = c.symbols.list().front();
    EXPECT_NEAR(letter->getX(), 150 - kStroke / 2, 2);
    EXPECT_NEAR(letter->getY(), 80 - kStroke / 2, 2);
    EXPECT_NEAR(letter->getHeight(), kCap + kStroke - 1, 3);
    // At most a few pixels of a stub.
    EXPECT_GE(letter->getWidth(), k.minWidth);
    EXPECT_LE(letter->getWidth(), kCap * 9 / 10 + 1);
    EXPECT_EQ(inkOf(c.symbols.list()) + inkOf(c.graphics.list()), c.inkBefore);
  }
}

// Blurred scans thresholded: the bond into a thick N's top-left corner runs on along its
// diagonal, and the N is still cut out whole.
TEST(LabelCarverTest, ThickLettersAreCutOutWhole) {
  struct Case {
    const char *name;
    double stroke;
    // How far the bond reaches beyond the corner, in diagonals of the N.
    double reach;
    // Whether a bond leaves the N's bottom-right corner too.
    bool tail;
  };
  const Case cases[] = {
      // The runs through the thick strokes leave the N in pieces lower than a quarter of its
      // height, which still make the letter together.
      {"strokes a sixth of the capital height, cut into small pieces", kCap / 6.0, 1, true},
      // Through strokes a fifth of the capital height wide a straight run passes the bend from
      // the bond into the left stem as far as a line's, which took the stem for line work too.
      {"strokes a fifth of the capital height, the stem bending into the bond", kCap / 5.0, 1.5,
       false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    const int w = kCap * 7 / 10;
    Image page = blankPage();
    const double x = 150, y = 80, dx = w - 3, dy = kCap - 1;
    line(page, x + 1, y, x + 1, y + kCap - 1, k.stroke);
    line(page, x + w - 2, y, x + w - 2, y + kCap - 1, k.stroke);
    line(page, x + 1 - k.reach * dx, y - k.reach * dy, x + w - 2, y + kCap - 1, k.stroke);
    if (k.tail) line(page, x + w - 2, y + kCap - 1, x + w + 60, y + kCap + 30, k.stroke);
    Carving c;
    carvePage(page, c);
    ASSERT_EQ(c.carved, 1);
    const Segment *letter = c.symbols.list().front();
    EXPECT_NEAR(letter->getX(), x - k.stroke / 2, 4);
    EXPECT_NEAR(letter->getY(), y, 4);
    EXPECT_GE(letter->getHeight(), kCap * 8 / 10);
    EXPECT_LE(letter->getWidth(), kCap * 11 / 10);
    EXPECT_EQ(inkOf(c.symbols.list()) + inkOf(c.graphics.list()), c.inkBefore);
  }
}

TEST(LabelCarverTest, LineWorkAloneKeepsAllItsInk) {
  struct Case {
    const char *name;
    std::vector<std::vector<double>> lines;
  };
  const std::vector<Case> cases = {
      {"zigzag chain", {{20, 120, 80, 80}, {80, 80, 140, 120}, {140, 120, 200, 80}}},
      {"junction of three bonds", {{150, 100, 150, 30}, {150, 100, 90, 140}, {150, 100, 210, 140}}},
      {"short stroke of a letter's height on a bond", {{40, 150, 200, 150}, {120, 150, 126, 122}}},
      {"bonds at an acute angle", {{40, 150, 200, 150}, {40, 150, 190, 100}}},
      // Both lines shorter than the line runs: together they are as wide and high as a letter.
      {"short double bond at the end of a chain",
       {{40, 150, 150, 150},
        {150, 150, 170, 122},
        {150, 150, 156.5, 154.6},
        {156.5, 154.6, 176.5, 126.6}}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Image page = blankPage();
    for (const std::vector<double> &l : k.lines) line(page, l[0], l[1], l[2], l[3]);
    Carving c;
    carvePage(page, c);
    EXPECT_EQ(c.carved, 0);
    EXPECT_TRUE(c.symbols.list().empty());
    EXPECT_EQ(inkOf(c.graphics.list()), c.inkBefore);
  }
}

TEST(LabelCarverTest, LentCoresCarveTheSameLetters) {
  // A page of many segments, one of them large enough that its rows are told apart in bands.
  Image page(900, 400);
  page.fillWhite();
  for (int k = 0; k < 6; k++) {
    const int x = 40 + 140 * k, y = 60 + 40 * (k % 3);
    if (k % 2 == 0)
      letterN(page, x, y);
    else
      letterH(page, x, y);
    line(page, x - 30, y + 15, x + 1, y + 15);
    line(page, x + 19, y, x + 60, y - 40);
  }
  line(page, 20, 300, 880, 300);
  line(page, 20, 300, 450, 390);
  letterN(page, 450, 340);
  line(page, 469, 355, 880, 380);
  Carving serial, shared;
  carvePage(page, serial);
  SpareThreads spare(6);
  carvePage(page, shared, kCap, &spare);
  EXPECT_GE(serial.carved, 6);
  EXPECT_EQ(shared.carved, serial.carved);
  EXPECT_EQ(layout(shared.symbols.list()), layout(serial.symbols.list()));
  EXPECT_EQ(layout(shared.graphics.list()), layout(serial.graphics.list()));
  EXPECT_EQ(spare.available(), 6);
}

TEST(LabelCarverTest, NothingIsCarvedWithoutACapitalHeight) {
  Image page = blankPage();
  letterN(page, 150, 80);
  line(page, 60, 95, 151, 95);
  for (int cap : {0, -1}) {
    Carving c;
    carvePage(page, c, cap);
    EXPECT_EQ(c.carved, 0);
    EXPECT_TRUE(c.symbols.list().empty());
    EXPECT_EQ(inkOf(c.graphics.list()), c.inkBefore);
  }
}

}  // namespace
}  // namespace varlo
