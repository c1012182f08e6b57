#include "segmentation/label_carver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "core/spare_threads.h"
#include "image/ink_moments.h"
#include "segmentation/separator.h"
#include "segmentation/walk_steps.h"

namespace varlo {

namespace {

// Straight runs at least this many capital heights long are line work: the diagonal of an N is
// about 1.1 of its height, a bond twice the height or more.
constexpr double kLineRunFactor = 1.3;
// Strokes at least this share of the capital height wide (a blurred scan's) make runs that long
// through bends: the bond into the corner of an N and its stem. Through such strokes a line's
// run is longer by one stroke width.
constexpr double kThickStroke = 0.15;
constexpr int kDirections = WalkSteps::kDirections;
// The blob of a letter, in capital heights.
constexpr double kMinLetterHeight = 0.7;
constexpr double kMaxLetterHeight = 1.3;
constexpr double kMaxLetterWidth = 1.05;
constexpr double kMinLetterWidth = 0.2;
// Fragments of one letter (the two stems of an H whose bar runs on into a bond) are joined when
// at most this far apart and overlapping this share of the lower one's height.
constexpr double kMaxFragmentGap = 0.6;
constexpr double kMinFragmentOverlap = 0.5;
// Fragments one above the other are joined when at most this far apart: the width of the bond
// between them.
constexpr double kMaxStackGap = 0.3;
// Fragments whose longer side is below this share of the capital height are no part of a letter
// worth joining. Runs through the thick strokes of a blurred scan cut a letter into many small
// pieces (the diagonal of an N running on into its bond), which together still make the letter.
constexpr double kMinFragmentExtent = 0.1;
// A blob whose ink spreads across its main axis by less than this share of the capital height
// (standard deviation) is one straight stroke: an N, H or O spreads about 0.3.
constexpr double kMaxStrokeSpread = 0.12;
// Runs of this many capital heights along one direction holding this share of a blob's ink make
// it a bundle of parallel lines.
constexpr double kBundleRunFactor = 0.8;
constexpr double kMaxBundleShare = 0.88;
// A blob larger than a letter but no more than this many capital heights on either side is a
// letter with the stub of a short bond; the letter is looked for in windows of this size.
constexpr double kMaxLetterWithStub = 2.5;
constexpr double kWindowWidth = 0.9;
constexpr double kWindowHeight = 1.05;
// A segment must be larger than a letter in some direction to hold one and a bond.
constexpr double kMinSegmentExtent = 1.4;
// The line work is told from the rest in bands of rows of at least this many pixels, which spare
// threads share: a band's walks should cost more than handing it to another thread.
constexpr int kMinBandPixels = 20000;
// Segments set up per thread at least: setting up a small one costs about as much as a thread.
constexpr int kSegmentsPerThread = 2;

struct Box {
  int left, top, right, bottom;  // inclusive
  int pixels;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Box merged(const Box &a, const Box &b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom), a.pixels + b.pixels};
}

class RunMeter {
 public:
  RunMeter(const Segment &s, const WalkSteps &walks)
      : _w(s.getWidth()),
        _h(s.getHeight()),
        _len(walks.length),
        _maxDrift(walks.maxDrift),
        _reach(walks.reach),
        _forwards(walks.index(0, 1, 0, 0)),
        _backwards(walks.index(0, -1, 0, 0)),
        _perDirection(walks.index(1, 1, 0, 0) - _forwards) {
    // The ink is copied into a frame of paper as wide as a walk can reach, one sideways offset
    // beyond the drift included, so that a probe needs no bounds test: pixels outside the
    // segment are paper.
    _frame = _len + _reach + 2;
    _stride = _w + 2 * _frame;
    _cells.assign(static_cast<size_t>(_stride) * static_cast<size_t>(_h + 2 * _frame), 0);
    for (int y = 0; y < _h; y++) {
      const unsigned char *from = s.pixels() + static_cast<size_t>(y) * _w;
      unsigned char *to = &_cells[cell(0, y)];
      for (int x = 0; x < _w; x++) to[x] = from[x] == kInk ? 1 : 0;
    }
    // The offsets in the frame, which the walks probe for every ink pixel in every direction.
    _steps.resize(walks.offsets.size());
    for (size_t i = 0; i < _steps.size(); i++)
      _steps[i] =
          walks.offsets[i].first + static_cast<std::ptrdiff_t>(walks.offsets[i].second) * _stride;
  }

