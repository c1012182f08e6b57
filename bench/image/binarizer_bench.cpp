/*
 * Times binarisation of the bundled drawings at a fixed and at an automatic level, starting from
 * the unfiltered grey page.
 */
#include "image/binarizer.h"

#include <benchmark/benchmark.h>

#include "core/session_manager.h"
#include "core/settings_keys.h"
#include "support/stage_inputs.h"

namespace varlo {
namespace bench {
namespace {

// Argument 1 is the level: configuration 0's fixed one, or automatic.
void BM_Binarize(benchmark::State &state) {
  const StageInputs &in = stageInputs(static_cast<int>(state.range(0)));
  const int level = state.range(1) != 0 ? -1 : getSettings()[keys::kBinarizationLvl].intValue;
  Image page;
  for (auto _ : state) {
    state.PauseTiming();
    // Binarising changes the image in place, so each iteration needs the grey page again; the copy
    // is made while the clock is stopped.
    page.copy(in.page);
    state.ResumeTiming();
    Binarizer(page, level).apply();
  }
}
BENCHMARK(BM_Binarize)
    ->ArgNames({"width", "automatic"})
    ->ArgsProduct({{kSmall, kMedium, kLarge}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
}  // namespace varlo
