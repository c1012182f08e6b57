#include "graph/skeleton.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "graph/double_bond_maker.h"
#include "graph/multiple_bond_checker.h"
#include "graph/triple_bond_maker.h"

namespace varlo {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// The vertex joining threshold is a share of the initial average bond length; the share depends
// on the band the average falls in (the middle band uses the smallest one).
constexpr double kShortBondsLimit = 20;
constexpr double kLongBondsLimit = 60;
constexpr double kShortBondsJoinFactor = 0.2;
constexpr double kMiddleBondsJoinFactor = 0.11;
constexpr double kLongBondsJoinFactor = 0.155;

// A middle vertex is spurious only next to a bond of at least this share of the average length;
// next to a very short piece the straightness test is twice as tolerant.
constexpr double kBrokenLongPieceFactor = 0.65;
constexpr double kBrokenShortPieceFactor = 0.4;
constexpr double kShortPieceToleranceFactor = 2;

// Makers hand back pieces for another look, so the search runs in passes; it normally ends
// after a few. The cap only guards against a drawing that keeps the passes going.
constexpr int kMaxMultipleBondPasses = 1000;

// Truncates toward zero like a conversion to a 32-bit integer, but is defined for every input:
// values beyond the range saturate and NaN gives 0.
std::int32_t truncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

// From whole-pixel differences, so ends less than a pixel apart in x count as vertical, and the
// slope is the same whichever way the bond runs.
double bondSlope(const Vec2d &begin, const Vec2d &end) {
  std::int32_t dx = truncateToInt32(end.x - begin.x);
  std::int32_t dy = truncateToInt32(end.y - begin.y);
  if (dx == 0) return kHalfPi;
  return std::atan(static_cast<double>(dy) / static_cast<double>(dx));
}

}  // namespace

Skeleton::Skeleton() : _avgBondLength(0.0), _parLinesEps(0.0), _nextSerial(1) {}

Skeleton::Vertex Skeleton::addVertex(const Vec2d &position) {
  VertexProperty property;
  property.position = position;
  property.serial = _nextSerial++;
  SkeletonGraph::vertex_descriptor descriptor = boost::add_vertex(property, _g);
  return Vertex(descriptor, property.serial);
}

Skeleton::Edge Skeleton::addBond(const Vertex &begin, const Vertex &end, BondType type) {
  const VertexProperty &b = _vertexProperty(begin);
  const VertexProperty &e = _vertexProperty(end);
  if (begin == end) throw LogicException("addBond: a bond needs two different vertices");

  Edge existing = findEdge(begin, end);
  if (!existing.isNull()) {
    if (getSettings()["DebugSession"].boolValue)
      getLog().print(false, "WARNING: Already has edge (%" PRIx64 ", %" PRIx64 ")", begin.serial(),
                     end.serial());
    return existing;
  }

  EdgeProperty property;
  property.bond.length = Vec2d::distance(b.position, e.position);
  property.bond.slope = bondSlope(b.position, e.position);
  property.bond.type = type;
  property.begin = begin;
  property.end = end;
  property.serial = _nextSerial++;
  return _makeEdge(boost::add_edge(begin._descriptor, end._descriptor, property, _g).first);
}

Skeleton::Edge Skeleton::addBond(const Vec2d &begin, const Vec2d &end, BondType type) {
  Vertex b = addVertex(begin);
  Vertex e = addVertex(end);
  return addBond(b, e, type);
}

void Skeleton::removeBond(const Edge &edge) {
  _edgeProperty(edge);
  boost::remove_edge(edge._descriptor, _g);
}

void Skeleton::removeBond(const Vertex &a, const Vertex &b) {
  _vertexProperty(a);
  _vertexProperty(b);
  boost::remove_edge(a._descriptor, b._descriptor, _g);
}

void Skeleton::removeVertex(const Vertex &vertex) {
  _vertexProperty(vertex);
  boost::clear_vertex(vertex._descriptor, _g);
  boost::remove_vertex(vertex._descriptor, _g);
}

