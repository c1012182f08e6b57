#ifndef VARLO_IMAGE_COLOUR_IMAGE_H
#define VARLO_IMAGE_COLOUR_IMAGE_H

#include <string>
#include <vector>

#include "image/image.h"
#include "vector/vec2d.h"

namespace varlo {

struct Rgb {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;

  friend bool operator==(const Rgb &a, const Rgb &b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
  }
  friend bool operator!=(const Rgb &a, const Rgb &b) { return !(a == b); }
};

// An 8-bit RGB picture for pictures meant for people (the overlay of a reading); recognition
// itself only ever sees grey. Pixel (x, y) lies at index x + y * width. The drawing operations
// clip to the picture, so shapes may reach past its edges.
class ColourImage {
 public:
  ColourImage() = default;
  // Every pixel takes the grey of `grey`'s pixel, lightened towards white by `fade` (0 keeps the
  // grey, 1 gives white), so that colours drawn over it stand out.
  ColourImage(const Image &grey, double fade);

  int getWidth() const { return _width; }
  int getHeight() const { return _height; }
  bool isInit() const { return !_pixels.empty(); }
  // The pixel at (x, y), which must lie inside the picture.
  Rgb get(int x, int y) const;
  // The three bytes of every pixel, row by row.
  const unsigned char *rgb() const { return _pixels.data(); }

  // Sets the pixel if it lies inside the picture.
  void plot(int x, int y, Rgb colour);
  // Every pixel whose centre lies within `halfWidth` of the segment from a to b.
  void drawLine(const Vec2d &a, const Vec2d &b, double halfWidth, Rgb colour);
  // Every pixel whose centre lies within `radius` of `centre`.
  void fillDisc(const Vec2d &centre, double radius, Rgb colour);
  // Every pixel whose centre lies inside the triangle (either orientation).
  void fillTriangle(const Vec2d &a, const Vec2d &b, const Vec2d &c, Rgb colour);
  // The outline of a box with a line `thickness` pixels wide inside it.
  void drawBox(int x, int y, int width, int height, int thickness, Rgb colour);
  // Writes `text` in a 5 x 7 pixel face, each pixel drawn as a `scale` x `scale` square, with
  // the top-left corner of the first character at (x, y). Letters, digits, '+' and '-' have
  // their own glyphs; any other character is drawn as '?'.
  void drawText(int x, int y, const std::string &text, int scale, Rgb colour);
  // The width and height drawText covers.
  static int textWidth(const std::string &text, int scale);
  static int textHeight(int scale);

 private:
  int _width = 0;
  int _height = 0;
  std::vector<unsigned char> _pixels;
};

}  // namespace varlo

#endif
