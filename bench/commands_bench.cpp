// Time of the two commands by either method at a few sizes: the whole line, as the memo would get it.
#include <benchmark/benchmark.h>

#include <string>

#include "Commands.h"

using engine::ComputeContext;

namespace {

// The method is a template argument, so each registration below times one method under its own
// name; the size comes in through `Arg`.
template <Method method>
void BM_SqrtLine(benchmark::State& state) {
    const int places = static_cast<int>(state.range(0));
    // Made before the loop, so its setup is not timed and the iterations share one context.
    ComputeContext context(CommandOptions());
    for (auto _ : state) benchmark::DoNotOptimize(SqrtLine(places, 2, method, context));
    state.SetLabel("sqrt 2, places " + std::to_string(places));
}
// Classical stops at 10000; only 1000 and 10000 compare the two methods.
BENCHMARK(BM_SqrtLine<Method::Classical>)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqrtLine<Method::Fast>)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

template <Method method>
void BM_FactorialLine(benchmark::State& state) {
    // This is n itself, not a digit count: 1000 gives the 2568 digits of 1000!.
    const int n = static_cast<int>(state.range(0));
    ComputeContext context(CommandOptions());
    for (auto _ : state) benchmark::DoNotOptimize(FactorialLine(n, method, context));
    state.SetLabel("n " + std::to_string(n));
}
BENCHMARK(BM_FactorialLine<Method::Classical>)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorialLine<Method::Fast>)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
