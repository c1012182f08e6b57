#include "segmentation/segmentator.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "core/union_find.h"
#include "image/pixel_runs.h"

namespace varlo {

void Segmentator::segmentate(const Image &image, SegmentDeque &segments, int windowSize,
                             unsigned char colour) {
  segments.clear();
  const int w = image.getWidth(), h = image.getHeight();
  const int half = windowSize / 2;
  const auto row = [&image, w](int y) { return image.pixels() + static_cast<size_t>(y) * w; };
  // The sets are of pieces: runs of the colour, so a page of ink needs one entry per run, not per
  // pixel. They are found in one sweep of the page, in raster order, which numbers them. With a
  // window of one pixel nothing joins, and every pixel is a piece of its own.
  struct Piece {
    int y, begin, end;
  };
  std::vector<Piece> pieces;
  for (int y = 0; y < h; y++)
    forEachRun(row(y), w, colour, [&](int begin, int end) {
      if (half > 0)
        pieces.push_back(Piece{y, begin, end});
      else
        for (int x = begin; x < end; x++) pieces.push_back(Piece{y, x, x + 1});
    });
  const int count = static_cast<int>(pieces.size());

  // Two pixels join when they are at most `half` apart in each direction, so two runs join when
  // their rows are at most `half` apart and their ends come within `half` columns. Each run is
  // compared with the runs of the `half` rows above it and the earlier runs of its own row,
  // kept in a ring of rows. The sets are those of a flood fill with the window from each first
  // pixel.
  // Pieces numbered in raster order, so each set is named by its first piece, which holds the
  // set's first pixel.
  UnionFind sets;
  sets.reserve(count);
  if (half > 0) {
    struct Run {
      int begin, end, id;
    };
    std::vector<std::vector<Run>> ring(static_cast<size_t>(half) + 1);
    // For each row of the ring, the first run that does not end more than `half` left of the
    // current run. Runs of a row come in column order, so the cursors only move right.
    std::vector<size_t> cursor(ring.size());
    for (int id = 0, y = 0; y < h; y++) {
      std::vector<Run> &current = ring[static_cast<size_t>(y % (half + 1))];
      current.clear();
      std::fill(cursor.begin(), cursor.end(), 0);
      for (; id < count && pieces[static_cast<size_t>(id)].y == y; id++) {
        const Piece &piece = pieces[static_cast<size_t>(id)];
        const int begin = piece.begin, end = piece.end;
        const Run run{begin, end, id};
        sets.add();
        for (int above = std::max(0, y - half); above <= y; above++) {
          const size_t slot = static_cast<size_t>(above % (half + 1));
          const std::vector<Run> &runs = ring[slot];
          size_t first = cursor[slot];
          while (first < runs.size() && runs[first].end - 1 < begin - half) first++;
          cursor[slot] = first;
          for (size_t i = first; i < runs.size() && runs[i].begin <= end - 1 + half; i++) {
            // A run within `half` columns of the one before it in its row was joined with it
            // when it was added, so only the first of such a chain needs joining.
            if (i > first && runs[i].begin <= runs[i - 1].end - 1 + half) continue;
            sets.join(run.id, runs[i].id);
          }
        }
        current.push_back(run);
      }
    }
  } else {
    for (int i = 0; i < count; i++) sets.add();
  }
  // Components are numbered in the order of their first pixels.
  const std::vector<int> component = sets.takeSetIndices();

  struct Box {
    int minX, minY, maxX, maxY;
  };
  std::vector<Box> boxes;
  for (int id = 0; id < count; id++) {
    const Piece &piece = pieces[static_cast<size_t>(id)];
    const int c = component[static_cast<size_t>(id)];
    if (c == static_cast<int>(boxes.size())) {
      boxes.push_back(Box{piece.begin, piece.y, piece.end - 1, piece.y});
      continue;
    }
    Box &b = boxes[static_cast<size_t>(c)];
    if (piece.begin < b.minX) b.minX = piece.begin;
    if (piece.end - 1 > b.maxX) b.maxX = piece.end - 1;
    if (piece.y > b.maxY) b.maxY = piece.y;
  }

  // Built aside and handed over at the end, so a failure leaves the caller's list empty.
  std::vector<std::unique_ptr<Segment>> made;
  made.reserve(boxes.size());
  for (const Box &b : boxes) {
    std::unique_ptr<Segment> segment(new Segment());
    segment->init(b.maxX - b.minX + 1, b.maxY - b.minY + 1);
    segment->fillWhite();
    segment->getX() = b.minX;
    segment->getY() = b.minY;
    made.push_back(std::move(segment));
  }
  const unsigned char value = colour == 255 ? 0 : colour;
  for (int id = 0; id < count; id++) {
    const Piece &piece = pieces[static_cast<size_t>(id)];
    Segment &s = *made[static_cast<size_t>(component[static_cast<size_t>(id)])];
    unsigned char *p = s.pixels() + static_cast<size_t>(piece.y - s.getY()) * s.getWidth() +
                       (piece.begin - s.getX());
    std::fill(p, p + (piece.end - piece.begin), value);
  }
  for (std::unique_ptr<Segment> &s : made) segments.push_back(s.release());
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