Skeleton::Edge Skeleton::reverseEdge(const Edge &edge) {
  BondType type = getBondType(edge);
  Vertex begin = edge._begin, end = edge._end;
  removeBond(begin, end);
  return addBond(end, begin, type);
}

Bond Skeleton::getBondInfo(const Edge &edge) const { return _edgeProperty(edge).bond; }

BondType Skeleton::getBondType(const Edge &edge) const { return _edgeProperty(edge).bond.type; }

void Skeleton::setBondType(const Edge &edge, BondType type) {
  _edgeProperty(edge).bond.type = type;
}

Vec2d Skeleton::getVertexPos(const Vertex &vertex) const {
  return _vertexProperty(vertex).position;
}

int Skeleton::getVerticesCount() const { return static_cast<int>(boost::num_vertices(_g)); }

int Skeleton::getEdgesCount() const { return static_cast<int>(boost::num_edges(_g)); }

std::vector<Skeleton::Vertex> Skeleton::getVertices() const {
  std::vector<Vertex> result;
  result.reserve(boost::num_vertices(_g));
  for (auto range = boost::vertices(_g); range.first != range.second; ++range.first)
    result.push_back(Vertex(*range.first, _g[*range.first].serial));
  return result;
}

std::vector<Skeleton::Edge> Skeleton::getEdges() const {
  std::vector<Edge> result;
  result.reserve(boost::num_edges(_g));
  for (auto range = boost::edges(_g); range.first != range.second; ++range.first)
    result.push_back(_makeEdge(*range.first));
  return result;
}

std::vector<Skeleton::Edge> Skeleton::getIncidentEdges(const Vertex &vertex) const {
  _vertexProperty(vertex);
  std::vector<Edge> result;
  result.reserve(boost::out_degree(vertex._descriptor, _g));
  for (auto range = boost::out_edges(vertex._descriptor, _g); range.first != range.second;
       ++range.first)
    result.push_back(_makeEdge(*range.first));
  return result;
}

int Skeleton::getDegree(const Vertex &vertex) const {
  _vertexProperty(vertex);
  return static_cast<int>(boost::out_degree(vertex._descriptor, _g));
}

Skeleton::Vertex Skeleton::getOtherEnd(const Edge &edge, const Vertex &vertex) const {
  if (!edge.isNull()) {
    if (vertex == edge._begin) return edge._end;
    if (vertex == edge._end) return edge._begin;
  }
  throw LogicException("getOtherEnd: the vertex is not an end of the bond");
}

Skeleton::Edge Skeleton::findEdge(const Vertex &a, const Vertex &b) const {
  _vertexProperty(a);
  for (auto range = boost::out_edges(a._descriptor, _g); range.first != range.second;
       ++range.first) {
    if (_g[boost::target(*range.first, _g)].serial == b.serial()) return _makeEdge(*range.first);
  }
  return Edge();
}

bool Skeleton::containsVertex(const Vertex &vertex) const {
  if (vertex.isNull()) return false;
  for (auto range = boost::vertices(_g); range.first != range.second; ++range.first)
    if (_g[*range.first].serial == vertex.serial()) return true;
  return false;
}

bool Skeleton::containsEdge(const Edge &edge) const {
  if (edge.isNull()) return false;
  for (auto range = boost::edges(_g); range.first != range.second; ++range.first)
    if (_g[*range.first].serial == edge.serial()) return true;
  return false;
}

void Skeleton::clear() { _g.clear(); }

void Skeleton::setInitialAvgBondLength(double length) {
  // Fetched first, so that a missing session changes nothing.
  RecognitionSettings &settings = getSettings();
  _avgBondLength = length;
  double factor = kLongBondsJoinFactor;
  if (length < kShortBondsLimit)
    factor = kShortBondsJoinFactor;
  else if (length < kLongBondsLimit)
    factor = kMiddleBondsJoinFactor;
  settings.set<double>("AddVertexEps", length * factor);
}

