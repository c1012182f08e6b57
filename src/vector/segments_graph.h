#ifndef VARLO_VECTOR_SEGMENTS_GRAPH_H
#define VARLO_VECTOR_SEGMENTS_GRAPH_H

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/properties.hpp>

#include "segmentation/segment.h"
#include "vector/vec2d.h"

namespace varlo {
namespace segments_graph {

// Vertex properties of the symbol graph: the vertex's page position and the symbol it stands for
// (not owned).
struct vertex_pos_t {
  using kind = boost::vertex_property_tag;
};
struct vertex_seg_ptr_t {
  using kind = boost::vertex_property_tag;
};

using VertexProperties =
    boost::property<vertex_pos_t, Vec2d, boost::property<vertex_seg_ptr_t, Segment *>>;
using EdgeProperties = boost::property<boost::edge_weight_t, double>;

// The symbols of a page joined by proximity. Vertices live in a vector, so they are numbered from
// 0 in order of insertion and every walk over them follows that order.
using SegmentsGraph =
    boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, VertexProperties,
                          EdgeProperties, boost::no_property, boost::listS>;

// Adds a vertex for `segment` at its centre and returns the vertex's number.
int add_segment(Segment *segment, SegmentsGraph &graph);

}  // namespace segments_graph
}  // namespace varlo

#endif
