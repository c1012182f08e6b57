#include "recognition/page_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/image_draw_utils.h"
#include "vector/vec2d.h"

using namespace varlo;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Shapes of a page, drawn in ink 2 pixels wide. Letters are 8 x 12 outlines, like a 12-pixel
// capital O.
void line(Image &page, double x0, double y0, double x1, double y1) {
  for (int d = 0; d < 2; d++) {
    ImageDrawUtils::putLineSegment(page, Vec2d(x0 + d, y0), Vec2d(x1 + d, y1), kInk);
    ImageDrawUtils::putLineSegment(page, Vec2d(x0, y0 + d), Vec2d(x1, y1 + d), kInk);
  }
}

void letter(Image &page, int x, int y, int w = 8, int h = 12) {
  line(page, x, y, x + w - 2, y);
  line(page, x, y + h - 2, x + w - 2, y + h - 2);
  line(page, x, y, x, y + h - 2);
  line(page, x + w - 2, y, x + w - 2, y + h - 2);
}

// `count` letters on one line of text from (x, y), 3 pixels apart, a word space every fifth.
void text(Image &page, int x, int y, int count) {
  for (int i = 0; i < count; i++, x += 11) {
    if (i > 0 && i % 5 == 0) x += 6;
    letter(page, x, y);
  }
}

// A ring of six bonds of length r, pointy top, centred at (cx, cy).
void hexagon(Image &page, double cx, double cy, double r) {
  for (int i = 0; i < 6; i++) {
    const double a = kPi / 2 + i * kPi / 3, b = a + kPi / 3;
    line(page, cx + r * std::cos(a), cy - r * std::sin(a), cx + r * std::cos(b),
         cy - r * std::sin(b));
  }
}

Image blank(int w, int h) { return Image(w, h); }

bool inside(const Rectangle &inner, const Rectangle &outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

std::vector<Rectangle> structures(const PageLayout &layout) {
  std::vector<Rectangle> boxes;
  for (int i = 0; i < layout.structureCount(); i++)
    boxes.push_back(layout.regions()[static_cast<size_t>(i)].box);
  return boxes;
}

}  // namespace

// A ring with an atom label at a vertex, a compound number under it and a paragraph line below:
// the label belongs to the drawing, the number and the text do not.
TEST(PageLayout, ADrawingKeepsItsLabelAndLeavesNumberAndTextOut) {
  Image page = blank(400, 300);
  hexagon(page, 150, 100, 40);
  letter(page, 146, 40);   // 4 pixels above the top vertex (at y 60 - 12)
  letter(page, 144, 185);  // the compound number, 45 pixels below the ring
  letter(page, 154, 185);
  text(page, 40, 240, 25);                                       // a line of text
  for (int i = 0; i < 4; i++) text(page, 260, 60 + 20 * i, 10);  // a paragraph beside it
  PageLayout layout(page);
  ASSERT_EQ(layout.structureCount(), 1);
  const Rectangle box = layout.regions()[0].box;
  EXPECT_EQ(box.y, 40);                         // the label's top
  EXPECT_EQ(box.y + box.height, 100 + 40 + 2);  // the ring's bottom vertex, 2 pixels of ink
  EXPECT_LE(box.x + box.width, 200);
  EXPECT_NEAR(layout.letterHeight(), 12, 0.5);
  int texts = 0;
  for (const PageLayout::Region &r : layout.regions())
    if (r.kind == PageLayout::Kind::Text) texts++;
  EXPECT_EQ(texts, 1 + 1 + 4);
}

