#include "recognition/pale_bridges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <set>
#include <vector>

#include "recognition/grey_profile.h"
#include "vector/algebra.h"
#include "vector/cell_grid.h"

namespace varlo {

namespace {

// The band joins atoms this many bond lengths apart; to a label's middle, which lies beyond the
// band's end at the label's edge, up to the longer span.
constexpr double kMinSpan = 0.6, kMaxSpan = 1.5, kMaxLabelSpan = 1.9;
// The band is read over this stretch of the way, in shares of it from the first atom, in steps
// of a pixel; inside a label's box (widened by a pixel) it is not read.
constexpr double kBandFrom = 0.2, kBandTo = 0.8;
constexpr int kMinSamples = 5;
// The darkest pixel at each step is looked for this far to either side of the way, in bond
// lengths (at least kMinReach pixels): the band's core, wherever the atoms put the way.
constexpr double kReach = 0.1;
constexpr double kMinReach = 2;
// At each step the core is paler than the lines by this share of the way to paper, and darker
// than this level (paper, or its noise); this share of the steps may miss either, where a speck
// of the scan's noise lies on the band or its thin end fades.
constexpr double kMinPaleness = 0.25;
constexpr int kMaxBandLevel = 245;
constexpr double kMaxMissedShare = 0.15;
// Paper lies this many reaches to either side of a band.
constexpr double kPaperBeside = 2;
// Another bond this close to the way (beyond the reach, in pixels) lends the way its rim.
constexpr double kBondClearance = 1.5;
// The ink across the band is summed over the first and the last share of the stretch read,
// across up to this many bond lengths to either side; the wide end holds this many times the
// narrow one's at least.
constexpr double kWidthShare = 0.3;
constexpr double kWidthReach = 0.2;
constexpr double kMinTaper = 1.25;
// A piece a pale band links to the drawing is no larger than this share of the drawing's box's
// longer side and lies within this share of it (and the reach below); the band is read from
// this many pixels off the piece's ink (its rim).
constexpr double kMaxLinkedPiece = 0.15;
constexpr double kLinkReach = 0.2;
// A label lies no farther from the drawing than this many times its own size (a bond length is
// two or three letters' heights), and a page with more than this many such pieces is noise.
constexpr double kLinkPieceReach = 4;
constexpr size_t kMaxLinkCandidates = 64;
constexpr double kLinkEndGap = 2;
// Pieces smaller than this many pixels are specks, no letters.
constexpr int kMinLinkedPiece = 5;
// The band is read over this share of the gap from the piece, this many pixels to either side
// of the gap's way: the nearest inks need not face each other across the band's middle.
constexpr double kLinkedStretch = 0.6;
constexpr double kLinkReachAcross = 3;
// Tones above this and below kMaxBandLevel lie between ink and paper.
constexpr int kMinMidTone = 32;
// A stereo centre has this many other bonds at least.
constexpr int kMinCentreBonds = 2;
// A band ending this near (in bond lengths) an atom its centre is bonded to is that bond, read
// already: its wide end is a loose piece of the hashes.
constexpr double kMinNeighbourGap = 0.5;

// Whether paper lies on either side of the band at share t of the way, twice `reach` off its
// core (the middle of the darkest pixels within `reach` of the way): a band stands out of the
// paper, where the grey of a shaded background or a blurred rim goes on. The core, not the way,
// is the band's middle: a way aimed at a label's middle runs beside a band that ends at the
// label's first letter. A side where `ownRim` (of a place on the page) holds lies on the rim of
// a bond of the band's ends, which fans out of the centre beside the band's narrow end, and
// tells nothing.
bool paperBeside(const Image &grey, const Vec2d &a, const Vec2d &b, double t, double reach,
                 const std::function<bool(const Vec2d &)> &ownRim) {
  const double length = Vec2d::distance(a, b);
  const Vec2d across(-(b.y - a.y) / length, (b.x - a.x) / length);
  const double cx = a.x + (b.x - a.x) * t, cy = a.y + (b.y - a.y) * t;
  double first = 0, last = 0;
  int least = GreyProfile::kOffPage;
  for (double d = -reach; d <= reach; d += 0.5) {
    const int level = GreyProfile::levelAt(grey, cx + across.x * d, cy + across.y * d);
    if (level < least) {
      least = level;
      first = last = d;
    } else if (level == least) {
      last = d;
    }
  }
  const double core = (first + last) / 2;
  for (int sign : {1, -1}) {
    const double d = core + sign * kPaperBeside * reach;
    const Vec2d side(cx + across.x * d, cy + across.y * d);
    if (ownRim(side)) continue;
    if (GreyProfile::levelAt(grey, side.x, side.y) < kMaxBandLevel) return false;
  }
  return true;
}

// Whether the page has tones between ink and paper at all: a page of two levels (a scan
// binarised before it came here) leaves no pale band to find.
bool hasMidTones(const Image &grey) {
  const int n = grey.getWidth() * grey.getHeight();
  for (int i = 0; i < n; i++)
    if (grey[i] > kMinMidTone && grey[i] < kMaxBandLevel) return true;
  return false;
}

// An end of a band: an atom, or a label no bond reached, at the middle of its box.
struct End {
  Skeleton::Vertex vertex;  // null for a label
  Label *label = nullptr;
  Vec2d position;
};

struct Band {
  size_t narrow, wide;  // indexes into the ends
  double darkness;
};

}  // namespace

int PaleBridges::restore(const Image &grey, Molecule &m) {
  if (!grey.isInit()) return 0;
  const std::vector<Skeleton::Edge> edges = m.getEdges();
  if (edges.size() < 3) return 0;
  const double bond = m.medianBondLength();
  if (!(bond > 0)) return 0;
  const Vec2d offset = m.getPlacement().offset;
  auto onPage = [&](const Vec2d &p) { return Vec2d(p.x + offset.x, p.y + offset.y); };
  const double reach = std::max(kMinReach, kReach * bond);

  const double ink = GreyProfile::linesDarkness(grey, m, reach);
  if (!GreyProfile::blurred(ink)) return 0;
  const double paleFrom = ink + kMinPaleness * (GreyProfile::kPaperLevel - ink);

  std::vector<End> ends;
  for (const Skeleton::Vertex &v : m.getVertices()) {
    auto mapped = m.getMappedLabels().find(v);
    ends.push_back(
        {v, mapped == m.getMappedLabels().end() ? nullptr : mapped->second, m.getVertexPos(v)});
  }
  std::set<const Label *> mappedLabels;
  for (const auto &mapped : m.getMappedLabels()) mappedLabels.insert(mapped.second);
  for (Label &label : m.getLabels())
    if (mappedLabels.count(&label) == 0)
      ends.push_back(
          {Skeleton::Vertex(), &label,
           Vec2d(label.rect.x + label.rect.width / 2.0, label.rect.y + label.rect.height / 2.0)});

  // Whether two atoms are bonded or share a neighbour.
  auto related = [&](const Skeleton::Vertex &u, const Skeleton::Vertex &v) {
    for (const Skeleton::Edge &e : m.getIncidentEdges(u)) {
      const Skeleton::Vertex w = m.getOtherEnd(e, u);
      if (w == v || !m.findEdge(w, v).isNull()) return true;
    }
    return false;
  };
  // Whether an atom bonded to u lies within `gap` of p.
  auto bondedNear = [&](const Skeleton::Vertex &u, const Vec2d &p, double gap) {
    for (const Skeleton::Edge &e : m.getIncidentEdges(u))
      if (Vec2d::distance(m.getVertexPos(m.getOtherEnd(e, u)), p) < gap) return true;
    return false;
  };
  // The point of an end's label box nearest to p; an atom's place if it has no label.
  auto rimOf = [&](const End &end, const Vec2d &p) {
    if (end.label == nullptr) return end.position;
    const Rectangle &r = end.label->rect;
    return Vec2d(
        std::min(std::max(p.x, static_cast<double>(r.x)), static_cast<double>(r.x + r.width)),
        std::min(std::max(p.y, static_cast<double>(r.y)), static_cast<double>(r.y + r.height)));
  };
  auto insideLabel = [&](const End &end, const Vec2d &p) {
    return end.label != nullptr && Algebra::distance2rect(p, end.label->rect) <= 1;
  };

  // The stereo centre, at the narrow end, is an atom of the line work with other bonds: a loose
  // end (a stroke of a letter, the 2 of an NH2) stands beside a letter's blurred rim.
  auto centre = [&](const End &end) {
    return !end.vertex.isNull() && end.label == nullptr &&
           m.getDegree(end.vertex) >= kMinCentreBonds;
  };
  std::vector<Band> bands;
  // The ends by place: a shaded or noisy page leaves thousands of them.
  CellGrid byPlace(kMaxLabelSpan * bond);
  for (size_t k = 0; k < ends.size(); k++)
    byPlace.add(static_cast<int>(k), ends[k].position, ends[k].position);
  std::vector<int> nearby;
  for (size_t i = 0; i < ends.size(); i++) {
    byPlace.near(ends[i].position, ends[i].position, kMaxLabelSpan * bond, nearby);
    for (int other : nearby) {
      const size_t j = static_cast<size_t>(other);
      if (j <= i) continue;
      const End &p = ends[i], &q = ends[j];
      const bool pAtom = !p.vertex.isNull(), qAtom = !q.vertex.isNull();
      if (!pAtom && !qAtom) continue;
      const double span = Vec2d::distance(p.position, q.position);
      const double maxSpan = p.label != nullptr || q.label != nullptr ? kMaxLabelSpan : kMaxSpan;
      if (span < kMinSpan * bond || span > maxSpan * bond) continue;
      if (pAtom && qAtom && related(p.vertex, q.vertex)) continue;
      if (!centre(p) && !centre(q)) continue;

      // The band runs to the rim of a label's box, where it meets the letters: neither the
      // box's middle nor its atom (at a bond's end, on the far side of an O) need face it.
      const Vec2d pEnd = rimOf(p, q.position), qEnd = rimOf(q, p.position);
      const double way = Vec2d::distance(pEnd, qEnd);
      if (!(way >= 1)) continue;
      const Vec2d a = onPage(pEnd), b = onPage(qEnd);
      std::vector<double> cores;
      int samples = 0, missed = 0;
      double firstT = -1, lastT = -1;
      // Past this many misses the band fails however many places the labels leave to read.
      const double missLimit = kMaxMissedShare * (kBandTo - kBandFrom) * way;
      auto place = [&](double t) {
        return Vec2d(pEnd.x + (qEnd.x - pEnd.x) * t, pEnd.y + (qEnd.y - pEnd.y) * t);
      };
      // Whether a place on the page lies on the rim of a bond of either end.
      auto ownRim = [&](const Vec2d &onPageAt) {
        const Vec2d at(onPageAt.x - offset.x, onPageAt.y - offset.y);
        for (const End *end : {&p, &q}) {
          if (end->vertex.isNull()) continue;
          for (const Skeleton::Edge &e : m.getIncidentEdges(end->vertex))
            if (Algebra::distance2segment(at, m.getVertexPos(m.getBondBegin(e)),
                                          m.getVertexPos(m.getBondEnd(e))) <=
                reach + kBondClearance)
              return true;
        }
        return false;
      };
      for (double t = kBandFrom; t <= kBandTo && missed <= missLimit; t += 1 / way) {
        const Vec2d here = place(t);
        if (insideLabel(p, here) || insideLabel(q, here)) continue;
        const int core = GreyProfile::darkestAcross(grey, a, b, t, reach);
        if (firstT < 0) firstT = t;
        lastT = t;
        samples++;
        if (core < paleFrom || core >= kMaxBandLevel || !paperBeside(grey, a, b, t, reach, ownRim))
          missed++;
        else
          cores.push_back(core);
      }
      if (samples < kMinSamples || missed > kMaxMissedShare * samples) continue;
      // The band crosses no bond, and runs clear of the rims of the bonds other than its ends'.
      auto ownBond = [&](const Skeleton::Vertex &eb, const Skeleton::Vertex &ef) {
        return (pAtom && (eb == p.vertex || ef == p.vertex)) ||
               (qAtom && (eb == q.vertex || ef == q.vertex));
      };
      bool clear = true;
      for (const Skeleton::Edge &e : edges) {
        const Skeleton::Vertex eb = m.getBondBegin(e), ef = m.getBondEnd(e);
        if (ownBond(eb, ef)) continue;
        const Vec2d from = m.getVertexPos(eb), to = m.getVertexPos(ef);
        if (Algebra::segmentsCross(pEnd, qEnd, from, to)) clear = false;
        for (double t = firstT; t <= lastT && clear; t += 1 / way)
          clear = Algebra::distance2segment(place(t), from, to) > reach + kBondClearance;
        if (!clear) break;
      }
      if (!clear) continue;
      const double darkness = GreyProfile::median(cores);
      size_t narrow = i, wide = j;
      if (centre(p) && centre(q)) {
        // Either end could be the centre: the band's strokes grow longer towards its wide end.
        // The ink across it is summed near either end of the stretch read, a place a pixel.
        const double side = kWidthReach * bond, stretch = lastT - firstT;
        auto inkNear = [&](double from, double to) {
          double sum = 0;
          for (double t = from; t <= to; t += 1 / way)
            sum += GreyProfile::inkAcross(grey, a, b, t, side);
          return sum;
        };
        const double first = inkNear(firstT, firstT + kWidthShare * stretch);
        const double second = inkNear(lastT - kWidthShare * stretch, lastT);
        if (!(std::min(first, second) > 0) ||
            std::max(first, second) < kMinTaper * std::min(first, second))
          continue;
        if (first > second) std::swap(narrow, wide);
      } else if (!centre(p)) {
        if (!centre(q)) continue;
        std::swap(narrow, wide);
      }
      if (bondedNear(ends[narrow].vertex, ends[wide].position, kMinNeighbourGap * bond)) continue;
      bands.push_back({narrow, wide, darkness});
    }
  }

  std::sort(bands.begin(), bands.end(),
            [](const Band &a, const Band &b) { return a.darkness < b.darkness; });
  // Each end takes one band, but a label no bond reached may be the wide end of several: the
  // NH between two stereo centres.
  std::set<size_t> used, sharedWide;
  int bonded = 0;
  for (const Band &band : bands) {
    if (used.count(band.narrow) != 0 || sharedWide.count(band.narrow) != 0 ||
        used.count(band.wide) != 0)
      continue;
    used.insert(band.narrow);
    End &wide = ends[band.wide];
    if (wide.vertex.isNull() || sharedWide.count(band.wide) != 0)
      sharedWide.insert(band.wide);
    else
      used.insert(band.wide);
    if (wide.vertex.isNull()) {
      wide.vertex = m.addVertex(wide.position);
      m.getMappedLabels()[wide.vertex] = wide.label;
    }
    m.addBond(ends[band.narrow].vertex, wide.vertex, SINGLE_DOWN);
    bonded++;
  }
  return bonded;
}

std::vector<const Segment *> PaleBridges::linkedPieces(const Image &grey,
                                                       const SegmentDeque &segments,
                                                       const std::vector<const Segment *> &parts) {
  std::vector<const Segment *> linked;
  if (!grey.isInit() || parts.empty() || !hasMidTones(grey)) return linked;
  Rectangle box = parts.front()->getRectangle();
  for (const Segment *part : parts) box = Rectangle::around(box, part->getRectangle());
  const int side = std::max(box.width, box.height);
  // The pieces that may be letters beyond a band: a page of noise has thousands, and no label.
  std::vector<const Segment *> candidates;
  for (const Segment *s : segments) {
    if (std::find(parts.begin(), parts.end(), s) != parts.end()) continue;
    const int pieceSide = std::max(s->getWidth(), s->getHeight());
    if (pieceSide > kMaxLinkedPiece * side || pieceSide < kMinLinkedPiece) continue;
    const double reach = std::min(kLinkReach * side, kLinkPieceReach * pieceSide);
    if (Rectangle::distance(box, s->getRectangle()) > reach) continue;
    candidates.push_back(s);
  }
  if (candidates.size() > kMaxLinkCandidates) return linked;
  for (const Segment *s : candidates) {
    const Rectangle r = s->getRectangle();
    const double reach = std::min(kLinkReach * side, kLinkPieceReach * std::max(r.width, r.height));
    // The gap between the piece and the drawing: the drawing's ink nearest the piece's box,
    // and the piece's ink nearest that.
    double nearest = 1e300;
    Vec2d from, target;
    for (const Segment *part : parts) {
      const Rectangle pr = part->getRectangle();
      const int x0 = std::max(pr.x, static_cast<int>(std::floor(r.x - reach)));
      const int x1 =
          std::min(pr.x + pr.width - 1, static_cast<int>(std::ceil(r.x + r.width + reach)));
      const int y0 = std::max(pr.y, static_cast<int>(std::floor(r.y - reach)));
      const int y1 =
          std::min(pr.y + pr.height - 1, static_cast<int>(std::ceil(r.y + r.height + reach)));
      for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
          if (!part->isInk(x - pr.x, y - pr.y)) continue;
          const double d = Algebra::distance2rect(Vec2d(x, y), r);
          if (d < nearest) {
            nearest = d;
            target = Vec2d(x, y);
          }
        }
    }
    if (!(nearest < 1e300)) continue;
    nearest = 1e300;
    for (int py = 0; py < r.height; py++)
      for (int px = 0; px < r.width; px++) {
        if (!s->isInk(px, py)) continue;
        const Vec2d p(r.x + px, r.y + py);
        const double d = Vec2d::distance(p, target);
        if (d < nearest) {
          nearest = d;
          from = p;
        }
      }
    if (!(nearest < 1e300) || nearest < 1) continue;
    // The gap's way: darker than paper from the piece's rim over most of it; towards the
    // drawing it may fade, as a hashed wedge's smear does towards its narrow end.
    int samples = 0, missed = 0;
    for (double t = 0; t <= kLinkedStretch; t += 1 / nearest) {
      if (t * nearest < kLinkEndGap) continue;
      samples++;
      if (GreyProfile::darkestAcross(grey, from, target, t, kLinkReachAcross) >= kMaxBandLevel)
        missed++;
    }
    if (samples >= kMinSamples && missed <= kMaxMissedShare * samples) linked.push_back(s);
  }
  return linked;
}

}  // namespace varlo
