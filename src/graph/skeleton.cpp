/*
 * Stores the bond graph in a Boost adjacency list and guards its records with a table of serial
 * states. Adding a vertex or bond appends a state under the next serial, which is then written
 * into the record and carried by the handle. Before a handle's descriptor is followed, its serial
 * is looked up, and a null or dead handle raises LogicException instead of reaching freed list
 * storage. Removals therefore mark serials gone as well as erasing records. The length statistics
 * work from the lengths stored when the bonds were added.
 */
#include "graph/skeleton.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "vector/truncation.h"

namespace varlo {

namespace {

// From whole-pixel differences, so ends less than a pixel apart in x count as vertical, and the
// slope is the same whichever way the bond runs.
double bondSlope(const Vec2d &begin, const Vec2d &end) {
  std::int32_t dx = truncateToInt32(end.x - begin.x);
  std::int32_t dy = truncateToInt32(end.y - begin.y);
  // Tested before the division. Two ends within a pixel of each other in both directions land here
  // too, so a tiny bond counts as vertical.
  if (dx == 0) return kHalfPi;
  return std::atan(static_cast<double>(dy) / static_cast<double>(dx));
}

}  // namespace

// Serials start at 1 because 0 is the serial of a null handle.
Skeleton::Skeleton()
    : _graph(std::make_unique<SkeletonGraph>()),
      _avgBondLength(0.0),
      _parLinesEps(0.0),
      _nextSerial(1),
      _firstSerial(1) {}

Skeleton::~Skeleton() = default;

// Starts from an empty skeleton and swaps, which is what leaves the source empty but usable.
Skeleton::Skeleton(Skeleton &&other) : Skeleton() { swap(other); }

// The old contents end up in `taken` and are destroyed with it. Moving a skeleton onto itself
// keeps its contents: they go into `taken` and come back with the swap.
Skeleton &Skeleton::operator=(Skeleton &&other) {
  Skeleton taken(std::move(other));
  swap(taken);
  return *this;
}

void Skeleton::swap(Skeleton &other) {
  // The graph is swapped by pointer: its records stay where they are, so every handle keeps
  // pointing at its own vertex or edge, now in the other skeleton.
  std::swap(_graph, other._graph);
  std::swap(_avgBondLength, other._avgBondLength);
  std::swap(_parLinesEps, other._parLinesEps);
  // The counter, the base and the state table must travel with the graph; handles checked against
  // another skeleton's table would be refused or mistaken.
  std::swap(_nextSerial, other._nextSerial);
  std::swap(_firstSerial, other._firstSerial);
  _serials.swap(other._serials);
}

// Keeps `_serials.size()` equal to `_nextSerial - _firstSerial`, so a serial's state sits at its
// distance from `_firstSerial`.
std::uint64_t Skeleton::_takeSerial(SerialState state) {
  _serials.push_back(state);
  return _nextSerial++;
}

// The state must match in kind as well, so a vertex serial does not pass as a bond. With
// `_firstSerial` 8, serial 9 is looked up at index 1 and serial 5 is refused before the unsigned
// subtraction could wrap.
bool Skeleton::_isLive(std::uint64_t serial, SerialState state) const {
  if (serial < _firstSerial) return false;
  const std::uint64_t offset = serial - _firstSerial;
  return offset < _serials.size() && _serials[static_cast<std::size_t>(offset)] == state;
}

// The entry is overwritten, not erased, since erasing would shift the index of every later serial.
void Skeleton::_retire(std::uint64_t serial) {
  if (serial >= _firstSerial && serial - _firstSerial < _serials.size())
    _serials[static_cast<std::size_t>(serial - _firstSerial)] = SerialState::kGone;
}

Skeleton::Vertex Skeleton::addVertex(const Vec2d &position) {
  VertexProperty property;
  property.position = position;
  SkeletonGraph::vertex_descriptor descriptor = boost::add_vertex(property, *_graph);
  // Numbered once the record exists, so a failed insertion takes no serial.
  const std::uint64_t serial = _takeSerial(SerialState::kVertex);
  (*_graph)[descriptor].serial = serial;
  return Vertex(descriptor, serial);
}

Skeleton::Edge Skeleton::addBond(const Vertex &begin, const Vertex &end, BondType type) {
  const VertexProperty &b = _vertexProperty(begin);
  const VertexProperty &e = _vertexProperty(end);
  // Refused here because a bond from a vertex to itself has no other end to walk to.
  if (begin == end) throw LogicException("addBond: a bond needs two different vertices");

  // The edge list type accepts parallel edges, so this lookup is what keeps two vertices from
  // being bonded twice.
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
  SkeletonGraph::edge_descriptor descriptor =
      boost::add_edge(begin._descriptor, end._descriptor, property, *_graph).first;
  (*_graph)[descriptor].serial = _takeSerial(SerialState::kEdge);
  return _makeEdge(descriptor);
}

Skeleton::Edge Skeleton::addBond(const Vec2d &begin, const Vec2d &end, BondType type) {
  Vertex b = addVertex(begin);
  Vertex e = addVertex(end);
  return addBond(b, e, type);
}

void Skeleton::removeBond(const Edge &edge) {
  // Called for its check alone: it throws on a null or dead handle before anything is changed.
  _edgeProperty(edge);
  _retire(edge._serial);
  boost::remove_edge(edge._descriptor, *_graph);
}

void Skeleton::removeBond(const Vertex &a, const Vertex &b) {
  _vertexProperty(a);
  _vertexProperty(b);
  // The serials are read from the edge records, so they have to be retired before `remove_edge`
  // destroys those records.
  for (auto range = boost::out_edges(a._descriptor, *_graph); range.first != range.second;
       ++range.first)
    if (boost::target(*range.first, *_graph) == b._descriptor)
      _retire((*_graph)[*range.first].serial);
  boost::remove_edge(a._descriptor, b._descriptor, *_graph);
}

void Skeleton::removeVertex(const Vertex &vertex) {
  _vertexProperty(vertex);
  for (auto range = boost::out_edges(vertex._descriptor, *_graph); range.first != range.second;
       ++range.first)
    _retire((*_graph)[*range.first].serial);
  _retire(vertex._serial);
  // Boost requires a vertex to have no edges left when it is removed.
  boost::clear_vertex(vertex._descriptor, *_graph);
  boost::remove_vertex(vertex._descriptor, *_graph);
}

// Type and ends are copied out before the removal. The new bond has a new serial, so the handle
// passed in is dead afterwards and callers must go on with the returned one.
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

int Skeleton::getVerticesCount() const { return static_cast<int>(boost::num_vertices(*_graph)); }

int Skeleton::getEdgesCount() const { return static_cast<int>(boost::num_edges(*_graph)); }

std::vector<Skeleton::Vertex> Skeleton::getVertices() const {
  std::vector<Vertex> result;
  result.reserve(boost::num_vertices(*_graph));
  for (auto range = boost::vertices(*_graph); range.first != range.second; ++range.first)
    result.push_back(Vertex(*range.first, (*_graph)[*range.first].serial));
  return result;
}

std::vector<Skeleton::Edge> Skeleton::getEdges() const {
  std::vector<Edge> result;
  result.reserve(boost::num_edges(*_graph));
  for (auto range = boost::edges(*_graph); range.first != range.second; ++range.first)
    result.push_back(_makeEdge(*range.first));
  return result;
}

std::vector<Skeleton::Edge> Skeleton::getIncidentEdges(const Vertex &vertex) const {
  _vertexProperty(vertex);
  std::vector<Edge> result;
  result.reserve(boost::out_degree(vertex._descriptor, *_graph));
  for (auto range = boost::out_edges(vertex._descriptor, *_graph); range.first != range.second;
       ++range.first)
    result.push_back(_makeEdge(*range.first));
  return result;
}

int Skeleton::getDegree(const Vertex &vertex) const {
  _vertexProperty(vertex);
  return static_cast<int>(boost::out_degree(vertex._descriptor, *_graph));
}

// Compares handles without looking at the graph, so it also answers for a bond that has been
// removed.
Skeleton::Vertex Skeleton::getOtherEnd(const Edge &edge, const Vertex &vertex) const {
  if (!edge.isNull()) {
    if (vertex == edge._begin) return edge._end;
    if (vertex == edge._end) return edge._begin;
  }
  throw LogicException("getOtherEnd: the vertex is not an end of the bond");
}

// `a` must be live, but `b` is matched by serial alone: a null or removed `b` gives a null handle,
// not an exception.
Skeleton::Edge Skeleton::findEdge(const Vertex &a, const Vertex &b) const {
  _vertexProperty(a);
  for (auto range = boost::out_edges(a._descriptor, *_graph); range.first != range.second;
       ++range.first) {
    if ((*_graph)[boost::target(*range.first, *_graph)].serial == b.serial())
      return _makeEdge(*range.first);
  }
  return Edge();
}

bool Skeleton::containsVertex(const Vertex &vertex) const {
  return !vertex.isNull() && _isLive(vertex._serial, SerialState::kVertex);
}

bool Skeleton::containsEdge(const Edge &edge) const {
  return !edge.isNull() && _isLive(edge._serial, SerialState::kEdge);
}

void Skeleton::clear() {
  _graph->clear();
  _serials.clear();
  // Numbering goes on instead of restarting, so old handles stay refused. After serials 1 to 7,
  // both counters stand at 8 and the next record gets serial 8 at index 0.
  _firstSerial = _nextSerial;
}

double Skeleton::medianBondLength() const {
  std::vector<double> lengths;
  for (const Edge &e : getEdges()) lengths.push_back(getBondInfo(e).length);
  if (lengths.empty()) return -1;
  const std::size_t mid = lengths.size() / 2;
  // Only the middle element needs its sorted place, so a full sort is avoided. Lengths 40, 10, 30,
  // 20 give index 2 and the result 30.
  std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(mid),
                   lengths.end());
  return lengths[mid];
}

