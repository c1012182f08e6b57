#include "graph/wedge_bond_extractor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "core/spare_threads.h"
#include "image/image_draw_utils.h"
#include "image/image_utils.h"
#include "molecule/molecule.h"
#include "segmentation/erase_segments.h"
#include "vector/cell_grid.h"
#include "vector/truncation.h"

namespace varlo {

namespace {

// Hash strokes.
constexpr double kStrokeThickness = 1.3;
// Every solid speck up to 3 x 3 pixels passes the slash test; noise, dotted lines and the dots of
// i and j must not become hashes.
constexpr int kMinStrokeSide = 4;
// Segments tested for strokes per thread at least: most are a letter or a stroke, quick to thin.
constexpr int kSegmentsPerThread = 8;
// A row of strokes whose longest stroke exceeds this many times the distance from its first to its
// last stroke is the lines of a multiple bond.
constexpr double kMaxStrokeToRow = 1.5;
constexpr double kSameAngleEps = 0.1;
// Collinearity of stroke centres, in pixels (and pixels squared for the cross product).
constexpr int kAlignedEps = 2;
constexpr int kCollinearEps = 45;
// Neighbouring gaps of one wedge differ by at most this; a wedge has at least two gaps of at most
// the mean.
constexpr int kSameGapEps = 10;
constexpr int kMinWedgeGaps = 2;
constexpr double kMaxMeanGap = 40;
// A hashed wedge is one drawn bond, so its strokes lie within a bond's reach of each other: only
// strokes this close to both strokes of a pair join its group. Without the bound, any two strokes
// on one line across the page start a group (n^3 work on a page of text, and chance alignments of
// letter pieces became wedges spanning half a drawing); the hashed wedges of the public drawings
// span at most 60 pixels.
constexpr double kMaxWedgeReach = 120;
// The ordering of strokes treats x within this many pixels as the same column.
constexpr int kSameColumnEps = 3;

// Filled wedges.
constexpr int kFirstRadius = 2;
constexpr double kWideEndFactor = 1.6;
constexpr double kMinBondShare = 0.2;
// The flood fill runs between two points just inside the bond's ends.
constexpr double kInnerPointShare = 0.93;
// Where a wide end is also measured inside the bond: from this share of the way from the
// narrow end to that, and up to this share of the bond's length to either side of it, in steps.
constexpr double kWideInsideFrom = 0.75, kWideInsideTo = 0.95;
constexpr double kWideInsideReach = 0.1;
constexpr double kWideInsideStep = 0.05;
// Measured there, a wide end is at least this many times as thick as the lines: a pixel more
// than a line's thickness is the rim of a neighbouring stroke or letter.
constexpr double kWideInsideFactor = 2.0;
// Flanks widening away from the thick vertex make a wedge only this many line thicknesses wide.
constexpr double kMinFlankWideEnd = 3;
constexpr double kReachSlack = 0.21;
constexpr double kMinWidthRatio = 1.6;
constexpr double kFillDivisor = 1.6;
constexpr double kMinFillDensity = 0.6;
constexpr double kMinFlankAngle = 0.06;

struct StereoCenterRow {
  char first;
  char second;
  int charge;
  int bonds;
  int doubleBonds;
};

// The atoms that can be stereo centres, with their bond counts.
constexpr StereoCenterRow allowed_stereocenters[] = {
    {'C', 0, 0, 3, 0}, {'C', 0, 0, 4, 0}, {'S', 'i', 0, 3, 0}, {'S', 'i', 0, 4, 0},
    {'N', 0, 1, 3, 0}, {'N', 0, 1, 4, 0}, {'N', 0, 0, 3, 0},   {'N', 0, 0, 4, 2},
    {'S', 0, 1, 3, 0}, {'S', 0, 0, 3, 1}, {'P', 0, 0, 3, 0},   {'P', 0, 1, 4, 0},
    {'P', 0, 0, 4, 1}};

struct RadiusWalk {
  const Image *image;
  bool hit;
};

struct IntersectionWalk {
  const Image *image;
  bool metPaper;
  bool found;
  Vec2d point;
};

struct Pixel {
  int x;
  int y;
};

bool insideImage(const Image &image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.getWidth() && y < image.getHeight();
}

int truncatedDifference(double a, double b) { return truncateToInt32(a - b); }

// p lies on the line through c1 and c2: beside a vertical or horizontal pair, or within the
// cross-product tolerance.
bool onLine(const Vec2d &c1, const Vec2d &c2, const Vec2d &p) {
  if (std::fabs(c1.x - c2.x) <= kAlignedEps)
    return std::fabs(c1.x - p.x) <= kAlignedEps || std::fabs(p.x - c2.x) <= kAlignedEps;
  if (std::fabs(c1.y - c2.y) <= kAlignedEps)
    return std::fabs(c1.y - p.y) <= kAlignedEps || std::fabs(p.y - c2.y) <= kAlignedEps;
  const long long a = truncateToInt32((c1.x - p.x) * (c2.y - c1.y));
  const long long b = truncateToInt32((c1.x - c2.x) * (p.y - c1.y));
  return std::llabs(a - b) <= kCollinearEps;
}

// The length of a stroke's box diagonal: hash strokes grow from the narrow end of the wedge.
double strokeLength(const Segment &segment) {
  return std::hypot(segment.getWidth(), segment.getHeight());
}

double cross(const Vec2d &a, const Vec2d &b) { return a.x * b.y - a.y * b.x; }

}  // namespace

WedgeBondExtractor::WedgeBondExtractor(SegmentDeque &segments, const Image &image)
    : _segments(segments), _image(image), _meanThicknessValue(0), _avgBondLength(0) {}

bool WedgeBondExtractor::_pointsCompare(const SegCenter &a, const SegCenter &b) {
  const int dx = truncatedDifference(a.center.x, b.center.x);
  if (std::abs(dx) > kSameColumnEps) return a.center.x >= b.center.x;
  return truncatedDifference(a.center.y, b.center.y) > kSameColumnEps;
}

void WedgeBondExtractor::_sortCandidates(std::vector<SegCenter> &group) {
  // Each record goes before the first of the sorted ones it sorts before, behind all it does
  // not: in a strict weak order that is after its equals (stable). Where three strokes of a
  // steep wedge form a cycle, scanning from the front keeps strokes that arrive in page order
  // (top first) in their order along the wedge.
  std::vector<SegCenter> sorted;
  sorted.reserve(group.size());
  for (const SegCenter &c : group) {
    auto place = sorted.begin();
    while (place != sorted.end() && !_pointsCompare(c, *place)) ++place;
    sorted.insert(place, c);
  }
  group.swap(sorted);
}

void WedgeBondExtractor::singleDownFetch(Skeleton &skeleton, SpareThreads *spare) {
  Log &log = getLog();

  // Each segment is thinned to be tested, the whole line work among them: the tests share out
  // the segments, and the strokes found are taken in the segments' order.
  const SegmentDeque &segments = _segments;
  std::vector<double> angles(segments.size(), 0);
  std::vector<char> slashes(segments.size(), 0);
  SpareThreads::share(
      spare, static_cast<int>(segments.size()), kSegmentsPerThread, [&](int first, int end) {
        for (int k = first; k < end; k++) {
          const Segment &s = *segments[static_cast<std::size_t>(k)];
          slashes[static_cast<std::size_t>(k)] =
              std::max(s.getWidth(), s.getHeight()) >= kMinStrokeSide &&
              ImageUtils::testSlashLine(s, &angles[static_cast<std::size_t>(k)], kStrokeThickness);
        }
      });
  std::vector<SegCenter> candidates;
  for (std::size_t k = 0; k < segments.size(); k++) {
    if (!slashes[k]) continue;
    Segment *s = segments[k];
    const double angle = angles[k];
    SegCenter c;
    c.index = static_cast<int>(candidates.size());
    c.segment = s;
    c.used = true;
    c.center = s->getCenter();
    c.angle = angle;
    candidates.push_back(c);
  }

  std::unordered_set<const Segment *> strokes;
  int count = 0;
  const std::size_t n = candidates.size();
  // Strokes are looked up by place; pairs and group members are still taken in candidate order.
  CellGrid grid(kMaxWedgeReach);
  for (const SegCenter &c : candidates) grid.add(c.index, c.center, c.center);
  auto withinReach = [](const Vec2d &a, const Vec2d &b) {
    return Vec2d::distance(a, b) <= kMaxWedgeReach;
  };
  std::vector<int> partners, members;
  std::vector<SegCenter> group;
  std::vector<double> gaps;
  for (std::size_t i = 0; i < n; i++) {
    grid.near(candidates[i].center, candidates[i].center, kMaxWedgeReach, partners);
    for (int partner : partners) {
      const std::size_t j = static_cast<std::size_t>(partner);
      if (j <= i) continue;
      if (!candidates[i].used || !candidates[j].used) continue;
      if (!(std::fabs(candidates[i].angle - candidates[j].angle) < kSameAngleEps)) continue;

      const Vec2d c1 = candidates[i].center, c2 = candidates[j].center;
      if (!withinReach(c1, c2)) continue;
      group.assign({candidates[i], candidates[j]});
      grid.near(c1, c1, kMaxWedgeReach, members);
      for (int member : members) {
        const std::size_t k = static_cast<std::size_t>(member);
        const Vec2d &p = candidates[k].center;
        if (k != i && k != j && candidates[k].used && withinReach(p, c1) && withinReach(p, c2) &&
            onLine(c1, c2, p))
          group.push_back(candidates[k]);
      }
      _sortCandidates(group);
      if (group.size() < 3) continue;

      gaps.clear();
      for (std::size_t m = 0; m + 1 < group.size(); m++)
        gaps.push_back(Vec2d::distance(group[m + 1].center, group[m].center));

      // Runs of gaps that change little from one to the next; they cover all gaps in order.
      for (std::size_t s = 0; s < gaps.size();) {
        std::size_t last = s;
        while (last + 1 < gaps.size() &&
               std::abs(truncatedDifference(gaps[last], gaps[last + 1])) <= kSameGapEps)
          last++;
        const std::size_t e = last + 1;
        const std::size_t first = s;
        s = e;

        if (e - first < static_cast<std::size_t>(kMinWedgeGaps)) continue;
        double sum = 0;
        for (std::size_t m = first; m < e; m++) sum += gaps[m];
        if (sum / static_cast<double>(e - first) > kMaxMeanGap) continue;
        if (_keepMultipleBonds) {
          // A wedge is longer than its widest stroke; the lines of a double or triple bond are
          // longer than the gaps between them.
          double longest = 0;
          for (std::size_t m = first; m <= e; m++)
            longest = std::max(longest, strokeLength(*group[m].segment));
          if (longest > kMaxStrokeToRow * Vec2d::distance(group[first].center, group[e].center))
            continue;
        }
        SegCenter &head = candidates[static_cast<std::size_t>(group[first].index)];
        SegCenter &tail = candidates[static_cast<std::size_t>(group[e].index)];
        if (!head.used || !tail.used) continue;

        Vec2d q = group[first].center, r = group[e].center;
        Vec2d v;
        v.diff(r, q);
        Vec2d qOut, rOut;
        qOut.diff(q, v);
        rOut.sum(r, v);
        _fitSingleDownBorders(q, r, qOut, rOut);
        // The stereo centre is at the narrow end, whichever way the strokes were ordered; equal
        // end strokes keep the order of the sort.
        if (strokeLength(*head.segment) < strokeLength(*tail.segment))
          skeleton.addBond(q, r, SINGLE_DOWN);
        else
          skeleton.addBond(r, q, SINGLE_DOWN);
        count++;
        for (std::size_t m = first; m <= e; m++) {
          SegCenter &stroke = candidates[static_cast<std::size_t>(group[m].index)];
          stroke.used = false;
          strokes.insert(stroke.segment);
        }
      }
    }
  }

  eraseSegments(_segments, strokes);
  skeleton.recalcAvgBondLength();
  log.print(false, "Single-down bonds found: %d", count);
}

bool WedgeBondExtractor::_intersectionFinderPlotCallBack(int x, int y, int, void *userData) {
  IntersectionWalk &walk = *static_cast<IntersectionWalk *>(userData);
  if (walk.found || !insideImage(*walk.image, x, y)) return false;
  const unsigned char pixel = (*walk.image)[x + y * walk.image->getWidth()];
  if (pixel == kPaper) {
    walk.metPaper = true;
  } else if (pixel == kInk && walk.metPaper) {
    walk.found = true;
    walk.point.set(x, y);
  }
  return false;
}

void WedgeBondExtractor::_fitSingleDownBorders(Vec2d &q, Vec2d &r, const Vec2d &qOut,
                                               const Vec2d &rOut) const {
  for (std::pair<Vec2d *, const Vec2d *> end :
       {std::make_pair(&q, &qOut), std::make_pair(&r, &rOut)}) {
    IntersectionWalk walk = {&_image, false, false, Vec2d()};
    ImageDrawUtils::putLineSegment(*end.first, *end.second, kInk, &walk,
                                   _intersectionFinderPlotCallBack);
    if (walk.found) *end.first = walk.point;
  }
}

bool WedgeBondExtractor::_radiusFinderPlotCallback(int x, int y, int, void *userData) {
  RadiusWalk &walk = *static_cast<RadiusWalk *>(userData);
  if (!insideImage(*walk.image, x, y) || (*walk.image)[x + y * walk.image->getWidth()] != kInk)
    walk.hit = true;
  return false;
}

int WedgeBondExtractor::_radiusFinder(const Vec2d &point) const {
  // A centre off the page is kept just beside it, where its first circle already leaves the
  // page, so the circle points cannot overflow.
  const int w = _image.getWidth(), h = _image.getHeight();
  const int cx = truncateToRange(point.x, -1, w);
  const int cy = truncateToRange(point.y, -1, h);
  // A circle wider than the page always leaves it; the bound keeps a point inside a large black
  // area from growing circles for ever.
  const int maxRadius = std::max(w, h) + 1;
  int radius = kFirstRadius;
  for (; radius <= maxRadius; radius++) {
    RadiusWalk walk = {&_image, false};
    ImageDrawUtils::putCircle(cx, cy, radius, kInk, &walk, _radiusFinderPlotCallback);
    if (walk.hit) break;
  }
  return radius + 1;
}

int WedgeBondExtractor::_meanThickness(std::vector<int> thicknesses) {
  std::stable_sort(thicknesses.begin(), thicknesses.end());
  const int n = static_cast<int>(thicknesses.size());
  if (n == 0) throw LogicException("mean thickness of no vertices");
  if (n == 1) return thicknesses[0];
  const int lo = n / 4;
  const int hi = n % 4 == 0 ? 3 * n / 4 - 1 : 3 * n / 4;
  long long inner = 0;
  for (int i = lo + 1; i < hi; i++) inner += thicknesses[static_cast<std::size_t>(i)];
  const double edgeWeight = 1.0 - 0.25 * (n % 4);
  const long long total = static_cast<long long>(
      (thicknesses[static_cast<std::size_t>(lo)] + thicknesses[static_cast<std::size_t>(hi)]) *
          edgeWeight +
      static_cast<double>(inner));
  // Twice the weighted sum over n in integers: 2.0 / n * total can round just below a whole
  // result and lose one in the truncation.
  return static_cast<int>(2 * total / n);
}

void WedgeBondExtractor::singleUpFetch(Skeleton &skeleton) {
  Log &log = getLog();
  int count = 0;
  if (skeleton.getEdgesCount() > 0) {
    _avgBondLength = getSettings()[keys::kAvgBondLength].doubleValue;
    _mask.assign(
        static_cast<std::size_t>(_image.getWidth()) * static_cast<std::size_t>(_image.getHeight()),
        0);
    std::vector<int> thicknesses;
    for (const Skeleton::Vertex &v : skeleton.getVertices()) {
      const int thickness = _radiusFinder(skeleton.getVertexPos(v));
      _vertexThickness[v] = thickness;
      thicknesses.push_back(thickness);
    }
    _meanThicknessValue = _meanThickness(thicknesses);

    for (const Skeleton::Edge &e : skeleton.getEdges()) {
      if (_isSingleUp(skeleton, e)) {
        skeleton.setBondType(e, SINGLE_UP);
        count++;
      } else if (skeleton.getBondType(e) == SINGLE &&
                 _isWedge(skeleton, skeleton.getBondEnd(e), skeleton.getBondBegin(e))) {
        // Tracing may have run the line from its wide end; the stereo centre is the narrow one.
        skeleton.setBondType(skeleton.reverseEdge(e), SINGLE_UP);
        count++;
      }
    }
    _vertexThickness.clear();
    _mask.clear();
    _mask.shrink_to_fit();
  }
  log.print(false, "Single-up bonds: %d", count);
}

bool WedgeBondExtractor::_isSingleUp(const Skeleton &skeleton, const Skeleton::Edge &edge) {
  if (skeleton.getBondType(edge) != SINGLE) return false;
  return _isWedge(skeleton, skeleton.getBondBegin(edge), skeleton.getBondEnd(edge));
}

bool WedgeBondExtractor::_isWedge(const Skeleton &skeleton, const Skeleton::Vertex &narrow,
                                  const Skeleton::Vertex &wide) {
  const Vec2d pB = skeleton.getVertexPos(narrow);
  Vec2d pE = skeleton.getVertexPos(wide);
  int wideThickness = _vertexThickness.at(wide);
  if (_wideEndsInside && wideThickness / _meanThicknessValue < kWideEndFactor) {
    // The thickest point near the wide end, off the traced line by up to a share of its length,
    // is the wide end the widths are measured from.
    const Vec2d traced = pE;
    const double length = Vec2d::distance(pB, traced);
    if (length > 0) {
      const Vec2d across((pB.y - traced.y) / length, (traced.x - pB.x) / length);
      for (double share = kWideInsideFrom; share <= kWideInsideTo + 1e-9; share += kWideInsideStep)
        for (double off = -kWideInsideReach; off <= kWideInsideReach + 1e-9;
             off += kWideInsideStep) {
          Vec2d inside;
          inside.interpolate(pB, traced, share);
          inside.add(Vec2d(across.x * off * length, across.y * off * length));
          // A circle holding the vertex measures the junction of the bonds there, which is
          // thicker than a line wherever several meet.
          const int thickness = _radiusFinder(inside);
          if (thickness > wideThickness && thickness >= kWideInsideFactor * _meanThicknessValue &&
              Vec2d::distance(inside, traced) > thickness) {
            wideThickness = thickness;
            pE = inside;
          }
        }
    }
  }
  if (wideThickness / _meanThicknessValue < kWideEndFactor) return false;
  if (Vec2d::distance(pB, pE) < kMinBondShare * _avgBondLength) return false;

  // Two whole-pixel points just inside the ends: A near the wide end, B near the narrow one.
  const double outer = 1 - kInnerPointShare;
  const Vec2d a(truncateToInt32(kInnerPointShare * pE.x + outer * pB.x),
                truncateToInt32(kInnerPointShare * pE.y + outer * pB.y));
  const Vec2d b(truncateToInt32(kInnerPointShare * pB.x + outer * pE.x),
                truncateToInt32(kInnerPointShare * pB.y + outer * pE.y));
  const int w = _image.getWidth(), h = _image.getHeight();
  // The ends may lie off the working image (line crossings of the polyline fit).
  if (a.x < 0 || a.y < 0 || a.x >= w || a.y >= h) return false;
  const double t = Vec2d::distance(a, b);
  // Coinciding inner points give no axis.
  if (t < 1) return false;
  const Vec2d normal((a.y - b.y) / t, (b.x - a.x) / t);
  const double offset = (b.y * a.x - a.y * b.x) / t;
  const Vec2d axis((b.x - a.x) / t, (b.y - a.y) / t);
  auto side = [&](const Vec2d &p) { return Vec2d::dot(normal, p) + offset; };
  auto along = [&axis](const Vec2d &from, const Vec2d &p) {
    return std::abs(truncateToInt32((from.x - p.x) * axis.x + (from.y - p.y) * axis.y));
  };

  // Flood fill over ink from A, never stepping much farther from B than the pixel it comes from,
  // so that it spreads across the wedge and towards its narrow end.
  std::vector<Pixel> queue(1, Pixel{static_cast<int>(a.x), static_cast<int>(a.y)});
  std::vector<bool> border;
  for (std::size_t head = 0; head < queue.size(); head++) {
    const Pixel c = queue[head];
    const double reach =
        kReachSlack + std::sqrt((c.x - b.x) * (c.x - b.x) + (c.y - b.y) * (c.y - b.y) + 1);
    bool onBorder = false;
    for (int x = c.x - 1; x <= c.x + 1; x++)
      for (int y = c.y - 1; y <= c.y + 1; y++) {
        if ((x == c.x && y == c.y) || x < 0 || y < 0 || x >= w || y >= h) continue;
        const std::size_t index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * w;
        const unsigned char pixel = _image[static_cast<int>(index)];
        if (pixel == kPaper) {
          onBorder = true;
        } else if (_mask[index] == 0 && Vec2d::distance(Vec2d(x, y), b) <= reach) {
          queue.push_back(Pixel{x, y});
          _mask[index] = 1;
        }
      }
    border.push_back(onBorder);
  }

  // The flank points nearest to A and to B on either side of the axis, with their distances
  // from it.
  struct Flank {
    bool found = false;
    int along = 0;
    Vec2d point;
    double width = 0;
  };
  Flank aPlus, bPlus, aMinus, bMinus;
  auto keepNearest = [](Flank &flank, int distance, const Vec2d &p, double width) {
    if (flank.found && distance >= flank.along) return;
    flank.found = true;
    flank.along = distance;
    flank.point = p;
    flank.width = width;
  };
  for (std::size_t k = 0; k < queue.size(); k++) {
    if (!border[k]) continue;
    const Vec2d p(queue[k].x, queue[k].y);
    const double d = side(p);
    if (d >= 0) {
      keepNearest(aPlus, along(a, p), p, d);
      keepNearest(bPlus, along(b, p), p, d);
    } else {
      keepNearest(aMinus, along(a, p), p, -d);
      keepNearest(bMinus, along(b, p), p, -d);
    }
  }
  for (const Pixel &p : queue)
    _mask[static_cast<std::size_t>(p.x) + static_cast<std::size_t>(p.y) * w] = 0;

  // Without a flank on each side at each end the widths say nothing.
  if (!aPlus.found || !bPlus.found || !aMinus.found || !bMinus.found) return false;
  const double wA = aPlus.width + aMinus.width, wB = bPlus.width + bMinus.width;
  const double ratio = std::max(wA, wB) / std::min(wA, wB);
  // The flanks widening towards the end thinner at its vertex: a wedge whose wide end tracing
  // set off its vertex (on a corner), or a line running into a letter or a junction there, no
  // wider than a line or two; only the wedge is wide.
  if (_flanksChecked && wA < wB && wB < kMinFlankWideEnd * _meanThicknessValue) return false;

  const double shoelace = cross(aPlus.point, bPlus.point) + cross(bPlus.point, bMinus.point) +
                          cross(bMinus.point, aMinus.point) + cross(aMinus.point, aPlus.point);
  const double area = std::abs(truncateToInt32(shoelace)) / 2.0;
  if (area == 0) return false;

  double angle = 0;
  try {
    Vec2d upper, lower;
    upper.diff(aPlus.point, bPlus.point);
    lower.diff(aMinus.point, bMinus.point);
    angle = Vec2d::angle(upper, lower);
  } catch (const Exception &e) {
    if (debugSession()) getLog().print(false, "Skipped exception: %s", e.what());
    angle = 0;
  }

  const double density = (static_cast<double>(queue.size()) / kFillDivisor) / area;
  return ratio >= kMinWidthRatio && density >= kMinFillDensity && angle >= kMinFlankAngle;
}

void WedgeBondExtractor::fixStereoCenters(Molecule &molecule) {
  std::vector<Skeleton::Edge> reversed;
  for (const Skeleton::Edge &e : molecule.getEdges()) {
    const BondType type = molecule.getBondType(e);
    if (type != SINGLE_UP && type != SINGLE_DOWN) continue;
    if (_checkStereoCenter(molecule.getBondBegin(e), molecule)) continue;
    if (_checkStereoCenter(molecule.getBondEnd(e), molecule))
      reversed.push_back(e);
    else
      molecule.setBondType(e, SINGLE);
  }
  for (const Skeleton::Edge &e : reversed) molecule.reverseEdge(e);
}

bool WedgeBondExtractor::_checkStereoCenter(const Skeleton::Vertex &vertex,
                                            const Molecule &molecule) {
  Atom atom;
  atom.labelFirst = 'C';
  const Molecule::MappedLabels &labels = molecule.getMappedLabels();
  auto mapped = labels.find(vertex);
  if (mapped != labels.end()) {
    // A label read into no atom names nothing that could be a stereo centre.
    if (mapped->second == nullptr || mapped->second->satom.atoms.empty()) return false;
    atom = mapped->second->satom.atoms.front();
  }
  const int degree = molecule.getDegree(vertex);
  int doubleBonds = 0;
  for (const Skeleton::Edge &e : molecule.getIncidentEdges(vertex))
    if (molecule.getBondType(e) == DOUBLE) doubleBonds++;
  for (const StereoCenterRow &row : allowed_stereocenters)
    if (row.first == atom.labelFirst && row.second == atom.labelSecond &&
        row.charge == atom.charge && row.bonds == degree && row.doubleBonds == doubleBonds)
      return true;
  return false;
}

}  // namespace varlo
