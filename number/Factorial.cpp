// n! = ∏ p^e(p) over the primes up to n, e(p) = Σ ⌊n / p^i⌋, with the factors of ten taken out.
#include "Factorial.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ComputeContext.h"
#include "Convolution.h"
#include "DecimalText.h"
#include "MultiplyPlan.h"
#include "PrimeProduct.h"

namespace engine {

double FactorialWork(std::uint32_t n) {
    // The squarings and products at the top bits dominate: measured against the
    // planned work, about kTopProducts products as long as the result.
    constexpr double kTopProducts = 4.0;
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    return (Weights().sieve + Weights().prime / std::log(std::max(2.0, static_cast<double>(n)))) * n +
           kTopProducts * TransformWork(static_cast<std::size_t>(limbs), false) + Weights().decimal * limbs;
}

double FactorialPeakBytes(std::uint32_t n) {
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    // n! = R²·P, P the product of the primes of odd exponent (those in (n/2, n], (n/4, n/3], ...):
    // about n·log10(2) digits, the primes up to x multiplying to about e^x.
    const double odd = std::min(limbs, static_cast<double>(n) * std::log10(2.0) / kLimbDigits + 1);
    const double square = limbs - odd + 1;
    const auto Size = [](double x) {
        return static_cast<std::size_t>(std::clamp(x, 1.0, static_cast<double>(kNttMaxLength)));
    };
    // The arena stays at its largest: the last squaring's or the last product's (R² by P, slices
    // of R² where P is short). Beside it R², P and n!, more than R and R² at the squaring, and
    // about half of n! more that the allocator keeps of the numbers freed on the way (measured:
    // 1.5·10^6! to 3·10^7!, whose numbers the heap holds rather than maps and unmaps).
    const MultiplyBytes last = MultiplyScratch(Size(square), Size(odd));
    const double arena =
        std::max(4.0 * static_cast<double>(TransformScratchWords(Size(square), true)), last.arena);
    const double primes = 1.26 * n / std::log(std::max(2.0, static_cast<double>(n)));
    return arena + last.rest + 4.0 * (square + odd + 1.5 * limbs + 2 * primes);
}

FactorialParts Factorial(std::uint32_t n, ComputeContext& context) {
    context.SetWorkTotal(FactorialWork(n));
    std::vector<std::uint32_t> primes = PrimesUpTo(n, context);
    std::vector<std::uint32_t> exponents =
        ExponentsOf(primes, [n](std::uint32_t p) { return FactorialExponent(n, p); }, context);

    // Each trailing zero takes one 2 and one 5 (n! has more twos than fives).
    const std::uint32_t zeros = n >= 5 ? FactorialExponent(n, 5) : 0;
    if (zeros > 0) {
        exponents[0] -= zeros;  // primes[0] == 2
        exponents[2] = 0;       // primes[2] == 5
    }

    // The plan's work from here on, the text of the result included.
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    context.SetWorkTotalKeepingProgress(
        context.WorkDone() + PrimePowerProductWork(primes, exponents, context) + Weights().decimal * limbs);
    return {PrimePowerProduct(std::move(primes), std::move(exponents), context), zeros};
}

}  // namespace engine
