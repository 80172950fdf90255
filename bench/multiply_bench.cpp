// Multiplication by method and length: the figures the thresholds in number/Thresholds.h come from.
#include <benchmark/benchmark.h>

#include <random>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Karatsuba.h"
#include "Multiply.h"
#include "Schoolbook.h"

using namespace engine;

namespace {

Limbs Random(std::size_t n) {
    std::mt19937 rng(42);
    Limbs a(n);
    for (Limb& limb : a) limb = static_cast<Limb>(rng() % kBase);
    return a;
}

void Schoolbook(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, ComputeContext&) {
    SchoolbookMultiply(a, na, b, nb, r);
}

template <void (*Method)(const Limb*, std::size_t, const Limb*, std::size_t, Limb*, ComputeContext&)>
void BM_Multiply(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n), b = Random(n);
    Limbs r(2 * n);
    ComputeContext context;
    for (auto _ : state) {
        Method(a.data(), n, b.data(), n, r.data(), context);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetComplexityN(static_cast<int64_t>(n));
}

BENCHMARK(BM_Multiply<Schoolbook>)->RangeMultiplier(2)->Range(8, 512);
BENCHMARK(BM_Multiply<KaratsubaMultiply>)->RangeMultiplier(2)->Range(32, 8192);
BENCHMARK(BM_Multiply<NttMultiply>)->RangeMultiplier(2)->Range(256, 1 << 20)->Unit(benchmark::kMicrosecond);

void BM_SquareOneThread(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n);
    Limbs r(2 * n);
    ComputeContext context({.threads = 1});
    for (auto _ : state) NttSquare(a.data(), n, r.data(), context);
}
BENCHMARK(BM_SquareOneThread)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_Square(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n);
    Limbs r(2 * n);
    ComputeContext context;
    for (auto _ : state) NttSquare(a.data(), n, r.data(), context);
}
BENCHMARK(BM_Square)->Arg(1 << 17)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
