/*
 * Keeps a page of one-byte grey pixels row by row in one vector, where 255 is white and density
 * counts 0 as ink. Pixel (x, y) lies at x + y * _width, so the storage and both dimensions have to
 * change together. New storage goes through init, which checks the size and refuses an image still
 * in use; callers therefore clear first. Cropping and splitting copy whole row pieces into storage
 * of the new width.
 */
#include "image/image.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/exception.h"

namespace varlo {

Image::Image() : _width(0), _height(0) {}

Image::Image(int width, int height) : Image() {
  init(width, height);
  fillWhite();
}

Image::~Image() = default;

void Image::checkSize(int width, int height) {
  if (width <= 0 || height <= 0) throw LogicException("Invalid image size %d x %d", width, height);
  // Widened before multiplying, so that two large int sides cannot overflow and slip under the
  // limit.
  if (static_cast<long long>(width) * height > kMaxPixels)
    throw OutOfMemoryException("Image of %d x %d pixels is larger than the limit of %lld pixels",
                               width, height, kMaxPixels);
}

void Image::init(int width, int height) {
  if (isInit()) throw LogicException("Initialization of uncleared image");
  checkSize(width, height);
  // The new bytes are 0, which is ink: a caller must fill or overwrite them all.
  _pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  _width = width;
  _height = height;
}

void Image::clear() {
  // Swapping with an empty vector gives the memory back; the vector's own clear would keep its
  // capacity.
  std::vector<unsigned char>().swap(_pixels);
  _width = 0;
  _height = 0;
}

void Image::_outOfBounds(int x, int y) {
  throw OutOfBoundsException("Image::getByte(%d, %d)", x, y);
}

void Image::fillWhite() {
  if (!isInit()) throw LogicException("uninitialized image");
  std::fill(_pixels.begin(), _pixels.end(), 255);
}

void Image::invert() {
  for (unsigned char &p : _pixels) p = static_cast<unsigned char>(255 - p);
}

double Image::density() const {
  double ink = static_cast<double>(std::count(_pixels.begin(), _pixels.end(), 0));
  if (_pixels.empty()) return std::numeric_limits<double>::quiet_NaN();
  return ink / static_cast<double>(_pixels.size());
}

void Image::copy(const Image &other) {
  if (&other == this) return;
  if (!other.isInit()) {
    clear();
    return;
  }
  // Storage of the same size is written over; either way the pixels are copied straight in,
  // without filling them first.
  if (_pixels.size() != other._pixels.size()) clear();
  // Equal pixel counts suffice to reuse storage: a 2 x 6 page fits over a 3 x 4 one, and only the
  // dimensions then differ.
  _pixels = other._pixels;
  _width = other._width;
  _height = other._height;
}

void Image::emptyCopy(const Image &other) {
  if (&other == this) {
    fillWhite();
    return;
  }
  clear();
  if (!other.isInit()) return;
  init(other._width, other._height);
  fillWhite();
}

void Image::crop() {
  int n = static_cast<int>(_pixels.size());
  // The first and the last non-white pixels, each from its own end.
  int first = -1, last = -1;
  for (int i = 0; i < n && first < 0; i++)
    if (_pixels[i] != 255) first = i;
  for (int i = n - 1; i >= first && first >= 0 && last < 0; i--)
    if (_pixels[i] != 255) last = i;
  // An all-white image becomes empty. An image without pixels also leaves here, before the
  // divisions by _width.
  if (first < 0) {
    clear();
    return;
  }
  // Raster order gives the rows directly: at width 10, a first index of 23 means row 2. The
  // columns need their own scans.
  int top = first / _width, bottom = last / _width;
  int left = -1, right = -1;
  for (int x = 0; x < _width && left < 0; x++)
    for (int y = 0; y < _height; y++)
      if (_pixels[x + y * _width] != 255) {
        left = x;
        break;
      }
  for (int x = _width - 1; x >= 0 && right < 0; x--)
    for (int y = 0; y < _height; y++)
      if (_pixels[x + y * _width] != 255) {
        right = x;
        break;
      }
  int w = right - left + 1, h = bottom - top + 1;
  std::vector<unsigned char> cropped(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; y++)
    std::memcpy(&cropped[static_cast<size_t>(y) * w], &_pixels[(y + top) * _width + left],
                static_cast<size_t>(w));
  _pixels.swap(cropped);
  _width = w;
  _height = h;
}

void Image::splitVert(int x, Image &left, Image &right) const {
  left.clear();
  right.clear();
  if (!isInit()) return;
  // Column x goes to the right part: width 10 split at 4 gives widths 4 and 6. Beyond either edge,
  // one part stays empty.
  int split = std::max(0, std::min(x, _width));
  if (split > 0) {
    left.init(split, _height);
    for (int y = 0; y < _height; y++)
      std::memcpy(&left._pixels[y * split], &_pixels[y * _width], static_cast<size_t>(split));
  }
  int rest = _width - split;
  if (rest > 0) {
    right.init(rest, _height);
    for (int y = 0; y < _height; y++)
      std::memcpy(&right._pixels[y * rest], &_pixels[y * _width + split],
                  static_cast<size_t>(rest));
  }
}

void Image::extract(int, int, int, int, Image &) const { throw Exception("Unimplemented method"); }

}  // namespace varlo
