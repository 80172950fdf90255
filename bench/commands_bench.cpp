// Time of the two commands at a few sizes: the whole line, as the memo would get it.
#include <benchmark/benchmark.h>

#include "Commands.h"

namespace {

void BM_SqrtLine(benchmark::State& state) {
    const int places = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(SqrtLine(places, 2));
    state.SetLabel("sqrt 2, places " + std::to_string(places));
}
BENCHMARK(BM_SqrtLine)->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FactorialLine(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(FactorialLine(n));
    state.SetLabel("n " + std::to_string(n));
}
BENCHMARK(BM_FactorialLine)->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