  bool ink(int x, int y) const {
    return x >= 0 && y >= 0 && x < _w && y < _h && _cells[cell(x, y)] != 0;
  }

  // True when a straight run of at least the length along direction k passes through (x, y).
  bool runs(int x, int y, int k) const {
    const unsigned char *origin = &_cells[cell(x, y)];
    const int ahead = walk(origin, k, 1, _len);
    return ahead + 1 >= _len || ahead + 1 + walk(origin, k, -1, _len - ahead - 1) >= _len;
  }

  // The direction of a straight run of at least the length through (x, y), or -1 when none
  // passes. The answer does not depend on the order the directions are tried in, so those of
  // the runs found through neighbouring pixels, which mostly lie on the same bond, go first.
  int lineDirection(int x, int y, int first, int second) const {
    if (first >= 0 && runs(x, y, first)) return first;
    if (second >= 0 && second != first && runs(x, y, second)) return second;
    for (int k = 0; k < kDirections; k++)
      if (k != first && k != second && runs(x, y, k)) return k;
    return -1;
  }

 private:
  // Steps taken from `origin` along direction k, at most `limit`; a run passes one missing step.
  int walk(const unsigned char *origin, int k, int sign, int limit) const {
    // The sideways offset only ever moves by whole pixels, so it is kept as an integer, and the
    // drift allowed at each step as the largest whole offset within it.
    //
    // The candidates are tried straight on, then one less, then one more sideways, the first on
    // ink taken. Inside letters whether a probe hits ink is as good as random, so all three are
    // read at once and only the drift allowed is tested. Straight on always lies within the
    // drift, which never shrinks along a walk.
    int offset = 0;
    int misses = 0;
    int steps = 0;
    const std::ptrdiff_t *row =
        &_steps[(sign > 0 ? _forwards : _backwards) + static_cast<size_t>(k) * _perDirection];
    const size_t side = static_cast<size_t>(2 * _reach + 3);
    for (int s = 1; s <= limit; s++) {
      const int maxDrift = _maxDrift[static_cast<size_t>(s)];
      row += side;
      const int ahead = origin[row[offset]];
      const int less = (offset > -maxDrift) & origin[row[offset - 1]];
      const int more = (offset < maxDrift) & origin[row[offset + 1]];
      offset += ahead ? 0 : less ? -1 : more;
      if ((ahead | less | more) == 0) {
        if (++misses == 2) break;
        continue;
      }
      steps = s;
    }
    return steps;
  }

  size_t cell(int x, int y) const {
    return static_cast<size_t>(x + _frame) +
           static_cast<size_t>(y + _frame) * static_cast<size_t>(_stride);
  }

