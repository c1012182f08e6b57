#include "graph/multiple_bond_checker.h"

#include <algorithm>
#include <utility>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// Lines of a multiple bond lie closer together, relative to the bond length, in drawings with
// long bonds.
constexpr double kLongBondsLimit = 125;
constexpr double kMiddleBondsLimit = 85;
constexpr double kLongBondsGapFactor = 0.175;
constexpr double kMiddleBondsGapFactor = 0.3;
constexpr double kShortBondsGapFactor = 0.4;
// Below this share of the average bond length two lines are one line cut in two.
constexpr double kMinLinesOffset = 0.09;
// The middle of the short line must project well inside the long one.
constexpr double kInsideFactor = 0.98;
// The degree sum of two free lines: each of their four ends has one bond.
constexpr int kFreeLinesDegreeSum = 4;

Vec2d middleOf(const Vec2d &a, const Vec2d &b) {
  Vec2d m;
  m.middle(a, b);
  return m;
}

}  // namespace

MultipleBondChecker::MultipleBondChecker(const Skeleton &skeleton)
    : _skeleton(skeleton), _avgBondLength(skeleton.getAvgBondLength()) {
  _parLinesEps = getSettings()[keys::kParLinesEps].doubleValue;
  if (_avgBondLength > kLongBondsLimit)
    _gapFactor = kLongBondsGapFactor;
  else if (_avgBondLength > kMiddleBondsLimit)
    _gapFactor = kMiddleBondsGapFactor;
  else
    _gapFactor = kShortBondsGapFactor;
}

bool MultipleBondChecker::checkDouble(const Skeleton::Edge &first, const Skeleton::Edge &second) {
  _first = first;
  _second = second;
  _v1b = _skeleton.getBondBegin(first);
  _v1e = _skeleton.getBondEnd(first);
  _v2b = _skeleton.getBondBegin(second);
  _v2e = _skeleton.getBondEnd(second);
  _p1b = _skeleton.getVertexPos(_v1b);
  _p1e = _skeleton.getVertexPos(_v1e);
  _p2b = _skeleton.getVertexPos(_v2b);
  _p2e = _skeleton.getVertexPos(_v2e);
  _bond1 = _skeleton.getBondInfo(first);
  _bond2 = _skeleton.getBondInfo(second);

  if (!Algebra::segmentsParallel(_p1b, _p1e, _p2b, _p2e, _parLinesEps)) return false;

  const bool firstIsShort = !(_bond1.length > _bond2.length);
  const Vec2d &shortB = firstIsShort ? _p1b : _p2b;
  const Vec2d &shortE = firstIsShort ? _p1e : _p2e;
  const Vec2d &longB = firstIsShort ? _p2b : _p1b;
  const Vec2d &longE = firstIsShort ? _p2e : _p1e;
  const std::pair<Vec2d, Vec2d> projected =
      Algebra::segmentProjection(shortB, shortE, longB, longE);
  const Vec2d m = middleOf(shortB, shortE);
  const Vec2d mp = middleOf(projected.first, projected.second);
  const double toLong = Algebra::distance2segment(m, longB, longE);
  const double toLongBegin = Vec2d::distance(m, longB);
  const double toLongEnd = Vec2d::distance(m, longE);

  if (Vec2d::distance(_p1b, _p2b) + Vec2d::distance(_p1e, _p2e) >
      Vec2d::distance(_p1e, _p2b) + Vec2d::distance(_p1b, _p2e)) {
    std::swap(_v2b, _v2e);
    std::swap(_p2b, _p2e);
  }

  // Lines meeting end to end continue each other.
  if (_v1e == _v2b || _v1b == _v2e) return false;

  if (_v1e != _v2e && _v2b != _v1b) {
    // Crosswise links make a ring, not a double bond.
    if (!_skeleton.findEdge(_v1b, _v2e).isNull()) return false;
    if (!_skeleton.findEdge(_v1e, _v2b).isNull()) return false;
    if (Vec2d::distance(m, mp) < kMinLinesOffset * _avgBondLength) return false;
  }

  const double dMin = std::min(toLongBegin, toLongEnd), dMax = std::max(toLongBegin, toLongEnd);
  if (!(toLong < kInsideFactor * dMin && toLong < kInsideFactor * dMax)) return false;

  // On equal lengths the second line counts as the short one here.
  const bool firstIsShorter = _bond2.length > _bond1.length;
  const Vec2d &sB = firstIsShorter ? _p1b : _p2b;
  const Vec2d &sE = firstIsShorter ? _p1e : _p2e;
  const Vec2d &lB = firstIsShorter ? _p2b : _p1b;
  const Vec2d &lE = firstIsShorter ? _p2e : _p1e;
  const double gap =
      (Algebra::distance2segment(sB, lB, lE) + Algebra::distance2segment(sE, lB, lE)) / 2;
  return gap <= _gapFactor * _avgBondLength;
}

