// n! = ∏ p^e(p) over the primes up to n, e(p) = Σ ⌊n / p^i⌋, with the factors of ten taken out.
#include "Factorial.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "ComputeContext.h"
#include "Convolution.h"
#include "DecimalText.h"
#include "PrimeProduct.h"

namespace engine {

double FactorialWork(std::uint32_t n) {
    // The squarings and products at the top bits dominate: measured against the
    // planned work, about kTopProducts products as long as the result.
    constexpr double kTopProducts = 4.0;
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    return (kSieveWork + kPrimeWork / std::log(std::max(2.0, static_cast<double>(n)))) * n +
           kTopProducts * TransformWork(static_cast<std::size_t>(limbs), false) + kDecimalWork * limbs;
}

double FactorialPeakBytes(std::uint32_t n) {
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    const auto length = static_cast<std::size_t>(std::min(limbs + 1, static_cast<double>(kNttMaxLength)));
    const double primes = 1.26 * n / std::log(std::max(2.0, static_cast<double>(n)));
    return 4.0 * (static_cast<double>(TransformScratchWords(length, false)) + 2.5 * limbs + 2 * primes);
}

FactorialParts Factorial(std::uint32_t n, ComputeContext& context) {
    context.SetWorkTotal(FactorialWork(n));
    std::vector<std::uint32_t> primes = PrimesUpTo(n, context);
    std::vector<std::uint32_t> exponents(primes.size());
    for (std::size_t i = 0; i < primes.size(); ++i) {
        if (i % kCancelCheckInterval == 0) context.CheckCancelled();
        exponents[i] = FactorialExponent(n, primes[i]);
    }

    // Each trailing zero takes one 2 and one 5 (n! has more twos than fives).
    const std::uint32_t zeros = n >= 5 ? FactorialExponent(n, 5) : 0;
    if (zeros > 0) {
        exponents[0] -= zeros;  // primes[0] == 2
        exponents[2] = 0;       // primes[2] == 5
    }

    // The plan's work from here on, the text of the result included.
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    context.AddWork(kPrimeWork * static_cast<double>(primes.size()));
    context.SetWorkTotalKeepingProgress(context.WorkDone() + PrimePowerProductWork(primes, exponents, context) +
                                        kDecimalWork * limbs);
    return {PrimePowerProduct(std::move(primes), std::move(exponents), context), zeros};
}

}  // namespace engine
