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
// With own lengths, the widest spacing of a long bond's lines as a share of its longer line.
constexpr double kOwnLengthGapFactor = 0.2;
// With own lengths, the widest spacing of a free line beside a bond between two atoms, as a
// share of that bond: some drawings set a ring's inner lines as far in as a third of the bond,
// and where the bonds of labels (their hyphens, their stubs) are short, the average bond
// length puts such lines too far apart.
constexpr double kFreeLineGapFactor = 1.0 / 3;
// The degree sum of two free lines: each of their four ends has one bond.
constexpr int kFreeLinesDegreeSum = 4;

Vec2d middleOf(const Vec2d &a, const Vec2d &b) {
  Vec2d m;
  m.middle(a, b);
  return m;
}

}  // namespace

MultipleBondChecker::MultipleBondChecker(const Skeleton &skeleton, bool ownLengths,
                                         bool attachedMiddles)
    : _skeleton(skeleton),
      _gapFactor(gapFactor(skeleton.getAvgBondLength())),
      _avgBondLength(skeleton.getAvgBondLength()),
      _ownLengths(ownLengths),
      _attachedMiddles(attachedMiddles),
      _reach(_gapFactor * _avgBondLength) {
  _parLinesEps = getSettings()[keys::kParLinesEps].doubleValue;
  if (_ownLengths)
    for (const Skeleton::Edge &e : skeleton.getEdges()) {
      const double length = skeleton.getBondInfo(e).length;
      _reach = std::max(_reach, kOwnLengthGapFactor * length);
      _freeLineReach = std::max(_freeLineReach, kFreeLineGapFactor * length);
    }
}

double MultipleBondChecker::reachFor(const Skeleton::Edge &e) const {
  if (!_ownLengths) return _reach;
  const int begin = _skeleton.getDegree(_skeleton.getBondBegin(e));
  const int end = _skeleton.getDegree(_skeleton.getBondEnd(e));
  // A free line's bond may be the longest; a bond between two atoms has free lines shorter
  // than itself beside it.
  if (begin == 1 && end == 1) return std::max(_reach, _freeLineReach);
  if (begin > 1 && end > 1)
    return std::max(_reach, kFreeLineGapFactor * _skeleton.getBondInfo(e).length);
  return _reach;
}

double MultipleBondChecker::gapFactor(double avgBondLength) {
  if (avgBondLength > kLongBondsLimit) return kLongBondsGapFactor;
  if (avgBondLength > kMiddleBondsLimit) return kMiddleBondsGapFactor;
  return kShortBondsGapFactor;
}

double MultipleBondChecker::minLinesOffset(double avgBondLength) {
  return kMinLinesOffset * avgBondLength;
}

bool MultipleBondChecker::checkDouble(const Skeleton::Edge &first, const Skeleton::Edge &second) {
  _line1 = BondLine::endsOf(_skeleton, first);
  _line2 = BondLine::endsOf(_skeleton, second);
  _line1.measure(_skeleton);
  _line2.measure(_skeleton);

  if (!Algebra::segmentsParallel(_line1.pb, _line1.pe, _line2.pb, _line2.pe, _parLinesEps))
    return false;

  const bool firstIsShort = !(_line1.bond.length > _line2.bond.length);
  const Vec2d &shortB = firstIsShort ? _line1.pb : _line2.pb;
  const Vec2d &shortE = firstIsShort ? _line1.pe : _line2.pe;
  const Vec2d &longB = firstIsShort ? _line2.pb : _line1.pb;
  const Vec2d &longE = firstIsShort ? _line2.pe : _line1.pe;
  const std::pair<Vec2d, Vec2d> projected =
      Algebra::segmentProjection(shortB, shortE, longB, longE);
  const Vec2d m = middleOf(shortB, shortE);
  const Vec2d mp = middleOf(projected.first, projected.second);
  const double toLong = Algebra::distance2segment(m, longB, longE);
  const double toLongBegin = Vec2d::distance(m, longB);
  const double toLongEnd = Vec2d::distance(m, longE);

  alignWith(_line1, _line2);

  // Lines meeting end to end continue each other.
  if (_line1.e == _line2.b || _line1.b == _line2.e) return false;

  if (_line1.e != _line2.e && _line2.b != _line1.b) {
    // Crosswise links make a ring, not a double bond.
    if (!_skeleton.findEdge(_line1.b, _line2.e).isNull()) return false;
    if (!_skeleton.findEdge(_line1.e, _line2.b).isNull()) return false;
    if (Vec2d::distance(m, mp) < minLinesOffset(_avgBondLength)) return false;
  }

  const double dMin = std::min(toLongBegin, toLongEnd), dMax = std::max(toLongBegin, toLongEnd);
  if (!(toLong < kInsideFactor * dMin && toLong < kInsideFactor * dMax)) return false;

  // On equal lengths the second line counts as the short one here.
  const bool firstIsShorter = _line2.bond.length > _line1.bond.length;
  const Vec2d &sB = firstIsShorter ? _line1.pb : _line2.pb;
  const Vec2d &sE = firstIsShorter ? _line1.pe : _line2.pe;
  const Vec2d &lB = firstIsShorter ? _line2.pb : _line1.pb;
  const Vec2d &lE = firstIsShorter ? _line2.pe : _line1.pe;
  const double gap =
      (Algebra::distance2segment(sB, lB, lE) + Algebra::distance2segment(sE, lB, lE)) / 2;
  double limit = _gapFactor * _avgBondLength;
  if (_ownLengths) {
    const double longer = std::max(_line1.bond.length, _line2.bond.length);
    limit = std::max(limit, kOwnLengthGapFactor * longer);
    const BondLine &shortLine = firstIsShorter ? _line1 : _line2;
    const BondLine &longLine = firstIsShorter ? _line2 : _line1;
    if (_skeleton.getDegree(shortLine.b) == 1 && _skeleton.getDegree(shortLine.e) == 1 &&
        _skeleton.getDegree(longLine.b) > 1 && _skeleton.getDegree(longLine.e) > 1)
      limit = std::max(limit, kFreeLineGapFactor * longer);
  }
  return gap <= limit;
}

