#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/session_manager.h"
#include "graph/double_bond_maker.h"
#include "graph/multiple_bond_checker.h"
#include "graph/skeleton.h"
#include "graph/triple_bond_maker.h"
#include "vector/cell_grid.h"

// The multiple-bond search of the clean-up: parallel single bonds become double and triple
// bonds.

namespace varlo {

namespace {

// Makers hand back pieces for another look, so the search runs in passes; it normally ends
// after a few. The cap only guards against a drawing that keeps the passes going.
constexpr int kMaxMultipleBondPasses = 1000;

// Candidate lists come from boxes widened by this margin, in pixels, beyond the exact reach of
// the tests, so rounding in the tests never drops a candidate.
constexpr double kGridMargin = 1.0;
// Cells no smaller than this, so a tiny threshold does not spread boxes over countless cells.
constexpr double kMinCellSize = 4.0;
// A middle line drawn on through its atoms reaches past the outer lines by at least this share
// of the average bond length at each end, and stands between them with their distances from it
// differing by no more than this share of their sum.
constexpr double kMiddleLineOverhang = 0.1;
constexpr double kMiddleLineImbalance = 0.35;

using Box = std::pair<Vec2d, Vec2d>;
using Edge = Skeleton::Edge;

// The box of a line, as its lowest and highest corner.
Box boxOf(const Vec2d &a, const Vec2d &b) {
  return std::make_pair(Vec2d(std::min(a.x, b.x), std::min(a.y, b.y)),
                        Vec2d(std::max(a.x, b.x), std::max(a.y, b.y)));
}

Box boxOf(const Skeleton &skeleton, const Edge &e) {
  return boxOf(skeleton.getVertexPos(skeleton.getBondBegin(e)),
               skeleton.getVertexPos(skeleton.getBondEnd(e)));
}

Box unionOf(const Box &a, const Box &b) {
  return Box(Vec2d(std::min(a.first.x, b.first.x), std::min(a.first.y, b.first.y)),
             Vec2d(std::max(a.second.x, b.second.x), std::max(a.second.y, b.second.y)));
}

// A flag per bond, false until set. Bonds are numbered one after another, so a byte per serial
// from the lowest one flagged up serves where a tree node per bond would, and is read in
// constant time.
class BondFlags {
 public:
  bool operator()(const Edge &e) const {
    const std::uint64_t s = e.serial();
    return s >= _first && s - _first < _flags.size() &&
           _flags[static_cast<std::size_t>(s - _first)];
  }

  void set(const Edge &e, bool value) {
    const std::uint64_t s = e.serial();
    if (_flags.empty()) {
      _first = s;
    } else if (s < _first) {
      _flags.insert(_flags.begin(), static_cast<std::size_t>(_first - s), 0);
      _first = s;
    }
    const std::size_t k = static_cast<std::size_t>(s - _first);
    if (k >= _flags.size()) _flags.resize(k + 1, 0);
    _flags[k] = value ? 1 : 0;
  }

 private:
  std::uint64_t _first = 0;
  std::vector<unsigned char> _flags;
};

// One pass of the search over the edges as they stand at its start. Candidates are looked up
// by place: both tests pass only for lines that come within the checker's reach of each other,
// and they are taken in edge order, so the first candidate that passes is the one a scan of
// every edge would find.
class MultipleBondPass {
 public:
  // `used` marks the lines already taken, by any pass; it goes by serial, so a bond that is
  // removed and whose memory is reused never inherits another bond's flag.
  MultipleBondPass(const Skeleton &skeleton, MultipleBondChecker &checker, BondFlags &used,
                   bool middleLines)
      : _skeleton(skeleton),
        _checker(checker),
        _used(used),
        _middleLines(middleLines),
        _edges(skeleton.getEdges()),
        _reach(checker.reach() + kGridMargin),
        _byPlace(std::isfinite(_reach) && std::isfinite(skeleton.getAvgBondLength())),
        _grid(_byPlace ? std::max({skeleton.getAvgBondLength(), 2 * _reach, kMinCellSize}) : 1.0) {
    for (std::size_t k = 0; k < _edges.size(); k++) {
      if (_byPlace) {
        const Box box = boxOf(_skeleton, _edges[k]);
        _grid.add(static_cast<int>(k), box.first, box.second);
      } else {
        _everyEdge.push_back(static_cast<int>(k));
      }
    }
  }

  // Looks for the lines that make a double or triple bond with `e`, marks them used and records
  // them, longest first.
  void examine(const Edge &e, std::vector<EdgePair> &pairs, std::vector<EdgeTriple> &triples) {
    // A piece handed back may have lost its edge to a later maker of the same pass.
    if (!_skeleton.containsEdge(e) || _used(e)) return;
    const Box boxE = boxOf(_skeleton, e);
    const Edge f = _firstNear(boxE, _checker.reachFor(e) + kGridMargin,
                              [&](const Edge &c) { return c != e && _checker.checkDouble(e, c); });
    if (f.isNull()) return;
    const bool fLonger = _lengthOf(e) < _lengthOf(f);
    const Edge longer = fLonger ? f : e, shorter = fLonger ? e : f;
    // Right after the successful checkDouble of (e, f), as checkTriple requires.
    Edge g = _firstNear(unionOf(boxE, boxOf(_skeleton, f)),
                        [&](const Edge &c) { return c != e && c != f && _checker.checkTriple(c); });
    if (g.isNull() && _middleLines)
      g = _firstNear(unionOf(boxE, boxOf(_skeleton, f)), [&](const Edge &c) {
        return c != e && c != f && _runsBetween(c, longer, shorter);
      });
    _used.set(e, true);
    _used.set(f, true);
    if (g.isNull()) {
      pairs.push_back(EdgePair(longer, shorter));
      return;
    }
    _used.set(g, true);
    EdgeTriple triple = {longer, shorter, g};
    std::stable_sort(triple.begin(), triple.end(),
                     [&](const Edge &x, const Edge &y) { return _lengthOf(x) > _lengthOf(y); });
    triples.push_back(triple);
  }