bool MultipleBondChecker::checkTriple(const Skeleton::Edge &third) {
  _third = third;
  _v3b = _skeleton.getBondBegin(third);
  _v3e = _skeleton.getBondEnd(third);
  _p3b = _skeleton.getVertexPos(_v3b);
  _p3e = _skeleton.getVertexPos(_v3e);
  _bond3 = _skeleton.getBondInfo(third);

  if (!Algebra::segmentsParallel(_p3b, _p3e, _p1b, _p1e, _parLinesEps) &&
      !Algebra::segmentsParallel(_p3b, _p3e, _p2b, _p2e, _parLinesEps))
    return false;

  // One reference point on each of the pair's lines, both at their common stretch.
  Vec2d r1, r2;
  if (_bond1.length > _bond2.length) {
    const std::pair<Vec2d, Vec2d> q = Algebra::segmentProjection(_p2b, _p2e, _p1b, _p1e);
    r1 = middleOf(q.first, q.second);
    r2 = middleOf(_p2b, _p2e);
  } else {
    const std::pair<Vec2d, Vec2d> q = Algebra::segmentProjection(_p1b, _p1e, _p2b, _p2e);
    r2 = middleOf(q.first, q.second);
    r1 = middleOf(_p1b, _p1e);
  }
  const double d1 = Algebra::distance2segment(r1, _p3b, _p3e);
  const double d2 = Algebra::distance2segment(r2, _p3b, _p3e);

  // The line nearer to the third one is the middle line.
  const bool firstIsMiddle = d2 > d1;
  const double d = firstIsMiddle ? d1 : d2;
  const Skeleton::Vertex &middleB = firstIsMiddle ? _v1b : _v2b;
  const Skeleton::Vertex &middleE = firstIsMiddle ? _v1e : _v2e;
  const Skeleton::Vertex &outerB = firstIsMiddle ? _v2b : _v1b;
  const Skeleton::Vertex &outerE = firstIsMiddle ? _v2e : _v1e;

  int degreeSum = _skeleton.getDegree(_v3b) + _skeleton.getDegree(_v3e) +
                  _skeleton.getDegree(outerB) + _skeleton.getDegree(outerE);
  if (degreeSum != kFreeLinesDegreeSum) {
    // The outer lines may touch the middle line at one end, but must be free at the other;
    // such a touching end counts as free.
    auto freeEnd = [&](const Skeleton::Vertex &b, const Skeleton::Vertex &e) {
      Skeleton::Vertex other;
      if (_skeleton.getDegree(b) == 1)
        other = e;
      else if (_skeleton.getDegree(e) == 1)
        other = b;
      else
        return false;
      if (other == middleB || other == middleE) degreeSum += 1 - _skeleton.getDegree(other);
      return true;
    };
    if (!freeEnd(_v3b, _v3e)) return false;
    if (!freeEnd(outerB, outerE)) return false;
    if (degreeSum != kFreeLinesDegreeSum) return false;
  }
  return d <= _gapFactor * _avgBondLength;
}

bool DoubleBondComparator::operator()(const EdgePair &a, const EdgePair &b) const {
  const double meanA =
      (_skeleton.getBondInfo(a.first).length + _skeleton.getBondInfo(a.second).length) / 2;
  const double meanB =
      (_skeleton.getBondInfo(b.first).length + _skeleton.getBondInfo(b.second).length) / 2;
  return meanA > meanB;
}

}  // namespace varlo
