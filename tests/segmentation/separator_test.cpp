#include "segmentation/separator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "image/image_utils.h"
#include "segmentation/scoped_segments.h"
#include "segmentation/segmentator.h"
#include "support/session_fixture.h"

namespace varlo {
namespace {

using Box = std::tuple<int, int, int, int>;

// Shapes of the synthetic pages. A letter is a hollow box of ordinary proportions, which no
// slash test takes for a stroke.
struct Shape {
  enum Kind { kLetter, kBar, kSlash } kind;
  int x, y, w, h;
  int stroke;
};

Shape letter(int x, int y, int h, int stroke = 2) {
  return {Shape::kLetter, x, y, h * 7 / 10, h, stroke};
}
Shape bar(int x, int y, int w, int h) { return {Shape::kBar, x, y, w, h, 0}; }
Shape slash(int x, int y, int size) { return {Shape::kSlash, x, y, size, size, 0}; }

void draw(Image &page, const Shape &s) {
  for (int j = 0; j < s.h; j++)
    for (int i = 0; i < s.w; i++) {
      bool ink = true;
      if (s.kind == Shape::kLetter)
        ink = i < s.stroke || j < s.stroke || i >= s.w - s.stroke || j >= s.h - s.stroke;
      else if (s.kind == Shape::kSlash)
        ink = std::abs(i * s.h / s.w - j) <= 1;
      if (ink) page.getByte(s.x + i, s.y + j) = 0;
    }
}

Box boxOf(const Shape &s) { return Box(s.x, s.y, s.w, s.h); }
Box boxOf(const Segment *s) { return Box(s->getX(), s->getY(), s->getWidth(), s->getHeight()); }

std::set<Box> boxesOf(const SegmentDeque &list) {
  std::set<Box> boxes;
  for (const Segment *s : list) boxes.insert(boxOf(s));
  return boxes;
}

std::set<Box> boxesOf(const std::vector<Shape> &shapes) {
  std::set<Box> boxes;
  for (const Shape &s : shapes) boxes.insert(boxOf(s));
  return boxes;
}

bool ascendingHeight(const SegmentDeque &list) {
  return std::is_sorted(list.begin(), list.end(), Separator::_segmentsComparator);
}

class SeparatorTest : public SessionTest {
 protected:
  // Draws the shapes on a white page and segments it as the pipeline does.
  void makePage(const std::vector<Shape> &shapes, int width = 400, int height = 300) {
    _page.clear();
    _page.init(width, height);
    _page.fillWhite();
    for (const Shape &s : shapes) draw(_page, s);
    Segmentator::segmentate(_page, _segments.list(), 3, 0);
    ASSERT_EQ(_segments.list().size(), shapes.size());
  }

  // Runs the separation; every input segment must land in exactly one layer.
  void separate() {
    const SegmentDeque input = _segments.list();
    Separator separator(_segments.list(), _page);
    separator.firstSeparation(_symbols, _graphics);
    std::multiset<const Segment *> all(_symbols.begin(), _symbols.end());
    all.insert(_graphics.begin(), _graphics.end());
    EXPECT_EQ(all, std::multiset<const Segment *>(input.begin(), input.end()));
    EXPECT_TRUE(_segments.list().empty());
    EXPECT_TRUE(ascendingHeight(_symbols));
  }

  int setting(const char *name) { return getSettings()[name].intValue; }

  // Starts over for the next case of a table.
  void reset() {
    _segments.deleteAll();
    for (Segment *s : _symbols) delete s;
    for (Segment *s : _graphics) delete s;
    _symbols.clear();
    _graphics.clear();
  }

  void TearDown() override {
    reset();
    SessionTest::TearDown();
  }