  int _w, _h, _len;
  std::vector<int> _maxDrift;
  int _reach;
  // Where the steps of direction 0 start, forwards and backwards, and how far apart those of
  // neighbouring directions lie.
  size_t _forwards, _backwards, _perDirection;
  int _frame = 0, _stride = 0;
  std::vector<unsigned char> _cells;
  std::vector<std::ptrdiff_t> _steps;
};

// True when the ink of `s` lies in a narrow band along one direction: the spread across its main
// axis is below a share of the capital height (a letter of strokes in two directions spreads
// far wider).
bool isStroke(const InkMoments &m, int capHeight) {
  if (m.count() < 2) return true;
  return m.spreadAcross() < kMaxStrokeSpread * capHeight;
}

// True when nearly all the ink of `s` lies on straight runs of most of a letter's height along
// its main axis: the lines of a double bond too short for line runs. Every letter has strokes in
// two directions at least (the stems of an H with a stub on its bar hold about four fifths);
// shorter runs would find the thin strokes of what is left of a letter (the stem and diagonal of
// an N) in a direction between them.
bool isLineBundle(const Segment &s, const InkMoments &m, int capHeight) {
  if (m.count() == 0) return false;
  double axis = m.axis();
  if (axis < 0) axis += kPi;
  const int k = static_cast<int>(std::lround(axis * kDirections / kPi)) % kDirections;
  const RunMeter meter(
      s, *WalkSteps::of(std::max(3, static_cast<int>(std::lround(kBundleRunFactor * capHeight)))));
  int along = 0;
  for (int y = 0; y < s.getHeight(); y++)
    for (int x = 0; x < s.getWidth(); x++)
      if (meter.ink(x, y) && (meter.runs(x, y, k) || meter.runs(x, y, (k + 1) % kDirections) ||
                              meter.runs(x, y, (k + kDirections - 1) % kDirections)))
        along++;
  return along >= kMaxBundleShare * m.count();
}

// The part of a blob too large for a letter that holds the letter: a bond shorter than the line
// runs (the inner line of a double bond, a bond between two close labels) stays joined to it. Of
// the windows of a letter's size over the blob, the one with the most ink off the lines, cut to
// that ink.
Box inkiestWindow(const Box &blob, const std::vector<unsigned char> &kind, int w, int capHeight) {
  auto offLine = [&](int x, int y) {
    return kind[static_cast<size_t>(x) + static_cast<size_t>(y) * w] == 3 ? 1 : 0;
  };
  const int bw = blob.width(), bh = blob.height();
  const int ww = std::min(bw, std::max(1, static_cast<int>(kWindowWidth * capHeight)));
  const int wh = std::min(bh, std::max(1, static_cast<int>(kWindowHeight * capHeight)));
  // Sums of the ink above and left of each corner.
  std::vector<int> sums(static_cast<size_t>(bw + 1) * (bh + 1), 0);
  auto at = [&](int x, int y) -> int & {
    return sums[static_cast<size_t>(x) + static_cast<size_t>(y) * (bw + 1)];
  };
  for (int y = 0; y < bh; y++)
    for (int x = 0; x < bw; x++)
      at(x + 1, y + 1) =
          offLine(blob.left + x, blob.top + y) + at(x, y + 1) + at(x + 1, y) - at(x, y);
  int best = -1, bestX = 0, bestY = 0;
  for (int y = 0; y + wh <= bh; y++)
    for (int x = 0; x + ww <= bw; x++) {
      const int ink = at(x + ww, y + wh) - at(x, y + wh) - at(x + ww, y) + at(x, y);
      if (ink > best) {
        best = ink;
        bestX = x;
        bestY = y;
      }
    }
  Box window{blob.left + bestX + ww - 1, blob.top + bestY + wh - 1, blob.left + bestX,
             blob.top + bestY, best};
  for (int y = blob.top + bestY; y < blob.top + bestY + wh; y++)
    for (int x = blob.left + bestX; x < blob.left + bestX + ww; x++)
      if (offLine(x, y) != 0) {
        window.left = std::min(window.left, x);
        window.right = std::max(window.right, x);
        window.top = std::min(window.top, y);
        window.bottom = std::max(window.bottom, y);
      }
  if (window.left > window.right) window = {blob.left, blob.top, blob.left, blob.top, 0};
  return window;
}

// The mean width of the segment's strokes: twice its ink over its edge pixels, both sides of a
// stroke being edge.
double strokeWidth(const Segment &s) {
  const int w = s.getWidth(), h = s.getHeight();
  long long area = 0, edge = 0;
  for (int y = 0; y < h; y++) {
    const unsigned char *row = s.pixels() + static_cast<size_t>(y) * w;
    const unsigned char *up = y > 0 ? row - w : nullptr;
    const unsigned char *down = y + 1 < h ? row + w : nullptr;
    for (int x = 0; x < w; x++) {
      if (row[x] != kInk) continue;
      area++;
      if (x == 0 || row[x - 1] != kInk || x + 1 == w || row[x + 1] != kInk || up == nullptr ||
          up[x] != kInk || down == nullptr || down[x] != kInk)
        edge++;
    }
  }
  return edge > 0 ? 2.0 * static_cast<double>(area) / static_cast<double>(edge) : 1.0;
}

// A segment's pixels told apart: 0 paper, 1 line work, 2 off the lines (3: and visited, while
// the blobs are gathered).
struct LineWork {
  std::unique_ptr<RunMeter> meter;
  std::vector<unsigned char> kind;
};

// Sets up the meter of the runs through `s` and its pixels' kinds, all paper for now.
void prepareLineWork(const Segment &s, int capHeight, LineWork &work) {
  const double stroke = strokeWidth(s);
  const double run = kLineRunFactor * capHeight + (stroke >= kThickStroke * capHeight ? stroke : 0);
  const int length = std::max(3, static_cast<int>(std::lround(run)));
  work.meter = std::make_unique<RunMeter>(s, *WalkSteps::of(length));
  work.kind.assign(static_cast<size_t>(s.getWidth()) * s.getHeight(), 0);
}

// Tells the line work from the rest in rows [top, bottom). Each pixel's kind depends on the ink
// alone, so bands of rows may be told apart at once; the directions carried from the pixels left
// and above only speed the walks.
void classifyRows(LineWork &work, int width, int top, int bottom) {
  const RunMeter &meter = *work.meter;
  // The direction of the run through the pixel above each column's current one (-1: none).
  std::vector<int> above(static_cast<size_t>(width), -1);
  for (int y = top; y < bottom; y++) {
    int left = -1;
    for (int x = 0; x < width; x++) {
      int &up = above[static_cast<size_t>(x)];
      if (!meter.ink(x, y)) {
        up = -1;
        continue;
      }
      const int k = meter.lineDirection(x, y, left >= 0 ? left : up, up);
      work.kind[static_cast<size_t>(x) + static_cast<size_t>(y) * width] = k >= 0 ? 1 : 2;
      if (k >= 0) left = k;
      up = k;
    }
  }
}

// The boxes of the blobs of ink off the lines, fragments of one letter joined; `kind` is the
// segment's classified pixels.
std::vector<Box> letterBoxes(const Segment &s, std::vector<unsigned char> &kind, int capHeight) {
  const int w = s.getWidth(), h = s.getHeight();
  std::vector<Box> fragments, wide;
  std::vector<int> stack;
  for (int start = 0; start < w * h; start++) {
    if (kind[static_cast<size_t>(start)] != 2) continue;
    Box b{start % w, start / w, start % w, start / w, 0};
    kind[static_cast<size_t>(start)] = 3;
    stack.assign(1, start);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int x = i % w, y = i / w;
      b.left = std::min(b.left, x);
      b.right = std::max(b.right, x);
      b.top = std::min(b.top, y);
      b.bottom = std::max(b.bottom, y);
      b.pixels++;
      for (int ny = std::max(0, y - 1); ny <= std::min(h - 1, y + 1); ny++)
        for (int nx = std::max(0, x - 1); nx <= std::min(w - 1, x + 1); nx++) {
          const size_t n = static_cast<size_t>(nx) + static_cast<size_t>(ny) * w;
          if (kind[n] == 2) {
            kind[n] = 3;
            stack.push_back(static_cast<int>(n));
          }
        }
    }
    if (std::max(b.width(), b.height()) >= kMinFragmentExtent * capHeight &&
        b.height() <= kMaxLetterHeight * capHeight && b.width() <= kMaxLetterWidth * capHeight)
      fragments.push_back(b);
    else if (b.height() >= kMinLetterHeight * capHeight &&
             b.width() >= kMinLetterWidth * capHeight &&
             std::max(b.width(), b.height()) <= kMaxLetterWithStub * capHeight)
      wide.push_back(b);
  }

