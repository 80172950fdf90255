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
    // n! = R_0²·P_0, R_b = R_{b+1}²·P_{b+1}: P_b, the primes whose exponent has bit b, has about
    // n·log10(2)/2^b digits (the primes up to x multiplying to about e^x: those in (n/2, n], (n/4, n/3],
    // ... for bit 0), so R_b has (limbs - (b+1)·odd)/2^(b+1) limbs. About 0.6·π(n/2^b) primes at bit b.
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    const double odd = std::min(limbs, static_cast<double>(n) * std::log10(2.0) / kLimbDigits + 1);
    double work = 0;
    for (double b = 0, scale = 1; limbs - (b + 1) * odd >= 2 * scale; ++b, scale *= 2) {
        const double x = static_cast<double>(n) / scale;
        work += PowerStepWork((limbs - (b + 1) * odd) / (2 * scale), odd / scale,
                              0.6 * 1.26 * x / std::log(std::max(2.0, x)));
    }
    return (Weights().sieve + Weights().prime / std::log(std::max(2.0, static_cast<double>(n)))) * n + work +
           Weights().decimal * limbs;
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
    // of R² where P is short). Beside it R², P and n!, more than R and R² at the squaring. (Half
    // of n! more was counted for the numbers freed on the way while the allocator's threshold for
    // mapping a block rose with them and its heap kept them: 1.5·10^6! to 3·10^7!.)
    const MultiplyBytes last = MultiplyScratch(Size(square), Size(odd));
    const double arena =
        std::max(4.0 * static_cast<double>(TransformScratchWords(Size(square), true)), last.arena);
    const double primes = 1.26 * n / std::log(std::max(2.0, static_cast<double>(n)));
    return arena + last.rest + 4.0 * (square + odd + limbs + 2 * primes);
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
