#include "segmentation/segmentator.h"

#include <benchmark/benchmark.h>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "image/image.h"
#include "support/stage_inputs.h"

namespace varlo {
namespace bench {
namespace {

// The coarse pass over the whole binarised page that finds the largest drawing.
void BM_SuperSegmentation(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  getSettings().restore(in.atSuperSegmentation);
  const int window = getSettings()[keys::kSuperSegWndSize].intValue;
  for (auto _ : state) {
    ScopedSegments blobs;
    Segmentator::segmentate(in.binarised, blobs.list(), window, kInk);
    state.PauseTiming();
    blobs.deleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SuperSegmentation)->Apply(drawingWidths);

// The connected components of the working image.
void BM_NormalSegmentation(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ScopedSegments segments;
    Segmentator::segmentate(in.working, segments.list(), 3, kInk);
    state.PauseTiming();
    segments.deleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NormalSegmentation)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
