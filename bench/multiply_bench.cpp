// Multiplication by method and length: the figures the thresholds in number/Thresholds.h come from.
#include <benchmark/benchmark.h>

#include <random>

#include "Convolution.h"
#include "Karatsuba.h"
#include "Multiply.h"
#include "Parallel.h"
#include "Schoolbook.h"

namespace {

Limbs Random(std::size_t n) {
    std::mt19937 rng(42);
    Limbs a(n);
    for (Limb& limb : a) limb = static_cast<Limb>(rng() % kBase);
    return a;
}

template <void (*Method)(const Limb*, std::size_t, const Limb*, std::size_t, Limb*)>
void BM_Multiply(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n), b = Random(n);
    Limbs r(2 * n);
    for (auto _ : state) {
        Method(a.data(), n, b.data(), n, r.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.SetComplexityN(static_cast<int64_t>(n));
}

BENCHMARK(BM_Multiply<SchoolbookMultiply>)->RangeMultiplier(2)->Range(8, 512);
BENCHMARK(BM_Multiply<KaratsubaMultiply>)->RangeMultiplier(2)->Range(32, 8192);
BENCHMARK(BM_Multiply<NttMultiply>)->RangeMultiplier(2)->Range(256, 1 << 20)->Unit(benchmark::kMicrosecond);

void BM_SquareOneThread(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n);
    Limbs r(2 * n);
    const int threads = ThreadCount();
    SetThreadCount(1);
    for (auto _ : state) NttSquare(a.data(), n, r.data());
    SetThreadCount(threads);
}
BENCHMARK(BM_SquareOneThread)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_Square(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n);
    Limbs r(2 * n);
    for (auto _ : state) NttSquare(a.data(), n, r.data());
}
BENCHMARK(BM_Square)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