  Image _page;
  // Segments belong to the list that holds them: the page's list until separation, then the
  // layers.
  ScopedSegments _segments;
  SegmentDeque _symbols, _graphics;
};

TEST_F(SeparatorTest, HydroxypyridinePagesSplitLettersFromLineWork) {
  for (const char *name : {"hydroxypyridine4", "hydroxypyridine2_small"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string(VARLO_TEST_DATA_DIR "/separation/") + name;
    reset();
    ImageUtils::loadImageFromFile(_page, base + ".png");
    for (int i = 0; i < _page.getWidth() * _page.getHeight(); i++)
      _page[i] = _page[i] < 200 ? 0 : 255;
    Segmentator::segmentate(_page, _segments.list(), 3, 0);

    std::ifstream expected(base + ".expected");
    ASSERT_TRUE(expected.good());
    std::string word;
    size_t count = 0;
    expected >> word >> count;
    ASSERT_EQ(word, "segments");
    std::set<Box> letters;
    int minLetter = 1 << 30, maxLetter = 0;
    for (int x, y, w, h; expected >> word >> x >> y >> w >> h;) {
      letters.insert(Box(x, y, w, h));
      minLetter = std::min(minLetter, h);
      maxLetter = std::max(maxLetter, h);
    }
    ASSERT_EQ(letters.size(), 3u);
    ASSERT_EQ(_segments.list().size(), count);

    separate();
    EXPECT_EQ(boxesOf(_symbols), letters);
    EXPECT_EQ(_graphics.size(), count - letters.size());

    EXPECT_EQ(setting("SegmentVerEps"), 4);
    EXPECT_EQ(setting("SymHeightErr"), 6);
    EXPECT_EQ(setting("DoubleBondDist"), 20);
    // The letters make the best sequence, so its interquartile mean lies among their heights.
    const int capHeight = setting("CapitalHeight");
    EXPECT_GE(capHeight, minLetter);
    EXPECT_LE(capHeight, maxLetter);
  }
}

TEST_F(SeparatorTest, ConstructionSortsStablyAndOverwritesSettings) {
  getSettings().set<int>("SymHeightErr", 99);
  makePage({letter(10, 10, 20), letter(40, 5, 12), letter(70, 12, 20), letter(100, 20, 12),
            letter(130, 1, 30)});
  std::vector<Box> before;
  for (const Segment *s : _segments.list()) before.push_back(boxOf(s));
  Separator separator(_segments.list(), _page);
  EXPECT_EQ(setting("SymHeightErr"), 6);
  std::vector<Box> after;
  for (const Segment *s : _segments.list()) after.push_back(boxOf(s));
  // Equal heights keep their segmentation order.
  const std::vector<Box> expected = {before[1], before[4], before[2], before[3], before[0]};
  EXPECT_EQ(after, expected);
}

TEST_F(SeparatorTest, WithoutSymbolLikeSegmentsEverythingIsGraphics) {
  getSettings().set<int>("CapitalHeight", 33);
  makePage({slash(10, 10, 20), slash(50, 12, 22), slash(90, 9, 21), bar(10, 60, 40, 4),
            bar(10, 80, 60, 5)});
  separate();
  EXPECT_TRUE(_symbols.empty());
  EXPECT_EQ(_graphics.size(), 5u);
  EXPECT_EQ(setting("CapitalHeight"), -1);
}

TEST_F(SeparatorTest, EmptyListGivesNoCapitalHeight) {
  makePage({});
  separate();
  EXPECT_TRUE(_symbols.empty());
  EXPECT_TRUE(_graphics.empty());
  EXPECT_EQ(setting("CapitalHeight"), -1);
}

TEST_F(SeparatorTest, CapitalHeightIsInterquartileMeanOfBestSequence) {
  const struct {
    std::vector<int> heights;
    int capHeight;
  } cases[] = {
      {{10, 12, 14}, 12},
      {{10, 11}, 10},
      {{10, 12, 14, 16}, 13},
      // The middle height weighs 1 and its neighbours 0.75: 2/5 of 52 (from 52.5).
      {{20, 20, 21, 22, 24}, 20},
      // Equal heights give that height for any count (49 once came out one too low).
      {std::vector<int>(48, 12), 12},
      {std::vector<int>(49, 12), 12},
      {std::vector<int>(50, 12), 12},
  };
  for (const auto &c : cases) {
    std::vector<Shape> shapes;
    // Rows of nine letters.
    for (int i = 0; i < static_cast<int>(c.heights.size()); i++)
      shapes.push_back(letter(10 + 40 * (i % 9), 10 + 40 * (i / 9), c.heights[i]));
    reset();
    makePage(shapes);
    separate();
    EXPECT_EQ(setting("CapitalHeight"), c.capHeight) << c.heights.size();
    EXPECT_EQ(_symbols.size(), c.heights.size());
  }
}

TEST_F(SeparatorTest, HeightStepBeyondToleranceStartsNewSequence) {
  // [10, 12, 14] and [19]: the capital height 12 puts the 19-pixel box out of reach (18 is the
  // limit); had it joined the sequence, the estimate would be 13 and it would be a symbol.
  const std::vector<Shape> small = {letter(10, 10, 10), letter(40, 10, 12), letter(70, 10, 14)};
  std::vector<Shape> shapes = small;
  shapes.push_back(letter(100, 10, 19));
  makePage(shapes);
  separate();
  EXPECT_EQ(setting("CapitalHeight"), 12);
  EXPECT_EQ(boxesOf(_symbols), boxesOf(small));
  EXPECT_EQ(boxesOf(_graphics), std::set<Box>{boxOf(shapes[3])});
}

TEST_F(SeparatorTest, LoneSparseSegmentIsNoLetter) {
  // A 1-pixel outline of 19 x 28 has density 0.16; with a 2-pixel stroke it is 0.31.
  makePage({letter(10, 10, 28, 1)});
  separate();
  EXPECT_EQ(setting("CapitalHeight"), -1);
  EXPECT_TRUE(_symbols.empty());

  reset();
  makePage({letter(10, 10, 28, 2)});
  separate();
  EXPECT_EQ(setting("CapitalHeight"), 28);
  EXPECT_EQ(_symbols.size(), 1u);
}

TEST_F(SeparatorTest, SequencesWithNearlyMostSymbolsCompeteOnDensity) {
  // Seven sparse letters of 10, six denser ones of 20, five densest of 30: the five are one
  // symbol short of competing, so the six win.
  std::vector<Shape> shapes;
  for (int i = 0; i < 7; i++) shapes.push_back(letter(10 + 20 * i, 10, 10, 1));
  for (int i = 0; i < 6; i++) shapes.push_back(letter(10 + 30 * i, 40, 20, 3));
  for (int i = 0; i < 5; i++) shapes.push_back(letter(10 + 40 * i, 80, 30, 5));
  makePage(shapes);
  separate();
  EXPECT_EQ(setting("CapitalHeight"), 20);
  for (const Segment *s : _symbols) EXPECT_EQ(s->getHeight(), 20);
  EXPECT_EQ(_symbols.size(), 6u);
}

TEST_F(SeparatorTest, TiesGoToTheLongerSequenceThenToTheLowerHeights) {
  // Letters of 10 with a 1-pixel stroke and of 20 with a 2-pixel stroke have the same density
  // (3/7), so neither sequence displaces the other on density.
  const struct {
    bool withSlash;
    int capHeight;
  } cases[] = {{true, 20}, {false, 10}};
  for (const auto &c : cases) {
    std::vector<Shape> shapes = {letter(10, 10, 10, 1), letter(40, 10, 10, 1),
                                 letter(10, 50, 20, 2), letter(50, 50, 20, 2)};
    // A stroke of the drawing lengthens the sequence of 20 without adding a symbol.
    if (c.withSlash) shapes.push_back(slash(100, 50, 20));
    reset();
    makePage(shapes);
    separate();
    EXPECT_EQ(setting("CapitalHeight"), c.capHeight) << c.withSlash;
  }
}

TEST_F(SeparatorTest, HeightsAtTheToleranceAreStillSymbols) {
  std::vector<Shape> shapes;
  for (int i = 0; i < 5; i++) shapes.push_back(letter(10 + 30 * i, 10, 20));
  const Shape low = letter(10, 60, 14), high = letter(50, 60, 26);
  const Shape tooLow = letter(90, 60, 13), tooHigh = letter(130, 60, 27);
  for (const Shape &s : {low, high, tooLow, tooHigh}) shapes.push_back(s);
  makePage(shapes);
  separate();
  ASSERT_EQ(setting("CapitalHeight"), 20);
  EXPECT_EQ(boxesOf(_graphics), boxesOf({tooLow, tooHigh}));
  EXPECT_EQ(_symbols.size(), 7u);
}

TEST_F(SeparatorTest, WideAndSlantedSegmentsOfCapitalHeight) {
  std::vector<Shape> shapes;
  for (int i = 0; i < 4; i++) shapes.push_back(letter(10 + 30 * i, 10, 20));
  // Wide: a dense one is a symbol (a merged pair of letters), a slanted stroke or a sparse
  // frame is not.
  const Shape wide = {Shape::kLetter, 10, 60, 40, 20, 5};
  const Shape sparse = {Shape::kLetter, 60, 60, 40, 20, 1};
  const Shape wideSlash = {Shape::kSlash, 110, 60, 40, 20, 0};
  const Shape square = slash(160, 60, 20);
  for (const Shape &s : {wide, sparse, wideSlash, square}) shapes.push_back(s);
  makePage(shapes);
  separate();
  ASSERT_EQ(setting("CapitalHeight"), 20);
  EXPECT_EQ(boxesOf(_graphics), boxesOf({sparse, wideSlash, square}));
  EXPECT_EQ(_symbols.size(), 5u);
}

TEST_F(SeparatorTest, TallNarrowStrokeNextToLetterIsGraphics) {
  std::vector<Shape> shapes;
  for (int i = 0; i < 4; i++) shapes.push_back(letter(20 + 40 * i, 50, 20));
  // Starts just below the first letter and overlaps it horizontally.
  const Shape below = bar(22, 75, 2, 20);
  // Ends just above the third letter.
  const Shape above = bar(101, 25, 2, 20);
  // Near no symbol: a symbol itself (an "l" or an "I"); appended after the others, it is
  // sorted to the front as the lowest.
  const Shape alone = bar(300, 200, 2, 18);
  for (const Shape &s : {below, above, alone}) shapes.push_back(s);
  makePage(shapes);
  separate();
  ASSERT_EQ(setting("CapitalHeight"), 20);
  EXPECT_EQ(boxesOf(_graphics), boxesOf({below, above}));
  EXPECT_EQ(_symbols.size(), 5u);
  EXPECT_EQ(boxOf(_symbols.front()), boxOf(alone));
}

TEST_F(SeparatorTest, ParallelStrokesCloserThanDoubleBondDistanceAreGraphics) {
  std::vector<Shape> shapes;
  for (int i = 0; i < 4; i++) shapes.push_back(letter(20 + 40 * i, 20, 20));
  const Shape near1 = bar(200, 120, 2, 20), near2 = bar(219, 121, 2, 20);
  const Shape far1 = bar(250, 200, 2, 20), far2 = bar(270, 201, 2, 20);
  for (const Shape &s : {near1, near2, far1, far2}) shapes.push_back(s);
  makePage(shapes);
  separate();
  ASSERT_EQ(setting("CapitalHeight"), 20);
  EXPECT_EQ(boxesOf(_graphics), boxesOf({near1, near2}));
  EXPECT_EQ(_symbols.size(), 6u);
}

TEST_F(SeparatorTest, StrokeJoinedToWideLineWorkIsNoDoubleBondPartner) {
  // A stroke 19 px left of a tall narrow segment would make it a double bond, but it hangs from a
  // long line that runs far to the left, so it belongs to a wide component and does not count.
  std::vector<Shape> letters;
  for (int i = 0; i < 4; i++) letters.push_back(letter(20 + 40 * i, 20, 20));
  const Shape lone = bar(300, 150, 2, 20);
  for (bool joined : {true, false}) {
    SCOPED_TRACE(joined);
    reset();
    _page.clear();
    _page.init(400, 300);
    _page.fillWhite();
    for (const Shape &s : letters) draw(_page, s);
    draw(_page, lone);
    draw(_page, bar(281, 151, 2, 20));
    if (joined) draw(_page, bar(150, 169, 133, 2));
    Segmentator::segmentate(_page, _segments.list(), 3, 0);
    separate();
    ASSERT_EQ(setting("CapitalHeight"), 20);
    const bool loneIsSymbol = boxesOf(_symbols).count(boxOf(lone)) == 1;
    EXPECT_EQ(loneIsSymbol, joined);
  }
}

TEST(Separator, NeedsSelectedSession) {
  // A fresh thread has no session selected.
  Image page(10, 10);
  page.getByte(2, 2) = 0;
  ScopedSegments segments;
  Segmentator::segmentate(page, segments.list(), 3, 0);
  bool failed = false;
  std::thread worker([&] {
    try {
      Separator separator(segments.list(), page);
    } catch (const LogicException &) {
      failed = true;
    }
  });
  worker.join();
  EXPECT_TRUE(failed);
  EXPECT_EQ(segments.list().size(), 1u);
}

}  // namespace
}  // namespace varlo
