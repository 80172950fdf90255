// The gcd of random numbers by length, across its thresholds, beside GMP's mpz_gcd on the same numbers.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <string>

#include "ComputeContext.h"
#include "DecimalText.h"
#include "Gcd.h"
#include "Thresholds.h"

using namespace engine;

namespace {

Limbs Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Limbs a(n);
    for (Limb& limb : a) limb = static_cast<Limb>(rng() % kBase);
    a.back() = static_cast<Limb>(1 + rng() % (kBase - 1));
    return a;
}

void BM_Gcd(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Limbs a = Random(n, 1), b = Random(n, 2);
    ComputeContext context;
    for (auto _ : state) benchmark::DoNotOptimize(Gcd(a, b, context));
}

// GMP on the same numbers, in binary: the conversion is left out of the timing.
void BM_GmpGcd(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    ComputeContext context;
    mpz_t a, b, g;
    mpz_init_set_str(a, ToDecimal(Random(n, 1), context).c_str(), 10);
    mpz_init_set_str(b, ToDecimal(Random(n, 2), context).c_str(), 10);
    mpz_init(g);
    for (auto _ : state) mpz_gcd(g, a, b);
    mpz_clears(a, b, g, nullptr);
}

// Lengths in limbs: both sides of each threshold, then up to 10^6 digits.
void Lengths(benchmark::internal::Benchmark* b) {
    for (const std::size_t n : {kGcdHalfGcdThreshold / 2, kGcdHalfGcdThreshold - 1, kGcdHalfGcdThreshold,
                                3 * kHalfGcdThreshold, std::size_t{10'000}, std::size_t{111'111}})
        b->Arg(static_cast<std::int64_t>(n));
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Gcd)->Apply(Lengths);
BENCHMARK(BM_GmpGcd)->Apply(Lengths);

}  // namespace

BENCHMARK_MAIN();
