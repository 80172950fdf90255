// n! = ∏ p^e(p) = ∏_i (∏ of the primes whose exponent has bit i)^(2^i), built from the top bit down.
#include "Factorial.h"

#include <cmath>
#include <vector>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Multiply.h"

namespace engine {

namespace {

// Small factors per leaf of the product tree, multiplied in one at a time.
constexpr std::size_t kLeafFactors = 16;

std::vector<std::uint32_t> PrimesUpTo(std::uint32_t n) {
    std::vector<bool> composite(std::size_t{n} + 1, false);
    std::vector<std::uint32_t> primes;
    for (std::uint64_t i = 2; i <= n; ++i) {
        if (composite[i]) continue;
        primes.push_back(static_cast<std::uint32_t>(i));
        for (std::uint64_t j = i * i; j <= n; j += i) composite[j] = true;
    }
    return primes;
}

// The exponent of p in n!: Σ ⌊n / p^i⌋.
std::uint64_t Exponent(std::uint32_t n, std::uint32_t p) {
    std::uint64_t e = 0;
    for (std::uint64_t q = p; q <= n; q *= p) e += n / q;
    return e;
}

// ∏ factors[lo..hi): halves multiplied together, so both operands grow alike.
Limbs Product(const std::vector<std::uint32_t>& factors, std::size_t lo, std::size_t hi,
              ComputeContext& context) {
    context.CheckCancelled();
    if (hi - lo <= kLeafFactors) {
        Limbs product{1};
        for (std::size_t i = lo; i < hi; ++i) product = MultiplyByWord(product, factors[i], context);
        return product;
    }
    const std::size_t mid = lo + (hi - lo) / 2;
    return Multiply(Product(factors, lo, mid, context), Product(factors, mid, hi, context), context);
}

double ProductWork(double limbs, bool square) {
    return TransformWork(static_cast<std::size_t>(limbs), square);
}

// The transform work ahead, from the sizes the loop below will meet: at each bit a
// squaring, a product with the primes of that bit, and their product tree.
double PlannedWork(const std::vector<std::uint32_t>& primes, const std::vector<std::uint64_t>& exponents,
                   int topBit) {
    std::vector<double> digits(primes.size());
    for (std::size_t i = 0; i < primes.size(); ++i) digits[i] = std::log10(static_cast<double>(primes[i]));
    double work = 0;
    for (int bit = topBit; bit >= 0; --bit) {
        double resultDigits = 0, primeDigits = 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < primes.size(); ++i) {
            resultDigits += static_cast<double>(exponents[i] >> (bit + 1)) * digits[i];
            if (exponents[i] >> bit & 1) {
                primeDigits += digits[i];
                ++count;
            }
        }
        const double result = resultDigits / kLimbDigits, product = primeDigits / kLimbDigits;
        const double treeLevels = std::log2(static_cast<double>(count) / kLeafFactors + 1);
        work += ProductWork(2 * result, true) + ProductWork(2 * result + product, false) +
                treeLevels * ProductWork(product, false);
    }
    return work;
}

}  // namespace

double FactorialWork(std::uint32_t n) {
    // The squarings and products at the top bits dominate: measured against the
    // planned work, about kTopProducts products as long as the result.
    constexpr double kTopProducts = 4.0;
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    return kTopProducts * ProductWork(limbs, false);
}

FactorialParts Factorial(std::uint32_t n, ComputeContext& context) {
    const std::vector<std::uint32_t> primes = PrimesUpTo(n);
    std::vector<std::uint64_t> exponents(primes.size());
    for (std::size_t i = 0; i < primes.size(); ++i) exponents[i] = Exponent(n, primes[i]);

    // Each trailing zero takes one 2 and one 5 (n! has more twos than fives).
    const std::uint64_t zeros = n >= 5 ? Exponent(n, 5) : 0;
    if (zeros > 0) {
        exponents[0] -= zeros;  // primes[0] == 2
        exponents[2] = 0;       // primes[2] == 5
    }

    int topBit = -1;
    for (const std::uint64_t e : exponents)
        for (int bit = 63; bit > topBit; --bit)
            if (e >> bit & 1) topBit = bit;

    context.SetWorkTotal(PlannedWork(primes, exponents, topBit));
    Limbs result{1};
    for (int bit = topBit; bit >= 0; --bit) {
        std::vector<std::uint32_t> factors;
        for (std::size_t i = 0; i < primes.size(); ++i)
            if (exponents[i] >> bit & 1) factors.push_back(primes[i]);
        result = Multiply(Square(result, context), Product(factors, 0, factors.size(), context), context);
    }
    return {result, zeros};
}

}  // namespace engine
