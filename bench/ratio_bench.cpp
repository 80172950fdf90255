// The square root and n! against one product of their own length, side by side in one run:
// how many products each costs, the figure the engine's methods are judged by.
//
// For √2 to P places: ScaledSquareRoot(2, P) against one product of two numbers of the
// root's length. For n!: Factorial(n) against one product of two numbers of the result's
// length, and against one of two numbers of half its length (a product as long as the
// result). Lengths are n!'s significant limbs, its factors of ten left out. Each timing is
// the least of `repeats` runs (3, or the second argument), the kinds interleaved so that the
// machine's load falls on all alike. `ratio_bench 8` goes up to 10^8 places and 10^8!.
// And the division of a 2·10^e-digit number by a 10^e-digit one, quotient and remainder
// (DivMod) or the quotient alone (Quotient), against one product of two 10^e-digit numbers.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "Commands.h"
#include "ComputeContext.h"
#include "Division.h"
#include "Factorial.h"
#include "Limbs.h"
#include "Multiply.h"
#include "SquareRoot.h"

namespace {

using namespace engine;

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Limbs RandomLimbs(std::size_t n, std::mt19937_64& random) {
    Limbs a(n);
    for (Limb& limb : a) limb = static_cast<Limb>(random() % kBase);
    a.back() = std::max<Limb>(a.back(), 1);
    return a;
}

// The least time of `repeats` runs of the job and of a product of two numbers of each of
// `factors(L)` limbs, L the limbs the job gives, interleaved; one row a product. The job
// starts cold, as a command does (its scratch given back before each run); the products run
// warm, as in multiply_bench, their scratch kept from the run before.
void Compare(
    const char* name, const std::function<std::size_t(ComputeContext&)>& job, int repeats,
    const std::function<std::vector<std::size_t>(std::size_t)>& factors = [](std::size_t limbs) {
        return std::vector<std::size_t>{limbs};
    }) {
    ComputeContext context(CommandOptions());
    const std::vector<std::size_t> lengths = factors(job(context));  // also warms the tables
    context.ReleaseScratch();
    std::mt19937_64 random(1);
    std::vector<Limbs> a, b;
    for (const std::size_t limbs : lengths) {
        a.push_back(RandomLimbs(limbs, random));
        b.push_back(RandomLimbs(limbs, random));
    }
    ComputeContext productContext(CommandOptions());
    double jobSeconds = 1e300;
    std::vector<double> productSeconds(lengths.size(), 1e300);
    for (int i = 0; i < repeats; ++i) {
        jobSeconds = std::min(jobSeconds, Seconds([&] { job(context); }));
        context.ReleaseScratch();
        for (std::size_t j = 0; j < lengths.size(); ++j)
            productSeconds[j] =
                std::min(productSeconds[j], Seconds([&] { Multiply(a[j], b[j], productContext); }));
    }
    for (std::size_t j = 0; j < lengths.size(); ++j)
        std::printf("| %s | %zu | %.3f s | %.3f s | %.2f |\n", name, lengths[j], jobSeconds,
                    productSeconds[j], jobSeconds / productSeconds[j]);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int top = argc > 1 ? std::atoi(argv[1]) : 7;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    std::printf("| job | limbs of each factor | job | one product | products |\n|---|---|---|---|---|\n");
    for (int e = 6; e <= top; ++e) {
        std::size_t p = 1;
        for (int i = 0; i < e; ++i) p *= 10;
        char name[64];
        std::snprintf(name, sizeof name, "sqrt(2), 10^%d places", e);
        Compare(name, [p](ComputeContext& c) { return ScaledSquareRoot(2, p, c).size(); }, repeats);
        std::snprintf(name, sizeof name, "(10^%d)!", e);
        Compare(
            name,
            [p](ComputeContext& c) { return Factorial(static_cast<std::uint32_t>(p), c).significant.size(); },
            repeats,
            [](std::size_t limbs) {
                return std::vector<std::size_t>{limbs, (limbs + 1) / 2};
            });
        std::mt19937_64 random(2);
        const std::size_t n = (p + kLimbDigits - 1) / kLimbDigits;
        const Limbs a = RandomLimbs(2 * n, random), b = RandomLimbs(n, random);
        std::snprintf(name, sizeof name, "10^%d-digit a / b, quotient and remainder", e);
        Compare(
            name, [&](ComputeContext& c) { return DivMod(a, b, c).quotient.empty() ? 0 : n; }, repeats);
        std::snprintf(name, sizeof name, "10^%d-digit a / b, the quotient alone", e);
        Compare(
            name, [&](ComputeContext& c) { return Quotient(a, b, c).empty() ? 0 : n; }, repeats);
    }
}
