#include "graph/double_bond_maker.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "vector/algebra.h"

namespace varlo {

namespace {

// Lines whose lengths differ by less than this share of the average bond length are one bond.
constexpr double kSimilarLengthFactor = 0.6;
// A long line reaching beyond the short one by more than this share keeps the rest as single
// bonds.
constexpr double kOverhangFactor = 0.3;
constexpr int kHardFailureCode = 177;
// An inner line's ends stop short of the two atoms by about as much at either end: by lengths
// that differ by at most this share of the bond.
constexpr double kInnerLineImbalance = 0.2;

}  // namespace

DoubleBondMaker::DoubleBondMaker(Skeleton &skeleton, bool innerLines)
    : _skeleton(skeleton), _avgBondLength(skeleton.getAvgBondLength()), _innerLines(innerLines) {}

DoubleBondMaker::~DoubleBondMaker() = default;

BondMakerResult DoubleBondMaker::operator()(const EdgePair &pair) {
  _line1 = BondLine::endsOf(_skeleton, pair.first);
  _line2 = BondLine::endsOf(_skeleton, pair.second);

  BondMakerResult validated = _validateVertices();
  if (validated.count != 2) return validated;

  // Both lines are looked up again by their ends: an earlier maker of the same pass may have
  // removed one, and a removed edge's record must not be read.
  const Skeleton::Edge first = _skeleton.findEdge(_line1.b, _line1.e);
  const Skeleton::Edge second = _skeleton.findEdge(_line2.b, _line2.e);
  if (first.isNull() || second.isNull() || first == second) return BondMakerResult();
  _line1.edge = first;
  _line2.edge = second;

  _line1.measure(_skeleton);
  _line2.measure(_skeleton);
  alignWith(_line1, _line2);

  // The better connected ends become the begins.
  if (_skeleton.getDegree(_line1.b) < _skeleton.getDegree(_line1.e) &&
      _skeleton.getDegree(_line2.b) < _skeleton.getDegree(_line2.e)) {
    _line1.flip();
    _line2.flip();
  }

  _disconnect(_line1.b, _line2.b);
  _disconnect(_line1.e, _line2.e);

  if (_line1.bond.length - _line2.bond.length < kSimilarLengthFactor * _avgBondLength ||
      (_innerLines && _isInnerLine()))
    return _simple();
  return _hard();
}

BondMakerResult DoubleBondMaker::_validateVertices() const {
  const bool firstIntact = _skeleton.containsVertex(_line1.b) && _skeleton.containsVertex(_line1.e);
  const bool secondIntact =
      _skeleton.containsVertex(_line2.b) && _skeleton.containsVertex(_line2.e);
  BondMakerResult result;
  if (firstIntact) result.edges[result.count++] = _line1.edge;
  if (secondIntact) result.edges[result.count++] = _line2.edge;
  return result;
}

bool DoubleBondMaker::_isPairEdge(const Skeleton::Edge &edge) const {
  return edge == _line1.edge || edge == _line2.edge;
}

void DoubleBondMaker::_disconnect(const Skeleton::Vertex &a, const Skeleton::Vertex &b) {
  // Lines that share this end (a narrow V) have nothing to cut, and every common neighbour
  // would be reached through the pair's own edges.
  if (a == b) return;
  const Skeleton::Edge direct = _skeleton.findEdge(a, b);
  if (!direct.isNull() && !_isPairEdge(direct)) _skeleton.removeBond(direct);

  std::vector<Skeleton::Vertex> common;
  for (const Skeleton::Edge &toW : _skeleton.getIncidentEdges(a)) {
    if (_isPairEdge(toW)) continue;
    const Skeleton::Vertex w = _skeleton.getOtherEnd(toW, a);
    const Skeleton::Edge fromW = _skeleton.findEdge(w, b);
    if (!fromW.isNull() && !_isPairEdge(fromW)) common.push_back(w);
  }
  for (const Skeleton::Vertex &w : common) {
    _skeleton.removeBond(a, w);
    _skeleton.removeBond(w, b);
  }
}

bool DoubleBondMaker::_isInnerLine() const {
  if (_skeleton.getDegree(_line2.b) != 1 || _skeleton.getDegree(_line2.e) != 1) return false;
  if (_skeleton.getDegree(_line1.b) < 2 || _skeleton.getDegree(_line1.e) < 2) return false;
  const std::pair<Vec2d, Vec2d> q =
      Algebra::segmentProjection(_line2.pb, _line2.pe, _line1.pb, _line1.pe);
  const double overhangB = Vec2d::distance(_line1.pb, q.first);
  const double overhangE = Vec2d::distance(_line1.pe, q.second);
  return std::fabs(overhangB - overhangE) <= kInnerLineImbalance * _line1.bond.length;
}

BondMakerResult DoubleBondMaker::_simple() {
  const int i = _skeleton.getDegree(_line1.b), j = _skeleton.getDegree(_line1.e);
  const int k = _skeleton.getDegree(_line2.b), l = _skeleton.getDegree(_line2.e);
  const bool firstFree = i == 1 && j == 1, secondFree = k == 1 && l == 1;

  if (!firstFree && secondFree) {
    _skeleton.removeBond(_line2.edge);
    _skeleton.removeVertex(_line2.b);
    _skeleton.removeVertex(_line2.e);
    _skeleton.setBondType(_line1.edge, DOUBLE);
  } else if (firstFree == secondFree) {
    Vec2d mb, me;
    mb.middle(_line1.pb, _line2.pb);
    me.middle(_line1.pe, _line2.pe);
    _skeleton.removeBond(_line1.edge);
    _skeleton.removeBond(_line2.edge);
    const Skeleton::Vertex nb = _skeleton.addVertex(mb);
    const Skeleton::Vertex ne = _skeleton.addVertex(me);
    _skeleton._reconnectBonds(_line1.b, nb);
    _skeleton._reconnectBonds(_line2.b, nb);
    _skeleton._reconnectBonds(_line1.e, ne);
    _skeleton._reconnectBonds(_line2.e, ne);
    // A set, so that an end shared by both lines is removed once.
    const std::set<Skeleton::Vertex> ends = {_line1.b, _line2.b, _line1.e, _line2.e};
    for (const Skeleton::Vertex &v : ends)
      if (_skeleton.getDegree(v) == 0) _skeleton.removeVertex(v);
    _skeleton.addBond(nb, ne, DOUBLE);
  } else {
    _skeleton.removeBond(_line1.edge);
    _skeleton.removeVertex(_line1.b);
    _skeleton.removeVertex(_line1.e);
    _skeleton.setBondType(_line2.edge, DOUBLE);
  }
  return BondMakerResult();
}

BondMakerResult DoubleBondMaker::_hard() {
  if (_skeleton.getDegree(_line2.b) + _skeleton.getDegree(_line2.e) != 2) return BondMakerResult();

  const std::pair<Vec2d, Vec2d> q =
      Algebra::segmentProjection(_line2.pb, _line2.pe, _line1.pb, _line1.pe);
  const double overhangB = Vec2d::distance(_line1.pb, q.first);
  const double overhangE = Vec2d::distance(_line1.pe, q.second);

  _skeleton.removeBond(_line1.edge);
  _skeleton.removeBond(_line2.edge);
  if (_line2.b != _line1.b) _skeleton.removeVertex(_line2.b);
  if (_line2.e != _line1.e) _skeleton.removeVertex(_line2.e);

  const double w = kOverhangFactor * _avgBondLength;
  if (overhangB <= w && overhangE <= w)
    throw LogicException("DoubleBondMake::_hard:%d", kHardFailureCode);
  return splitLongLine(_skeleton, _line1.b, _line1.e, q, overhangB > w, overhangE > w, DOUBLE);
}

}  // namespace varlo
