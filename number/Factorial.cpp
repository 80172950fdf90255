// n! = ∏ p^e(p) = ∏_i (∏ of the primes whose exponent has bit i)^(2^i), built from the top bit down.
#include "Factorial.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "ComputeContext.h"
#include "Convolution.h"
#include "DecimalText.h"
#include "Multiply.h"
#include "SquareRoot.h"

namespace engine {

namespace {

// Small factors per leaf of the product tree, multiplied in one at a time.
constexpr std::size_t kLeafFactors = 16;

// Work units of the sieve per number, and of the exponents and the planning per prime, in the
// units of TransformWork (measured: the sieve does about 3 ns a number).
constexpr double kSieveWork = 8, kPrimeWork = 4;

// The primes up to n, segment by segment of the numbers, between checks for a cancel.
std::vector<std::uint32_t> PrimesUpTo(std::uint32_t n, ComputeContext& context) {
    std::vector<std::uint32_t> primes;
    if (n < 2) return primes;
    primes.reserve(static_cast<std::size_t>(1.26 * n / std::log(static_cast<double>(n)) + 16));  // above π(n)
    const auto root = static_cast<std::uint32_t>(IntegerSqrt(n));
    std::vector<std::uint32_t> base;  // the primes up to √n
    std::vector<char> small(std::size_t{root} + 1, 0);
    for (std::uint32_t i = 2; i <= root; ++i) {
        if (small[i]) continue;
        base.push_back(i);
        for (std::uint64_t j = std::uint64_t{i} * i; j <= root; j += i) small[j] = 1;
    }
    constexpr std::size_t kSegment = std::size_t{1} << 16;  // numbers in cache at a time
    std::vector<char> composite(kSegment);
    for (std::uint64_t low = 2; low <= n; low += kSegment) {
        context.CheckCancelled();
        const std::uint64_t high = std::min<std::uint64_t>(n + std::uint64_t{1}, low + kSegment);
        std::fill(composite.begin(), composite.end(), 0);
        for (const std::uint32_t p : base) {
            const std::uint64_t square = std::uint64_t{p} * p;
            if (square >= high) break;
            for (std::uint64_t j = std::max(square, (low + p - 1) / p * p); j < high; j += p)
                composite[j - low] = 1;
        }
        for (std::uint64_t i = low; i < high; ++i)
            if (!composite[i - low]) primes.push_back(static_cast<std::uint32_t>(i));
        context.AddWork(kSieveWork * static_cast<double>(high - low));
    }
    return primes;
}

// The exponent of p in n!: Σ ⌊n / p^i⌋, below n.
std::uint32_t Exponent(std::uint32_t n, std::uint32_t p) {
    std::uint64_t e = 0;
    for (std::uint64_t q = p; q <= n; q *= p) e += n / q;
    return static_cast<std::uint32_t>(e);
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

// The work of a product of a limbs by b <= a, as Multiply goes about it: slices of 2b when a >= 4b.
double UnbalancedWork(double a, double b) {
    if (a < 4 * b || b < 1) return ProductWork(a + b, false);
    return a / (2 * b) * ProductWork(3 * b, false);
}

// The transform work ahead, from the sizes the loop below will meet: at each bit a
// squaring, a product with the primes of that bit, and their product tree. One
// pass over the primes gathers, bit by bit, the digits of the result so far and
// of the primes multiplied in.
double PlannedWork(const std::vector<std::uint32_t>& primes, const std::vector<std::uint32_t>& exponents,
                   int topBit, ComputeContext& context) {
    const auto bits = static_cast<std::size_t>(topBit + 1);
    std::vector<double> resultDigits(bits), primeDigits(bits);
    std::vector<std::size_t> count(bits);
    double digits = 0;
    for (std::size_t i = 0; i < primes.size(); ++i) {
        if (i % 256 == 0)
            digits = std::log10(static_cast<double>(primes[i]));  // close enough for the next 256
        if (i % kCancelCheckInterval == 0) context.CheckCancelled();
        const std::uint32_t e = exponents[i];
        for (std::size_t bit = 0; bit < static_cast<std::size_t>(std::bit_width(e)); ++bit) {
            resultDigits[bit] += static_cast<double>(e >> (bit + 1)) * digits;
            if (e >> bit & 1) {
                primeDigits[bit] += digits;
                ++count[bit];
            }
        }
    }
    // The short products of the trees, below the transforms and not counted by TransformWork,
    // add about a third (measured by bench/progress_bench at 10^7 and 10^8).
    constexpr double kShortProducts = 1.35;
    double work = 0;
    for (std::size_t bit = 0; bit < bits; ++bit) {
        const double result = resultDigits[bit] / kLimbDigits, product = primeDigits[bit] / kLimbDigits;
        const double treeLevels = std::log2(static_cast<double>(count[bit]) / kLeafFactors + 1);
        work += ProductWork(2 * result, true) + UnbalancedWork(2 * result, product) +
                treeLevels * ProductWork(product, false);
    }
    return kShortProducts * work;
}

}  // namespace

double FactorialWork(std::uint32_t n) {
    // The squarings and products at the top bits dominate: measured against the
    // planned work, about kTopProducts products as long as the result.
    constexpr double kTopProducts = 4.0;
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    return (kSieveWork + kPrimeWork / std::log(std::max(2.0, static_cast<double>(n)))) * n +
           kTopProducts * ProductWork(limbs, false) + kDecimalWork * limbs;
}

double FactorialPeakBytes(std::uint32_t n) {
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    const auto length = static_cast<std::size_t>(std::min(limbs + 1, static_cast<double>(kNttMaxLength)));
    const double primes = 1.26 * n / std::log(std::max(2.0, static_cast<double>(n)));
    return 4.0 * (static_cast<double>(TransformScratchWords(length, false)) + 2.5 * limbs + 2 * primes);
}

FactorialParts Factorial(std::uint32_t n, ComputeContext& context) {
    context.SetWorkTotal(FactorialWork(n));
    const std::vector<std::uint32_t> primes = PrimesUpTo(n, context);
    std::vector<std::uint32_t> exponents(primes.size());
    for (std::size_t i = 0; i < primes.size(); ++i) {
        if (i % kCancelCheckInterval == 0) context.CheckCancelled();
        exponents[i] = Exponent(n, primes[i]);
    }

    // Each trailing zero takes one 2 and one 5 (n! has more twos than fives).
    const std::uint32_t zeros = n >= 5 ? Exponent(n, 5) : 0;
    if (zeros > 0) {
        exponents[0] -= zeros;  // primes[0] == 2
        exponents[2] = 0;       // primes[2] == 5
    }

    int topBit = -1;
    for (const std::uint32_t e : exponents)
        topBit = std::max(topBit, static_cast<int>(std::bit_width(e)) - 1);

    // The plan's work from here on, the text of the result included.
    const double limbs = std::lgamma(n + 1.0) / std::log(10.0) / kLimbDigits;
    context.AddWork(kPrimeWork * static_cast<double>(primes.size()));
    context.SetWorkTotalKeepingProgress(context.WorkDone() + PlannedWork(primes, exponents, topBit, context) +
                                        kDecimalWork * limbs);
    Limbs result{1};
    for (int bit = topBit; bit >= 0; --bit) {
        std::vector<std::uint32_t> factors;
        for (std::size_t i = 0; i < primes.size(); ++i) {
            if (i % kCancelCheckInterval == 0) context.CheckCancelled();
            if (exponents[i] >> bit & 1) factors.push_back(primes[i]);
        }
        result = Multiply(Square(result, context), Product(factors, 0, factors.size(), context), context);
    }
    return {result, zeros};
}

}  // namespace engine