double Skeleton::drawingBondLength() const {
  std::vector<double> lengths;
  for (const Edge &e : getEdges()) lengths.push_back(getBondInfo(e).length);
  if (lengths.size() < 3) return 0;
  std::sort(lengths.begin(), lengths.end());
  // Integer arithmetic picks the element: 8 lengths give index 6, and 3 lengths give index 2, the
  // longest.
  return lengths[lengths.size() * 3 / 4];
}

void Skeleton::recalcAvgBondLength() {
  if (boost::num_edges(*_graph) == 0) return;
  double sum = 0.0;
  for (auto range = boost::edges(*_graph); range.first != range.second; ++range.first)
    sum += (*_graph)[*range.first].bond.length;
  _avgBondLength = sum / static_cast<double>(boost::num_edges(*_graph));
}

std::vector<std::vector<Skeleton::Vertex>> Skeleton::parts() const {
  std::map<Vertex, bool> seen;
  std::vector<std::vector<Vertex>> result;
  for (const Vertex &v : getVertices()) {
    if (seen[v]) continue;
    seen[v] = true;
    std::vector<Vertex> part{v};
    // `part` doubles as the breadth-first queue. It grows during the walk, hence the index, which
    // stays valid when the vector reallocates.
    for (std::size_t next = 0; next < part.size(); next++)
      for (const Edge &e : getIncidentEdges(part[next])) {
        const Vertex w = getOtherEnd(e, part[next]);
        if (seen[w]) continue;
        // Marked when queued, not when visited, so a ring atom reached from two sides enters the
        // part once.
        seen[w] = true;
        part.push_back(w);
      }
    result.push_back(std::move(part));
  }
  return result;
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
    // The bond between `from` and `to` is dropped, as moving it would join `to` to itself and make
    // `addBond` throw.
    if (w == to) continue;
    if (keepsDirection)
      addBond(to, w, type);
    else
      addBond(w, to, type);
  }
}

