#include "recognition/unexplained_ink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "image/image.h"
#include "molecule/molecule.h"

namespace varlo {

namespace {

// How far from a bond's line its ink may lie, in average bond lengths: the lines of a double or
// triple bond, the broad end of a wedge, the circle of an aromatic ring inside its bonds.
constexpr double kSingleReach = 0.2;
constexpr double kMultipleReach = 0.3;
constexpr double kWedgeReach = 0.25;
constexpr double kAromaticReach = 0.45;
// How far a label's ink may stray from its box, in average bond lengths.
constexpr double kLabelReach = 0.12;
// How near a piece of ink must come to what the reading covers to belong to the drawing, and
// how near to such a piece, in average bond lengths.
constexpr double kNearReach = 0.5;
constexpr double kPieceGap = 0.25;
// Pieces smaller than this share of a bond's ink are specks, not strokes.
constexpr double kSpeckShare = 0.1;

// What the reading does at a pixel of its box: 0 nothing, 1 near it, 2 covers it.
enum Cover : unsigned char { kFar = 0, kNear = 1, kCovered = 2 };

// The reading's cover over a box of the page.
class CoverMask {
 public:
  CoverMask(int left, int top, int right, int bottom)
      : _left(left),
        _top(top),
        _width(std::max(0, right - left)),
        _height(std::max(0, bottom - top)),
        _cells(static_cast<size_t>(_width) * static_cast<size_t>(_height), kFar) {}

  // Marks the pixels within `reach` of the segment covered and those within `near` of it near.
  void segment(const Vec2d &a, const Vec2d &b, double reach, double near) {
    const Vec2d d(b.x - a.x, b.y - a.y);
    const double length2 = d.x * d.x + d.y * d.y;
    const int x0 = std::max(_left, static_cast<int>(std::floor(std::min(a.x, b.x) - near)));
    const int x1 =
        std::min(_left + _width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + near)));
    const int y0 = std::max(_top, static_cast<int>(std::floor(std::min(a.y, b.y) - near)));
    const int y1 =
        std::min(_top + _height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + near)));
    const double reach2 = reach * reach, near2 = near * near;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) {
        double t = length2 > 0 ? ((x - a.x) * d.x + (y - a.y) * d.y) / length2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const double ex = a.x + t * d.x - x, ey = a.y + t * d.y - y;
        const double e2 = ex * ex + ey * ey;
        if (e2 <= reach2)
          _mark(x, y, kCovered);
        else if (e2 <= near2)
          _mark(x, y, kNear);
      }
  }

  // The same for a box from (x0, y0) to (x1, y1).
  void box(double x0, double y0, double x1, double y1, double reach, double near) {
    const int bx0 = std::max(_left, static_cast<int>(std::floor(x0 - near)));
    const int bx1 = std::min(_left + _width - 1, static_cast<int>(std::ceil(x1 + near)));
    const int by0 = std::max(_top, static_cast<int>(std::floor(y0 - near)));
    const int by1 = std::min(_top + _height - 1, static_cast<int>(std::ceil(y1 + near)));
    for (int y = by0; y <= by1; y++)
      for (int x = bx0; x <= bx1; x++) {
        const double ex = std::max(0.0, std::max(x0 - x, x - x1));
        const double ey = std::max(0.0, std::max(y0 - y, y - y1));
        const double e = std::sqrt(ex * ex + ey * ey);
        if (e <= reach)
          _mark(x, y, kCovered);
        else if (e <= near)
          _mark(x, y, kNear);
      }
  }

  int left() const { return _left; }
  int top() const { return _top; }
  int width() const { return _width; }
  int height() const { return _height; }
  unsigned char at(int x, int y) const {
    return _cells[static_cast<size_t>(y - _top) * static_cast<size_t>(_width) +
                  static_cast<size_t>(x - _left)];
  }

 private:
  void _mark(int x, int y, unsigned char cover) {
    unsigned char &cell = _cells[static_cast<size_t>(y - _top) * static_cast<size_t>(_width) +
                                 static_cast<size_t>(x - _left)];
    cell = std::max(cell, cover);
  }

  int _left, _top, _width, _height;
  std::vector<unsigned char> _cells;
};

double reachOf(BondType type) {
  switch (type) {
    case DOUBLE:
    case TRIPLE:
      return kMultipleReach;
    case AROMATIC:
      return kAromaticReach;
    case SINGLE_UP:
    case SINGLE_DOWN:
      return kWedgeReach;
    default:
      return kSingleReach;
  }
}

}  // namespace

