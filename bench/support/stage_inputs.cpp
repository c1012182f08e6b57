/*
 * Runs the recognition stages once per drawing width and keeps what each one receives, so that a
 * benchmark can replay a single stage. Stages that change their input get a copy, which leaves the
 * earlier state available beside the later one. Settings snapshots are taken between stages
 * because the stages share the session's settings, so the order of the steps matters. The results
 * are cached per thread, next to the session they were made in.
 */
#include "support/stage_inputs.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "graph/skeleton.h"
#include "graph/wedge_bond_extractor.h"
#include "image/binarizer.h"
#include "image/convolver.h"
#include "image/image_utils.h"
#include "molecule/molecule.h"
#include "ocr/label_combiner.h"
#include "segmentation/segmentator.h"
#include "segmentation/separator.h"
#include "varlo_c.h"
#include "vector/graphics_detector.h"

namespace varlo {
namespace bench {

namespace {

constexpr int kSansSerifFont = 0;
constexpr int kNormalWindowSize = 3;
constexpr int kPageMargin = 10;

// Compares bounding box areas, not ink: 100 x 50 (5000) beats 70 x 70 (4900). The first of equal
// areas wins, and an empty list gives null. The product is taken in long long so that large boxes
// do not overflow int.
const Segment *largest(const SegmentDeque &segments) {
  const Segment *best = nullptr;
  long long bestArea = 0;
  for (const Segment *s : segments) {
    const long long area = static_cast<long long>(s->getWidth()) * s->getHeight();
    if (area > bestArea) {
      bestArea = area;
      best = s;
    }
  }
  return best;
}

}  // namespace

std::string drawingPath(int width) {
  return std::string(VARLO_BENCH_DATA_DIR) + "/drawing_" + std::to_string(width) + ".png";
}

BenchSession::BenchSession(int config) : _id(varloAllocSessionId()) {
  // Selection comes first, because the two calls after it act on the calling thread's current
  // session.
  varloSetSessionId(_id);
  varloDisableLog();
  varloSetConfigNumber(config);
}

BenchSession::~BenchSession() { varloReleaseSessionId(_id); }

void BenchSession::select() const { varloSetSessionId(_id); }

void copySegments(const SegmentDeque &from, ScopedSegments &to) {
  for (const Segment *s : from) {
    Segment *copy = new Segment();
    // Listed before it is filled, so the list already holds the segment if copying throws.
    to.list().push_back(copy);
    copy->copy(*s);
  }
}

// The same stages in the same order as the recognition driver, stopped before the bond graph.
StageInputs::StageInputs(int width) {
  RecognitionSettings &settings = getSettings();
  ImageUtils::loadImageFromFile(page, drawingPath(width));
  atImageProcessing = settings.snapshot();

  binarised.copy(page);
  const std::string filter = settings[keys::kFilter].stringValue;
  if (filter == "blur" || filter == "sharp") {
    Convolver convolver(binarised);
    if (filter == "blur")
      convolver.initGauss();
    else
      convolver.initSharp();
    convolver.apply();
  }
  Binarizer(binarised, settings[keys::kBinarizationLvl].intValue).apply();
  atSuperSegmentation = settings.snapshot();

  {
    ScopedSegments blobs;
    Segmentator::segmentate(binarised, blobs.list(), settings[keys::kSuperSegWndSize].intValue,
                            kInk);
    // A copy, since the blobs last only until the end of this block.
    working.copy(*largest(blobs.list()));
  }
  settings.set<int>(keys::kImgHeight, working.getHeight());
  settings.set<int>(keys::kImgWidth, working.getWidth());
  atNormalSegmentation = settings.snapshot();

  Segmentator::segmentate(working, segments.list(), kNormalWindowSize, kInk);
  // The wedge search takes hash strokes out of separable, while segments keeps the full set for
  // the wedge benchmark.
  copySegments(segments.list(), separable);
  {
    Skeleton hashed;
    WedgeBondExtractor(separable.list(), working).singleDownFetch(hashed);
  }
  atSeparation = settings.snapshot();

  {
    ScopedSegments sorted;
    copySegments(separable.list(), sorted);
    Separator(sorted.list(), working).firstSeparation(symbols.list(), graphics.list());
  }
  atLabelCombining = settings.snapshot();

  font = std::make_unique<Font>(kSansSerifFont);
  copySegments(symbols.list(), labelledSymbols);
  copySegments(graphics.list(), graphicsWithCircles);
  // The labels themselves are dropped; what later stages need is graphicsWithCircles without the
  // pieces the combiner took back.
  if (!labelledSymbols.list().empty()) {
    std::deque<Label> labels;
    LabelCombiner(labelledSymbols.list(), graphicsWithCircles.list(),
                  settings[keys::kCapitalHeight].intValue, *font)
        .extractLabels(labels);
  }
  atRingCircles = settings.snapshot();

  copySegments(graphicsWithCircles.list(), lineWork);
  std::vector<Vec2d> centres;
  // Ring circles leave lineWork only, so graphicsWithCircles can still feed the circle benchmark.
  GraphicsDetector().extractRingsCenters(lineWork.list(), centres);
  atBondGraph = settings.snapshot();

  long long right = 0, bottom = 0;
  for (const Segment *s : lineWork.list()) {
    right = std::max(right, static_cast<long long>(s->getX()) + s->getWidth());
    bottom = std::max(bottom, static_cast<long long>(s->getY()) + s->getHeight());
  }
  // The page reaches from the origin to the furthest right and bottom edges plus the margin: a
  // segment at x 40, 25 wide, ends at 65 and gives a width of 75.
  lineWorkPage.init(static_cast<int>(right) + kPageMargin, static_cast<int>(bottom) + kPageMargin);
  lineWorkPage.fillWhite();
  for (const Segment *s : lineWork.list()) ImageUtils::putSegment(lineWorkPage, *s, true);
}

const StageInputs &stageInputs(int width) {
  // Sessions are per thread, and so are the inputs made in them.
  thread_local BenchSession session;
  thread_local std::map<int, std::unique_ptr<StageInputs>> made;
  // Whole-recognition benchmarks select sessions of their own on the same thread.
  session.select();
  // A new width inserts a null entry; if building the inputs throws, it stays null and the next
  // call tries again.
  std::unique_ptr<StageInputs> &inputs = made[width];
  if (!inputs) inputs = std::make_unique<StageInputs>(width);
  return *inputs;
}

}  // namespace bench
}  // namespace varlo
