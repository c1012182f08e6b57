#ifndef VARLO_SEGMENTATION_SEGMENT_H
#define VARLO_SEGMENTATION_SEGMENT_H

#include <deque>

#include "image/image.h"
#include "image/rectangle.h"
#include "segmentation/symbol_features.h"
#include "vector/vec2d.h"

namespace varlo {

// One connected component of a page: its own picture, cut to its bounding box, and the page
// position of its top-left pixel.
class Segment : public Image {
 public:
  Segment();

  int &getX() { return _x; }
  int &getY() { return _y; }
  int getX() const { return _x; }
  int getY() const { return _y; }

  // Width / height; the non-constant form caches it on first use. Writes into the pixels do not
  // invalidate the caches; crop and splitVert, which change the picture's shape, do.
  double getRatio();
  double getRatio() const;
  // Share of ink pixels, cached the same way.
  double getDensity();
  double getDensity() const;

  // (x + width / 2, y + height / 2), halves rounded down.
  Vec2d getCenter() const;
  Rectangle getRectangle() const;

  // Crops the picture to its ink and moves the position by the removed margin; the ratio,
  // density and feature caches start afresh.
  void crop();
  // The columns before `x` into `left`, the rest into `right`, each with its page position and
  // fresh caches.
  void splitVert(int x, Segment &left, Segment &right) const;
  // Copies picture, position and features; the ratio and density caches are not copied.
  void copy(const Segment &other);

  const SymbolFeatures &getFeatures() const { return _features; }
  SymbolFeatures &getFeatures() { return _features; }
  // Makes sure the features hold at least `count` coefficient pairs for the outline and for
  // every hole. Only the feature cache changes.
  void initFeatures(int count) const;

 private:
  void _forgetCaches();

  int _x;
  int _y;
  double _ratio;
  double _density;
  mutable SymbolFeatures _features;
};

// An ordered list of segments; whoever holds the list deletes the segments.
using SegmentDeque = std::deque<Segment *>;

}  // namespace varlo

#endif