UnexplainedInk::UnexplainedInk(const Image &binary) : _binary(binary) {
  const int width = binary.getWidth(), height = binary.getHeight();
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  _piece.assign(count, -1);
  // Pieces by a flood over 8 neighbours, with a stack of its own: a page-sized stroke would
  // overflow the call stack.
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const size_t start = static_cast<size_t>(y) * width + x;
      if (binary[static_cast<int>(start)] != kInk || _piece[start] >= 0) continue;
      const int id = static_cast<int>(_pieceSizes.size());
      int size = 0;
      _piece[start] = id;
      stack.emplace_back(x, y);
      while (!stack.empty()) {
        const std::pair<int, int> p = stack.back();
        stack.pop_back();
        size++;
        for (int dy = -1; dy <= 1; dy++)
          for (int dx = -1; dx <= 1; dx++) {
            const int nx = p.first + dx, ny = p.second + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const size_t n = static_cast<size_t>(ny) * width + nx;
            if (binary[static_cast<int>(n)] != kInk || _piece[n] >= 0) continue;
            _piece[n] = id;
            stack.emplace_back(nx, ny);
          }
      }
      _pieceSizes.push_back(size);
    }

  _pieceStarts.assign(_pieceSizes.size() + 1, 0);
  for (size_t p = 0; p < _pieceSizes.size(); p++)
    _pieceStarts[p + 1] = _pieceStarts[p] + _pieceSizes[p];
  _piecePixels.resize(static_cast<size_t>(_pieceStarts.back()));
  {
    std::vector<int> next(_pieceStarts.begin(), _pieceStarts.end() - 1);
    for (size_t i = 0; i < count; i++)
      if (_piece[i] >= 0)
        _piecePixels[static_cast<size_t>(next[static_cast<size_t>(_piece[i])]++)] =
            static_cast<int>(i);
  }

  // The stroke width: runs across a stroke are its width whichever way it runs, within a
  // factor that the shorter of the two runs keeps small.
  std::vector<std::uint16_t> across(count, 0);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width;) {
      if (binary[y * width + x] != kInk) {
        x++;
        continue;
      }
      int end = x;
      while (end < width && binary[y * width + end] == kInk) end++;
      const int run = std::min(end - x, 65535);
      for (int i = x; i < end; i++)
        across[static_cast<size_t>(y) * width + i] = static_cast<std::uint16_t>(run);
      x = end;
    }
  std::vector<long long> histogram(65536, 0);
  long long ink = 0;
  for (int x = 0; x < width; x++)
    for (int y = 0; y < height;) {
      if (binary[y * width + x] != kInk) {
        y++;
        continue;
      }
      int end = y;
      while (end < height && binary[end * width + x] == kInk) end++;
      const int run = std::min(end - y, 65535);
      for (int i = y; i < end; i++) {
        histogram[std::min<int>(run, across[static_cast<size_t>(i) * width + x])]++;
        ink++;
      }
      y = end;
    }
  long long seen = 0;
  for (size_t w = 1; w < histogram.size() && ink > 0; w++) {
    seen += histogram[w];
    if (2 * seen >= ink) {
      _strokeWidth = static_cast<double>(w);
      break;
    }
  }
}

