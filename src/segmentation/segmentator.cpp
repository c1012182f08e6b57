#include "segmentation/segmentator.h"

#include <deque>
#include <memory>

namespace varlo {

void Segmentator::segmentate(const Image &image, SegmentDeque &segments, int windowSize,
                             unsigned char colour) {
  segments.clear();
  int w = image.getWidth(), h = image.getHeight();
  std::vector<unsigned char> visited(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      int index = x + y * w;
      if (image[index] != colour || visited[index] != 0) continue;
      std::unique_ptr<Segment> segment(new Segment());
      segment->getX() = x;
      segment->getY() = y;
      _walkSegment(image, visited, segment.get(), windowSize, colour);
      segments.push_back(segment.release());
    }
}

void Segmentator::_walkSegment(const Image &image, std::vector<unsigned char> &visited,
                               Segment *segment, int windowSize, unsigned char colour) {
  const int w = image.getWidth(), h = image.getHeight();
  const int half = windowSize / 2;
  const int seed = segment->getY() * w + segment->getX();
  // Breadth-first with explicit queues: a page-sized blob needs no deep call stack.
  std::deque<int> work;
  std::vector<int> collected;
  work.push_back(seed);
  collected.push_back(seed);
  int minX = segment->getX(), maxX = minX, minY = segment->getY(), maxY = minY;
  while (!work.empty()) {
    int index = work.front();
    work.pop_front();
    int r = index / w, c = index % w;
    for (int u = r - half; u <= r + half; u++) {
      if (u < 0 || u >= h) continue;
      for (int v = c - half; v <= c + half; v++) {
        if (v < 0 || v >= w || (u == r && v == c)) continue;
        int next = u * w + v;
        if (visited[next] != 0 || image[next] != colour) continue;
        work.push_back(next);
        collected.push_back(next);
        visited[next] = 1;
        if (v < minX) minX = v;
        if (v > maxX) maxX = v;
        if (u < minY) minY = u;
        if (u > maxY) maxY = u;
      }
    }
  }
  segment->init(maxX - minX + 1, maxY - minY + 1);
  segment->getX() = minX;
  segment->getY() = minY;
  segment->fillWhite();
  const int sw = segment->getWidth();
  for (int index : collected) {
    int r = index / w, c = index % w;
    (*segment)[(c - minX) + (r - minY) * sw] = colour == 255 ? 0 : image[index];
  }
}

}  // namespace varlo
