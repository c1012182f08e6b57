#include "image/thin_filter2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/pixel_runs.h"

namespace varlo {

namespace {

// Bits of the 9-bit neighbourhood code; read as three octal digits it is the top, middle and
// bottom row, each west to east.
constexpr int kNorthWest = 0400;
constexpr int kNorth = 0200;
constexpr int kNorthEast = 0100;
constexpr int kWest = 0040;
constexpr int kCentre = 0020;
constexpr int kEast = 0010;
constexpr int kSouthWest = 0004;
constexpr int kSouth = 0002;
constexpr int kSouthEast = 0001;

// States of a cell of the working copy.
constexpr unsigned char kInkCell = 1;
// The cell is in the border list.
constexpr unsigned char kListedCell = 2;
// The cell's neighbourhood may have changed since the last sub-pass of the first direction
// examined it; the next three bits are the same for the other directions.
constexpr unsigned char kDirtyCell = 4;
constexpr unsigned char kAllDirtyCell = 4 | 8 | 16 | 32;
constexpr unsigned char kPaperByte = 255;

constexpr int bit(int code, int mask) { return (code & mask) != 0 ? 1 : 0; }

// A centre may go when it has at least two neighbours and its 8-connectivity number is 1:
// removing it then neither splits a stroke nor shortens one that ends here.
constexpr bool deletable(int code) {
  if (!bit(code, kCentre)) return false;
  const int q[10] = {bit(code, kEast),      bit(code, kNorthEast), bit(code, kNorth),
                     bit(code, kNorthWest), bit(code, kWest),      bit(code, kSouthWest),
                     bit(code, kSouth),     bit(code, kSouthEast), bit(code, kEast),
                     bit(code, kNorthEast)};
  int neighbours = 0;
  for (int k = 0; k < 8; k++) neighbours += q[k];
  if (neighbours < 2) return false;
  int connectivity = 0;
  for (int k = 0; k < 8; k += 2) {
    int r0 = 1 - q[k], r1 = 1 - q[k + 1], r2 = 1 - q[k + 2];
    connectivity += r0 - r0 * r1 * r2;
  }
  return connectivity == 1;
}

constexpr std::array<unsigned char, 512> makeDeleteTable() {
  std::array<unsigned char, 512> table{};
  for (int code = 0; code < 512; code++) table[code] = deletable(code) ? 1 : 0;
  return table;
}

}  // namespace

const std::array<int, 4> ThinFilter2::masks = {kNorth, kSouth, kWest, kEast};
const std::array<unsigned char, 512> ThinFilter2::del = makeDeleteTable();

ThinFilter2::ThinFilter2(Image &image)
    : Filter(image), _width(image.getWidth()), _height(image.getHeight()), _pixels(image.pixels()) {}

void ThinFilter2::apply() {
  // The ink is copied into a frame of one paper pixel, so that reading a neighbourhood needs no
  // bounds test: pixels outside the image are paper. Images hold at most Image::kMaxPixels
  // pixels, so cell indices fit 32 bits even with the frame.
  const std::uint32_t stride = static_cast<std::uint32_t>(_width) + 2;
  std::vector<unsigned char> cells(
      static_cast<std::size_t>(stride) * (static_cast<std::size_t>(_height) + 2), 0);
  // Rows are mostly paper: only the runs of other values are copied and looked at.
  const auto forEachInkRun = [this](int y, auto visit) {
    const unsigned char *row = _pixels + static_cast<std::size_t>(y) * _width;
    int x = 0;
    forEachRun(row, _width, kPaperByte, [&](int begin, int end) {
      if (begin > x) visit(x, begin);
      x = end;
    });
    if (x < _width) visit(x, _width);
  };
  const auto cellAt = [stride](int x, int y) {
    return (static_cast<std::uint32_t>(y) + 1) * stride + static_cast<std::uint32_t>(x) + 1;
  };
  for (int y = 0; y < _height; y++)
    forEachInkRun(y, [&](int begin, int end) {
      std::memset(cells.data() + cellAt(begin, y), kInkCell, static_cast<std::size_t>(end - begin));
    });
  const auto ink = [&cells](std::uint32_t p, int bit) { return cells[p] != 0 ? bit : 0; };

  // A sub-pass can only delete a pixel whose neighbour in its direction is paper, so only the
  // ink pixels with a paper 4-neighbour are examined. Strokes have far fewer of them than a page
  // has pixels; the list grows by the ink neighbours of every deleted pixel.
  std::vector<std::uint32_t> border;
  for (int y = 0; y < _height; y++)
    forEachInkRun(y, [&](int begin, int end) {
      for (std::uint32_t p = cellAt(begin, y), last = cellAt(end, y); p < last; p++)
        if (cells[p - 1] == 0 || cells[p + 1] == 0 || cells[p - stride] == 0 ||
            cells[p + stride] == 0) {
          cells[p] |= kListedCell;
          border.push_back(p);
        }
    });

  // A pixel that a sub-pass kept is kept again by the next sub-pass of the same direction unless
  // its neighbourhood has changed in between, so each pixel carries a flag per direction,
  // raised when a neighbour is deleted, and only pixels with the flag up are examined.
  for (std::uint32_t p : border) cells[p] |= kAllDirtyCell;
  std::vector<std::uint32_t> doomed;
  for (int pass = 1; pass <= kMaxPasses; pass++) {
    int deleted = 0;
    for (std::size_t direction = 0; direction < masks.size(); direction++) {
      const int mask = masks[direction];
      const unsigned char dirty = static_cast<unsigned char>(kDirtyCell << direction);
      doomed.clear();
      for (std::uint32_t p : border) {
        if ((cells[p] & dirty) == 0) continue;
        cells[p] &= static_cast<unsigned char>(~dirty);
        const std::uint32_t n = p - stride, s = p + stride;
        const int code = ink(n - 1, kNorthWest) | ink(n, kNorth) | ink(n + 1, kNorthEast) |
                         ink(p - 1, kWest) | kCentre | ink(p + 1, kEast) |
                         ink(s - 1, kSouthWest) | ink(s, kSouth) | ink(s + 1, kSouthEast);
        if ((code & mask) == 0 && del[static_cast<std::size_t>(code)] != 0) doomed.push_back(p);
      }
      if (doomed.empty()) continue;
      // Deleted only now, so that every decision above saw the image of the sub-pass's start.
      for (std::uint32_t p : doomed) {
        cells[p] = 0;
        const std::size_t y = p / stride - 1, x = p % stride - 1;
        _pixels[y * static_cast<std::size_t>(_width) + x] = kPaperByte;
      }
      deleted += static_cast<int>(doomed.size());
      border.erase(std::remove_if(border.begin(), border.end(),
                                  [&cells](std::uint32_t p) { return cells[p] == 0; }),
                   border.end());
      for (std::uint32_t p : doomed) {
        for (std::uint32_t q : {p - stride - 1, p - stride + 1, p + stride - 1, p + stride + 1})
          if (cells[q] != 0) cells[q] |= kAllDirtyCell;
        for (std::uint32_t q : {p - stride, p - 1, p + 1, p + stride}) {
          if (cells[q] == 0) continue;
          cells[q] |= kAllDirtyCell;
          if ((cells[q] & kListedCell) != 0) continue;
          cells[q] |= kListedCell;
          border.push_back(q);
        }
      }
    }
    if (deleted == 0) break;
  }
}

}  // namespace varlo
