#include "image/thin_filter2.h"

#include <benchmark/benchmark.h>

#include "support/stage_inputs.h"

namespace varlo {
namespace bench {
namespace {

// The line work of the drawing, as the graph extraction thins it.
void BM_Thinning(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  Image page;
  for (auto _ : state) {
    state.PauseTiming();
    page.copy(in.lineWorkPage);
    state.ResumeTiming();
    ThinFilter2(page).apply();
  }
}
BENCHMARK(BM_Thinning)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