double UnexplainedInk::measure(const Molecule &molecule) const {
  const PagePlacement &placement = molecule.getPlacement();
  const double factor = 0.5 * (placement.factorX + placement.factorY);
  const std::vector<Skeleton::Edge> edges = molecule.getEdges();
  if (edges.empty()) return 0.0;
  double bond = molecule.getAvgBondLength();
  if (bond <= 0) {
    for (const Skeleton::Edge &e : edges) bond += molecule.getBondInfo(e).length;
    bond /= static_cast<double>(edges.size());
  }
  bond *= factor;
  if (bond <= 0) return 0.0;
  const double near = kNearReach * bond;

  // The box of the reading on the page, with room for what lies near it.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  auto extend = [&](const Vec2d &p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  for (const Skeleton::Vertex &v : molecule.getVertices())
    extend(placement.toPage(molecule.getVertexPos(v)));
  for (const Label &label : molecule.getLabels()) {
    const Rectangle &r = label.rect;
    extend(placement.toPage(Vec2d(r.x, r.y)));
    extend(placement.toPage(Vec2d(r.x + r.width, r.y + r.height)));
  }
  const double pad = near + kAromaticReach * bond + 1;
  CoverMask mask(std::max(0, static_cast<int>(std::floor(x0 - pad))),
                 std::max(0, static_cast<int>(std::floor(y0 - pad))),
                 std::min(_binary.getWidth(), static_cast<int>(std::ceil(x1 + pad)) + 1),
                 std::min(_binary.getHeight(), static_cast<int>(std::ceil(y1 + pad)) + 1));
  if (mask.width() == 0 || mask.height() == 0) return 0.0;

  const double minimum = std::max(1.5 * _strokeWidth, 1.0);
  for (const Skeleton::Edge &e : edges) {
    const double reach = std::max(minimum, reachOf(molecule.getBondType(e)) * bond);
    mask.segment(placement.toPage(molecule.getVertexPos(molecule.getBondBegin(e))),
                 placement.toPage(molecule.getVertexPos(molecule.getBondEnd(e))), reach,
                 reach + near);
  }
  for (const Label &label : molecule.getLabels()) {
    const Rectangle &r = label.rect;
    const Vec2d a = placement.toPage(Vec2d(r.x, r.y));
    const Vec2d b = placement.toPage(Vec2d(r.x + r.width, r.y + r.height));
    const double reach = std::max(minimum, kLabelReach * bond);
    mask.box(a.x, a.y, b.x, b.y, reach, reach + near);
  }

  const double bondInk = bond * _strokeWidth;
  const double speck = kSpeckShare * bondInk;
  // The pieces that come near the reading, then, by a search over the paper around them, those
  // within the gap of one already found; specks carry the search over (the hashes of a wedge
  // are specks at this level) but are not counted.
  const int width = _binary.getWidth(), height = _binary.getHeight();
  std::vector<char> in(_pieceSizes.size(), 0);
  std::vector<int> found;
  for (int y = mask.top(); y < mask.top() + mask.height(); y++)
    for (int x = mask.left(); x < mask.left() + mask.width(); x++) {
      const int piece = _piece[static_cast<size_t>(y) * width + x];
      if (piece < 0 || in[static_cast<size_t>(piece)] || mask.at(x, y) == kFar) continue;
      in[static_cast<size_t>(piece)] = 1;
      found.push_back(piece);
    }
  const int gap = std::max(1, static_cast<int>(std::lround(kPieceGap * bond)));
  constexpr std::uint16_t kUnseen = 0xFFFF;
  std::vector<std::uint16_t> steps(static_cast<size_t>(width) * static_cast<size_t>(height),
                                   kUnseen);
  std::vector<int> queue;
  auto take = [&](int piece) {
    const int *p = _piecePixels.data() + _pieceStarts[static_cast<size_t>(piece)];
    const int *end = _piecePixels.data() + _pieceStarts[static_cast<size_t>(piece) + 1];
    for (; p < end; p++) {
      steps[static_cast<size_t>(*p)] = 0;
      queue.push_back(*p);
    }
  };
  for (int piece : found) take(piece);
  for (size_t head = 0; head < queue.size(); head++) {
    const int at = queue[head];
    const int step = steps[static_cast<size_t>(at)];
    if (step >= gap) continue;
    const int x = at % width, y = at / width;
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        const int n = ny * width + nx;
        if (steps[static_cast<size_t>(n)] <= step + 1) continue;
        const int piece = _piece[static_cast<size_t>(n)];
        if (piece >= 0 && !in[static_cast<size_t>(piece)]) {
          in[static_cast<size_t>(piece)] = 1;
          found.push_back(piece);
          take(piece);
          continue;
        }
        steps[static_cast<size_t>(n)] = static_cast<std::uint16_t>(step + 1);
        queue.push_back(n);
      }
  }

  long long left = 0;
  for (int piece : found) {
    if (_pieceSizes[static_cast<size_t>(piece)] < speck) continue;
    const int *p = _piecePixels.data() + _pieceStarts[static_cast<size_t>(piece)];
    const int *end = _piecePixels.data() + _pieceStarts[static_cast<size_t>(piece) + 1];
    for (; p < end; p++) {
      const int x = *p % width, y = *p / width;
      const bool inside = x >= mask.left() && y >= mask.top() && x < mask.left() + mask.width() &&
                          y < mask.top() + mask.height();
      if (!inside || mask.at(x, y) != kCovered) left++;
    }
  }
  return static_cast<double>(left) / bondInk;
}

}  // namespace varlo
