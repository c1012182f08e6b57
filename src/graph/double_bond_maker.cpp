#include "graph/double_bond_maker.h"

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

}  // namespace

DoubleBondMaker::DoubleBondMaker(Skeleton &skeleton)
    : _skeleton(skeleton), _avgBondLength(skeleton.getAvgBondLength()) {}

DoubleBondMaker::~DoubleBondMaker() = default;

BondMakerResult DoubleBondMaker::operator()(const EdgePair &pair) {
  _first = pair.first;
  _second = pair.second;
  _v1b = _skeleton.getBondBegin(_first);
  _v1e = _skeleton.getBondEnd(_first);
  _v2b = _skeleton.getBondBegin(_second);
  _v2e = _skeleton.getBondEnd(_second);

  BondMakerResult validated = _validateVertices();
  if (validated.count != 2) return validated;

  // Both lines are looked up again by their ends: an earlier maker of the same pass may have
  // removed one, and a removed edge's record must not be read.
  const Skeleton::Edge first = _skeleton.findEdge(_v1b, _v1e);
  const Skeleton::Edge second = _skeleton.findEdge(_v2b, _v2e);
  if (first.isNull() || second.isNull() || first == second) return BondMakerResult();
  _first = first;
  _second = second;

  _p1b = _skeleton.getVertexPos(_v1b);
  _p1e = _skeleton.getVertexPos(_v1e);
  _p2b = _skeleton.getVertexPos(_v2b);
  _p2e = _skeleton.getVertexPos(_v2e);
  _bond1 = _skeleton.getBondInfo(_first);
  _bond2 = _skeleton.getBondInfo(_second);

  if (Vec2d::distance(_p1b, _p2b) + Vec2d::distance(_p1e, _p2e) >
      Vec2d::distance(_p1e, _p2b) + Vec2d::distance(_p1b, _p2e)) {
    std::swap(_v2b, _v2e);
    std::swap(_p2b, _p2e);
  }

  // The better connected ends become the begins.
  if (_skeleton.getDegree(_v1b) < _skeleton.getDegree(_v1e) &&
      _skeleton.getDegree(_v2b) < _skeleton.getDegree(_v2e)) {
    std::swap(_v1b, _v1e);
    std::swap(_p1b, _p1e);
    std::swap(_v2b, _v2e);
    std::swap(_p2b, _p2e);
  }

  _disconnect(_v1b, _v2b);
  _disconnect(_v1e, _v2e);

  if (_bond1.length - _bond2.length < kSimilarLengthFactor * _avgBondLength) return _simple();
  return _hard();
}

BondMakerResult DoubleBondMaker::_validateVertices() const {
  const bool firstIntact = _skeleton.containsVertex(_v1b) && _skeleton.containsVertex(_v1e);
  const bool secondIntact = _skeleton.containsVertex(_v2b) && _skeleton.containsVertex(_v2e);
  BondMakerResult result;
  if (firstIntact) result.edges[result.count++] = _first;
  if (secondIntact) result.edges[result.count++] = _second;
  return result;
}

bool DoubleBondMaker::_isPairEdge(const Skeleton::Edge &edge) const {
  return edge == _first || edge == _second;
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

BondMakerResult DoubleBondMaker::_simple() {
  const int i = _skeleton.getDegree(_v1b), j = _skeleton.getDegree(_v1e);
  const int k = _skeleton.getDegree(_v2b), l = _skeleton.getDegree(_v2e);
  const bool firstFree = i == 1 && j == 1, secondFree = k == 1 && l == 1;

  if (!firstFree && secondFree) {
    _skeleton.removeBond(_second);
    _skeleton.removeVertex(_v2b);
    _skeleton.removeVertex(_v2e);
    _skeleton.setBondType(_first, DOUBLE);
  } else if (firstFree == secondFree) {
    Vec2d mb, me;
    mb.middle(_p1b, _p2b);
    me.middle(_p1e, _p2e);
    _skeleton.removeBond(_first);
    _skeleton.removeBond(_second);
    const Skeleton::Vertex nb = _skeleton.addVertex(mb);
    const Skeleton::Vertex ne = _skeleton.addVertex(me);
    _skeleton._reconnectBonds(_v1b, nb);
    _skeleton._reconnectBonds(_v2b, nb);
    _skeleton._reconnectBonds(_v1e, ne);
    _skeleton._reconnectBonds(_v2e, ne);
    // A set, so that an end shared by both lines is removed once.
    const std::set<Skeleton::Vertex> ends = {_v1b, _v2b, _v1e, _v2e};
    for (const Skeleton::Vertex &v : ends)
      if (_skeleton.getDegree(v) == 0) _skeleton.removeVertex(v);
    _skeleton.addBond(nb, ne, DOUBLE);
  } else {
    _skeleton.removeBond(_first);
    _skeleton.removeVertex(_v1b);
    _skeleton.removeVertex(_v1e);
    _skeleton.setBondType(_second, DOUBLE);
  }
  return BondMakerResult();
}

BondMakerResult DoubleBondMaker::_hard() {
  if (_skeleton.getDegree(_v2b) + _skeleton.getDegree(_v2e) != 2) return BondMakerResult();

  const std::pair<Vec2d, Vec2d> q = Algebra::segmentProjection(_p2b, _p2e, _p1b, _p1e);
  const double overhangB = Vec2d::distance(_p1b, q.first);
  const double overhangE = Vec2d::distance(_p1e, q.second);

  _skeleton.removeBond(_first);
  _skeleton.removeBond(_second);
  if (_v2b != _v1b) _skeleton.removeVertex(_v2b);
  if (_v2e != _v1e) _skeleton.removeVertex(_v2e);

  const double w = kOverhangFactor * _avgBondLength;
  if (overhangB <= w && overhangE <= w)
    throw LogicException("DoubleBondMake::_hard:%d", kHardFailureCode);
  return splitLongLine(_skeleton, _v1b, _v1e, q, overhangB > w, overhangE > w, DOUBLE);
}

}  // namespace varlo
