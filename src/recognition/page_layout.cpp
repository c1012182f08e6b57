#include "recognition/page_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "core/exception.h"
#include "core/union_find.h"

namespace varlo {

namespace {

// Every distance below is in letter heights (the median height of the letter-like
// components), so that the rules hold for a 150 dpi screenshot and a 600 dpi scan alike.
// Components whose longer side is shorter than this are letters, digits, signs, wedge hashes
// and short inner bond lines; longer ones are line work, rules, arrows or grids.
constexpr double kLargeLetters = 3.0;
// An atom label sits beside its bond ends, and inner lines of double bonds beside their outer
// ones: within this much of the drawing's ink. Compound numbers and captions stand a bond
// length or more below their drawing.
constexpr double kLabelReach = 0.8;
// Labels of a drawing set in a larger type than the page's text stand off their bonds in
// proportion: within this share of their own height.
constexpr double kLabelOwnReach = 0.6;
// Letters of one label (a subscript, the H under an N, a charge) are closer than this.
constexpr double kLetterReach = 0.5;
// Pieces of line work this close belong to one drawing: a ring circle inside its ring, a
// hashed wedge beside its bond.
constexpr double kLineReach = 1.0;
// Letters on one text line are closer than this (word spaces included), and a group of at
// least kTextLetters of them, or one at least kTextWidth wide, is a line of text, never a label.
constexpr double kWordGap = 0.9;
constexpr int kTextLetters = 8;
constexpr double kTextWidth = 8.0;
// A straight component no longer than this can be a bond between two labels; longer ones are
// arrows, rules and underlines.
constexpr double kLongestBond = 7.0;
// Ink share near the principal axis above which a component is one straight line (an arrow's
// head does not bring it below), and share in long axis-parallel runs above which it is a grid.
constexpr double kStraightShare = 0.6;
constexpr double kGridShare = 0.6;
constexpr double kGridRunFraction = 0.6;
// A grid is a table or a frame: at least this wide and high. Smaller components with long
// straight runs are letters of a larger type than the page's text (N, H, the E of Et).
constexpr double kGridWidth = 4.0;
constexpr double kGridHeight = 2.0;
// Line work covers little of its box; filled shapes (logos, photographs, bars) much.
constexpr double kDenseShare = 0.45;
// Large, similar letters side by side (a heading) are text even though each is large.
constexpr int kHeadingLetters = 3;
constexpr double kHeadingSizeSpread = 0.3;
// Specks (scanner dust, full stops) of fewer pixels than this share of a letter's square.
constexpr double kSpeckShare = 0.02;
// A page with more ink runs than this is noise, not a document: refused rather than
// allocating for it.
constexpr size_t kMaxRuns = 10000000;
// Fewer letter-like components than this do not give a median to trust; letters are then
// taken to be at most this many strokes high, and never smaller than kMinLetterHeight pixels.
constexpr size_t kFewLetters = 5;
constexpr double kStrokesPerLetter = 7.0;
constexpr double kMinLetterHeight = 5.0;
// Pixels around the ink of a region kept in its picture: the anti-aliased edge.
constexpr int kEdgePixels = 2;

// Otsu's threshold of the grey histogram, kept within a range where a white page with black
// ink is always split sensibly.
int inkThreshold(const Image &page) {
  long long histogram[256] = {};
  const size_t n = static_cast<size_t>(page.getWidth()) * static_cast<size_t>(page.getHeight());
  const unsigned char *p = page.pixels();
  for (size_t i = 0; i < n; i++) histogram[p[i]]++;
  double total = 0;
  for (int v = 0; v < 256; v++) total += static_cast<double>(v) * histogram[v];
  double best = -1, below = 0, weightBelow = 0;
  int threshold = 128;
  for (int t = 0; t < 255; t++) {
    weightBelow += histogram[t];
    below += static_cast<double>(t) * histogram[t];
    const double weightAbove = static_cast<double>(n) - weightBelow;
    if (weightBelow == 0 || weightAbove == 0) continue;
    const double meanBelow = below / weightBelow, meanAbove = (total - below) / weightAbove;
    const double between =
        weightBelow * weightAbove * (meanBelow - meanAbove) * (meanBelow - meanAbove);
    if (between > best) {
      best = between;
      threshold = t + 1;
    }
  }
  return std::min(200, std::max(64, threshold));
}

double median(std::vector<double> values, double fallback) {
  if (values.empty()) return fallback;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

// Boxes of components in cells of a fixed size, for neighbour queries.
class BoxGrid {
 public:
  BoxGrid(int width, int height, int cell)
      : _cell(std::max(1, cell)),
        _columns(width / _cell + 1),
        _rows(height / _cell + 1),
        _cells(static_cast<size_t>(_columns) * static_cast<size_t>(_rows)) {}

  void add(int id, int x0, int y0, int x1, int y1) {
    forCells(x0, y0, x1, y1, [&](std::vector<int> &cell) { cell.push_back(id); });
  }

  // Every id whose cells meet the box, each once, in ascending order.
  std::vector<int> near(int x0, int y0, int x1, int y1) {
    std::vector<int> ids;
    forCells(x0, y0, x1, y1,
             [&](std::vector<int> &cell) { ids.insert(ids.end(), cell.begin(), cell.end()); });
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }

 private:
  template <typename F>
  void forCells(int x0, int y0, int x1, int y1, F f) {
    const int cx0 = std::max(0, x0 / _cell), cy0 = std::max(0, y0 / _cell);
    const int cx1 = std::min(_columns - 1, std::max(0, x1 - 1) / _cell);
    const int cy1 = std::min(_rows - 1, std::max(0, y1 - 1) / _cell);
    for (int cy = cy0; cy <= cy1; cy++)
      for (int cx = cx0; cx <= cx1; cx++) f(_cells[static_cast<size_t>(cy) * _columns + cx]);
  }

  int _cell, _columns, _rows;
  std::vector<std::vector<int>> _cells;
};

}  // namespace

PageLayout::PageLayout(const Image &page) {
  if (!page.isInit()) throw LogicException("Page layout of an empty image");
  _width = page.getWidth();
  _height = page.getHeight();
  _label(page);
  _measure();
  _classify();
  _cluster();
  _order();
}

void PageLayout::_label(const Image &page) {
  _threshold = inkThreshold(page);
  std::vector<Run> runs;
  UnionFind sets;
  size_t previousStart = 0, previousEnd = 0;
  for (int y = 0; y < _height; y++) {
    const unsigned char *row = page.pixels() + static_cast<size_t>(y) * _width;
    const size_t rowStart = runs.size();
    size_t p = previousStart;
    for (int x = 0; x < _width;) {
      if (row[x] >= _threshold) {
        x++;
        continue;
      }
      const int x0 = x;
      while (x < _width && row[x] < _threshold) x++;
      if (runs.size() >= kMaxRuns)
        throw LogicException("Page holds more than %zu runs of ink: noise, not a document",
                             kMaxRuns);
      runs.push_back({y, x0, x});
      const int id = sets.add();
      // Eight-connected with the runs of the row above that touch it, corners included.
      while (p < previousEnd && runs[p].x1 < x0) p++;
      for (size_t q = p; q < previousEnd && runs[q].x0 <= x; q++)
        sets.join(static_cast<int>(q), id);
    }
    previousStart = rowStart;
    previousEnd = runs.size();
  }
  // Components numbered by their first run, that is in row-major order of their first pixel.
  std::vector<int> componentOf(runs.size());
  std::vector<int> number(runs.size(), -1);
  for (size_t i = 0; i < runs.size(); i++) {
    const int root = sets.find(static_cast<int>(i));
    if (number[static_cast<size_t>(root)] < 0) {
      number[static_cast<size_t>(root)] = static_cast<int>(_components.size());
      Component c;
      c.x0 = runs[i].x0;
      c.x1 = runs[i].x1;
      c.y0 = c.y1 = runs[i].y;
      _components.push_back(c);
    }
    const int id = number[static_cast<size_t>(root)];
    componentOf[i] = id;
    Component &c = _components[static_cast<size_t>(id)];
    c.x0 = std::min(c.x0, runs[i].x0);
    c.x1 = std::max(c.x1, runs[i].x1);
    c.y1 = runs[i].y + 1;
    c.ink += runs[i].x1 - runs[i].x0;
    c.runCount++;
  }
  int start = 0;
  for (Component &c : _components) {
    c.firstRun = start;
    start += c.runCount;
    c.runCount = 0;
  }
  _runs.resize(runs.size());
  for (size_t i = 0; i < runs.size(); i++) {
    Component &c = _components[static_cast<size_t>(componentOf[i])];
    _runs[static_cast<size_t>(c.firstRun + c.runCount++)] = runs[i];
  }
}

void PageLayout::_measure() {
  std::vector<double> heights;
  for (const Component &c : _components) {
    const double w = c.width(), h = c.height();
    if (h >= 5 && h <= _height / 8.0 && w >= 0.2 * h && w <= 2.5 * h && c.ink >= 6)
      heights.push_back(h);
  }
  // The typical stroke: the median horizontal run, sampled evenly on large pages.
  std::vector<double> lengths;
  const size_t step = std::max<size_t>(1, _runs.size() / 200000);
  for (size_t i = 0; i < _runs.size(); i += step) lengths.push_back(_runs[i].x1 - _runs[i].x0);
  _strokeWidth = std::max(1.0, median(lengths, 2.0));
  if (heights.size() >= kFewLetters) {
    _letterHeight = median(heights, 0);
  } else {
    // With few letters the median may be a ring or a circle: the smallest candidate, and no
    // more than letters of that stroke usually are.
    double smallest = kStrokesPerLetter * _strokeWidth;
    for (double h : heights) smallest = std::min(smallest, h);
    _letterHeight = smallest;
  }
  _letterHeight = std::max(kMinLetterHeight, _letterHeight);
}

double PageLayout::_axisShare(int index, double band) const {
  const Component &c = _components[static_cast<size_t>(index)];
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  const double n = static_cast<double>(c.ink);
  for (int r = c.firstRun; r < c.firstRun + c.runCount; r++) {
    const Run &run = _runs[static_cast<size_t>(r)];
    for (int x = run.x0; x < run.x1; x++) {
      sx += x;
      sy += run.y;
      sxx += static_cast<double>(x) * x;
      syy += static_cast<double>(run.y) * run.y;
      sxy += static_cast<double>(x) * run.y;
    }
  }
  const double cx = sx / n, cy = sy / n;
  const double vxx = sxx / n - cx * cx, vyy = syy / n - cy * cy, vxy = sxy / n - cx * cy;
  const double angle = 0.5 * std::atan2(2 * vxy, vxx - vyy);
  const double nx = -std::sin(angle), ny = std::cos(angle);
  long long near = 0;
  for (int r = c.firstRun; r < c.firstRun + c.runCount; r++) {
    const Run &run = _runs[static_cast<size_t>(r)];
    for (int x = run.x0; x < run.x1; x++)
      if (std::fabs((x - cx) * nx + (run.y - cy) * ny) <= band) near++;
  }
  return static_cast<double>(near) / n;
}

double PageLayout::_longRunShare(int index, double fraction) const {
  const Component &c = _components[static_cast<size_t>(index)];
  const int w = c.width(), h = c.height();
  long long inLong = 0;
  std::vector<unsigned char> bits(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int r = c.firstRun; r < c.firstRun + c.runCount; r++) {
    const Run &run = _runs[static_cast<size_t>(r)];
    if (run.x1 - run.x0 >= fraction * w) inLong += run.x1 - run.x0;
    std::fill_n(
        bits.begin() + static_cast<long>(static_cast<size_t>(run.y - c.y0) * w + (run.x0 - c.x0)),
        run.x1 - run.x0, 1);
  }
  for (int x = 0; x < w; x++) {
    int length = 0;
    for (int y = 0; y <= h; y++) {
      if (y < h && bits[static_cast<size_t>(y) * w + x]) {
        length++;
        continue;
      }
      if (length >= fraction * h) inLong += length;
      length = 0;
    }
  }
  return static_cast<double>(inLong) / static_cast<double>(c.ink);
}

void PageLayout::_classify() {
  const double h = _letterHeight;
  const double band = _strokeWidth / 2 + 1.5;
  for (size_t i = 0; i < _components.size(); i++) {
    Component &c = _components[i];
    c.length = std::max(c.width(), c.height());
    if (static_cast<double>(c.ink) < std::max(4.0, kSpeckShare * h * h)) {
      c.shape = Shape::Speck;
    } else if (c.length < kLargeLetters * h) {
      c.shape = Shape::Small;
    } else if (_axisShare(static_cast<int>(i), band) >= kStraightShare) {
      // Before the density test: a thin line fills its own box.
      c.shape = Shape::Straight;
    } else if (static_cast<double>(c.ink) > kDenseShare * c.width() * c.height()) {
      c.shape = Shape::Dense;
    } else if (c.width() >= kGridWidth * h && c.height() >= kGridHeight * h &&
               _longRunShare(static_cast<int>(i), kGridRunFraction) >= kGridShare) {
      c.shape = Shape::Grid;
    } else {
      c.shape = Shape::LineWork;
    }
  }
}

bool PageLayout::_inkNear(int index, int x0, int y0, int x1, int y1, int reach) const {
  const Component &c = _components[static_cast<size_t>(index)];
  x0 -= reach;
  y0 -= reach;
  x1 += reach;
  y1 += reach;
  if (c.x1 <= x0 || x1 <= c.x0 || c.y1 <= y0 || y1 <= c.y0) return false;
  const Run *first = _runs.data() + c.firstRun;
  const Run *last = first + c.runCount;
  const Run *r = std::lower_bound(first, last, y0, [](const Run &run, int y) { return run.y < y; });
  for (; r != last && r->y < y1; ++r)
    if (r->x0 < x1 && x0 < r->x1) return true;
  return false;
}

bool PageLayout::_inkNear(int a, int b, int reach) const {
  // The runs of the smaller one against the other's.
  if (_components[static_cast<size_t>(a)].runCount > _components[static_cast<size_t>(b)].runCount)
    std::swap(a, b);
  const Component &c = _components[static_cast<size_t>(a)];
  for (int r = c.firstRun; r < c.firstRun + c.runCount; r++) {
    const Run &run = _runs[static_cast<size_t>(r)];
    if (_inkNear(b, run.x0, run.y, run.x1, run.y + 1, reach)) return true;
  }
  return false;
}

void PageLayout::_cluster() {
  const double h = _letterHeight;
  const int n = static_cast<int>(_components.size());
  BoxGrid grid(_width, _height, static_cast<int>(3 * h));
  for (int i = 0; i < n; i++) {
    const Component &c = _components[static_cast<size_t>(i)];
    if (c.shape != Shape::Speck) grid.add(i, c.x0, c.y0, c.x1, c.y1);
  }

  // Lines of text: letters side by side on a common band, word spaces included.
  UnionFind lines;
  for (int i = 0; i < n; i++) lines.add();
  const int wordGap = static_cast<int>(std::ceil(kWordGap * h));
  for (int i = 0; i < n; i++) {
    const Component &a = _components[static_cast<size_t>(i)];
    if (a.shape != Shape::Small) continue;
    for (int j : grid.near(a.x1, a.y0, a.x1 + wordGap, a.y1)) {
      const Component &b = _components[static_cast<size_t>(j)];
      if (j == i || b.shape != Shape::Small || b.x0 < a.x0) continue;
      const int overlap = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
      if (overlap >= 0.4 * std::min(a.height(), b.height()) && b.x0 - a.x1 <= wordGap)
        lines.join(i, j);
    }
  }
  std::vector<int> lineLetters(static_cast<size_t>(n), 0);
  std::vector<int> lineX0(static_cast<size_t>(n), INT32_MAX),
      lineX1(static_cast<size_t>(n), INT32_MIN);
  for (int i = 0; i < n; i++) {
    const Component &c = _components[static_cast<size_t>(i)];
    if (c.shape != Shape::Small) continue;
    const int root = lines.find(i);
    lineLetters[static_cast<size_t>(root)]++;
    lineX0[static_cast<size_t>(root)] = std::min(lineX0[static_cast<size_t>(root)], c.x0);
    lineX1[static_cast<size_t>(root)] = std::max(lineX1[static_cast<size_t>(root)], c.x1);
  }
  auto inTextLine = [&](int i) {
    const int root = lines.find(i);
    return lineLetters[static_cast<size_t>(root)] >= kTextLetters ||
           lineX1[static_cast<size_t>(root)] - lineX0[static_cast<size_t>(root)] >= kTextWidth * h;
  };
  auto isLine = [&](const Component &c) {
    return c.shape == Shape::LineWork ||
           (c.shape == Shape::Straight && c.length <= kLongestBond * h);
  };

  // Each drawing grows from its line work through everything within reach.
  std::vector<int> clusterOf(static_cast<size_t>(n), -1);
  UnionFind clusters;
  const int labelReach = static_cast<int>(std::ceil(kLabelReach * h));
  const int letterReach = static_cast<int>(std::ceil(kLetterReach * h));
  const int lineReach = static_cast<int>(std::ceil(kLineReach * h));
  auto ownReach = [](const Component &c) {
    return static_cast<int>(std::ceil(kLabelOwnReach * c.height()));
  };
  const int largestOwnReach = static_cast<int>(std::ceil(kLabelOwnReach * kLargeLetters * h));
  for (int seed = 0; seed < n; seed++) {
    if (_components[static_cast<size_t>(seed)].shape != Shape::LineWork ||
        clusterOf[static_cast<size_t>(seed)] >= 0)
      continue;
    const int id = clusters.add();
    clusterOf[static_cast<size_t>(seed)] = id;
    std::vector<int> queue{seed};
    for (size_t q = 0; q < queue.size(); q++) {
      const int m = queue[q];
      const Component &a = _components[static_cast<size_t>(m)];
      const bool aLine = isLine(a);
      // Far enough for every test below: a small component is less than kLargeLetters high.
      const int reach = std::max({labelReach, lineReach, aLine ? largestOwnReach : ownReach(a)});
      for (int j : grid.near(a.x0 - reach, a.y0 - reach, a.x1 + reach, a.y1 + reach)) {
        if (j == m) continue;
        const Component &b = _components[static_cast<size_t>(j)];
        // A straight line of any length within the box of line work is an inner line of a
        // double bond there, however long the bonds are drawn against the page's type.
        const bool bLine = isLine(b) || (b.shape == Shape::Straight && a.shape == Shape::LineWork &&
                                         b.x0 >= a.x0 - lineReach && b.y0 >= a.y0 - lineReach &&
                                         b.x1 <= a.x1 + lineReach && b.y1 <= a.y1 + lineReach);
        if (!bLine && (b.shape != Shape::Small || inTextLine(j))) continue;
        bool near;
        if (aLine && bLine)
          near = _inkNear(m, j, lineReach);
        else if (aLine)
          near = _inkNear(m, b.x0, b.y0, b.x1, b.y1, std::max(labelReach, ownReach(b)));
        else if (bLine)
          near = _inkNear(j, a.x0, a.y0, a.x1, a.y1, std::max(labelReach, ownReach(a)));
        else
          near = b.x0 < a.x1 + letterReach && a.x0 < b.x1 + letterReach &&
                 b.y0 < a.y1 + letterReach && a.y0 < b.y1 + letterReach;
        if (!near) continue;
        int &other = clusterOf[static_cast<size_t>(j)];
        if (other < 0) {
          other = id;
          queue.push_back(j);
        } else {
          clusters.join(other, id);
        }
      }
    }
  }

  // Gather the drawings; a drawing inside another's box (a ring circle, a fragment in a
  // macrocycle) is part of it.
  std::vector<Region> drawings;
  std::vector<int> drawingOf(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; i++) {
    if (clusterOf[static_cast<size_t>(i)] < 0) continue;
    const int root = clusters.find(clusterOf[static_cast<size_t>(i)]);
    if (drawingOf[static_cast<size_t>(root)] < 0) {
      drawingOf[static_cast<size_t>(root)] = static_cast<int>(drawings.size());
      drawings.emplace_back();
    }
    drawings[static_cast<size_t>(drawingOf[static_cast<size_t>(root)])].members.push_back(i);
  }
  auto boxOf = [&](const std::vector<int> &members) {
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int m : members) {
      const Component &c = _components[static_cast<size_t>(m)];
      x0 = std::min(x0, c.x0);
      y0 = std::min(y0, c.y0);
      x1 = std::max(x1, c.x1);
      y1 = std::max(y1, c.y1);
    }
    return Rectangle(x0, y0, x1 - x0, y1 - y0);
  };
  for (Region &r : drawings) r.box = boxOf(r.members);
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < drawings.size() && !merged; i++)
      for (size_t j = 0; j < drawings.size() && !merged; j++) {
        const Rectangle &a = drawings[i].box, &b = drawings[j].box;
        if (i == j || a.x < b.x || a.y < b.y || a.x + a.width > b.x + b.width ||
            a.y + a.height > b.y + b.height)
          continue;
        std::vector<int> &into = drawings[j].members;
        into.insert(into.end(), drawings[i].members.begin(), drawings[i].members.end());
        std::sort(into.begin(), into.end());
        drawings[j].box = boxOf(into);
        drawings.erase(drawings.begin() + static_cast<long>(i));
        merged = true;
      }
  }

  std::vector<bool> used(static_cast<size_t>(n), false);
  for (Region &r : drawings) {
    // Large letters of similar size side by side, and nothing else, are a heading.
    std::vector<double> sizes;
    int others = 0;
    for (int m : r.members) {
      const Component &c = _components[static_cast<size_t>(m)];
      if (c.shape == Shape::LineWork)
        sizes.push_back(c.height());
      else
        others++;
    }
    const double typical = median(sizes, 0);
    bool heading = static_cast<int>(sizes.size()) >= kHeadingLetters && others == 0;
    for (double s : sizes)
      heading = heading && std::fabs(s - typical) <= kHeadingSizeSpread * typical;
    r.kind = heading ? Kind::Text : Kind::Structure;
    for (int m : r.members) used[static_cast<size_t>(m)] = true;
  }
  _regions = drawings;

  // What is left, for the log and for callers that want to see the page's make-up: lines of
  // text, arrows and rules, grids, filled shapes.
  std::vector<int> textRegion(static_cast<size_t>(n), -1);
  for (int i = 0; i < n; i++) {
    const Component &c = _components[static_cast<size_t>(i)];
    if (used[static_cast<size_t>(i)] || c.shape == Shape::Speck) continue;
    if (c.shape == Shape::Small) {
      const int root = lines.find(i);
      if (textRegion[static_cast<size_t>(root)] < 0) {
        textRegion[static_cast<size_t>(root)] = static_cast<int>(_regions.size());
        _regions.emplace_back();
        _regions.back().kind = Kind::Text;
      }
      _regions[static_cast<size_t>(textRegion[static_cast<size_t>(root)])].members.push_back(i);
      continue;
    }
    Region r;
    r.kind = c.shape == Shape::Grid       ? Kind::Table
             : c.shape == Shape::Straight ? Kind::Arrow
                                          : Kind::Other;
    r.members.push_back(i);
    _regions.push_back(r);
  }
  for (size_t i = drawings.size(); i < _regions.size(); i++)
    _regions[i].box = boxOf(_regions[i].members);
}

