/*
 * Times the split of segments into symbols and graphics, after the hashed wedges have been taken
 * out and with the settings saved just before the split.
 */
#include "segmentation/separator.h"

#include <benchmark/benchmark.h>

#include "core/session_manager.h"
#include "support/stage_inputs.h"

namespace varlo {
namespace bench {
namespace {

// Letters from line work, with the capital height estimate.
void BM_Separation(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    getSettings().restore(in.atSeparation);
    ScopedSegments segments, symbols, graphics;
    // The separator works on this list, so it gets copies and in.separable stays intact for the
    // next iteration.
    copySegments(in.separable.list(), segments);
    state.ResumeTiming();
    Separator(segments.list(), in.working).firstSeparation(symbols.list(), graphics.list());
    state.PauseTiming();
    symbols.deleteAll();
    graphics.deleteAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Separation)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