// Pages without a drawing: none of these may be read as a structure.
TEST(PageLayout, ArrowsTablesHeadingsAndTextAreNoStructures) {
  struct Case {
    const char *name;
    std::function<void(Image &)> draw;
    PageLayout::Kind kind;
  } cases[] = {
      {"arrow with conditions",
       [](Image &p) {
         line(p, 50, 100, 230, 100);
         for (int i = 0; i < 8; i++) line(p, 230 - i, 100 - 8 + i, 230 - i, 100 + 8 - i);
         text(p, 90, 80, 6);
       },
       PageLayout::Kind::Arrow},
      {"table with numbers",
       [](Image &p) {
         for (int r = 0; r <= 3; r++) line(p, 30, 40 + 30 * r, 330, 40 + 30 * r);
         for (int c = 0; c <= 3; c++) line(p, 30 + 100 * c, 40, 30 + 100 * c, 130);
         for (int r = 0; r < 3; r++)
           for (int c = 0; c < 3; c++) text(p, 40 + 100 * c, 48 + 30 * r, 3);
       },
       PageLayout::Kind::Table},
      {"heading in large letters",
       [](Image &p) {
         for (int i = 0; i < 6; i++) letter(p, 30 + 40 * i, 30, 30, 40);
         for (int i = 0; i < 3; i++) text(p, 30, 100 + 20 * i, 20);
       },
       PageLayout::Kind::Text},
      {"paragraph",
       [](Image &p) {
         for (int i = 0; i < 6; i++) text(p, 20, 20 + 20 * i, 28);
       },
       PageLayout::Kind::Text},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image page = blank(360, 220);
    c.draw(page);
    PageLayout layout(page);
    EXPECT_EQ(layout.structureCount(), 0);
    bool seen = false;
    for (const PageLayout::Region &r : layout.regions()) seen = seen || r.kind == c.kind;
    EXPECT_TRUE(seen);
  }
}

// Pieces of one drawing stay one structure: a ring circle inside its ring, a chain broken by an
// atom label, an inner double-bond line; separate drawings come in reading order.
TEST(PageLayout, PiecesOfADrawingStayTogetherAndDrawingsComeInReadingOrder) {
  Image page = blank(700, 420);
  hexagon(page, 520, 300, 40);  // second row
  hexagon(page, 100, 90, 40);   // first row, left: with a circle inside
  ImageDrawUtils::putCircle(page, 100, 90, 22, kInk);
  ImageDrawUtils::putCircle(page, 100, 90, 23, kInk);
  hexagon(page, 330, 90, 40);  // first row, right: a chain to a label and on from it
  line(page, 364, 70, 400, 50);
  letter(page, 404, 42);
  line(page, 414, 50, 450, 70);
  line(page, 450, 70, 486, 50);
  line(page, 300, 79, 300, 101);  // inner line of a double bond, 4 pixels inside the ring
  PageLayout layout(page);
  const std::vector<Rectangle> boxes = structures(layout);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_LT(boxes[0].x, 100);
  EXPECT_GT(boxes[1].x, 250);
  EXPECT_GT(boxes[2].y, 200);
  EXPECT_GE(boxes[1].x + boxes[1].width, 486);  // the chain beyond the label
  // The circle and the inner line are members of their drawings, not regions of their own.
  for (const PageLayout::Region &r : layout.regions()) {
    if (r.kind == PageLayout::Kind::Structure) continue;
    for (const Rectangle &b : boxes) EXPECT_FALSE(inside(r.box, b));
  }
}

// The picture of a region holds its own ink only: a caption reaching into its margin is gone.
TEST(PageLayout, ARegionPictureHoldsOnlyItsOwnInk) {
  Image page = blank(300, 240);
  hexagon(page, 120, 100, 40);
  text(page, 60, 180, 12);  // 38 pixels below the ring, inside a 50-pixel margin
  PageLayout layout(page);
  ASSERT_EQ(layout.structureCount(), 1);
  Image picture;
  int x = -1, y = -1;
  layout.extract(page, 0, 50, picture, x, y);
  const Rectangle box = layout.regions()[0].box;
  EXPECT_EQ(x, box.x - 50);
  EXPECT_EQ(y, box.y - 50);
  int ink = 0, pageInk = 0;
  for (int py = 0; py < picture.getHeight(); py++)
    for (int px = 0; px < picture.getWidth(); px++) {
      ink += picture.getByte(px, py) == kInk;
      pageInk += page.getByte(px + x, py + y) == kInk && py + y < 160;
    }
  EXPECT_EQ(ink, pageInk);
  EXPECT_THROW(layout.extract(page, 99, 0, picture, x, y), std::exception);
}
