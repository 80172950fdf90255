// The table of work weights (number/WorkWeights.h) measured on this machine. The unit is what a long
// product of 2^19 by 2^19 limbs counts (its transforms, loads, reconstruction and carries), its time
// divided by its count, on two threads where the machine has them (wall time), best of many runs; each
// kind of work is timed per step in that unit, on one thread (its CPU time). A row of a job that counts
// its own work (the checks) gives the weight that would make its count match its time. Prints each
// weight beside the table's value and the seconds a unit takes.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Commands.h"
#include "ComputeContext.h"
#include "Convolution.h"
#include "Crt.h"
#include "DecimalText.h"
#include "Division.h"
#include "Integer.h"
#include "ModArith.h"
#include "Multiply.h"
#include "PrimeProduct.h"
#include "ResultLine.h"
#include "Schoolbook.h"
#include "Verify.h"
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

    // The unit: a long product's time over the work it counts.
    const std::size_t n = std::size_t{1} << 19;
    double unit = 1e30;
    {
        const Limbs a = Random(n, rng), b = Random(n, rng);
        Limbs r(2 * n);
        ComputeContext product;
        Multiply(a.data(), n, b.data(), n, r.data(), product);
        for (int i = 0; i < 15; ++i) {
            const double before = product.WorkDone();
            const auto start = std::chrono::steady_clock::now();
            Multiply(a.data(), n, b.data(), n, r.data(), product);
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            unit = std::min(unit, wall / (product.WorkDone() - before));
        }
        std::printf("the unit: %.4f ns (a product of 2^19 by 2^19 limbs, %d threads; table: %.4f ns)\n\n",
                    unit * 1e9, product.ThreadCount(), Weights().seconds * 1e9);
    }

    struct Row {
        const char* name;
        double table, seconds;  // the table's weight, and the time of one step measured
    };
    std::vector<Row> rows;

    // A wide transform's stage against a narrow one's: the product of the unit by the wide transforms
    // over its time by the narrow ones, each the best of several (wall time, on two threads where the
    // machine has them): the transforms are most of either.
    {
        const Limbs a = Random(n, rng), b = Random(n, rng);
        Limbs r(2 * n);
        ComputeContext product;
        const auto best = [&](auto multiply) {
            double wall = 1e30;
            for (int i = 0; i < 8; ++i) {
                const auto start = std::chrono::steady_clock::now();
                multiply(a.data(), n, b.data(), n, r.data(), product);
                wall = std::min(wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            return wall;
        };
        const double ratio = best(WideNttMultiply) / best(NarrowNttMultiply);
        rows.push_back({"wideStage (a wide product over a narrow one)", Weights().wideStage, ratio * unit});
    }

    // Garner's reconstruction and the carries of the narrow transforms: CrtToLimbs over n coefficients
    // (n limbs), per limb, from residues copied in afresh (it uses them up), as a product runs it (wall
    // time, on its threads).
    {
        ComputeContext twoThreads;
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
                       kPowerOfTwoPrimes, r.data(), 0, n + 2, twoThreads);
            seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                                            static_cast<double>(n));
        }
        rows.push_back({"crt + carry (narrow)", Weights().crt + Weights().carry, seconds});
    }
    // A linear pass: a sum of two numbers, per limb.
    {
        const Limbs a = Random(1 << 18, rng), b = Random(1 << 18, rng);
        Limbs r(a.size());
        const double seconds =
            Best(50, [&] { AddN(r.data(), a.data(), b.data(), a.size()); }) / static_cast<double>(a.size());
        rows.push_back({"linear (a sum)", Weights().linear, seconds});
    }
    // Limbs to text, per limb.
    {
        const Limbs a = Random(1 << 16, rng);
        const double seconds = Best(30, [&] { ToDecimal(a, context); }) / static_cast<double>(a.size());
        rows.push_back({"decimal (limbs to text)", Weights().decimal, seconds});
    }
    // A schoolbook product of 64 by 64 limbs, per pair of limbs.
    {
        const Limbs a = Random(64, rng), b = Random(64, rng);
        Limbs r(128);
        const double seconds =
            Best(2000, [&] { SchoolbookMultiply(a.data(), 64, b.data(), 64, r.data()); }) / (64.0 * 64.0);
        rows.push_back({"shortProduct (schoolbook, 64 x 64 limbs)", Weights().shortProduct, seconds});
    }
    // A schoolbook division of 2000 by 20 limbs, per limb of its rows (quotient limbs times divisor limbs).
    {
        const Limbs a = Random(2000, rng), b = Random(20, rng);
        const double seconds = Best(200, [&] { SchoolbookDivMod(a, b, context); }) / (1981.0 * 20.0);
        rows.push_back({"rowLimb (schoolbook division)", Weights().rowLimb, seconds});
    }
    // The sieve, per number.
    {
        const std::uint32_t limit = 10'000'000;
        const double seconds = Best(5, [&] { PrimesUpTo(limit, context); }) / limit;
        rows.push_back({"sieve (per number)", Weights().sieve, seconds});
    }

    // The factorial's check, 10^6!: its factors modulo the primes alone (against the line "1"), then
    // with the line's residues; each part's time over the work it counts.
    {
        ComputeContext one({.threads = 1});
        const int m = 1'000'000;
        const std::string line = FactorialLine(m, Method::Fast, one);
        const auto Timed = [&](const std::string& text, double& counted) {
            double best = 1e30;
            for (int i = 0; i < 5; ++i) {
                const double before = one.WorkDone();
                best = std::min(best, Best(1, [&] { VerifyFactorialLine(text, m, one); }));
                counted = one.WorkDone() - before;
            }
            return best;
        };
        double factorsWork = 0, allWork = 0;
        const double factors = Timed("1", factorsWork), all = Timed(line, allWork);
        const double factorSteps = factorsWork / Weights().factorialCheck;
        const double limbs = (allWork - factorsWork) / Weights().textResidue;
        rows.push_back({"factorialCheck (a factor of n! modulo the primes)", Weights().factorialCheck,
                        factors / factorSteps});
        rows.push_back({"textResidue (a limb of the line modulo the primes)", Weights().textResidue,
                        (all - factors) / limbs});
    }

    // The residues of a number's limbs modulo the check's primes (a fingerprint of 10^6 limbs), per limb.
    {
        ComputeContext one({.threads = 1});
        const Integer value{false, Random(1'000'000, rng)};
        const double before = one.WorkDone();
        Fingerprint(value, one);
        const double limbs = (one.WorkDone() - before) / Weights().residue;
        const double seconds = Best(5, [&] { Fingerprint(value, one); }) / limbs;
        rows.push_back({"residue (a limb modulo the primes)", Weights().residue, seconds});
    }

    std::printf("%-52s %8s %10s %10s\n", "weight", "table", "measured", "ns a step");
    for (const Row& row : rows)
        std::printf("%-52s %8.1f %10.1f %10.2f\n", row.name, row.table, row.seconds / unit, row.seconds * 1e9);
    return 0;
}
