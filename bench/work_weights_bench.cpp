// The table of work weights (number/WorkWeights.h) measured on this machine: each kind of work's time per
// step against the unit, one stage of a narrow transform over one value as a long product runs it (on two
// threads where the machine has them: wall time), best of many runs; the rest on one thread (its CPU time). Prints each weight beside the table's value; the weights it cannot reach through the
// engine's entry points (the loads, the gcd's Lehmer steps, the exponents' plan, the binomials' divisions)
// are left to the benches of their operations.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "ComputeContext.h"
#include "Crt.h"
#include "DecimalText.h"
#include "Division.h"
#include "ModArith.h"
#include "Ntt.h"
#include "PrimeProduct.h"
#include "Schoolbook.h"
#include "WorkWeights.h"

using namespace engine;

namespace {

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The best time of `runs` runs of f, in seconds.
double Best(int runs, const std::function<void()>& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double start = ThreadSeconds();
        f();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

Limbs Random(std::size_t n, std::mt19937& rng) {
    Limbs a(n);
    for (Limb& limb : a) limb = static_cast<Limb>(rng() % kBase);
    if (!a.empty() && a.back() == 0) a.back() = 1;
    return a;
}

}  // namespace

int main() {
    ComputeContext context({.threads = 1});
    std::mt19937 rng(42);

    // The unit: a forward transform of 2^18 values, log2(n) stages over n values, under a default context.
    const std::size_t n = std::size_t{1} << 18;
    const Modulus& m = kPowerOfTwoPrimes.m1;
    std::vector<std::uint32_t> values(n);
    for (auto& v : values) v = static_cast<std::uint32_t>(rng() % m.p);
    ComputeContext product;
    ForwardNtt(values.data(), n, m, product);
    double wall = 1e30;
    for (int i = 0; i < 30; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ForwardNtt(values.data(), n, m, product);
        wall = std::min(wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double unit = wall / (18.0 * static_cast<double>(n));
    const double oneThread =
        Best(30, [&] { ForwardNtt(values.data(), n, m, context); }) / (18.0 * static_cast<double>(n));
    std::printf("the unit: %.3f ns (a stage of a narrow transform over one value, %d threads; %.3f ns on one)\n\n",
                unit * 1e9, product.ThreadCount(), oneThread * 1e9);

    struct Row {
        const char* name;
        double table, seconds;  // the table's weight, and the time of one step measured
    };
    std::vector<Row> rows;

    // Garner's reconstruction and the carries: CrtToLimbs over n coefficients (n limbs), per limb, from
    // residues copied in afresh (it uses them up), as a product runs it (wall time, on its threads).
    {
        std::vector<std::uint32_t> s1(n), s2(n), s3(n), x1(n), x2(n), x3(n);
        for (std::size_t i = 0; i < n; ++i) {
            s1[i] = static_cast<std::uint32_t>(rng() % kPowerOfTwoPrimes.m1.p);
            s2[i] = static_cast<std::uint32_t>(rng() % kPowerOfTwoPrimes.m2.p);
            s3[i] = static_cast<std::uint32_t>(rng() % kPowerOfTwoPrimes.m3.p);
        }
        Limbs r(n + 2);
        double seconds = 1e30;
        for (int i = 0; i < 30; ++i) {
            x1 = s1, x2 = s2, x3 = s3;
            const auto start = std::chrono::steady_clock::now();
            CrtToLimbs(SplitResidues<std::uint32_t>::Whole(x1.data(), n), x2.data(), x3.data(), n, n,
                       kPowerOfTwoPrimes, r.data(), 0, n + 2, product);
            seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                                            static_cast<double>(n));
        }
        rows.push_back({"kCrtWork + kCarryWork", kCrtWork + kCarryWork, seconds});
    }
    // A linear pass: a sum of two numbers, per limb.
    {
        const Limbs a = Random(1 << 18, rng), b = Random(1 << 18, rng);
        Limbs r(a.size());
        const double seconds =
            Best(50, [&] { AddN(r.data(), a.data(), b.data(), a.size()); }) / static_cast<double>(a.size());
        rows.push_back({"kLinearWork (a sum)", kLinearWork, seconds});
    }
    // Limbs to text, per limb.
    {
        const Limbs a = Random(1 << 16, rng);
        const double seconds = Best(30, [&] { ToDecimal(a, context); }) / static_cast<double>(a.size());
        rows.push_back({"kDecimalWork (limbs to text)", kDecimalWork, seconds});
    }
    // A schoolbook product of 64 by 64 limbs, per pair of limbs.
    {
        const Limbs a = Random(64, rng), b = Random(64, rng);
        Limbs r(128);
        const double seconds =
            Best(2000, [&] { SchoolbookMultiply(a.data(), 64, b.data(), 64, r.data()); }) / (64.0 * 64.0);
        rows.push_back({"kShortProductWork (schoolbook, 64 x 64 limbs)", kShortProductWork, seconds});
    }
    // A schoolbook division of 2000 by 20 limbs, per limb of its rows (quotient limbs times divisor limbs).
    {
        const Limbs a = Random(2000, rng), b = Random(20, rng);
        const double seconds = Best(200, [&] { SchoolbookDivMod(a, b, context); }) / (1981.0 * 20.0);
        rows.push_back({"kRowLimbWork (schoolbook division)", kRowLimbWork, seconds});
    }
    // The sieve, per number.
    {
        const std::uint32_t limit = 10'000'000;
        const double seconds = Best(5, [&] { PrimesUpTo(limit, context); }) / limit;
        rows.push_back({"kSieveWork (per number)", kSieveWork, seconds});
    }

    std::printf("%-52s %8s %10s %10s\n", "weight", "table", "measured", "ns a step");
    for (const Row& row : rows)
        std::printf("%-52s %8.1f %10.1f %10.2f\n", row.name, row.table, row.seconds / unit, row.seconds * 1e9);
    return 0;
}