void Skeleton::recalcAvgBondLength() {
  if (boost::num_edges(_g) == 0) return;
  double sum = 0.0;
  for (auto range = boost::edges(_g); range.first != range.second; ++range.first)
    sum += _g[*range.first].bond.length;
  _avgBondLength = sum / static_cast<double>(boost::num_edges(_g));
}

void Skeleton::_reconnectBonds(const Vertex &from, const Vertex &to) {
  // The neighbours are copied first: the loop below rewrites from's incidence list.
  std::vector<Vertex> neighbours;
  for (const Edge &edge : getIncidentEdges(from)) neighbours.push_back(getOtherEnd(edge, from));
  for (const Vertex &w : neighbours) {
    Edge edge = findEdge(from, w);
    if (edge.isNull()) continue;
    BondType type = getBondType(edge);
    removeBond(edge);
    if (w != to) addBond(w, to, type);
  }
}

void Skeleton::modifyGraph() {
  _parLinesEps = getSettings()["ParLinesEps"].doubleValue;
  _joinVertices();
  _repairBroken();
  recalcAvgBondLength();
  _findMultiple();
  getSettings().set<double>("AvgBondLength", _avgBondLength);
}

void Skeleton::_joinVertices() {
  const double eps = getSettings()["AddVertexEps"].doubleValue;

  std::vector<std::vector<Vertex>> groups;
  std::vector<int> near;
  for (const Vertex &v : getVertices()) {
    const Vec2d p = getVertexPos(v);
    near.clear();
    for (int g = 0; g < static_cast<int>(groups.size()); g++) {
      for (const Vertex &member : groups[g]) {
        if (Vec2d::distance(getVertexPos(member), p) < eps) {
          near.push_back(g);
          break;
        }
      }
    }
    if (near.empty()) {
      groups.push_back(std::vector<Vertex>(1, v));
      continue;
    }
    std::vector<Vertex> &target = groups[near.front()];
    target.push_back(v);
    // From the back, so that the indices still to merge stay valid; the target lies before all
    // of them and is not moved by the erasures.
    for (int k = static_cast<int>(near.size()) - 1; k >= 1; k--) {
      std::vector<Vertex> &merged = groups[near[k]];
      target.insert(target.end(), merged.begin(), merged.end());
      groups.erase(groups.begin() + near[k]);
    }
  }

  for (const std::vector<Vertex> &group : groups) {
    if (group.size() < 2) continue;
    Vec2d centroid;
    for (const Vertex &member : group) centroid.add(getVertexPos(member));
    centroid.scale(1.0 / static_cast<double>(group.size()));
    const Vertex joined = addVertex(centroid);
    for (const Vertex &member : group) {
      _reconnectBonds(member, joined);
      removeVertex(member);
    }
  }
}

void Skeleton::_repairBroken() {
  recalcAvgBondLength();
  const double avg = _avgBondLength;

  std::vector<Vertex> spurious;
  // Vertices are only queued during the walk, so the snapshot stays valid.
  for (const Vertex &v : getVertices()) {
    if (getDegree(v) != 2) continue;
    const std::vector<Edge> incident = getIncidentEdges(v);
    const Vertex a = getOtherEnd(incident[0], v);
    const Vertex b = getOtherEnd(incident[1], v);
    const double la = getBondInfo(findEdge(a, v)).length;
    const double lb = getBondInfo(findEdge(v, b)).length;
    if (la < kBrokenLongPieceFactor * avg && lb < kBrokenLongPieceFactor * avg) continue;
    const double m = la < kBrokenShortPieceFactor * avg || lb < kBrokenShortPieceFactor * avg
                         ? kShortPieceToleranceFactor
                         : 1;
    Vec2d toA, toB;
    toA.diff(getVertexPos(a), getVertexPos(v));
    toB.diff(getVertexPos(b), getVertexPos(v));
    double angle;
    try {
      angle = Vec2d::angle(toA, toB);
    } catch (const DivizionByZeroException &) {
      continue;
    }
    if (!(angle > kPi - m * _parLinesEps)) continue;

    // The shorter piece goes; the longer one is stretched over the gap.
    Vertex nearEnd;
    if (lb > la) {
      removeBond(a, v);
      nearEnd = a;
    } else {
      removeBond(v, b);
      nearEnd = b;
    }
    _reconnectBonds(v, nearEnd);
    spurious.push_back(v);
  }
  for (const Vertex &v : spurious) removeVertex(v);
}

