#include "segmentation/segment.h"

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

Vec2d Segment::getCenter() const {
  return Vec2d(_x + getWidth() / 2, _y + getHeight() / 2);
}

Rectangle Segment::getRectangle() const { return Rectangle(_x, _y, getWidth(), getHeight()); }

void Segment::crop() {
  int top = -1, left = -1;
  int w = getWidth(), h = getHeight();
  const unsigned char *p = pixels();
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
}

void Segment::splitVert(int x, Segment &left, Segment &right) const {
  Image::splitVert(x, left, right);
  left._x = _x;
  left._y = _y;
  right._x = _x + x;
  right._y = _y;
}

void Segment::copy(const Segment &other) {
  if (&other == this) return;
  Image::copy(other);
  _x = other._x;
  _y = other._y;
  _features = other._features;
}

}  // namespace varlo
