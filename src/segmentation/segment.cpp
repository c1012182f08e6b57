/*
 * Keeps a component's picture tied to its place on the page and works out its shape measures on
 * demand. Ratio and density use -1 for "not computed", and the features carry a ready flag.
 * Cropping and splitting adjust the position along with the pixels, then reset all three caches,
 * which described the old shape.
 */
#include "segmentation/segment.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "ocr/fourier_descriptors_extractor.h"
#include "segmentation/segmentator.h"

namespace varlo {

Segment::Segment() : _x(0), _y(0), _ratio(-1), _density(-1) {}

double Segment::getRatio() {
  if (_ratio < 0) _ratio = static_cast<double>(getWidth()) / getHeight();
  return _ratio;
}

double Segment::getRatio() const {
  if (_ratio < 0) return static_cast<double>(getWidth()) / getHeight();
  return _ratio;
}

double Segment::getDensity() {
  if (_density < 0) _density = density();
  return _density;
}

double Segment::getDensity() const {
  if (_density < 0) return density();
  return _density;
}

Vec2d Segment::getCenter() const { return Vec2d(_x + getWidth() / 2, _y + getHeight() / 2); }

Rectangle Segment::getRectangle() const { return Rectangle(_x, _y, getWidth(), getHeight()); }

void Segment::crop() {
  int top = -1, left = -1;
  int w = getWidth(), h = getHeight();
  const unsigned char *p = pixels();
  // The margins are measured before Image::crop removes them: row order finds the top, column
  // order the left. With the first ink in row 2 and column 3, a segment at (10, 20) moves to (13,
  // 22); without ink both stay -1 and the position is kept.
  for (int i = 0; i < w * h && top < 0; i++)
    if (p[i] != 255) top = i / w;
  for (int x = 0; x < w && left < 0; x++)
    for (int y = 0; y < h; y++)
      if (p[x + y * w] != 255) {
        left = x;
        break;
      }
  Image::crop();
  if (top >= 0) {
    _x += left;
    _y += top;
  }
  _forgetCaches();
}

void Segment::splitVert(int x, Segment &left, Segment &right) const {
  Image::splitVert(x, left, right);
  left._x = _x;
  left._y = _y;
  right._x = _x + x;
  right._y = _y;
  left._forgetCaches();
  right._forgetCaches();
}

void Segment::_forgetCaches() {
  _ratio = -1;
  _density = -1;
  _features = SymbolFeatures();
}

void Segment::copy(const Segment &other) {
  if (&other == this) return;
  Image::copy(other);
  _x = other._x;
  _y = other._y;
  _features = other._features;
}

void Segment::initFeatures(int count) const {
  const size_t wanted = 2 * static_cast<size_t>(count > 0 ? count : 0);
  // Ten pairs need 20 numbers. Holes are described with the same count in the same pass, so the
  // outline's length answers for them too.
  if (_features.ready && _features.descriptors.size() >= wanted) return;
  // Built aside and stored only when complete, so that a failure leaves the cache not ready.
  SymbolFeatures features;
  FourierDescriptorsExtractor::getDescriptors(this, count, features.descriptors);

  // Holes: 8-connected paper regions whose boxes stay clear of the picture's border.
  const int w = getWidth(), h = getHeight();
  std::vector<unsigned char> visited(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int index = x + y * w;
      if ((*this)[index] != 255 || visited[index] != 0) continue;
      Segment hole;
      hole.getX() = x;
      hole.getY() = y;
      // For colour 255 the walk draws the region as ink (0) in the hole's own picture, so it can
      // be described like an outline. It also marks the pixels it reaches, which keeps the scan
      // from walking them again.
      Segmentator::_walkSegment(*this, visited, &hole, 3, 255);
      if (hole.getX() == 0 || hole.getY() == 0 || hole.getX() + hole.getWidth() == w ||
          hole.getY() + hole.getHeight() == h)
        continue;
      features.innerContours.emplace_back();
      FourierDescriptorsExtractor::getDescriptors(&hole, count, features.innerContours.back());
    }
  features.innerContoursCount = static_cast<int>(features.innerContours.size());
  features.ready = true;
  _features = std::move(features);
}

}  // namespace varlo
