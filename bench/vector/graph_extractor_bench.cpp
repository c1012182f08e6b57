#include "vector/graph_extractor.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "core/session_manager.h"
#include "graph/skeleton.h"
#include "support/stage_inputs.h"
#include "vector/graphics_detector.h"

namespace varlo {
namespace bench {
namespace {

// The whole bond-graph stage: the line work drawn, thinned, traced into line pieces and cleaned
// up into bonds.
void BM_GraphExtraction(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    getSettings().restore(in.atBondGraph);
    auto skeleton = std::make_unique<Skeleton>();
    state.ResumeTiming();
    GraphExtractor::extract(in.lineWork.list(), *skeleton);
    state.PauseTiming();
    skeleton.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GraphExtraction)->Apply(drawingWidths);

// Ring circles looked for among the line work (the bundled drawings have none, so every
// candidate is examined and kept).
void BM_RingCircles(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  std::vector<Vec2d> centres;
  for (auto _ : state) {
    state.PauseTiming();
    getSettings().restore(in.atRingCircles);
    ScopedSegments graphics;
    copySegments(in.graphicsWithCircles.list(), graphics);
    centres.clear();
    state.ResumeTiming();
    GraphicsDetector().extractRingsCenters(graphics.list(), centres);
    state.PauseTiming();
    graphics.deleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RingCircles)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