  // Join the pair that gives the narrowest letter, again and again.
  for (;;) {
    int bestA = -1, bestB = -1, bestWidth = 0;
    for (size_t a = 0; a < fragments.size(); a++)
      for (size_t b = a + 1; b < fragments.size(); b++) {
        const Box &p = fragments[a], &q = fragments[b];
        const int gap = std::max(p.left, q.left) - std::min(p.right, q.right) - 1;
        const int overlap = std::min(p.bottom, q.bottom) - std::max(p.top, q.top) + 1;
        const bool sideBySide = gap <= kMaxFragmentGap * capHeight &&
                                overlap >= kMinFragmentOverlap * std::min(p.height(), q.height());
        // One above the other: the halves of the stems a bond through the bar of an H, or over
        // the middle of a letter, leaves.
        const int rise = std::max(p.top, q.top) - std::min(p.bottom, q.bottom) - 1;
        const int shared = std::min(p.right, q.right) - std::max(p.left, q.left) + 1;
        const bool stacked = rise <= kMaxStackGap * capHeight &&
                             shared >= kMinFragmentOverlap * std::min(p.width(), q.width());
        // Pieces whose boxes overlap or touch are parts of one letter, whatever their sizes.
        const bool touching = gap <= 0 && rise <= 0;
        if (!sideBySide && !stacked && !touching) continue;
        const Box m = merged(p, q);
        if (m.width() > kMaxLetterWidth * capHeight || m.height() > kMaxLetterHeight * capHeight)
          continue;
        if (bestA < 0 || m.width() < bestWidth) {
          bestA = static_cast<int>(a);
          bestB = static_cast<int>(b);
          bestWidth = m.width();
        }
      }
    if (bestA < 0) break;
    fragments[static_cast<size_t>(bestA)] =
        merged(fragments[static_cast<size_t>(bestA)], fragments[static_cast<size_t>(bestB)]);
    fragments.erase(fragments.begin() + bestB);
  }

