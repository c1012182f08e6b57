#include "vector/graph_extractor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "graph/skeleton.h"
#include "image/image_draw_utils.h"
#include "image/image_utils.h"
#include "vector/graphics_detector.h"

namespace varlo {

namespace {

constexpr int kPageMargin = 10;
constexpr int kVertexRadius = 4;
constexpr unsigned char kGraphGrey = 100;

void saveSkeletonPicture(const Image &like, const Skeleton &skeleton, const std::string &path) {
  Image picture;
  picture.emptyCopy(like);
  for (const Skeleton::Vertex &v : skeleton.getVertices()) {
    // Whatever the skeleton holds, positions are brought onto the picture before truncation.
    const Vec2d p = ImageUtils::toPage(skeleton.getVertexPos(v), picture);
    ImageDrawUtils::putCircle(picture, static_cast<int>(p.x), static_cast<int>(p.y), kVertexRadius,
                              kGraphGrey);
  }
  for (const Skeleton::Edge &e : skeleton.getEdges())
    ImageDrawUtils::putLineSegment(
        picture, ImageUtils::toPage(skeleton.getVertexPos(skeleton.getBondBegin(e)), picture),
        ImageUtils::toPage(skeleton.getVertexPos(skeleton.getBondEnd(e)), picture), kGraphGrey);
  ImageUtils::saveImageToFile(picture, path);
}

// The page reaches the margin beyond the farthest segment edge; computed wide so that absurd
// positions are refused by the image size check instead of overflowing.
int pageExtent(long long farthest) {
  const long long extent = farthest + kPageMargin;
  if (extent > INT_MAX)
    throw OutOfMemoryException("Segments reach beyond %lld pixels",
                               static_cast<long long>(INT_MAX));
  return static_cast<int>(extent);
}

}  // namespace

void GraphExtractor::extract(const SegmentDeque &segments, Skeleton &skeleton,
                             bool graphRepairs) {
  long long right = 0, bottom = 0;
  for (const Segment *s : segments) {
    right = std::max(right, static_cast<long long>(s->getX()) + s->getWidth());
    bottom = std::max(bottom, static_cast<long long>(s->getY()) + s->getHeight());
  }
  Image page(pageExtent(right), pageExtent(bottom));
  for (const Segment *s : segments) ImageUtils::putSegment(page, *s, true);
  if (debugSession()) ImageUtils::saveImageToFile(page, "output/tmp.png");
  // The page is this run's own: it is thinned where it lies, and only its size is read after.
  std::vector<Vec2d> lines;
  GraphicsDetector::detectOnPage(page, lines);
  _build(page, lines, skeleton, graphRepairs);
}

void GraphExtractor::extract(const Image &image, Skeleton &skeleton, bool graphRepairs) {
  std::vector<Vec2d> lines;
  GraphicsDetector::detect(image, lines);
  _build(image, lines, skeleton, graphRepairs);
}

void GraphExtractor::_build(const Image &image, std::vector<Vec2d> &lines, Skeleton &skeleton,
                            bool graphRepairs) {
  if (lines.empty()) {
    // Later stages read the average from the settings; it must describe this page, not an
    // earlier one.
    getSettings().set<double>(keys::kAvgBondLength, skeleton.getAvgBondLength());
    return;
  }

  const std::size_t pieces = lines.size() / 2;
  double total = 0;
  for (std::size_t k = 0; k < pieces; k++) total += Vec2d::distance(lines[2 * k], lines[2 * k + 1]);
  skeleton.setInitialAvgBondLength(total / static_cast<double>(pieces));

  for (std::size_t k = 0; k < pieces; k++) skeleton.addBond(lines[2 * k], lines[2 * k + 1], SINGLE);
  // The pieces are in the skeleton now; their list need not outlive them into the clean-up.
  std::vector<Vec2d>().swap(lines);

  if (debugSession()) saveSkeletonPicture(image, skeleton, "output/graph_begin.png");
  skeleton.modifyGraph(graphRepairs);
  if (debugSession()) saveSkeletonPicture(image, skeleton, "output/graph_mod.png");
}

}  // namespace varlo
