#include "segmentation/separator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image_utils.h"
#include "segmentation/segmentator.h"

namespace varlo {

namespace {

constexpr int kSegmentVerEps = 4;
constexpr int kSymHeightErr = 6;
constexpr int kDoubleBondDist = 20;

// A lone segment this sparse is no letter, whatever its shape.
constexpr double kLoneSegmentMinDensity = 0.3;
// Solid bars (the stroke of an "l" or an "I") count as symbols.
constexpr double kSolidBarMinDensity = 0.9;
// Letters of ordinary proportions may still be slanted strokes of the drawing; the sequence
// rating uses a thin band, the final decision a wider one.
constexpr double kRatingSlashThickness = 1;
constexpr double kSymbolSlashThickness = 1.3;

constexpr int kWindow = 3;

struct RatedSequence {
  std::pair<int, int> range;
  int symbolsCount;
  double density;
};

// The interquartile mean of the ascending heights of a range: the middle half of the values,
// the two at its edges weighted by the share of them that falls inside it.
int interquartileMean(const SegmentDeque &segments, const std::pair<int, int> &range) {
  const int n = range.second - range.first;
  auto height = [&](int i) { return segments[static_cast<size_t>(range.first + i)]->getHeight(); };
  if (n == 1) return height(0);
  const int lo = n / 4;
  int hi = 3 * n / 4;
  if (n % 4 == 0) hi--;
  int sum = 0;
  for (int i = lo + 1; i < hi; i++) sum += height(i);
  const double edgeWeight = 1.0 - (n % 4) / 4.0;
  const int total = static_cast<int>(sum + (height(lo) + height(hi)) * edgeWeight);
  // Twice the total over n, in that order: 2.0 / n first would round exact means down (49
  // heights of 12 gave 11).
  return static_cast<int>(2.0 * total / n);
}

}  // namespace

Separator::Separator(SegmentDeque &segments, const Image &image) : _segs(segments), _img(image) {
  RecognitionSettings &settings = getSettings();
  settings.set<int>(keys::kSegmentVerEps, kSegmentVerEps);
  settings.set<int>(keys::kSymHeightErr, kSymHeightErr);
  settings.set<int>(keys::kDoubleBondDist, kDoubleBondDist);
  // Stable, so equal heights keep segmentation order and results do not depend on the library.
  std::stable_sort(_segs.begin(), _segs.end(), _segmentsComparator);
}

bool Separator::_segmentsComparator(const Segment *a, const Segment *b) {
  return a->getHeight() < b->getHeight();
}

void Separator::firstSeparation(SegmentDeque &layerSymbols, SegmentDeque &layerGraphics) {
  RecognitionSettings &settings = getSettings();
  const int capHeight = _estimateCapHeight();
  settings.set<int>(keys::kCapitalHeight, capHeight);
  // A segment is appended to its target before it leaves the list, so that a failure in
  // either step leaves it in exactly one list.
  auto moveFront = [this](SegmentDeque &target) {
    Segment *s = _segs.front();
    target.push_back(s);
    _segs.pop_front();
  };
  if (capHeight == -1) {
    while (!_segs.empty()) moveFront(layerGraphics);
    return;
  }

  const int heightErr = settings[keys::kSymHeightErr].intValue;
  const double suspDensity = settings[keys::kSuspSegDensity].doubleValue;
  const double maxRatio = settings[keys::kMaxSymRatio].doubleValue;
  const double minRatio = settings[keys::kMinSymRatio].doubleValue;
  // Suspicious segments go round to the back of the input list and wait there until every other
  // segment is placed.
  for (size_t remaining = _segs.size(); remaining > 0; remaining--) {
    Segment *s = _segs.front();
    const int h = s->getHeight();
    if (h < capHeight - heightErr || h > capHeight + heightErr) {
      moveFront(layerGraphics);
    } else if (s->getRatio() > maxRatio) {
      bool symbol = !ImageUtils::testSlashLine(*s, nullptr, kRatingSlashThickness) &&
                    s->getDensity() >= suspDensity;
      moveFront(symbol ? layerSymbols : layerGraphics);
    } else if (s->getRatio() < minRatio) {
      moveFront(_testDoubleBondV(*s) ? layerGraphics : _segs);
    } else {
      bool symbol = !ImageUtils::testSlashLine(*s, nullptr, kSymbolSlashThickness);
      moveFront(symbol ? layerSymbols : layerGraphics);
    }
  }
  // Judged last, against every ordinary symbol and the suspicious ones accepted before.
  while (!_segs.empty())
    moveFront(_isSuspiciousSymbol(*_segs.front(), layerSymbols, capHeight) ? layerSymbols
                                                                           : layerGraphics);
  std::stable_sort(layerSymbols.begin(), layerSymbols.end(), _segmentsComparator);
}

int Separator::_estimateCapHeight() {
  const int verEps = getSettings()[keys::kSegmentVerEps].intValue;
  const int count = static_cast<int>(_segs.size());
  std::vector<Range> sequences;
  for (int first = 0, i = 1; first < count; i++) {
    if (i == count || std::abs(_segs[static_cast<size_t>(i)]->getHeight() -
                               _segs[static_cast<size_t>(i - 1)]->getHeight()) > verEps) {
      sequences.emplace_back(first, i);
      first = i;
    }
  }
  // Longest first; among equal lengths the lower heights first.
  std::stable_sort(sequences.begin(), sequences.end(), [](const Range &a, const Range &b) {
    return a.second - a.first > b.second - b.first;
  });

  std::vector<RatedSequence> kept;
  for (const Range &range : sequences) {
    int symbols = 0;
    double density = 0;
    if (_checkSequence(range, symbols, density)) kept.push_back({range, symbols, density});
  }
  const RatedSequence *best = nullptr;
  for (const RatedSequence &r : kept)
    if (best == nullptr || r.symbolsCount > best->symbolsCount) best = &r;
  if (best == nullptr || best->symbolsCount == 0) return -1;

  // A sequence with about as many symbols but denser ink is the likelier font.
  const int maxCount = best->symbolsCount;
  int estimate = interquartileMean(_segs, best->range);
  double bestDensity = best->density;
  for (const RatedSequence &r : kept)
    if (maxCount - r.symbolsCount <= 1 && r.density > bestDensity) {
      estimate = interquartileMean(_segs, r.range);
      bestDensity = r.density;
    }
  return estimate;
}

bool Separator::_checkSequence(const Range &range, int &symbolsCount, double &density) {
  RecognitionSettings &settings = getSettings();
  const double maxRatio = settings[keys::kMaxSymRatio].doubleValue;
  const double minRatio = settings[keys::kMinSymRatio].doubleValue;
  if (range.second - range.first == 1 &&
      _segs[static_cast<size_t>(range.first)]->getDensity() < kLoneSegmentMinDensity)
    return false;
  for (int i = range.first; i < range.second; i++) {
    Segment *s = _segs[static_cast<size_t>(i)];
    // The two tests are independent: a segment that passes both counts twice.
    if (s->getDensity() > kSolidBarMinDensity && s->getWidth() < s->getHeight() &&
        !_testDoubleBondV(*s)) {
      symbolsCount++;
      density += s->getDensity();
    }
    const double ratio = s->getRatio();
    if (ratio >= minRatio && ratio <= maxRatio &&
        !ImageUtils::testSlashLine(*s, nullptr, kRatingSlashThickness)) {
      symbolsCount++;
      density += s->getDensity();
    }
  }
  if (symbolsCount == 0) return false;
  density /= symbolsCount;
  return true;
}

bool Separator::_testDoubleBondV(const Segment &segment) const {
  RecognitionSettings &settings = getSettings();
  const double minRatio = settings[keys::kMinSymRatio].doubleValue;
  const int maxDistance = settings[keys::kDoubleBondDist].intValue;

  if (maxDistance <= 0 || minRatio < 0) return false;

  // The page rows the segment spans, with the segment itself blanked out; rows that would lie
  // outside the page stay paper. Only the columns where a qualifying stroke can lie are cut out,
  // with one margin column on each side: a stroke's left edge is less than maxDistance from the
  // segment's, and its width is at most minRatio times the strip's height. A component that
  // reaches a margin column starts too far left or is too wide, whatever lies beyond it, so it
  // is skipped; every other component lies wholly inside. The answer is the one the whole width
  // of the page would give, at a cost that does not grow with the page.
  const int pw = _img.getWidth(), sh = segment.getHeight();
  if (pw <= 0 || sh <= 0) return false;
  const long long marginLeft = static_cast<long long>(segment.getX()) - maxDistance;
  const long long marginRight = static_cast<long long>(segment.getX()) + maxDistance +
                                static_cast<long long>(std::floor(minRatio * sh)) + 1;
  const bool cutLeft = marginLeft >= 0, cutRight = marginRight <= pw - 1;
  const int left = cutLeft ? static_cast<int>(marginLeft) : 0;
  const int right = cutRight ? static_cast<int>(marginRight) : pw - 1;
  if (right < left) return false;
  const int sw = right - left + 1;
  Image strip(sw, sh);
  for (int j = 0; j < sh; j++) {
    const int py = segment.getY() + j;
    if (py < 0 || py >= _img.getHeight()) continue;
    const unsigned char *row = _img.pixels() + static_cast<size_t>(py) * pw;
    std::copy(row + left, row + right + 1, strip.pixels() + static_cast<size_t>(j) * sw);
  }
  const int blankFrom = std::max(left, segment.getX());
  const int blankTo = std::min(right + 1, segment.getX() + segment.getWidth());
  for (int j = 0; j < sh; j++)
    for (int x = blankFrom; x < blankTo; x++) strip[(x - left) + j * sw] = kPaper;

  std::vector<unsigned char> visited(static_cast<size_t>(sw) * sh, 0);
  for (int y = 0; y < sh; y++)
    for (int x = 0; x < sw; x++) {
      const int index = x + y * sw;
      if (strip[index] != kInk || visited[index] != 0) continue;
      Segment component;
      component.getX() = x;
      component.getY() = y;
      Segmentator::_walkSegment(strip, visited, &component, kWindow, kInk);
      if ((cutLeft && component.getX() == 0) ||
          (cutRight && component.getX() + component.getWidth() == sw))
        continue;
      if (component.getRatio() <= minRatio &&
          std::abs(component.getX() + left - segment.getX()) < maxDistance)
        return true;
    }
  return false;
}

bool Separator::_isSuspiciousSymbol(const Segment &segment, const SegmentDeque &layerSymbols,
                                    int capHeight) const {
  const double half = capHeight * 0.5;
  const int top = segment.getY(), bottom = segment.getY() + segment.getHeight();
  for (const Segment *s : layerSymbols) {
    const bool below = std::abs(s->getY() + s->getHeight() - top) <= half;
    const bool above = std::abs(s->getY() - bottom) <= half;
    if ((below || above) && std::abs(s->getX() - segment.getX()) < s->getWidth()) return false;
  }
  return true;
}

}  // namespace varlo
