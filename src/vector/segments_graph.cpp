/*
 * Adds symbols as vertices without edges; RNGBuilder::build joins them.
 */
#include "vector/segments_graph.h"

namespace varlo {
namespace segments_graph {

int add_segment(Segment *segment, SegmentsGraph &graph) {
  SegmentsGraph::vertex_descriptor v = boost::add_vertex(graph);
  // The centre is copied, so moving the segment later leaves this position stale.
  boost::put(vertex_pos_t(), graph, v, segment->getCenter());
  boost::put(vertex_seg_ptr_t(), graph, v, segment);
  return static_cast<int>(v);
}

}  // namespace segments_graph
}  // namespace varlo
