#include "image/pnm_loader.h"

// The format is a header of decimal numbers and a raster; it is read here rather than through
// netpbm's library, which reports errors through a process-wide jump buffer and message hook
// (and by default ends the process), state that sessions on different threads cannot share.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/exception.h"
#include "image/grey_conversion.h"
#include "io/scanner.h"

namespace varlo {

namespace {

constexpr int kChunkSize = 64 * 1024;
constexpr unsigned kMaxSampleValue = 65535;
// Far beyond any real size, and still small enough that width * height cannot overflow.
constexpr unsigned kMaxHeaderNumber = 1u << 30;

// Bytes of the scanner through a buffer, so that plain (text) rasters do not cost a virtual
// call a byte.
class Reader {
 public:
  explicit Reader(Scanner &scanner) : _scanner(scanner), _buffer(kChunkSize) {}

  // The next byte, or -1 at the end of the data.
  int next() {
    if (_pos == _end && !_fill()) return -1;
    return _buffer[_pos++];
  }
  int peek() {
    if (_pos == _end && !_fill()) return -1;
    return _buffer[_pos];
  }
  void read(unsigned char *target, size_t count) {
    while (count > 0) {
      if (_pos == _end && !_fill()) throw IOException("PNM data ends early");
      const size_t n = std::min(count, _end - _pos);
      std::copy(_buffer.begin() + static_cast<long>(_pos),
                _buffer.begin() + static_cast<long>(_pos + n), target);
      _pos += n;
      target += n;
      count -= n;
    }
  }

  // Skips white space and comments ('#' to the end of the line).
  void skipSpace() {
    for (int c = peek(); c != -1; c = peek()) {
      if (c == '#') {
        while (c != -1 && c != '\n' && c != '\r') c = next();
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        next();
      } else {
        return;
      }
    }
  }

  // A decimal number of at most `limit`, after white space and comments.
  unsigned number(const char *what, unsigned limit) {
    skipSpace();
    int c = peek();
    if (c == -1) throw IOException("PNM data ends before the %s", what);
    if (c < '0' || c > '9') throw IOException("PNM %s is not a number", what);
    unsigned long long value = 0;
    while (c >= '0' && c <= '9') {
      value = value * 10 + static_cast<unsigned>(c - '0');
      if (value > limit) throw IOException("PNM %s is larger than %u", what, limit);
      next();
      c = peek();
    }
    return static_cast<unsigned>(value);
  }

 private:
  bool _fill() {
    const int count = std::min(kChunkSize, _scanner.length() - _scanner.tell());
    if (count <= 0) return false;
    _scanner.read(count, _buffer.data());
    _pos = 0;
    _end = static_cast<size_t>(count);
    return true;
  }

  Scanner &_scanner;
  std::vector<unsigned char> _buffer;
  size_t _pos = 0;
  size_t _end = 0;
};

unsigned char scaled(unsigned v, unsigned maxValue) {
  if (v > maxValue) throw IOException("PNM sample %u is larger than the maximum %u", v, maxValue);
  return static_cast<unsigned char>(static_cast<double>(v) / maxValue * 255.0);
}

}  // namespace

PnmLoader::PnmLoader(Scanner &scanner) : _scanner(scanner) {}

void PnmLoader::loadImage(Image &image) {
  if (image.isInit()) throw LogicException("Initialization of uncleared image");
  _scanner.seek(0, SEEK_SET);
  Reader in(_scanner);
  if (in.next() != 'P') throw IOException("not a PNM image");
  const int kind = in.next() - '0';
  if (kind < 1 || kind > 6) throw IOException("PNM kind P%c is not supported", kind + '0');
  const unsigned width = in.number("width", kMaxHeaderNumber);
  const unsigned height = in.number("height", kMaxHeaderNumber);
  if (width == 0 || height == 0 ||
      static_cast<unsigned long long>(width) * height >
          static_cast<unsigned long long>(Image::kMaxPixels))
    throw IOException(
        "PNM image of %u x %u pixels is empty or larger than the limit of %lld pixels", width,
        height, Image::kMaxPixels);
  const bool bitmap = kind == 1 || kind == 4;
  const bool colour = kind == 3 || kind == 6;
  const bool plain = kind <= 3;
  const unsigned maxValue = bitmap ? 1 : in.number("maximum value", kMaxSampleValue);
  if (maxValue == 0) throw IOException("PNM maximum value is 0");
  // Exactly one white-space byte separates a raw header from its raster.
  if (!plain) {
    const int c = in.next();
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
      throw IOException("PNM header does not end");
  }

  Image decoded;
  decoded.init(static_cast<int>(width), static_cast<int>(height));
  const int channels = colour ? 3 : 1;
  const size_t sampleBytes = maxValue > 255 ? 2 : 1;
  std::vector<unsigned char> row;
  if (!plain) row.resize(bitmap ? (width + 7) / 8 : width * channels * sampleBytes);
  unsigned samples[3];
  for (unsigned y = 0; y < height; y++) {
    unsigned char *target = decoded.pixels() + static_cast<size_t>(y) * width;
    if (!plain) in.read(row.data(), row.size());
    for (unsigned x = 0; x < width; x++) {
      if (bitmap) {
        unsigned bit;
        if (plain) {
          // Plain bitmaps may run their digits together: one digit is one pixel.
          in.skipSpace();
          const int c = in.next();
          if (c == -1) throw IOException("PNM data ends early");
          if (c != '0' && c != '1') throw IOException("PNM bit is neither 0 nor 1");
          bit = static_cast<unsigned>(c - '0');
        } else {
          bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        target[x] = bit ? kInk : kPaper;  // 1 is black
        continue;
      }
      for (int c = 0; c < channels; c++) {
        if (plain) {
          samples[c] = in.number("sample", kMaxSampleValue);
        } else if (sampleBytes == 2) {
          const size_t i = (static_cast<size_t>(x) * channels + c) * 2;
          samples[c] = row[i] * 256u + row[i + 1];
        } else {
          samples[c] = row[static_cast<size_t>(x) * channels + c];
        }
      }
      target[x] = colour ? lumaOf(scaled(samples[0], maxValue), scaled(samples[1], maxValue),
                                  scaled(samples[2], maxValue))
                         : scaled(samples[0], maxValue);
    }
  }
  std::swap(image, decoded);
}

}  // namespace varlo
