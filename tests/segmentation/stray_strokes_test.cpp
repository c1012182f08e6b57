#include "segmentation/stray_strokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "segmentation/scoped_segments.h"
#include "support/glyph_sheet.h"

using namespace varlo;

namespace {

constexpr int kCapHeight = 19;

// A segment of a line `thickness` pixels wide from (0, 0) towards (dx, dy), or of an arc of a
// circle of radius `dx` over `dy` degrees when `arc`.
Segment *stroke(double dx, double dy, double thickness, bool arc = false) {
  // About four pixels of paper surround the path; a pen wider than that, such as the blob's 14, is
  // cut off at the canvas edge.
  const int w = static_cast<int>(std::fabs(arc ? 2 * dx : dx)) + 8;
  const int h = static_cast<int>(std::fabs(arc ? 2 * dx : dy)) + 8;
  Segment *s = new Segment;
  s->init(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) s->getByte(x, y) = 255;
  // For the shapes used here the discs lie under 0.2 pixels apart, so the stroke has no gaps.
  const int steps = 400;
  for (int k = 0; k <= steps; k++) {
    const double t = static_cast<double>(k) / steps;
    double cx = 4 + t * dx, cy = 4 + t * dy;
    if (arc) {
      const double a = t * dy * 3.14159265358979 / 180;
      cx = 4 + dx + dx * std::cos(a);
      cy = 4 + dx + dx * std::sin(a);
    }
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        if (std::hypot(x - cx, y - cy) <= thickness / 2) s->getByte(x, y) = 0;
  }
  s->crop();
  return s;
}

TEST(StrayStrokesTest, OnlyLongStraightStrokesAreBondPieces) {
  struct Case {
    const char *name;
    Segment *segment;
    bool stray;
  };
  const test::GlyphSheet sheet(test::glyphSheetPath(2));
  auto glyph = [&](char c) {
    // The sheet owns its glyphs, so the symbol list gets a copy of its own.
    Segment *s = new Segment;
    s->copy(*sheet.glyph(c));
    return s;
  };
  const Case cases[] = {
      {"a slanted bond piece", stroke(40, 12, 3), true},
      {"a steep one", stroke(12, 40, 3), true},
      {"a level one", stroke(45, 0, 3), true},
      {"a piece no longer than a capital", stroke(20, 8, 3), false},
      {"a thick blob along a line", stroke(40, 12, 14), false},
      {"an arc", stroke(18, 180, 3, true), false},
      {"the letter I", glyph('I'), false},
      {"the letter l", glyph('l'), false},
      {"the letter O", glyph('O'), false},
  };
  ScopedSegments symbols, graphics;
  int expected = 0;
  for (const Case &c : cases) {
    symbols.list().push_back(c.segment);
    EXPECT_EQ(
        StrayStrokes::isStraightStroke(*c.segment, StrayStrokes::kMinLengthShare * kCapHeight),
        c.stray)
        << c.name;
    expected += c.stray ? 1 : 0;
  }
  EXPECT_EQ(StrayStrokes::returnToGraphics(symbols.list(), graphics.list(), kCapHeight), expected);
  EXPECT_EQ(graphics.list().size(), static_cast<size_t>(expected));
  EXPECT_EQ(symbols.list().size(), sizeof cases / sizeof cases[0] - expected);
  // Letters keep their order.
  EXPECT_EQ(symbols.list().back(), cases[8].segment);
  // A capital height of 0 moves nothing, although the minimum length derived from it would be 0
  // too.
  EXPECT_EQ(StrayStrokes::returnToGraphics(symbols.list(), graphics.list(), 0), 0);
}

}  // namespace

namespace {

// A page with a bond from (20, 20) to (20, 80) drawn 3 px wide, and a symbol: a stroke of 24 px
// (a capital's length: no bond piece by its length alone) from (20 + gap, 38), straight down, or
// slanted by `slant` px over its length; `bond` false leaves the bond out.
int innerLinesReturned(double gap, double slant, bool bond) {
  Image page(100, 100);
  page.fillWhite();
  auto ink = [&page](double x0, double y0, double x1, double y1) {
    for (int k = 0; k <= 200; k++) {
      const double x = x0 + (x1 - x0) * k / 200, y = y0 + (y1 - y0) * k / 200;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
          page.getByte(static_cast<int>(std::lround(x)) + dx,
                       static_cast<int>(std::lround(y)) + dy) = 0;
    }
  };
  if (bond) ink(20, 20, 20, 80);
  Segment *s = stroke(slant, 24, 3);
  s->getX() = static_cast<int>(20 + gap) - 4;
  s->getY() = 38 - 4;
  for (int y = 0; y < s->getHeight(); y++)
    for (int x = 0; x < s->getWidth(); x++)
      if (s->isInk(x, y)) page.getByte(s->getX() + x, s->getY() + y) = 0;
  ScopedSegments symbols, graphics;
  symbols.list().push_back(s);
  return StrayStrokes::returnInnerLines(symbols.list(), graphics.list(), page, kCapHeight);
}

}  // namespace

TEST(StrayStrokesTest, TheSecondLineOfADoubleBondIsNoLetter) {
  EXPECT_EQ(innerLinesReturned(7, 0, true), 1);   // beside its bond
  EXPECT_EQ(innerLinesReturned(-7, 0, true), 1);  // on the other side
  EXPECT_EQ(innerLinesReturned(7, 0, false), 0);  // an l standing alone
  EXPECT_EQ(innerLinesReturned(20, 0, true), 0);  // farther than half its length
  EXPECT_EQ(innerLinesReturned(7, 12, true), 0);  // not parallel
}
