#ifndef VARLO_IMAGE_IMAGE_H
#define VARLO_IMAGE_IMAGE_H

#include <vector>

namespace varlo {

// The two values of a binarised picture.
inline constexpr unsigned char kInk = 0;
inline constexpr unsigned char kPaper = 255;

// An 8-bit grey picture: 0 is ink, 255 is paper; pixel (x, y) lies at index x + y * width.
// An image either has storage of width * height bytes or none, with both sizes 0.
class Image {
 public:
  // Enough for a 600 dpi A4 scan (about 5000 x 7000) with a margin; larger sizes are refused
  // before anything is allocated.
  static constexpr long long kMaxPixels = 40000000;

  Image();
  // Allocates width * height pixels, all white.
  Image(int width, int height);
  virtual ~Image();
  Image(const Image &) = delete;
  Image &operator=(const Image &) = delete;
  Image(Image &&) = default;
  Image &operator=(Image &&) = default;

  // Allocates width * height pixels of unspecified value; the image must have no storage.
  void init(int width, int height);
  void clear();
  bool isInit() const { return !_pixels.empty(); }

  int getWidth() const { return _width; }
  int getHeight() const { return _height; }

  // Checked on the linear index only, so (-1, 1) reaches the last pixel of row 0.
  unsigned char &getByte(int x, int y) { return _pixels[_index(x, y)]; }
  const unsigned char &getByte(int x, int y) const { return _pixels[_index(x, y)]; }
  // Whether (x, y) is ink; pixels outside the picture count as paper.
  bool isInk(int x, int y) const {
    return x >= 0 && y >= 0 && x < _width && y < _height && _pixels[x + y * _width] == kInk;
  }
  unsigned char &operator[](int index) { return _pixels[index]; }
  const unsigned char &operator[](int index) const { return _pixels[index]; }
  unsigned char *pixels() { return _pixels.data(); }
  const unsigned char *pixels() const { return _pixels.data(); }

  void fillWhite();
  void invert();
  // The share of pixels that are exactly 0 (not a number for an image without pixels).
  double density() const;

  void copy(const Image &other);
  void emptyCopy(const Image &other);
  // Shrinks the image to the bounding box of its non-white pixels; none leaves it empty.
  void crop();
  void splitVert(int x, Image &left, Image &right) const;
  void extract(int x, int y, int width, int height, Image &target) const;

  // Throws unless 0 < width, 0 < height and width * height <= kMaxPixels.
  static void checkSize(int width, int height);

 private:
  // Inline, as the readers of single pixels call it in their innermost loops; the throw stays
  // out of line.
  int _index(int x, int y) const {
    const long long index = static_cast<long long>(x) + static_cast<long long>(y) * _width;
    if (index < 0 || index >= static_cast<long long>(_pixels.size())) _outOfBounds(x, y);
    return static_cast<int>(index);
  }
  [[noreturn]] static void _outOfBounds(int x, int y);

  int _width;
  int _height;
  std::vector<unsigned char> _pixels;
};

}  // namespace varlo

#endif
