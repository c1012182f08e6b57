#ifndef VARLO_GRAPH_SKELETON_H
#define VARLO_GRAPH_SKELETON_H

#include <boost/graph/adjacency_list.hpp>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "vector/vec2d.h"

namespace varlo {

// The numbers are written into molfiles as they stand.
enum BondType : std::int32_t {
  SINGLE = 1,
  DOUBLE = 2,
  TRIPLE = 3,
  AROMATIC = 4,
  // Filled wedge; the begin vertex is the stereo centre.
  SINGLE_UP = 5,
  // Hashed wedge; the begin vertex is the stereo centre.
  SINGLE_DOWN = 6
};

// A wedge of either kind.
inline bool isStereo(BondType type) { return type == SINGLE_UP || type == SINGLE_DOWN; }

struct Bond {
  // Distance between the ends when the bond was added, in pixels.
  double length = 0.0;
  // Inclination in (-pi/2, pi/2], the same for both directions of the bond.
  double slope = 0.0;
  BondType type = SINGLE;
};

// The bond graph of a drawing: vertices are page points, edges are drawn bonds. Vertices and
// edges keep their creation order, and a vertex lists its bonds in the order they were attached;
// the clean-up and the bond makers depend on both orders.
//
// Every vertex and edge gets a serial number from a per-skeleton counter. Handles compare and
// order by it, never by address: a removed record's memory may be reused by a later one, and a
// handle kept past a removal must not alias the newcomer.
class Skeleton {
  using GraphTraits =
      boost::adjacency_list_traits<boost::listS, boost::listS, boost::undirectedS, boost::listS>;

 public:
  class Vertex {
   public:
    // A handle to no vertex.
    Vertex() = default;

    std::uint64_t serial() const { return _serial; }
    bool isNull() const { return _serial == 0; }

    friend bool operator==(const Vertex &a, const Vertex &b) { return a._serial == b._serial; }
    friend bool operator!=(const Vertex &a, const Vertex &b) { return a._serial != b._serial; }
    friend bool operator<(const Vertex &a, const Vertex &b) { return a._serial < b._serial; }

   private:
    friend class Skeleton;
    Vertex(GraphTraits::vertex_descriptor descriptor, std::uint64_t serial)
        : _descriptor(descriptor), _serial(serial) {}

    GraphTraits::vertex_descriptor _descriptor{};
    std::uint64_t _serial = 0;
  };

  // An edge handle; its begin and end are the bond's direction as `addBond` received it, however
  // the handle was obtained.
  class Edge {
   public:
    // A handle to no bond.
    Edge() = default;

    std::uint64_t serial() const { return _serial; }
    bool isNull() const { return _serial == 0; }

    friend bool operator==(const Edge &a, const Edge &b) { return a._serial == b._serial; }
    friend bool operator!=(const Edge &a, const Edge &b) { return a._serial != b._serial; }
    friend bool operator<(const Edge &a, const Edge &b) { return a._serial < b._serial; }

   private:
    friend class Skeleton;

    Vertex _begin;
    Vertex _end;
    GraphTraits::edge_descriptor _descriptor;
    std::uint64_t _serial = 0;
  };

  Skeleton();
  ~Skeleton();
  Skeleton(const Skeleton &) = delete;
  Skeleton &operator=(const Skeleton &) = delete;
  // Moves and swaps keep every handle valid: it follows its record into the other skeleton. A
  // moved-from skeleton is empty.
  Skeleton(Skeleton &&other);
  Skeleton &operator=(Skeleton &&other);
  void swap(Skeleton &other);

  // A new vertex at the end of the vertex order; never merged with an existing one.
  Vertex addVertex(const Vec2d &position);
  // Returns the existing bond between the two vertices, unchanged, if there is one.
  Edge addBond(const Vertex &begin, const Vertex &end, BondType type);
  // Always adds two new vertices.
  Edge addBond(const Vec2d &begin, const Vec2d &end, BondType type);
  void removeBond(const Edge &edge);
  // Removes every bond between the two vertices.
  void removeBond(const Vertex &a, const Vertex &b);
  // Removes the vertex together with its bonds.
  void removeVertex(const Vertex &vertex);
  // Replaces the bond by one of the same type running the other way, last in the edge order.
  Edge reverseEdge(const Edge &edge);

  Bond getBondInfo(const Edge &edge) const;
  Vertex getBondBegin(const Edge &edge) const { return edge._begin; }
  Vertex getBondEnd(const Edge &edge) const { return edge._end; }
  BondType getBondType(const Edge &edge) const;
  void setBondType(const Edge &edge, BondType type);
  Vec2d getVertexPos(const Vertex &vertex) const;

  int getVerticesCount() const;
  int getEdgesCount() const;
  // Snapshots, so that the graph may be edited while walking them; handles of removed records
  // must not be used afterwards.
  std::vector<Vertex> getVertices() const;
  std::vector<Edge> getEdges() const;
  // The vertices joined through bonds, part by part: each part begins at its first vertex in
  // getVertices() order and runs on breadth-first; a vertex without bonds is a part of its own.
  std::vector<std::vector<Vertex>> parts() const;
  // In the order the bonds were attached to the vertex.
  std::vector<Edge> getIncidentEdges(const Vertex &vertex) const;
  int getDegree(const Vertex &vertex) const;
  Vertex getOtherEnd(const Edge &edge, const Vertex &vertex) const;
  // The first bond in a's incidence list that leads to b, or a null handle.
  Edge findEdge(const Vertex &a, const Vertex &b) const;
  // Safe on handles of removed records: they compare by serial only.
  bool containsVertex(const Vertex &vertex) const;
  bool containsEdge(const Edge &edge) const;

