#ifndef VARLO_BENCH_SUPPORT_STAGE_INPUTS_H
#define VARLO_BENCH_SUPPORT_STAGE_INPUTS_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/recognition_settings.h"
#include "image/image.h"
#include "ocr/font.h"
#include "segmentation/scoped_segments.h"

namespace varlo {
namespace bench {

// The page widths of the bundled drawings (bench/data/drawing_<width>.png).
inline constexpr int kSmall = 300;
inline constexpr int kMedium = 1000;
inline constexpr int kLarge = 2500;

std::string drawingPath(int width);

// Runs a benchmark once per bundled drawing, its width as the argument.
inline void drawingWidths(benchmark::internal::Benchmark *b) {
  b->ArgName("width")->Arg(kSmall)->Arg(kMedium)->Arg(kLarge)->Unit(benchmark::kMillisecond);
}

// A session of its own, selected on the calling thread when made, with the log off and the
// given configuration; released when the object goes.
class BenchSession {
 public:
  explicit BenchSession(int config = 0);
  ~BenchSession();
  BenchSession(const BenchSession &) = delete;
  BenchSession &operator=(const BenchSession &) = delete;

  void select() const;

 private:
  std::uint64_t _id;
};

// Fresh copies of the segments of `from`, in order, appended to `to`.
void copySegments(const SegmentDeque &from, ScopedSegments &to);

// What each stage of one recognition of a drawing receives, made by running the stages before
// it in the driver's order, together with the session settings as that stage finds them. A
// benchmark of one stage restores those settings, copies its inputs aside from the timing and
// runs the stage alone, so a regression shows in the stage that has it.
struct StageInputs {
  // Runs the pipeline up to the bond graph on the drawing of that width, in the calling
  // thread's session, with its current settings.
  explicit StageInputs(int width);

  Image page;
  RecognitionSettings::Snapshot atImageProcessing;
  // The page after filtering and binarisation.
  Image binarised;
  RecognitionSettings::Snapshot atSuperSegmentation;
  // The largest drawing of the page.
  Image working;
  RecognitionSettings::Snapshot atNormalSegmentation;
  // The segments of the working image, before the hashed wedges leave them.
  ScopedSegments segments;
  RecognitionSettings::Snapshot atSeparation;
  ScopedSegments separable;
  RecognitionSettings::Snapshot atLabelCombining;
  ScopedSegments symbols;
  ScopedSegments graphics;
  // The font the label stages use: the sans-serif one, which the bundled drawings are written
  // in.
  std::unique_ptr<Font> font;
  RecognitionSettings::Snapshot atRingCircles;
  ScopedSegments labelledSymbols;
  ScopedSegments graphicsWithCircles;
  RecognitionSettings::Snapshot atBondGraph;
  ScopedSegments lineWork;
  // The line work drawn onto a page, as the graph extraction thins and traces it.
  Image lineWorkPage;
};

// The stage inputs of the drawing of that width, made once per width in a session of the
// calling thread's own, which this selects: stage benchmarks run in it.
const StageInputs &stageInputs(int width);

}  // namespace bench
}  // namespace varlo

#endif