  for (const Box &b : wide) fragments.push_back(inkiestWindow(b, kind, w, capHeight));

  std::vector<Box> letters;
  for (const Box &b : fragments)
    if (b.height() >= kMinLetterHeight * capHeight && b.width() >= kMinLetterWidth * capHeight &&
        b.pixels >= capHeight)
      letters.push_back(b);
  return letters;
}

}  // namespace

int LabelCarver::carve(SegmentDeque &symbols, SegmentDeque &graphics, int capHeight,
                       SpareThreads *spare) {
  if (capHeight <= 0) return 0;
  // Every segment large enough to hold a letter and a bond is classified first, on the threads
  // spare ones lend: the segments are set up each on one, then their rows are shared out in
  // bands. The letters are cut out after, one segment after another.
  const size_t count = graphics.size();
  std::vector<LineWork> works(count);
  std::vector<size_t> large;
  struct Band {
    size_t segment;
    int top, bottom;
  };
  std::vector<Band> bands;
  for (size_t k = 0; k < count; k++) {
    const Segment &g = *graphics[k];
    if (std::max(g.getWidth(), g.getHeight()) < kMinSegmentExtent * capHeight) continue;
    large.push_back(k);
    const int rows = std::max(1, kMinBandPixels / std::max(1, g.getWidth()));
    for (int top = 0; top < g.getHeight(); top += rows)
      bands.push_back({k, top, std::min(g.getHeight(), top + rows)});
  }
  SpareThreads::share(spare, static_cast<int>(large.size()), kSegmentsPerThread,
                      [&](int first, int end) {
                        for (int i = first; i < end; i++) {
                          const size_t k = large[static_cast<size_t>(i)];
                          prepareLineWork(*graphics[k], capHeight, works[k]);
                        }
                      });
  SpareThreads::share(spare, static_cast<int>(bands.size()), 1, [&](int first, int end) {
    for (int b = first; b < end; b++) {
      const Band &band = bands[static_cast<size_t>(b)];
      classifyRows(works[band.segment], graphics[band.segment]->getWidth(), band.top, band.bottom);
    }
  });

  int carved = 0;
  size_t k = 0;
  for (LineWork &work : works) {
    Segment *g = graphics[k];
    const std::vector<Box> boxes =
        work.meter ? letterBoxes(*g, work.kind, capHeight) : std::vector<Box>();
    work = LineWork();
    if (boxes.empty()) {
      k++;
      continue;
    }
    const int w = g->getWidth();
    for (const Box &b : boxes) {
      auto letter = std::make_unique<Segment>();
      letter->init(b.width(), b.height());
      letter->fillWhite();
      for (int y = b.top; y <= b.bottom; y++)
        for (int x = b.left; x <= b.right; x++)
          if ((*g)[x + y * w] == kInk) letter->getByte(x - b.left, y - b.top) = kInk;
      letter->getX() = g->getX() + b.left;
      letter->getY() = g->getY() + b.top;
      letter->crop();
      // A short bond or the stub of a wedge between two labels is one straight stroke; the
      // letters of atom labels never are, nor the two lines of a short double bond.
      const InkMoments moments = InkMoments::of(*letter);
      if (isStroke(moments, capHeight) || isLineBundle(*letter, moments, capHeight)) continue;
      for (int y = b.top; y <= b.bottom; y++)
        for (int x = b.left; x <= b.right; x++) (*g)[x + y * w] = kPaper;
      symbols.push_back(letter.get());
      letter.release();
      carved++;
    }
    g->crop();
    if (g->isInit()) {
      k++;
    } else {
      // Nothing but letters: the segment goes.
      graphics.erase(graphics.begin() + static_cast<std::ptrdiff_t>(k));
      delete g;
    }
  }
  if (carved > 0) std::stable_sort(symbols.begin(), symbols.end(), Separator::_segmentsComparator);
  return carved;
}

}  // namespace varlo