  // Removes all vertices and edges; the average bond length stays.
  void clear();

  double getAvgBondLength() const { return _avgBondLength; }
  // Sets the average and publishes the vertex joining threshold "AddVertexEps".
  void setInitialAvgBondLength(double length);
  // The mean bond length; kept as it is when there are no bonds.
  void recalcAvgBondLength();
  // The drawing's bond length: the upper quartile of the bonds' lengths, which the short bonds
  // of letters traced as line work do not reach; 0 with fewer than three bonds.
  double drawingBondLength() const;
  // The median bond length (the upper middle one of an even count); -1 with no bonds.
  double medianBondLength() const;

  // Moves every bond of `from` to `to`; `from` is left without bonds but is not removed. A bond
  // that `to` already has to the same neighbour wins over the moved one. Moved bonds begin at
  // the neighbour, except wedges, which keep their direction. Used by the clean-up and by the
  // bond makers.
  void _reconnectBonds(const Vertex &from, const Vertex &to);

  // The clean-up after graph extraction: joins close ends, removes vertices that cut a straight
  // line in two, recomputes the average bond length, turns parallel lines into double and
  // triple bonds, and publishes the average (as recomputed before the multiple bonds were made)
  // as "AvgBondLength". With `graphRepairs`, a double bond whose second line (InnerLineFinder)
  // was joined onto the atoms of its first line, the two lines thus becoming one bond, is made
  // DOUBLE, two short pieces in a straight line that make up a bond are one bond, a wavy bond
  // is one bond, and a corner traced as two vertices a stub apart is one vertex.
  void modifyGraph(bool graphRepairs = false);

 private:
  // A second line and its first line, by their ends before the vertices are joined.
  struct LinePair {
    Vertex innerBegin, innerEnd, outerBegin, outerEnd;
  };
  // Single-linkage clustering of the vertices with the threshold "AddVertexEps"; every cluster
  // becomes one vertex at its centroid. The ends of `pairs` are moved to the vertices they were
  // joined into.
  void _joinVertices(std::vector<LinePair> &pairs);
  // The second lines of double bonds among the single bonds, with their first lines.
  std::vector<LinePair> _innerLinePairs() const;
  // Makes DOUBLE the bond of every pair whose two lines were joined into one.
  void _restoreCollapsedPairs(const std::vector<LinePair> &pairs);
  // Removes vertices of degree 2 whose two bonds continue each other; two short bonds only
  // with `joinShortPieces`, when together they are as long as a bond.
  void _repairBroken(bool joinShortPieces);
  // Replaces every wavy bond, traced as a zigzag of short pieces between two atoms, by one
  // single bond between them.
  void _straightenWavyBonds();
  // Joins the two ends of every plain bond far shorter than a bond whose ends have one other
  // bond each (to different atoms): a corner whose lines end apart (cut by the page's edge, a
  // gap at the join), traced as two vertices.
  void _joinCornerStubs();
  // The multiple-bond search. With `middleLines`, a pair of lines with a longer line running
  // midway between them is a triple bond whose middle line was drawn on through its atoms.
  void _findMultiple(bool middleLines = false);

  struct VertexProperty {
    Vec2d position;
    std::uint64_t serial = 0;
  };
  struct EdgeProperty {
    Bond bond;
    Vertex begin;
    Vertex end;
    std::uint64_t serial = 0;
  };
  using SkeletonGraph =
      boost::adjacency_list<boost::listS, boost::listS, boost::undirectedS, VertexProperty,
                            EdgeProperty, boost::no_property, boost::listS>;
  static_assert(
      std::is_same<SkeletonGraph::vertex_descriptor, GraphTraits::vertex_descriptor>::value,
      "handles must hold the graph's own descriptors");
  static_assert(std::is_same<SkeletonGraph::edge_descriptor, GraphTraits::edge_descriptor>::value,
                "handles must hold the graph's own descriptors");

  const VertexProperty &_vertexProperty(const Vertex &vertex) const;
  EdgeProperty &_edgeProperty(const Edge &edge);
  const EdgeProperty &_edgeProperty(const Edge &edge) const;
  Edge _makeEdge(SkeletonGraph::edge_descriptor descriptor) const;

  // Held by pointer so that moves and swaps never copy the graph, which would give every record
  // a new descriptor.
  std::unique_ptr<SkeletonGraph> _graph;
  double _avgBondLength;
  // Angular tolerance for parallel and straight lines, from "ParLinesEps" at the start of the
  // clean-up.
  double _parLinesEps;
  std::uint64_t _nextSerial;

  // What each serial names now, so that a handle can be checked in constant time and a handle
  // to a removed record is refused instead of read. Serials are handed out one after another,
  // so one byte per serial since the last clear() is all it takes; records of before (serials
  // below `_firstSerial`) are gone.
  enum class SerialState : unsigned char { kGone, kVertex, kEdge };
  std::uint64_t _takeSerial(SerialState state);
  bool _isLive(std::uint64_t serial, SerialState state) const;
  void _retire(std::uint64_t serial);
  std::uint64_t _firstSerial;
  std::vector<SerialState> _serials;
};

}  // namespace varlo

#endif
