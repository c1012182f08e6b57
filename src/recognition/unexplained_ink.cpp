#include "recognition/unexplained_ink.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "image/image.h"
#include "image/pixel_runs.h"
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

// What the reading does at a pixel of its box: nothing, lies near it, lies near it by more
// than a gap between pieces, covers it.
enum Cover : unsigned char { kFar = 0, kNear = 1, kInner = 2, kCovered = 3 };

// The reading's cover over a box of the page.
class CoverMask {
 public:
  CoverMask(int left, int top, int right, int bottom)
      : _left(left),
        _top(top),
        _width(std::max(0, right - left)),
        _height(std::max(0, bottom - top)),
        _cells(static_cast<size_t>(_width) * static_cast<size_t>(_height), kFar) {}

  // Marks the pixels within `reach` of the segment covered, those within `inner` of it inner and
  // those within `near` of it near. Row by row, each zone is one span: a stroke's zone is convex.
  void segment(const Vec2d &a, const Vec2d &b, double reach, double inner, double near) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = length > 0 ? (b.x - a.x) / length : 1.0;
    const double uy = length > 0 ? (b.y - a.y) / length : 0.0;
    _rows(std::min(a.y, b.y) - near, std::max(a.y, b.y) + near, reach, inner, near,
          [&](int y, double r, double &lo, double &hi) {
            lo = 1e300;
            hi = -1e300;
            // The round ends.
            for (const Vec2d &end : {a, b}) {
              const double dy = y - end.y;
              if (std::fabs(dy) > r) continue;
              const double half = std::sqrt(r * r - dy * dy);
              lo = std::min(lo, end.x - half);
              hi = std::max(hi, end.x + half);
            }
            // The band along the stroke: 0 <= (p - a).u <= length and |(p - a).n| <= r, each
            // linear in x.
            double from = -1e300, to = 1e300;
            auto within = [&](double slope, double at, double min, double max) {
              // slope * x + at in [min, max]
              if (std::fabs(slope) < 1e-12) {
                if (at < min || at > max) to = -1e300;
                return;
              }
              double p = (min - at) / slope, q = (max - at) / slope;
              if (p > q) std::swap(p, q);
              from = std::max(from, p);
              to = std::min(to, q);
            };
            const double dy = y - a.y;
            within(ux, -a.x * ux + dy * uy, 0.0, length);
            within(-uy, a.x * uy + dy * ux, -r, r);
            if (from <= to) {
              lo = std::min(lo, from);
              hi = std::max(hi, to);
            }
            return lo <= hi;
          });
  }

  // The same for a box from (x0, y0) to (x1, y1).
  void box(double x0, double y0, double x1, double y1, double reach, double inner, double near) {
    _rows(y0 - near, y1 + near, reach, inner, near, [&](int y, double r, double &lo, double &hi) {
      const double dy = std::max(0.0, std::max(y0 - y, y - y1));
      if (dy > r) return false;
      const double half = std::sqrt(r * r - dy * dy);
      lo = x0 - half;
      hi = x1 + half;
      return true;
    });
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
  // Over the rows from `top` to `bottom`, marks the span that span(y, radius, lo, hi) gives for
  // each zone's radius, the widest first.
  template <typename Span>
  void _rows(double top, double bottom, double reach, double inner, double near, Span span) {
    const int y0 = static_cast<int>(std::floor(std::max(top, static_cast<double>(_top))));
    const int y1 =
        static_cast<int>(std::ceil(std::min(bottom, static_cast<double>(_top + _height - 1))));
    const std::pair<double, unsigned char> zones[] = {
        {near, kNear}, {inner, kInner}, {reach, kCovered}};
    for (int y = y0; y <= y1; y++)
      for (const auto &zone : zones) {
        double lo = 0, hi = 0;
        if (!span(y, zone.first, lo, hi)) continue;
        const int x0 = static_cast<int>(std::ceil(std::max(lo, static_cast<double>(_left))));
        const int x1 =
            static_cast<int>(std::floor(std::min(hi, static_cast<double>(_left + _width - 1))));
        if (x0 > x1) continue;
        unsigned char *row = _cells.data() +
                             static_cast<size_t>(y - _top) * static_cast<size_t>(_width) -
                             static_cast<size_t>(_left);
        const unsigned char cover = zone.second;
        for (int x = x0; x <= x1; x++) row[x] = std::max(row[x], cover);
      }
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
  // A run of ink lies in one piece, so a run whose first pixel has one was taken whole.
  std::vector<std::pair<int, int>> stack;
  for (int y = 0; y < height; y++)
    forEachRun(binary.pixels() + static_cast<size_t>(y) * width, width, kInk, [&](int x, int) {
      const size_t start = static_cast<size_t>(y) * width + x;
      if (_piece[start] >= 0) return;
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
    });

  _pieceStarts.assign(_pieceSizes.size() + 1, 0);
  for (size_t p = 0; p < _pieceSizes.size(); p++)
    _pieceStarts[p + 1] = _pieceStarts[p] + _pieceSizes[p];
  _piecePixels.resize(static_cast<size_t>(_pieceStarts.back()));
  {
    std::vector<int> next(_pieceStarts.begin(), _pieceStarts.end() - 1);
    for (int y = 0; y < height; y++)
      forEachRun(binary.pixels() + static_cast<size_t>(y) * width, width, kInk,
                 [&](int begin, int end) {
                   const size_t piece =
                       static_cast<size_t>(_piece[static_cast<size_t>(y) * width + begin]);
                   for (int x = begin; x < end; x++)
                     _piecePixels[static_cast<size_t>(next[piece]++)] = {x, y};
                 });
  }

  // The stroke width: runs across a stroke are its width whichever way it runs, within a
  // factor that the shorter of the two runs keeps small.
  std::vector<std::uint16_t> across(count, 0);
  for (int y = 0; y < height; y++)
    forEachRun(binary.pixels() + static_cast<size_t>(y) * width, width, kInk,
               [&](int begin, int end) {
                 const std::uint16_t run = static_cast<std::uint16_t>(std::min(end - begin, 65535));
                 std::fill(across.begin() + static_cast<std::ptrdiff_t>(y) * width + begin,
                           across.begin() + static_cast<std::ptrdiff_t>(y) * width + end, run);
               });
  // The vertical runs row by row, each column's open run from where it began: a walk down the
  // columns would miss the cache at every pixel.
  std::vector<long long> histogram(65536, 0);
  long long ink = 0;
  std::vector<int> runFrom(static_cast<size_t>(width), -1);
  for (int y = 0; y <= height; y++) {
    const unsigned char *row = binary.pixels() + static_cast<size_t>(y < height ? y : 0) * width;
    for (int x = 0; x < width; x++) {
      int &from = runFrom[static_cast<size_t>(x)];
      if (y < height && row[x] == kInk) {
        if (from < 0) from = y;
        continue;
      }
      if (from < 0) continue;
      const int run = std::min(y - from, 65535);
      for (int i = from; i < y; i++) {
        histogram[std::min<int>(run, across[static_cast<size_t>(i) * width + x])]++;
        ink++;
      }
      from = -1;
    }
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

UnexplainedInk::Outline UnexplainedInk::outline(const Molecule &molecule) {
  Outline outline;
  const PagePlacement &placement = molecule.getPlacement();
  const std::vector<Skeleton::Edge> edges = molecule.getEdges();
  if (edges.empty()) return outline;
  double bond = molecule.getAvgBondLength();
  if (bond <= 0) {
    for (const Skeleton::Edge &e : edges) bond += molecule.getBondInfo(e).length;
    bond /= static_cast<double>(edges.size());
  }
  outline.bond = bond * 0.5 * (placement.factorX + placement.factorY);
  for (const Skeleton::Edge &e : edges)
    outline.strokes.push_back({placement.toPage(molecule.getVertexPos(molecule.getBondBegin(e))),
                               placement.toPage(molecule.getVertexPos(molecule.getBondEnd(e))),
                               reachOf(molecule.getBondType(e))});
  for (const Label &label : molecule.getLabels()) {
    const Rectangle &r = label.rect;
    outline.boxes.push_back({placement.toPage(Vec2d(r.x, r.y)),
                             placement.toPage(Vec2d(r.x + r.width, r.y + r.height)), kLabelReach});
  }
  return outline;
}

double UnexplainedInk::measure(const Outline &outline) const {
  const double bond = outline.bond;
  if (outline.strokes.empty() || bond <= 0) return 0.0;
  const double near = kNearReach * bond;
  // Pieces a gap apart, in steps between 8 neighbours, and the zone around the cover whose ink
  // finds no more than the near zone holds within that gap.
  const int gap = std::max(1, static_cast<int>(std::lround(kPieceGap * bond)));
  const double inner = std::max(0.0, near - std::sqrt(2.0) * gap - 1);

  // The box of the reading on the page, with room for what lies near it.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  auto extend = [&](const Vec2d &p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  for (const Part &part : outline.strokes) {
    extend(part.a);
    extend(part.b);
  }
  for (const Part &part : outline.boxes) {
    extend(part.a);
    extend(part.b);
  }
  const double pad = near + kAromaticReach * bond + 1;
  CoverMask mask(std::max(0, static_cast<int>(std::floor(x0 - pad))),
                 std::max(0, static_cast<int>(std::floor(y0 - pad))),
                 std::min(_binary.getWidth(), static_cast<int>(std::ceil(x1 + pad)) + 1),
                 std::min(_binary.getHeight(), static_cast<int>(std::ceil(y1 + pad)) + 1));
  if (mask.width() == 0 || mask.height() == 0) return 0.0;

  const double minimum = std::max(1.5 * _strokeWidth, 1.0);
  for (const Part &part : outline.strokes) {
    const double reach = std::max(minimum, part.reach * bond);
    mask.segment(part.a, part.b, reach, reach + inner, reach + near);
  }
  for (const Part &part : outline.boxes) {
    const double reach = std::max(minimum, part.reach * bond);
    mask.box(part.a.x, part.a.y, part.b.x, part.b.y, reach, reach + inner, reach + near);
  }

  const double bondInk = bond * _strokeWidth;
  const double speck = kSpeckShare * bondInk;
  // The pieces that come near the reading, then, by a search over the paper around them, those
  // within the gap of one already found; specks carry the search over (the hashes of a wedge
  // are specks at this level) but are not counted.
  const int width = _binary.getWidth(), height = _binary.getHeight();
  std::vector<char> in(_pieceSizes.size(), 0);
  std::vector<int> found;
  for (int y = mask.top(); y < mask.top() + mask.height(); y++) {
    const unsigned char *row = _binary.pixels() + static_cast<size_t>(y) * width + mask.left();
    forEachRun(row, mask.width(), kInk, [&](int begin, int end) {
      // A run lies in one piece.
      const int from = mask.left() + begin;
      const int piece = _piece[static_cast<size_t>(y) * width + from];
      if (in[static_cast<size_t>(piece)]) return;
      for (int x = from; x < mask.left() + end; x++)
        if (mask.at(x, y) != kFar) {
          in[static_cast<size_t>(piece)] = 1;
          found.push_back(piece);
          return;
        }
    });
  }
  auto cell = [&mask](int x, int y) {
    const bool inside = x >= mask.left() && y >= mask.top() && x < mask.left() + mask.width() &&
                        y < mask.top() + mask.height();
    return inside ? mask.at(x, y) : static_cast<unsigned char>(kFar);
  };
  // The search starts from the ink the reading leaves uncovered outside its inner zone: whatever
  // lies within the gap of ink inside it lies near the reading, and was found above. A sound
  // reading leaves it nothing to search, and the distances are kept only once there is.
  constexpr std::uint16_t kUnseen = 0xFFFF;
  std::vector<std::uint16_t> steps;
  std::vector<int> queue;
  long long left = 0;
  auto take = [&](int piece) {
    const bool counted = _pieceSizes[static_cast<size_t>(piece)] >= speck;
    const Pixel *p = _piecePixels.data() + _pieceStarts[static_cast<size_t>(piece)];
    const Pixel *end = _piecePixels.data() + _pieceStarts[static_cast<size_t>(piece) + 1];
    for (; p < end; p++) {
      const unsigned char c = cell(p->x, p->y);
      if (c == kCovered) continue;
      if (counted) left++;
      if (c == kInner) continue;
      if (steps.empty())
        steps.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kUnseen);
      const int at = p->y * width + p->x;
      steps[static_cast<size_t>(at)] = 0;
      queue.push_back(at);
    }
  };
  for (size_t k = 0; k < found.size(); k++) take(found[k]);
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
          take(piece);
          if (steps[static_cast<size_t>(n)] == 0) continue;
        }
        steps[static_cast<size_t>(n)] = static_cast<std::uint16_t>(step + 1);
        queue.push_back(n);
      }
  }
  return static_cast<double>(left) / bondInk;
}

}  // namespace varlo
