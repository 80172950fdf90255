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
// Around the transforms' threshold, both ways.
BENCHMARK(BM_Multiply<KaratsubaMultiply>)->DenseRange(96, 320, 32);
BENCHMARK(BM_Multiply<NttMultiply>)->DenseRange(96, 320, 32);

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

// The wide transforms (values of two limbs modulo primes below 2^52) against the narrow ones (one limb
// modulo primes below 2^31) at the same balanced lengths, 2^12 to 2^23 limbs, both on the vector loops
// where the processor has them (AVX-512 IFMA and AVX2); the wide ones on their plain loops too, for
// reference. Wall time: the long ones take two threads.
using ProductMethod = void (*)(const Limb*, std::size_t, const Limb*, std::size_t, Limb*, ComputeContext&);
using SquareMethod = void (*)(const Limb*, std::size_t, Limb*, ComputeContext&);

template <ProductMethod Method, bool vectorKernels>
void BM_Transforms(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n), b = Random(n);
    Limbs r(2 * n);
    ComputeContext context({.vectorKernels = vectorKernels});
    Method(a.data(), n, b.data(), n, r.data(), context);  // the scratch grown and faulted in, untimed
    for (auto _ : state) {
        Method(a.data(), n, b.data(), n, r.data(), context);
        benchmark::DoNotOptimize(r.data());
    }
}
template <SquareMethod Method>
void BM_TransformSquare(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n);
    Limbs r(2 * n);
    ComputeContext context;
    Method(a.data(), n, r.data(), context);
    for (auto _ : state) {
        Method(a.data(), n, r.data(), context);
        benchmark::DoNotOptimize(r.data());
    }
}
void BalancedLengths(benchmark::internal::Benchmark* b) {
    for (const int n : {1 << 12, 1 << 16, 1 << 20, 1 << 23}) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Transforms<NarrowNttMultiply, true>)->Apply(BalancedLengths);
BENCHMARK(BM_Transforms<WideNttMultiply, true>)->Apply(BalancedLengths);
BENCHMARK(BM_Transforms<WideNttMultiply, false>)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TransformSquare<NarrowNttSquare>)->Apply(BalancedLengths);
BENCHMARK(BM_TransformSquare<WideNttSquare>)->Apply(BalancedLengths);

}  // namespace

BENCHMARK_MAIN();