// Both checks come before the descriptor is used, because the descriptor of a removed vertex
// points at freed memory.
const Skeleton::VertexProperty &Skeleton::_vertexProperty(const Vertex &vertex) const {
  if (vertex.isNull()) throw LogicException("null vertex handle");
  if (!_isLive(vertex._serial, SerialState::kVertex))
    throw LogicException("handle of a removed vertex");
  return (*_graph)[vertex._descriptor];
}

// The writable twin of the const overload below, through which `setBondType` changes a record in
// place.
Skeleton::EdgeProperty &Skeleton::_edgeProperty(const Edge &edge) {
  if (edge.isNull()) throw LogicException("null edge handle");
  if (!_isLive(edge._serial, SerialState::kEdge)) throw LogicException("handle of a removed bond");
  return (*_graph)[edge._descriptor];
}

const Skeleton::EdgeProperty &Skeleton::_edgeProperty(const Edge &edge) const {
  if (edge.isNull()) throw LogicException("null edge handle");
  if (!_isLive(edge._serial, SerialState::kEdge)) throw LogicException("handle of a removed bond");
  return (*_graph)[edge._descriptor];
}

// Begin and end come from the record, not from the descriptor: in an undirected graph, walking a
// vertex's edges reports that vertex as the source, whichever way the bond was added.
Skeleton::Edge Skeleton::_makeEdge(SkeletonGraph::edge_descriptor descriptor) const {
  const EdgeProperty &property = (*_graph)[descriptor];
  Edge edge;
  edge._begin = property.begin;
  edge._end = property.end;
  edge._descriptor = descriptor;
  edge._serial = property.serial;
  return edge;
}

}  // namespace varlo
