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
  const BondLine *lines[3] = {&_line1, &_line2, &_line3};
  BondMakerResult result;
  int intact = 0;
  for (int i = 0; i < 3; i++) {
    if (!_skeleton.containsVertex(lines[i]->b) || !_skeleton.containsVertex(lines[i]->e)) continue;
    if (intact < 2) result.edges[intact] = lines[i]->edge;
    intact++;
  }
  result.count = intact;
  if (intact == kAllIntact) result.edges = {_empty, _empty};
  return result;
}

BondMakerResult TripleBondMaker::operator()(const EdgeTriple &triple) {
  _line1 = BondLine::endsOf(_skeleton, triple[0]);
  _line2 = BondLine::endsOf(_skeleton, triple[1]);
  _line3 = BondLine::endsOf(_skeleton, triple[2]);

  BondMakerResult validated = _validateVertices();
  if (validated.count != kAllIntact) return validated;

  // Looked up again by their ends: an earlier maker of the same pass may have removed a line,
  // and a removed edge's record must not be read.
  const Skeleton::Edge first = _skeleton.findEdge(_line1.b, _line1.e);
  const Skeleton::Edge second = _skeleton.findEdge(_line2.b, _line2.e);
  const Skeleton::Edge third = _skeleton.findEdge(_line3.b, _line3.e);
  if (first.isNull() || second.isNull() || third.isNull() || first == second || first == third ||
      second == third)
    return BondMakerResult();
  _line1.edge = first;
  _line2.edge = second;
  _line3.edge = third;

  _line1.measure(_skeleton);
  _line2.measure(_skeleton);
  _line3.measure(_skeleton);

  // Each line begins at the end nearer the begin of the line before it.
  if (Vec2d::distance(_line1.pb, _line2.pe) < Vec2d::distance(_line1.pb, _line2.pb)) {
    _line2.flip();
  }
  if (Vec2d::distance(_line2.pb, _line3.pe) < Vec2d::distance(_line2.pb, _line3.pb)) {
    _line3.flip();
  }

  const std::pair<Vec2d, Vec2d> q =
      Algebra::segmentProjection(_line2.pb, _line2.pe, _line1.pb, _line1.pe);
  const double overhangB = Vec2d::distance(_line1.pb, q.first);
  const double overhangE = Vec2d::distance(q.second, _line1.pe);

  _skeleton.removeBond(_line1.edge);
  _skeleton.removeBond(_line2.edge);
  _skeleton.removeBond(_line3.edge);

  const double w = kOverhangFactor * _avgBondLength;
  std::set<Skeleton::Vertex> removal;
  BondMakerResult result;
  if (overhangB > w || overhangE > w) {
    removal = {_line2.b, _line2.e, _line3.b, _line3.e};
    result = splitLongLine(_skeleton, _line1.b, _line1.e, q, overhangB > w, overhangE > w, TRIPLE);
  } else {
    _mergeLines();
    removal = {_line1.b, _line1.e, _line2.b, _line2.e, _line3.b, _line3.e};
  }

  for (const Skeleton::Vertex &v : removal)
    if (_skeleton.getDegree(v) == 0) _skeleton.removeVertex(v);
  return result;
}

// The three lines become one triple bond between the means of their ends.
void TripleBondMaker::_mergeLines() {
  const Vec2d mb = meanOf(_line1.pb, _line2.pb, _line3.pb),
              me = meanOf(_line1.pe, _line2.pe, _line3.pe);
  const Skeleton::Vertex nb = _skeleton.addVertex(mb);
  const Skeleton::Vertex ne = _skeleton.addVertex(me);
  // The line whose begin lies nearest the mean keeps its links to the rest of the molecule;
  // on equal distances the later line wins.
  const Skeleton::Vertex *chosenB = &_line2.b, *chosenE = &_line2.e;
  double nearest = Vec2d::distance(mb, _line2.pb);
  if (nearest > Vec2d::distance(mb, _line1.pb)) {
    chosenB = &_line1.b;
    chosenE = &_line1.e;
    nearest = Vec2d::distance(mb, _line1.pb);
  }
  if (Vec2d::distance(mb, _line3.pb) < nearest) {
    chosenB = &_line3.b;
    chosenE = &_line3.e;
  }
  _skeleton._reconnectBonds(*chosenB, nb);
  _skeleton._reconnectBonds(*chosenE, ne);
  _skeleton.addBond(nb, ne, TRIPLE);
}

}  // namespace varlo
