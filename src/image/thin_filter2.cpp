#include "image/thin_filter2.h"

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

// Moving one column east keeps the old centre and east columns as the new west and centre.
constexpr int kKeepWhenShifted = 0666;
// The east and south-east bits of the code above, shifted by three, are the north-east and east
// bits of the current code.
constexpr int kFromAbove = 0110;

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
    : Filter(image), _width(image.getWidth()), _height(image.getHeight()), _pixels(image.pixels()) {
  _rows.resize(static_cast<std::size_t>(_height));
  for (int y = 0; y < _height; y++)
    _rows[static_cast<std::size_t>(y)] =
        _pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(_width);
}

void ThinFilter2::apply() {
  _image.invert();
  std::vector<int> lineCodes(static_cast<std::size_t>(_width));
  for (int pass = 1; pass <= kMaxPasses; pass++) {
    int deleted = 0;
    for (int mask : masks) deleted += _subPass(mask, lineCodes);
    if (deleted == 0) break;
  }
  _image.invert();
}

int ThinFilter2::_subPass(int mask, std::vector<int> &lineCodes) {
  // lineCodes[x] holds the code of (x, y - 1), built before any deletion of this sub-pass
  // reached it; only the south-east pixel of each code is read afresh, from a row that no
  // deletion of this sub-pass has touched yet. Codes therefore describe the image as it was
  // when the sub-pass began. Pixels outside the image are background.
  //
  // Prime with the codes of the virtual row -1, whose only ink can be in their bottom row.
  int code = _isSet(0, 0) ? kSouthEast : 0;
  for (int x = 0; x < _width; x++) {
    code = ((code << 1) & kKeepWhenShifted) | (_isSet(x + 1, 0) ? kSouthEast : 0);
    lineCodes[static_cast<std::size_t>(x)] = code;
  }
  int deleted = 0;
  for (int y = 0; y < _height; y++) {
    unsigned char *row = _rows[static_cast<std::size_t>(y)];
    // The code of the virtual pixel (-1, y), whose east column is column 0.
    code = ((lineCodes[0] << 2) & kFromAbove) | (_isSet(0, y + 1) ? kSouthEast : 0);
    for (int x = 0; x < _width; x++) {
      int above = lineCodes[static_cast<std::size_t>(x)];
      code = ((code << 1) & kKeepWhenShifted) | ((above << 3) & kFromAbove) |
             (_isSet(x + 1, y + 1) ? kSouthEast : 0);
      lineCodes[static_cast<std::size_t>(x)] = code;
      if ((code & mask) == 0 && del[static_cast<std::size_t>(code)] != 0) {
        row[x] = 0;
        deleted++;
      }
    }
  }
  return deleted;
}

}  // namespace varlo
