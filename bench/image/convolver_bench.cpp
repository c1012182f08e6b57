#include "image/convolver.h"

#include <benchmark/benchmark.h>

#include "support/stage_inputs.h"

namespace varlo {
namespace bench {
namespace {

// The blur that configurations with the filter "blur" run over the whole page.
void BM_GaussBlur(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  Image page;
  for (auto _ : state) {
    state.PauseTiming();
    page.copy(in.page);
    state.ResumeTiming();
    Convolver blur(page);
    blur.initGauss();
    blur.apply();
  }
}
BENCHMARK(BM_GaussBlur)->Apply(drawingWidths);

}  // namespace
}  // namespace bench
}  // namespace varlo