 private:
  double _lengthOf(const Edge &e) const { return _skeleton.getBondInfo(e).length; }

  // Whether `middle` runs midway between the lines `a` and `b` of a pair, parallel to them and
  // on past both their ends: the two outer lines of a triple bond whose middle line goes on
  // through its atoms into the single bonds, as some drawings draw an alkyne. The outer lines
  // then pair with each other, and the middle line, too long to pair, is no third line.
  bool _runsBetween(const Edge &middle, const Edge &a, const Edge &b) const {
    const Vec2d mb = _skeleton.getVertexPos(_skeleton.getBondBegin(middle));
    const Vec2d me = _skeleton.getVertexPos(_skeleton.getBondEnd(middle));
    const double length = Vec2d::distance(mb, me);
    if (!(length > _lengthOf(a))) return false;
    const double ux = (me.x - mb.x) / length, uy = (me.y - mb.y) / length;
    const double margin = kMiddleLineOverhang * _skeleton.getAvgBondLength();
    // The signed distances of a line's ends from the middle line, if both lie beside it.
    auto offsets = [&](const Edge &line, double &first, double &second) {
      const Vec2d ends[2] = {_skeleton.getVertexPos(_skeleton.getBondBegin(line)),
                             _skeleton.getVertexPos(_skeleton.getBondEnd(line))};
      double across[2];
      for (int k = 0; k < 2; k++) {
        const double dx = ends[k].x - mb.x, dy = ends[k].y - mb.y;
        const double along = dx * ux + dy * uy;
        if (along < margin || along > length - margin) return false;
        across[k] = dx * uy - dy * ux;
      }
      first = across[0];
      second = across[1];
      return true;
    };
    double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    if (!offsets(a, a1, a2) || !offsets(b, b1, b2)) return false;
    // Each line on one side, the two on opposite sides, each about as far off as the other.
    if (!(a1 * a2 > 0 && b1 * b2 > 0 && a1 * b1 < 0)) return false;
    const double da = 0.5 * std::fabs(a1 + a2), db = 0.5 * std::fabs(b1 + b2);
    return std::fabs(da - db) <= kMiddleLineImbalance * (da + db);
  }

  // The first free single bond near `box`, in edge order, that passes `test`.
  template <typename Test>
  Edge _firstNear(const Box &box, Test test) {
    return _firstNear(box, _reach, test);
  }
  // The same, for a test that lines `reach` away from the box may pass.
  template <typename Test>
  Edge _firstNear(const Box &box, double reach, Test test) {
    const std::vector<int> *candidates = &_everyEdge;
    if (_byPlace) {
      _grid.near(box.first, box.second, reach, _nearby);
      candidates = &_nearby;
    }
    for (int k : *candidates) {
      const Edge &candidate = _edges[static_cast<std::size_t>(k)];
      if (_skeleton.getBondType(candidate) != SINGLE || _used(candidate)) continue;
      if (test(candidate)) return candidate;
    }
    return Edge();
  }

  const Skeleton &_skeleton;
  MultipleBondChecker &_checker;
  BondFlags &_used;
  const bool _middleLines;
  const std::vector<Edge> _edges;
  const double _reach;
  const bool _byPlace;
  CellGrid _grid;
  std::vector<int> _everyEdge;
  std::vector<int> _nearby;
};

}  // namespace

void Skeleton::_findMultiple(bool middleLines) {
  DoubleBondMaker doubleMaker(*this, middleLines);
  TripleBondMaker tripleMaker(*this);
  MultipleBondChecker checker(*this, middleLines, middleLines);

  std::deque<Edge> work;
  for (const Edge &e : getEdges())
    if (getBondType(e) == SINGLE) work.push_back(e);
  BondFlags used;
  auto takeBack = [&](const BondMakerResult &result, const Edge *bonds, int bondsCount) {
    if (result.count == 0) return;
    for (int k = 0; k < bondsCount; k++) used.set(bonds[k], false);
    for (int k = 0; k < result.count; k++) work.push_back(result.edges[k]);
  };

  for (int pass = 0; !work.empty(); pass++) {
    if (pass == kMaxMultipleBondPasses) {
      getLog().print(false, "WARNING: multiple bond search stopped after %d passes", pass);
      break;
    }
    const std::size_t n = work.size();
    std::vector<EdgePair> pairs;
    std::vector<EdgeTriple> triples;
    {
      MultipleBondPass search(*this, checker, used, middleLines);
      for (std::size_t i = 0; i < n; i++) search.examine(work[i], pairs, triples);
    }
    work.erase(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n));

    // Sorted before any maker runs: a triple maker may remove lines of these pairs, whose
    // records must not be read afterwards. Lengths never change, so the order is the same.
    std::stable_sort(pairs.begin(), pairs.end(), DoubleBondComparator(*this));
    for (const EdgeTriple &triple : triples) takeBack(tripleMaker(triple), triple.data(), 3);
    for (const EdgePair &pair : pairs) {
      const Edge bonds[2] = {pair.first, pair.second};
      takeBack(doubleMaker(pair), bonds, 2);
    }
  }
}

}  // namespace varlo
