#include "graph/skeleton.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "graph/double_bond_maker.h"
#include "graph/multiple_bond_checker.h"
#include "graph/triple_bond_maker.h"
#include "vector/cell_grid.h"

namespace varlo {

namespace {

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

// The box of a segment, as its lowest and highest corner.
std::pair<Vec2d, Vec2d> boxOf(const Vec2d &a, const Vec2d &b) {
  return std::make_pair(Vec2d(std::min(a.x, b.x), std::min(a.y, b.y)),
                        Vec2d(std::max(a.x, b.x), std::max(a.y, b.y)));
}

// Candidate lists come from boxes widened by this margin, in pixels, beyond the exact reach of
// the tests, so rounding in the tests never drops a candidate.
constexpr double kGridMargin = 1.0;
// Cells no smaller than this, so a tiny threshold does not spread boxes over countless cells.
constexpr double kMinCellSize = 4.0;

}  // namespace

Skeleton::Skeleton() : _avgBondLength(0.0), _parLinesEps(0.0), _nextSerial(1) {}

Skeleton::Vertex Skeleton::addVertex(const Vec2d &position) {
  VertexProperty property;
  property.position = position;
  property.serial = _nextSerial++;
  SkeletonGraph::vertex_descriptor descriptor = boost::add_vertex(property, _g);
  _liveVertices.insert(property.serial);
  return Vertex(descriptor, property.serial);
}

Skeleton::Edge Skeleton::addBond(const Vertex &begin, const Vertex &end, BondType type) {
  const VertexProperty &b = _vertexProperty(begin);
  const VertexProperty &e = _vertexProperty(end);
  if (begin == end) throw LogicException("addBond: a bond needs two different vertices");

  Edge existing = findEdge(begin, end);
  if (!existing.isNull()) {
    if (debugSession())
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
  Edge edge = _makeEdge(boost::add_edge(begin._descriptor, end._descriptor, property, _g).first);
  _liveEdges.insert(edge._serial);
  return edge;
}

Skeleton::Edge Skeleton::addBond(const Vec2d &begin, const Vec2d &end, BondType type) {
  Vertex b = addVertex(begin);
  Vertex e = addVertex(end);
  return addBond(b, e, type);
}

void Skeleton::removeBond(const Edge &edge) {
  _edgeProperty(edge);
  _liveEdges.erase(edge._serial);
  boost::remove_edge(edge._descriptor, _g);
}

void Skeleton::removeBond(const Vertex &a, const Vertex &b) {
  _vertexProperty(a);
  _vertexProperty(b);
  for (auto range = boost::out_edges(a._descriptor, _g); range.first != range.second; ++range.first)
    if (boost::target(*range.first, _g) == b._descriptor) _liveEdges.erase(_g[*range.first].serial);
  boost::remove_edge(a._descriptor, b._descriptor, _g);
}

void Skeleton::removeVertex(const Vertex &vertex) {
  _vertexProperty(vertex);
  for (auto range = boost::out_edges(vertex._descriptor, _g); range.first != range.second;
       ++range.first)
    _liveEdges.erase(_g[*range.first].serial);
  _liveVertices.erase(vertex._serial);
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
  return !vertex.isNull() && _liveVertices.count(vertex._serial) != 0;
}

bool Skeleton::containsEdge(const Edge &edge) const {
  return !edge.isNull() && _liveEdges.count(edge._serial) != 0;
}

void Skeleton::clear() {
  _g.clear();
  _liveVertices.clear();
  _liveEdges.clear();
}

void Skeleton::setInitialAvgBondLength(double length) {
  // Fetched first, so that a missing session changes nothing.
  RecognitionSettings &settings = getSettings();
  _avgBondLength = length;
  double factor = kLongBondsJoinFactor;
  if (length < kShortBondsLimit)
    factor = kShortBondsJoinFactor;
  else if (length < kLongBondsLimit)
    factor = kMiddleBondsJoinFactor;
  settings.set<double>(keys::kAddVertexEps, length * factor);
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
    // A wedge's begin is its stereo centre: where `from` began the wedge, `to` begins it now.
    const bool keepsDirection = (type == SINGLE_UP || type == SINGLE_DOWN) && edge._begin == from;
    removeBond(edge);
    if (w == to) continue;
    if (keepsDirection)
      addBond(to, w, type);
    else
      addBond(w, to, type);
  }
}

void Skeleton::modifyGraph() {
  _parLinesEps = getSettings()[keys::kParLinesEps].doubleValue;
  _joinVertices();
  _repairBroken();
  recalcAvgBondLength();
  _findMultiple();
  getSettings().set<double>(keys::kAvgBondLength, _avgBondLength);
}

void Skeleton::_joinVertices() {
  const double eps = getSettings()[keys::kAddVertexEps].doubleValue;
  // Nothing lies strictly closer than a threshold that is not positive.
  if (!(eps > 0)) return;

  // Single-linkage groups in the order the vertex walk forms them. A vertex joins the first
  // group, by creation, that has a member closer than eps, and the other such groups are
  // appended to it, the latest first. Groups are found through a grid of the vertices already
  // walked, so the cost grows with the number of close pairs, not with the square of the
  // vertices; the groups, their order and their members' order are those of comparing every
  // vertex with every group.
  const std::vector<Vertex> vertices = getVertices();
  const int n = static_cast<int>(vertices.size());
  std::vector<Vec2d> position(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) position[i] = getVertexPos(vertices[i]);

  std::vector<std::list<int>> groups;
  std::vector<bool> alive;
  // Union-find over walked vertices; each root names its group.
  std::vector<int> parent(static_cast<size_t>(n)), groupOfRoot(static_cast<size_t>(n), -1);
  auto root = [&parent](int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::vector<int> representative;
  CellGrid grid(std::max(eps, kMinCellSize));
  std::vector<int> candidates, near;
  for (int i = 0; i < n; i++) {
    const Vec2d &p = position[i];
    grid.near(p, p, eps, candidates);
    near.clear();
    for (int u : candidates)
      if (Vec2d::distance(position[u], p) < eps) near.push_back(groupOfRoot[root(u)]);
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());

    if (near.empty()) {
      parent[i] = i;
      groupOfRoot[i] = static_cast<int>(groups.size());
      groups.push_back(std::list<int>(1, i));
      alive.push_back(true);
      representative.push_back(i);
    } else {
      const int target = near.front();
      groups[target].push_back(i);
      parent[i] = representative[target];
      for (int k = static_cast<int>(near.size()) - 1; k >= 1; k--) {
        const int merged = near[k];
        groups[target].splice(groups[target].end(), groups[merged]);
        parent[representative[merged]] = representative[target];
        alive[merged] = false;
      }
    }
    grid.add(i, p, p);
  }

  for (size_t g = 0; g < groups.size(); g++) {
    if (!alive[g] || groups[g].size() < 2) continue;
    Vec2d centroid;
    for (int member : groups[g]) centroid.add(position[member]);
    centroid.scale(1.0 / static_cast<double>(groups[g].size()));
    const Vertex joined = addVertex(centroid);
    for (int member : groups[g]) {
      _reconnectBonds(vertices[member], joined);
      removeVertex(vertices[member]);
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
    // Candidates are looked up by place: both tests pass only for lines that come within the
    // checker's reach of each other, and they are taken in edge order as before, so the first
    // candidate that passes is the same one a scan of every edge would find.
    const double reach = checker.reach() + kGridMargin;
    const bool byPlace = std::isfinite(reach) && std::isfinite(getAvgBondLength());
    std::vector<std::pair<Vec2d, Vec2d>> boxes;
    CellGrid grid(byPlace ? std::max({getAvgBondLength(), 2 * reach, kMinCellSize}) : 1.0);
    if (byPlace) {
      boxes.reserve(edges.size());
      for (std::size_t k = 0; k < edges.size(); k++) {
        boxes.push_back(boxOf(getVertexPos(edges[k]._begin), getVertexPos(edges[k]._end)));
        grid.add(static_cast<int>(k), boxes.back().first, boxes.back().second);
      }
    }
    std::vector<int> everyEdge;
    if (!byPlace)
      for (std::size_t k = 0; k < edges.size(); k++) everyEdge.push_back(static_cast<int>(k));
    std::vector<int> nearby;
    auto candidatesNear = [&](const std::pair<Vec2d, Vec2d> &box) -> const std::vector<int> & {
      if (!byPlace) return everyEdge;
      grid.near(box.first, box.second, reach, nearby);
      return nearby;
    };

    std::vector<EdgePair> pairs;
    std::vector<EdgeTriple> triples;
    for (std::size_t i = 0; i < n; i++) {
      const Edge e = work[i];
      // A piece handed back may have lost its edge to a later maker of the same pass.
      if (!containsEdge(e) || used[e]) continue;
      const std::pair<Vec2d, Vec2d> boxE = boxOf(getVertexPos(e._begin), getVertexPos(e._end));
      Edge f;
      for (int k : candidatesNear(boxE)) {
        const Edge &candidate = edges[static_cast<size_t>(k)];
        if (candidate == e || getBondType(candidate) != SINGLE || used[candidate]) continue;
        if (checker.checkDouble(e, candidate)) {
          f = candidate;
          break;
        }
      }
      if (f.isNull()) continue;
      const bool fLonger = lengthOf(e) < lengthOf(f);
      const Edge longer = fLonger ? f : e, shorter = fLonger ? e : f;
      const std::pair<Vec2d, Vec2d> boxF = boxOf(getVertexPos(f._begin), getVertexPos(f._end));
      const std::pair<Vec2d, Vec2d> boxPair(
          Vec2d(std::min(boxE.first.x, boxF.first.x), std::min(boxE.first.y, boxF.first.y)),
          Vec2d(std::max(boxE.second.x, boxF.second.x), std::max(boxE.second.y, boxF.second.y)));
      Edge g;
      for (int k : candidatesNear(boxPair)) {
        const Edge &candidate = edges[static_cast<size_t>(k)];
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
  if (_liveVertices.count(vertex._serial) == 0) throw LogicException("handle of a removed vertex");
  return _g[vertex._descriptor];
}

Skeleton::EdgeProperty &Skeleton::_edgeProperty(const Edge &edge) {
  if (edge.isNull()) throw LogicException("null edge handle");
  if (_liveEdges.count(edge._serial) == 0) throw LogicException("handle of a removed bond");
  return _g[edge._descriptor];
}

const Skeleton::EdgeProperty &Skeleton::_edgeProperty(const Edge &edge) const {
  if (edge.isNull()) throw LogicException("null edge handle");
  if (_liveEdges.count(edge._serial) == 0) throw LogicException("handle of a removed bond");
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
