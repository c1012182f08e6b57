#include "graph/triple_bond_maker.h"

#include <set>
#include <utility>

#include "vector/algebra.h"

namespace varlo {

namespace {

// A longest line reaching beyond the others by more than this share of the average bond length
// keeps the rest as single bonds.
constexpr double kOverhangFactor = 0.25;
constexpr int kAllIntact = 3;

Vec2d meanOf(const Vec2d &a, const Vec2d &b, const Vec2d &c) {
  return Vec2d((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3);
}

}  // namespace

TripleBondMaker::TripleBondMaker(Skeleton &skeleton)
    : _skeleton(skeleton), _avgBondLength(skeleton.getAvgBondLength()) {}

TripleBondMaker::~TripleBondMaker() = default;

BondMakerResult TripleBondMaker::_validateVertices() const {
  const Skeleton::Edge *bonds[3] = {&_first, &_second, &_third};
  const Skeleton::Vertex *ends[3][2] = {{&_v1b, &_v1e}, {&_v2b, &_v2e}, {&_v3b, &_v3e}};
  BondMakerResult result;
  int intact = 0;
  for (int i = 0; i < 3; i++) {
    if (!_skeleton.containsVertex(*ends[i][0]) || !_skeleton.containsVertex(*ends[i][1])) continue;
    if (intact < 2) result.edges[intact] = *bonds[i];
    intact++;
  }
  result.count = intact;
  if (intact == kAllIntact) result.edges = {_empty, _empty};
  return result;
}

BondMakerResult TripleBondMaker::operator()(const EdgeTriple &triple) {
  _first = triple[0];
  _second = triple[1];
  _third = triple[2];
  _v1b = _skeleton.getBondBegin(_first);
  _v1e = _skeleton.getBondEnd(_first);
  _v2b = _skeleton.getBondBegin(_second);
  _v2e = _skeleton.getBondEnd(_second);
  _v3b = _skeleton.getBondBegin(_third);
  _v3e = _skeleton.getBondEnd(_third);

  BondMakerResult validated = _validateVertices();
  if (validated.count != kAllIntact) return validated;

  // Looked up again by their ends: an earlier maker of the same pass may have removed a line,
  // and a removed edge's record must not be read.
  const Skeleton::Edge first = _skeleton.findEdge(_v1b, _v1e);
  const Skeleton::Edge second = _skeleton.findEdge(_v2b, _v2e);
  const Skeleton::Edge third = _skeleton.findEdge(_v3b, _v3e);
  if (first.isNull() || second.isNull() || third.isNull() || first == second || first == third ||
      second == third)
    return BondMakerResult();
  _first = first;
  _second = second;
  _third = third;

  const Vec2d p1b = _skeleton.getVertexPos(_v1b), p1e = _skeleton.getVertexPos(_v1e);
  Vec2d p2b = _skeleton.getVertexPos(_v2b), p2e = _skeleton.getVertexPos(_v2e);
  Vec2d p3b = _skeleton.getVertexPos(_v3b), p3e = _skeleton.getVertexPos(_v3e);

  if (Vec2d::distance(p1b, p2e) < Vec2d::distance(p1b, p2b)) {
    std::swap(_v2b, _v2e);
    std::swap(p2b, p2e);
  }
  if (Vec2d::distance(p2b, p3e) < Vec2d::distance(p2b, p3b)) {
    std::swap(_v3b, _v3e);
    std::swap(p3b, p3e);
  }

  const std::pair<Vec2d, Vec2d> q = Algebra::segmentProjection(p2b, p2e, p1b, p1e);
  const double overhangB = Vec2d::distance(p1b, q.first);
  const double overhangE = Vec2d::distance(q.second, p1e);

  _skeleton.removeBond(_first);
  _skeleton.removeBond(_second);
  _skeleton.removeBond(_third);

  const double w = kOverhangFactor * _avgBondLength;
  std::set<Skeleton::Vertex> removal;
  BondMakerResult result;
  if (overhangB > w || overhangE > w) {
    removal = {_v2b, _v2e, _v3b, _v3e};
    result = splitLongLine(_skeleton, _v1b, _v1e, q, overhangB > w, overhangE > w, TRIPLE);
  } else {
    const Vec2d mb = meanOf(p1b, p2b, p3b), me = meanOf(p1e, p2e, p3e);
    const Skeleton::Vertex nb = _skeleton.addVertex(mb);
    const Skeleton::Vertex ne = _skeleton.addVertex(me);
    // The line whose begin lies nearest the mean keeps its links to the rest of the molecule;
    // on equal distances the later line wins.
    const Skeleton::Vertex *chosenB = &_v2b, *chosenE = &_v2e;
    double nearest = Vec2d::distance(mb, p2b);
    if (nearest > Vec2d::distance(mb, p1b)) {
      chosenB = &_v1b;
      chosenE = &_v1e;
      nearest = Vec2d::distance(mb, p1b);
    }
    if (Vec2d::distance(mb, p3b) < nearest) {
      chosenB = &_v3b;
      chosenE = &_v3e;
    }
    _skeleton._reconnectBonds(*chosenB, nb);
    _skeleton._reconnectBonds(*chosenE, ne);
    removal = {_v1b, _v1e, _v2b, _v2e, _v3b, _v3e};
    _skeleton.addBond(nb, ne, TRIPLE);
  }

  for (const Skeleton::Vertex &v : removal)
    if (_skeleton.getDegree(v) == 0) _skeleton.removeVertex(v);
  return result;
}

}  // namespace varlo