void PageLayout::_order() {
  std::vector<Region> structures, others;
  for (Region &r : _regions)
    (r.kind == Kind::Structure ? structures : others).push_back(std::move(r));
  // Rows: by top edge, a drawing joining the row whose band holds its middle; then left to
  // right within each row.
  std::stable_sort(structures.begin(), structures.end(),
                   [](const Region &a, const Region &b) { return a.box.y < b.box.y; });
  std::vector<std::vector<Region>> rows;
  int rowBottom = INT32_MIN;
  for (Region &r : structures) {
    const int middle = r.box.y + r.box.height / 2;
    if (rows.empty() || middle >= rowBottom) {
      rows.emplace_back();
      rowBottom = r.box.y + r.box.height;
    } else {
      rowBottom = std::max(rowBottom, r.box.y + r.box.height);
    }
    rows.back().push_back(std::move(r));
  }
  _regions.clear();
  for (std::vector<Region> &row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](const Region &a, const Region &b) { return a.box.x < b.box.x; });
    for (Region &r : row) _regions.push_back(std::move(r));
  }
  _structures = static_cast<int>(_regions.size());
  for (Region &r : others) _regions.push_back(std::move(r));
}

void PageLayout::extract(const Image &page, int index, int margin, Image &target, int &originX,
                         int &originY) const {
  if (index < 0 || index >= static_cast<int>(_regions.size()))
    throw OutOfBoundsException("No page region %d", index);
  if (page.getWidth() != _width || page.getHeight() != _height)
    throw LogicException("Page of %d x %d is not the one laid out (%d x %d)", page.getWidth(),
                         page.getHeight(), _width, _height);
  const Region &region = _regions[static_cast<size_t>(index)];
  margin = std::max(0, margin);
  const int x0 = std::max(0, region.box.x - margin), y0 = std::max(0, region.box.y - margin);
  const int x1 = std::min(_width, region.box.x + region.box.width + margin);
  const int y1 = std::min(_height, region.box.y + region.box.height + margin);
  const int w = x1 - x0, h = y1 - y0;
  std::vector<unsigned char> keep(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int m : region.members) {
    const Component &c = _components[static_cast<size_t>(m)];
    for (int r = c.firstRun; r < c.firstRun + c.runCount; r++) {
      const Run &run = _runs[static_cast<size_t>(r)];
      const int from = std::max(x0, run.x0 - kEdgePixels), to = std::min(x1, run.x1 + kEdgePixels);
      for (int y = std::max(y0, run.y - kEdgePixels); y < std::min(y1, run.y + kEdgePixels + 1);
           y++)
        std::fill(keep.begin() + static_cast<long>(static_cast<size_t>(y - y0) * w + (from - x0)),
                  keep.begin() + static_cast<long>(static_cast<size_t>(y - y0) * w + (to - x0)), 1);
    }
  }
  Image out;
  out.init(w, h);
  for (int y = 0; y < h; y++) {
    const unsigned char *source = page.pixels() + static_cast<size_t>(y + y0) * _width + x0;
    unsigned char *row = out.pixels() + static_cast<size_t>(y) * w;
    const unsigned char *mask = keep.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; x++) row[x] = mask[x] ? source[x] : kPaper;
  }
  std::swap(target, out);
  originX = x0;
  originY = y0;
}

}  // namespace varlo
