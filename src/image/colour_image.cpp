/*
 * Draws lines, discs, triangles, box outlines and bitmap text into an RGB buffer of three bytes a
 * pixel, which can start as a faded copy of a grey image. The line and triangle routines turn a
 * shape's bounding box into clipped pixel ranges, then test the centre of each candidate pixel; a
 * disc is a line of zero length. Text comes from a table of glyph bit rows, each set bit enlarged
 * into a square. All shapes write through plot, which drops pixels outside the picture, and a
 * later shape overwrites an earlier one without blending.
 */
#include "image/colour_image.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"

namespace varlo {

namespace {

// The pixel range [from, to) whose centres may lie within [low, high], cut to [0, size).
void pixelRange(double low, double high, int size, int &from, int &to) {
  // Rounding outwards can admit a pixel just outside the bounds, which the caller's own test then
  // rejects: low 2.3 and high 4.6 give [2, 6), though only 3 and 4 lie within. For a shape wholly
  // beside the picture, `to` ends up no greater than `from`, so the caller's loop does not run.
  from = static_cast<int>(std::max(0.0, std::floor(low)));
  to = static_cast<int>(std::min(static_cast<double>(size), std::ceil(high) + 1.0));
  if (!std::isfinite(low) || !std::isfinite(high)) from = to = 0;
}

// A row of a glyph is stored in one unsigned char, so the width cannot grow past 8, and changing
// it moves the bit that drawText takes as the leftmost column.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// One empty column between characters.
constexpr int kGlyphAdvance = kGlyphWidth + 1;

struct Glyph {
  char character;
  // Rows from the top; bit 4 is the leftmost column.
  unsigned char rows[kGlyphHeight];
};

// Ordered by character.
constexpr Glyph kGlyphs[] = {
    {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}},
    {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'q', {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}},
    {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}},
    {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}},
    {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
};

// A linear search that remembers the '?' entry on its way, so a character without a glyph needs no
// second pass. The table must keep its '?' entry, because the fallback is dereferenced without a
// test.
const Glyph &glyphOf(char c) {
  const Glyph *unknown = nullptr;
  for (const Glyph &g : kGlyphs) {
    if (g.character == c) return g;
    if (g.character == '?') unknown = &g;
  }
  return *unknown;
}

// Twice the signed area of the triangle o, a, b: its sign tells on which side of the line from o
// to a the point b lies, and it is 0 when b is on that line.
double cross(const Vec2d &o, const Vec2d &a, const Vec2d &b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

ColourImage::ColourImage(const Image &grey, double fade) {
  if (!grey.isInit()) throw LogicException("Invalid image");
  _width = grey.getWidth();
  _height = grey.getHeight();
  _pixels.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 3);
  // The share of each pixel's distance from white that survives, with `fade` clamped to 0..1. With
  // fade 0.5, grey 55 is 200 below white, keeps 100 of that and becomes 155, while 255 stays 255
  // at any fade.
  const double keep = 1.0 - std::min(std::max(fade, 0.0), 1.0);
  const size_t count = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  const unsigned char *source = grey.pixels();
  for (size_t i = 0; i < count; i++) {
    const auto value = static_cast<unsigned char>(std::lround(255.0 - (255 - source[i]) * keep));
    _pixels[3 * i] = _pixels[3 * i + 1] = _pixels[3 * i + 2] = value;
  }
}

Rgb ColourImage::get(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height)
    throw LogicException("Pixel (%d, %d) outside a %d x %d picture", x, y, _width, _height);
  const size_t i = 3 * (static_cast<size_t>(x) + static_cast<size_t>(y) * _width);
  return Rgb{_pixels[i], _pixels[i + 1], _pixels[i + 2]};
}

void ColourImage::plot(int x, int y, Rgb colour) {
  // Out-of-range coordinates are ignored here, whereas get raises an exception for them; drawText
  // does no clipping of its own and depends on this test.
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  const size_t i = 3 * (static_cast<size_t>(x) + static_cast<size_t>(y) * _width);
  _pixels[i] = colour.r;
  _pixels[i + 1] = colour.g;
  _pixels[i + 2] = colour.b;
}

