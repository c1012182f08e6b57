#include "graph/wedge_bond_extractor.h"

#include <benchmark/benchmark.h>

#include <memory>

#include "core/session_manager.h"
#include "graph/skeleton.h"
#include "support/stage_inputs.h"
#include "vector/graph_extractor.h"

namespace varlo {
namespace bench {
namespace {

// Rows of hash strokes looked for among all segments of the drawing and replaced by bonds.
void BM_HashedWedges(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    getSettings().restore(in.atNormalSegmentation);
    ScopedSegments segments;
    copySegments(in.segments.list(), segments);
    auto skeleton = std::make_unique<Skeleton>();
    state.ResumeTiming();
    WedgeBondExtractor(segments.list(), in.working).singleDownFetch(*skeleton);
    state.PauseTiming();
    skeleton.reset();
    segments.deleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HashedWedges)->Apply(drawingWidths);

// The single bonds of the bond graph tested for filled wedges.
void BM_FilledWedges(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    getSettings().restore(in.atBondGraph);
    auto skeleton = std::make_unique<Skeleton>();
    GraphExtractor::extract(in.lineWork.list(), *skeleton);
    ScopedSegments segments;
    state.ResumeTiming();
    WedgeBondExtractor(segments.list(), in.working).singleUpFetch(*skeleton);
    state.PauseTiming();
    skeleton.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FilledWedges)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
