#include <cmath>
#include <cstddef>
#include <unordered_set>
#include <vector>

#include "core/exception.h"
#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/binarizer.h"
#include "image/convolver.h"
#include "image/image_draw_utils.h"
#include "image/thin_filter2.h"
#include "ocr/fourier_descriptors_extractor.h"
#include "segmentation/erase_segments.h"
#include "vector/graphics_detector.h"

namespace varlo {

namespace {

// The ideal circle every candidate is compared with: a one-pixel circle of radius 40 in a
// 100 x 100 picture, cropped to 81 x 81.
constexpr int kReferenceSize = 100;
constexpr int kReferenceRadius = 40;
constexpr int kReferencePairs = 10;
// Candidates are compared on the first five coefficient pairs only.
constexpr int kCandidatePairs = 5;

// Only boxes with width / height in (0.8, 1.2) can hold a circle.
constexpr double kMaxRatioDeviation = 0.2;
// The a coefficients weigh more than the b coefficients in the descriptor distance.
constexpr double kWeightA = 1.5;
constexpr double kWeightB = 0.5;
// Both bounds exclusive. The lower one keeps polygons out: a hexagon matches the one-pixel ideal
// circle more closely than a drawn circle does after blurring and thinning.
constexpr double kMinDistance = 0.08;
constexpr double kMaxDistance = 0.23;
// How far the ink on a candidate's box may differ from the reference's, in pixels.
constexpr int kMaxBorderDifference = 39;

double descriptorDistance(const std::vector<double> &candidate,
                          const std::vector<double> &reference) {
  double sum = 0;
  for (std::size_t i = 0; i < 2 * static_cast<std::size_t>(kCandidatePairs); i++) {
    const double d = candidate[i] - reference[i];
    sum += (i % 2 == 0 ? kWeightA : kWeightB) * d * d;
  }
  return std::sqrt(sum);
}

bool contains(const Rectangle &box, const Vec2d &p) {
  return p.x >= box.x && p.y >= box.y && p.x < box.x + box.width && p.y < box.y + box.height;
}

// A ring circle always lies inside its ring. A round shape whose centre lies inside the box of no
// other line work (a lone circle, a letter O beside the bonds, a roughly round drawing) is left
// alone: deleting it would take its lines out of the bond graph.
bool insideOtherSegment(const Vec2d &center, const Segment *candidate, const SegmentDeque &layer,
                        const std::unordered_set<const Segment *> &circles) {
  for (const Segment *s : layer)
    if (s != candidate && circles.count(s) == 0 && contains(s->getRectangle(), center)) return true;
  return false;
}

}  // namespace

int GraphicsDetector::_countBorderBlackPoints(const Image &image) {
  const int w = image.getWidth(), h = image.getHeight();
  int count = 0;
  for (int x = 0; x < w; x++) {
    if (image[x] == kInk) count++;
    if (image[x + (h - 1) * w] == kInk) count++;
  }
  for (int y = 0; y < h; y++) {
    if (image[y * w] == kInk) count++;
    if (image[w - 1 + y * w] == kInk) count++;
  }
  return count;
}

void GraphicsDetector::extractRingsCenters(SegmentDeque &layerGraphics,
                                           std::vector<Vec2d> &ringCenters) {
  const int level = getSettings()[keys::kBinarizationLvl].intValue;

  // The same for every page: drawn and described once for all runs and threads.
  struct Reference {
    std::vector<double> descriptors;
    int border = 0;
  };
  static const Reference circle = [] {
    Segment picture;
    picture.getX() = 0;
    picture.getY() = 0;
    picture.init(kReferenceSize, kReferenceSize);
    picture.fillWhite();
    ImageDrawUtils::putCircle(picture, kReferenceSize / 2, kReferenceSize / 2, kReferenceRadius,
                              kInk);
    picture.crop();
    Reference made;
    FourierDescriptorsExtractor::getDescriptors(&picture, kReferencePairs, made.descriptors);
    made.border = _countBorderBlackPoints(picture);
    return made;
  }();
  const std::vector<double> &referenceDescriptors = circle.descriptors;
  const int referenceBorder = circle.border;

  // Circles are dropped after the walk, by identity, so the walk never runs over a list that
  // changes under it.
  std::unordered_set<const Segment *> circles;
  std::vector<double> descriptors;
  for (Segment *s : layerGraphics) {
    if (!(std::fabs(s->getRatio() - 1) < kMaxRatioDeviation)) continue;
    // The cheap test first: a candidate must pass every test, and this one needs no blurring
    // and thinning.
    if (std::abs(_countBorderBlackPoints(*s) - referenceBorder) > kMaxBorderDifference) continue;

    Segment thinned;
    thinned.copy(*s);
    {
      Convolver blur(thinned);
      blur.initGauss();
      blur.apply();
    }
    Binarizer(thinned, level).apply();
    ThinFilter2(thinned).apply();
    thinned.crop();

    // A thin circle can vanish in blurring and binarisation; without an outline the segment is
    // no candidate.
    try {
      FourierDescriptorsExtractor::getDescriptors(&thinned, kCandidatePairs, descriptors);
    } catch (const Exception &) {
      continue;
    }

    const double distance = descriptorDistance(descriptors, referenceDescriptors);
    if (!(distance > kMinDistance && distance < kMaxDistance)) continue;
    const Vec2d center = thinned.getCenter();
    if (!insideOtherSegment(center, s, layerGraphics, circles)) continue;

    ringCenters.push_back(center);
    circles.insert(s);
  }
  eraseSegments(layerGraphics, circles);
}

}  // namespace varlo