void ColourImage::drawLine(const Vec2d &a, const Vec2d &b, double halfWidth, Rgb colour) {
  int x0, x1, y0, y1;
  pixelRange(std::min(a.x, b.x) - halfWidth, std::max(a.x, b.x) + halfWidth, _width, x0, x1);
  pixelRange(std::min(a.y, b.y) - halfWidth, std::max(a.y, b.y) + halfWidth, _height, y0, y1);
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Zero when both ends coincide. The parameter t is then set to 0 instead of being divided by
  // zero, and the distance is measured to a, which is what fillDisc relies on.
  const double length2 = dx * dx + dy * dy;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      // The distance from the pixel centre to the nearest point of the segment.
      double t = length2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length2 : 0.0;
      // Clamping sends a pixel beyond either end to that end, which gives the line round caps.
      // From (0, 0) to (10, 0), pixel (12, 1) has t = 1.2, cut to 1, so its squared distance is 2
      // * 2 + 1 * 1 = 5 and it is drawn only if halfWidth squared is at least 5.
      t = std::min(std::max(t, 0.0), 1.0);
      const double ex = x - (a.x + t * dx), ey = y - (a.y + t * dy);
      if (ex * ex + ey * ey <= halfWidth * halfWidth) plot(x, y, colour);
    }
}

void ColourImage::fillDisc(const Vec2d &centre, double radius, Rgb colour) {
  drawLine(centre, centre, radius, colour);
}

void ColourImage::fillTriangle(const Vec2d &a, const Vec2d &b, const Vec2d &c, Rgb colour) {
  int x0, x1, y0, y1;
  pixelRange(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), _width, x0, x1);
  pixelRange(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), _height, y0, y1);
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const Vec2d p(x, y);
      const double s = cross(a, b, p), t = cross(b, c, p), u = cross(c, a, p);
      // A point inside lies on the same side of all three edges, and which side depends on the
      // order of the corners, so both signs are accepted. Zero counts for either sign, so pixels
      // exactly on an edge are drawn and two triangles sharing an edge leave no gap.
      if ((s >= 0 && t >= 0 && u >= 0) || (s <= 0 && t <= 0 && u <= 0)) plot(x, y, colour);
    }
}

void ColourImage::drawBox(int x, int y, int width, int height, int thickness, Rgb colour) {
  // Widened: a box may reach past the picture, and its far edges past the int range.
  const long long right = static_cast<long long>(x) + width,
                  bottom = static_cast<long long>(y) + height;
  // The loops cover only the part of the box inside the picture, but the edge test below uses the
  // uncut box. A side that lies outside the picture is therefore left out, not redrawn along the
  // picture's border.
  const int i0 = std::max(x, 0), j0 = std::max(y, 0);
  const int i1 = static_cast<int>(std::min<long long>(right, _width));
  const int j1 = static_cast<int>(std::min<long long>(bottom, _height));
  for (int j = j0; j < j1; j++)
    for (int i = i0; i < i1; i++) {
      // `right` and `bottom` are exclusive: x = 2, width = 5 and thickness = 1 give right = 7, so
      // columns 2 and 6 are edges. A thickness of at least half the width or height fills the
      // whole box.
      const bool edge = i < x + thickness || i >= right - thickness || j < y + thickness ||
                        j >= bottom - thickness;
      if (edge) plot(i, j, colour);
    }
}

int ColourImage::textWidth(const std::string &text, int scale) {
  // The last character has no gap after it, hence the subtraction before scaling: two characters
  // at scale 2 take (2 * 6 - 1) * 2 = 22 pixels.
  return text.empty() ? 0 : (static_cast<int>(text.size()) * kGlyphAdvance - 1) * scale;
}

int ColourImage::textHeight(int scale) { return kGlyphHeight * scale; }

void ColourImage::drawText(int x, int y, const std::string &text, int scale, Rgb colour) {
  for (size_t k = 0; k < text.size(); k++) {
    const Glyph &glyph = glyphOf(text[k]);
    const int left = x + static_cast<int>(k) * kGlyphAdvance * scale;
    for (int row = 0; row < kGlyphHeight; row++)
      for (int column = 0; column < kGlyphWidth; column++) {
        // Column 0 tests bit 4 and column 4 tests bit 0, so a row of 0x11 sets only the two outer
        // columns. Clear bits are skipped, leaving the background visible between the strokes.
        if (!(glyph.rows[row] & (1u << (kGlyphWidth - 1 - column)))) continue;
        for (int dy = 0; dy < scale; dy++)
          for (int dx = 0; dx < scale; dx++)
            plot(left + column * scale + dx, y + row * scale + dy, colour);
      }
  }
}

}  // namespace varlo