bool MultipleBondChecker::checkTriple(const Skeleton::Edge &third) {
  _line3 = BondLine::endsOf(_skeleton, third);
  _line3.measure(_skeleton);

  if (!Algebra::segmentsParallel(_line3.pb, _line3.pe, _line1.pb, _line1.pe, _parLinesEps) &&
      !Algebra::segmentsParallel(_line3.pb, _line3.pe, _line2.pb, _line2.pe, _parLinesEps))
    return false;

  // One reference point on each of the pair's lines, both at their common stretch.
  Vec2d r1, r2;
  if (_line1.bond.length > _line2.bond.length) {
    const std::pair<Vec2d, Vec2d> q =
        Algebra::segmentProjection(_line2.pb, _line2.pe, _line1.pb, _line1.pe);
    r1 = middleOf(q.first, q.second);
    r2 = middleOf(_line2.pb, _line2.pe);
  } else {
    const std::pair<Vec2d, Vec2d> q =
        Algebra::segmentProjection(_line1.pb, _line1.pe, _line2.pb, _line2.pe);
    r2 = middleOf(q.first, q.second);
    r1 = middleOf(_line1.pb, _line1.pe);
  }
  const double d1 = Algebra::distance2segment(r1, _line3.pb, _line3.pe);
  const double d2 = Algebra::distance2segment(r2, _line3.pb, _line3.pe);

  const double limit = _gapFactor * _avgBondLength;
  if (_attachedMiddles && d1 <= limit && d2 <= limit) {
    // The third line between the pair's is the middle one (a nitrile's, run on from the wedge
    // before it): the pair's lines are the outer ones and must be free.
    const auto side = [&](const Vec2d &r) {
      return (_line3.pe.x - _line3.pb.x) * (r.y - _line3.pb.y) -
             (_line3.pe.y - _line3.pb.y) * (r.x - _line3.pb.x);
    };
    const int outerDegrees = _skeleton.getDegree(_line1.b) + _skeleton.getDegree(_line1.e) +
                             _skeleton.getDegree(_line2.b) + _skeleton.getDegree(_line2.e);
    if (side(r1) * side(r2) < 0 && outerDegrees == kFreeLinesDegreeSum) return true;
  }

  // The line nearer to the third one is the middle line.
  const bool firstIsMiddle = d2 > d1;
  const double d = firstIsMiddle ? d1 : d2;
  const Skeleton::Vertex &middleB = firstIsMiddle ? _line1.b : _line2.b;
  const Skeleton::Vertex &middleE = firstIsMiddle ? _line1.e : _line2.e;
  const Skeleton::Vertex &outerB = firstIsMiddle ? _line2.b : _line1.b;
  const Skeleton::Vertex &outerE = firstIsMiddle ? _line2.e : _line1.e;

  int degreeSum = _skeleton.getDegree(_line3.b) + _skeleton.getDegree(_line3.e) +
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
    if (!freeEnd(_line3.b, _line3.e)) return false;
    if (!freeEnd(outerB, outerE)) return false;
    if (degreeSum != kFreeLinesDegreeSum) return false;
  }
  return d <= limit;
}

bool DoubleBondComparator::operator()(const EdgePair &a, const EdgePair &b) const {
  const double meanA =
      (_skeleton.getBondInfo(a.first).length + _skeleton.getBondInfo(a.second).length) / 2;
  const double meanB =
      (_skeleton.getBondInfo(b.first).length + _skeleton.getBondInfo(b.second).length) / 2;
  return meanA > meanB;
}

}  // namespace varlo
