#ifndef VARLO_GRAPH_WEDGE_BOND_EXTRACTOR_H
#define VARLO_GRAPH_WEDGE_BOND_EXTRACTOR_H

#include <map>
#include <vector>

#include "graph/skeleton.h"
#include "image/image.h"
#include "segmentation/segment.h"
#include "vector/vec2d.h"

namespace varlo {

class SpareThreads;

class Molecule;

// Finds stereo bonds: rows of hash strokes (SINGLE_DOWN) among the segments of the page, and
// solid tapering wedges (SINGLE_UP) among the single bonds of the skeleton; then turns every
// stereo bond so that it begins at an atom that can be a stereo centre.
//
// The extractor owns nothing. `singleDownFetch` removes the strokes it turns into bonds from the
// caller's segment list and deletes them; every other segment stays in the list, where it was.
class WedgeBondExtractor {
 public:
  // One candidate hash stroke.
  struct SegCenter {
    // Position of the record in the candidate list.
    int index = 0;
    // The stroke; still in the segment list while the search runs.
    Segment *segment = nullptr;
    // Still free to join a hashed wedge.
    bool used = true;
    Vec2d center;
    // The stroke angle reported by the slash test, radians.
    double angle = 0;
  };

  // `segments` is the page's segment list and `image` the binarised page they were cut from;
  // both must outlive the extractor.
  WedgeBondExtractor(SegmentDeque &segments, const Image &image);

  // Replaces rows of hash strokes by SINGLE_DOWN bonds from their narrow end to their wide end,
  // and removes the strokes from the segment list. To be run before separation. The segments
  // are tested for strokes on the threads `spare` lends, if any; the bonds are the same.
  void singleDownFetch(Skeleton &skeleton, SpareThreads *spare = nullptr);
  // Rows of strokes longer than the row itself are the parallel lines of a multiple bond drawn
  // apart from its atoms (a nitrile beyond a hashed wedge), no hashed wedge: with this on,
  // singleDownFetch leaves them. Off by default.
  void setMultipleBondsKept(bool on) { _keepMultipleBonds = on; }
  // Where a filled wedge's wide end meets another bond at a corner, tracing sets the vertex off
  // the wide end, on the corner's thinner side: with this on, singleUpFetch also measures the
  // wide end's thickness a little inside the bond. Off by default.
  void setWideEndsInside(bool on) { _wideEndsInside = on; }
  // A line running into a letter or a junction at the end whose vertex is thinner looks like a
  // wedge the other way round; with this on, singleUpFetch takes flanks widening away from the
  // thicker vertex for a wedge only where they end far wider than a line. Off by default.
  void setFlanksChecked(bool on) { _flanksChecked = on; }
  // Marks as SINGLE_UP the single bonds drawn as filled wedges, each turned to run from its
  // narrow end to its wide end. Reads "AvgBondLength".
  void singleUpFetch(Skeleton &skeleton);
  // Reverses a stereo bond whose begin cannot be a stereo centre but whose end can, and turns it
  // into a plain single bond when neither end can.
  void fixStereoCenters(Molecule &molecule);

  // a sorts before b: by decreasing x, and by decreasing y where the x differ by at most 3
  // pixels. Not transitive (three strokes of a steep wedge can form a cycle), so it is only
  // used through `_sortCandidates`.
  static bool _pointsCompare(const SegCenter &a, const SegCenter &b);
  // A stable insertion sort by `_pointsCompare`: the sorted order wherever the relation is a
  // strict weak order, and a defined one where it is not.
  static void _sortCandidates(std::vector<SegCenter> &group);
  // The interquartile mean of the thicknesses as the stage defines it, truncated; the values
  // need not be sorted. At least one value.
  static int _meanThickness(std::vector<int> thicknesses);
  // Whether the vertex's atom (the first atom of its label, carbon without a label) with the
  // vertex's bonds can be a stereo centre.
  static bool _checkStereoCenter(const Skeleton::Vertex &vertex, const Molecule &molecule);

  // Plot callbacks for the drawing routines; `userData` points to the walk's state.
  static bool _radiusFinderPlotCallback(int x, int y, int colour, void *userData);
  static bool _intersectionFinderPlotCallBack(int x, int y, int colour, void *userData);

 private:
  // The radius of the first circle around the point that leaves the ink, plus one.
  int _radiusFinder(const Vec2d &point) const;
  // Whether the edge is a single bond drawn as a filled wedge widening towards its end.
  bool _isSingleUp(const Skeleton &skeleton, const Skeleton::Edge &edge);
  // The same test for a bond with its ends given as narrow and wide.
  bool _isWedge(const Skeleton &skeleton, const Skeleton::Vertex &narrow,
                const Skeleton::Vertex &wide);
  // Moves q and r onto the first ink beyond the gap that follows them, walking towards qOut and
  // rOut; a point without such ink stays.
  void _fitSingleDownBorders(Vec2d &q, Vec2d &r, const Vec2d &qOut, const Vec2d &rOut) const;

  SegmentDeque &_segments;
  const Image &_image;
  bool _keepMultipleBonds = false;
  bool _wideEndsInside = false;
  bool _flanksChecked = false;
  std::map<Skeleton::Vertex, int> _vertexThickness;
  double _meanThicknessValue;
  // Pixels taken by the running flood fill; all 0 between two fills.
  std::vector<unsigned char> _mask;
  double _avgBondLength;
};

}  // namespace varlo

#endif