void Skeleton::_findMultiple() {
  DoubleBondMaker doubleMaker(*this);
  TripleBondMaker tripleMaker(*this);
  MultipleBondChecker checker(*this);

  std::deque<Edge> work;
  for (const Edge &e : getEdges())
    if (getBondType(e) == SINGLE) work.push_back(e);
  // Edge handles order by creation serial, so a bond that is removed and whose memory is reused
  // never inherits another bond's flag.
  std::map<Edge, bool> used;
  auto lengthOf = [this](const Edge &e) { return getBondInfo(e).length; };
  auto takeBack = [&](const BondMakerResult &result, const Edge *bonds, int bondsCount) {
    if (result.count == 0) return;
    for (int k = 0; k < bondsCount; k++) used[bonds[k]] = false;
    for (int k = 0; k < result.count; k++) work.push_back(result.edges[k]);
  };

  for (int pass = 0; !work.empty(); pass++) {
    if (pass == kMaxMultipleBondPasses) {
      getLog().print(false, "WARNING: multiple bond search stopped after %d passes", pass);
      break;
    }
    const std::size_t n = work.size();
    const std::vector<Edge> edges = getEdges();
    std::vector<EdgePair> pairs;
    std::vector<EdgeTriple> triples;
    for (std::size_t i = 0; i < n; i++) {
      const Edge e = work[i];
      // A piece handed back may have lost its edge to a later maker of the same pass.
      if (!containsEdge(e) || used[e]) continue;
      Edge f;
      for (const Edge &candidate : edges) {
        if (candidate == e || getBondType(candidate) != SINGLE || used[candidate]) continue;
        if (checker.checkDouble(e, candidate)) {
          f = candidate;
          break;
        }
      }
      if (f.isNull()) continue;
      const bool fLonger = lengthOf(e) < lengthOf(f);
      const Edge longer = fLonger ? f : e, shorter = fLonger ? e : f;
      Edge g;
      for (const Edge &candidate : edges) {
        if (candidate == e || candidate == f || getBondType(candidate) != SINGLE || used[candidate])
          continue;
        if (checker.checkTriple(candidate)) {
          g = candidate;
          break;
        }
      }
      used[e] = true;
      used[f] = true;
      if (g.isNull()) {
        pairs.push_back(EdgePair(longer, shorter));
        continue;
      }
      used[g] = true;
      EdgeTriple triple = {longer, shorter, g};
      std::stable_sort(triple.begin(), triple.end(),
                       [&](const Edge &x, const Edge &y) { return lengthOf(x) > lengthOf(y); });
      triples.push_back(triple);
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

const Skeleton::VertexProperty &Skeleton::_vertexProperty(const Vertex &vertex) const {
  if (vertex.isNull()) throw LogicException("null vertex handle");
  return _g[vertex._descriptor];
}

Skeleton::EdgeProperty &Skeleton::_edgeProperty(const Edge &edge) {
  if (edge.isNull()) throw LogicException("null edge handle");
  return _g[edge._descriptor];
}

const Skeleton::EdgeProperty &Skeleton::_edgeProperty(const Edge &edge) const {
  if (edge.isNull()) throw LogicException("null edge handle");
  return _g[edge._descriptor];
}

Skeleton::Edge Skeleton::_makeEdge(SkeletonGraph::edge_descriptor descriptor) const {
  const EdgeProperty &property = _g[descriptor];
  Edge edge;
  edge._begin = property.begin;
  edge._end = property.end;
  edge._descriptor = descriptor;
  edge._serial = property.serial;
  return edge;
}

}  // namespace varlo
