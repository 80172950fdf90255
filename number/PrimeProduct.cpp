// The segmented sieve and ∏ p^e(p) = ∏_b (∏ of the primes whose exponent has bit b)^(2^b), top bit first.
#include "PrimeProduct.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "SquareRoot.h"
#include "Thresholds.h"
#include "TransformScratch.h"

namespace engine {

namespace {

// A square of `limbs` limbs, or a product of a by b, as Multiply and Square make them: the transforms
// and the result laid down.
double SquareWork(double limbs) {
    return TransformWork(static_cast<std::size_t>(limbs), true) + ResultFillWork(limbs);
}
double ProductWork(double na, double nb) { return MultiplyWork(na, nb) + ResultFillWork(na + nb); }

}  // namespace

// A leaf's work, its factors multiplied in one at a time: half the pairs of its product's limbs.
double LeafWork(double limbs) { return Weights().shortProduct * limbs * limbs / 2; }

double ProductTreeWork(double limbs, double factors) {
    double work = 0, pieces = 1;
    for (; factors / pieces > kLeafFactors; pieces *= 2) {
        const double half = limbs / (2 * pieces);
        work += pieces * (ProductWork(half, half) +
                          ShortProductWork(static_cast<std::size_t>(half), static_cast<std::size_t>(half)));
    }
    return work + pieces * LeafWork(limbs / pieces);
}

namespace {

// Entry k of a segment from `low` (odd) stands for the odd number low + 2k.
constexpr std::size_t kSegment = std::size_t{1} << 16;  // odd numbers in cache at a time

// The odd primes whose multiples repeat in a pattern of kPatternLength odd numbers, laid in at once.
constexpr std::uint32_t kPatternPrimes[] = {3, 5, 7, 11, 13};
constexpr std::size_t kPatternLength = 3 * 5 * 7 * 11 * 13;

// Entry k: whether the odd number 3 + 2k is a multiple of a pattern prime (the primes themselves too).
std::vector<char> PatternOfSmallPrimes() {
    std::vector<char> pattern(kPatternLength, 0);
    for (const std::uint32_t p : kPatternPrimes)
        for (std::size_t k = (p - 3) / 2; k < kPatternLength; k += p) pattern[k] = 1;
    return pattern;
}

// Appends the primes among the odd numbers in [low, high) to `primes`, a segment at a time; `base` holds
// the odd primes up to √(high - 1), low >= 3 is odd.
void SieveOdd(std::uint64_t low, std::uint64_t high, const std::vector<std::uint32_t>& base,
              std::vector<std::uint32_t>& primes, ComputeContext& context) {
    static const std::vector<char> pattern = PatternOfSmallPrimes();
    std::vector<char> composite(kSegment);
    std::vector<std::uint32_t> found(kSegment);
    for (; low < high; low += 2 * kSegment) {
        context.CheckCancelled();
        const std::uint64_t end = std::min(high, low + 2 * kSegment);
        const std::size_t count = static_cast<std::size_t>((end - low + 1) / 2);
        // The pattern from the entry of `low`, then the other primes' odd multiples from their squares.
        for (std::size_t k = 0, at = static_cast<std::size_t>((low - 3) / 2 % kPatternLength); k < count;) {
            const std::size_t run = std::min(count - k, kPatternLength - at);
            std::copy(pattern.begin() + static_cast<std::ptrdiff_t>(at),
                      pattern.begin() + static_cast<std::ptrdiff_t>(at + run),
                      composite.begin() + static_cast<std::ptrdiff_t>(k));
            k += run;
            at = 0;
        }
        if (low == 3)
            for (const std::uint32_t p : kPatternPrimes)
                if (p < end) composite[(p - 3) / 2] = 0;
        for (const std::uint32_t p : base) {
            if (p <= kPatternPrimes[std::size(kPatternPrimes) - 1]) continue;
            const std::uint64_t square = std::uint64_t{p} * p;
            if (square >= end) break;
            std::uint64_t j = std::max(square, (low + p - 1) / p * p);
            if (j % 2 == 0) j += p;  // the odd multiples only
            for (std::size_t k = static_cast<std::size_t>((j - low) / 2); k < count; k += p) composite[k] = 1;
        }
        // Every number written, the count moved past the primes only: no branch to mispredict.
        std::size_t primesFound = 0;
        for (std::size_t k = 0; k < count; ++k) {
            found[primesFound] = static_cast<std::uint32_t>(low + 2 * k);
            primesFound += composite[k] == 0;
        }
        primes.insert(primes.end(), found.begin(), found.begin() + static_cast<std::ptrdiff_t>(primesFound));
        context.AddWork(Weights().sieve * static_cast<double>(end - low));
    }
}

}  // namespace

std::vector<std::uint32_t> PrimesUpTo(std::uint32_t n, ComputeContext& context) {
    std::vector<std::uint32_t> primes;
    if (n < 2) return primes;
    primes.reserve(static_cast<std::size_t>(1.26 * n / std::log(static_cast<double>(n)) + 16));  // above π(n)
    context.AdviseLarge(primes.data(), primes.capacity() * sizeof(std::uint32_t));
    primes.push_back(2);
    const auto root = static_cast<std::uint32_t>(IntegerSqrt(n));
    std::vector<std::uint32_t> base;  // the odd primes up to √n
    std::vector<char> small(std::size_t{root} + 1, 0);
    for (std::uint32_t i = 3; i <= root; i += 2) {
        if (small[i]) continue;
        base.push_back(i);
        for (std::uint64_t j = std::uint64_t{i} * i; j <= root; j += 2 * i) small[j] = 1;
    }
    // The odd numbers up to n in two ranges, a whole number of segments below `split`, the upper one's
    // primes gathered apart and appended: on two threads where the context has them.
    const std::uint64_t end = std::uint64_t{n} + 1;
    const std::uint64_t segments = (end - 3) / (2 * kSegment) / 2;
    const std::uint64_t split = std::min(end, 3 + 2 * kSegment * segments);
    std::vector<std::uint32_t> upper;
    context.ParallelInvoke([&] { SieveOdd(3, split, base, primes, context); },
                           [&] {
                               const double numbers = static_cast<double>(end - split);  // about as dense
                               upper.reserve(static_cast<std::size_t>(
                                   1.26 * numbers / std::log(static_cast<double>(split)) + 16));
                               context.AdviseLarge(upper.data(), upper.capacity() * sizeof(std::uint32_t));
                               SieveOdd(split, end, base, upper, context);
                           });
    primes.insert(primes.end(), upper.begin(), upper.end());
    return primes;
}

std::uint32_t FactorialExponent(std::uint32_t n, std::uint32_t p) {
    // ⌊n / p^(i+1)⌋ = ⌊⌊n / p^i⌋ / p⌋, in 32-bit divisions; none once a quotient is below p.
    std::uint32_t e = 0;
    for (std::uint32_t q = n / p; q > 0; q = q >= p ? q / p : 0) e += q;
    return e;
}

std::vector<std::uint32_t> ExponentsOf(const std::vector<std::uint32_t>& primes,
                                       const std::function<std::uint32_t(std::uint32_t)>& exponent,
                                       ComputeContext& context) {
    std::vector<std::uint32_t> exponents;
    exponents.reserve(primes.size());
    context.AdviseLarge(exponents.data(), primes.size() * sizeof(std::uint32_t));
    exponents.resize(primes.size());
    const auto range = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (i % kCancelCheckInterval == 0) context.CheckCancelled();
            exponents[i] = exponent(primes[i]);
        }
    };
    const std::size_t half = primes.size() / 2;
    context.ParallelInvoke([&] { range(0, half); }, [&] { range(half, primes.size()); });
    context.AddWork(Weights().prime * static_cast<double>(primes.size()));
    return exponents;
}

namespace {

// The work of a tree's leaves and short products goes to the progress a batch at a time: an atomic add
// for each leaf, from two threads, took a tenth of the leaves' time.
constexpr double kTreeBatch = 1e6;  // about a tenth of a millisecond

Limbs Tree(std::size_t lo, std::size_t hi, const LeafProduct& leaf, ComputeContext& context,
           BatchedWork& pending) {
    context.CheckCancelled();
    if (hi - lo <= kLeafFactors) {
        if (hi == lo) return {1};
        Limbs product = leaf(lo, hi, context);
        pending.Add(LeafWork(static_cast<double>(product.size())));
        return product;
    }
    const std::size_t mid = lo + (hi - lo) / 2;
    Limbs left, right;
    // Nested in a split, both halves run on the thread that got this node. A half on the helper's
    // thread (under the helper's context) reports through a batch of its own.
    context.ParallelInvokeSplit(
        [&](ComputeContext& c) {
            if (&c == &context) {
                left = Tree(lo, mid, leaf, c, pending);
            } else {
                BatchedWork own(c, kTreeBatch);
                left = Tree(lo, mid, leaf, c, own);
            }
        },
        [&](ComputeContext& c) { right = Tree(mid, hi, leaf, c, pending); });
    pending.Add(ShortProductWork(left.size(), right.size()));  // the transforms report their own
    return Multiply(left, right, context);
}

}  // namespace

Limbs ProductTree(std::size_t lo, std::size_t hi, const LeafProduct& leaf, ComputeContext& context) {
    BatchedWork pending(context, kTreeBatch);
    return Tree(lo, hi, leaf, context, pending);
}

Limbs ProductOfWords(const std::vector<std::uint32_t>& factors, std::size_t lo, std::size_t hi,
                     ComputeContext& context) {
    return ProductTree(
        lo, hi,
        [&](std::size_t l, std::size_t h, ComputeContext& c) {
            // In place: a factor below kBase adds one limb at most, any other two.
            Limbs product = FromSmall(factors[l]);
            product.reserve(2 * (h - l));
            for (std::size_t i = l + 1; i < h; ++i) {
                if (factors[i] >= kBase) {
                    product = MultiplyByWord(product, factors[i], c);
                    continue;
                }
                const Limb top = MulSmall(product.data(), product.data(), product.size(), factors[i]);
                if (top != 0) product.push_back(top);
            }
            return product;
        },
        context);
}

namespace {

// A pass over the primes that gathers those of one bit (PrimePowerProduct).
double GatherWork(std::size_t primes) { return Weights().linear * static_cast<double>(primes); }

// For each bit of the exponents, one past the last prime whose exponent reaches it: no prime after it
// has that bit or a higher one. Each bit's primes are gathered from that prefix alone; n!'s exponents
// fall as the primes grow, so the prefixes shrink by half a bit (π(n/2^b) primes for bit b).
std::vector<std::size_t> Reach(const std::vector<std::uint32_t>& exponents, ComputeContext& context) {
    std::vector<std::size_t> reach(32, 0);
    std::uint32_t all = 0;
    for (std::size_t i = 0; i < exponents.size(); ++i) {
        if (i % kCancelCheckInterval == 0) context.CheckCancelled();
        reach[static_cast<std::size_t>(std::bit_width(exponents[i] | 1)) - 1] = i + 1;
        all |= exponents[i];
    }
    for (std::size_t bit = 31; bit-- > 0;) reach[bit] = std::max(reach[bit], reach[bit + 1]);
    reach.resize(static_cast<std::size_t>(std::bit_width(all)));
    return reach;
}

// ∏ factors, as ProductOfWords makes it, the factors given back once the two halves' leaves are made:
// before the product of the halves, the longest.
Limbs ProductOfOwnWords(std::vector<std::uint32_t> factors, ComputeContext& context) {
    const std::size_t n = factors.size(), mid = n / 2;
    if (n <= kLeafFactors) return ProductOfWords(factors, 0, n, context);
    // The arena at the size of the halves' product at once, from the factors' digits (each 256th
    // factor's for the 255 after it): faulted in once, no smaller arenas left in the heap below it.
    double digits = 0, each = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 256 == 0) each = std::log10(static_cast<double>(factors[i]));
        digits += each;
    }
    const auto half = static_cast<std::size_t>(digits / (2 * kLimbDigits)) + 2;
    context.Scratch().Arena(static_cast<std::size_t>(MultiplyScratch(half, half).arena / 4));
    Limbs left = ProductOfWords(factors, 0, mid, context);
    Limbs right = ProductOfWords(factors, mid, n, context);
    Free(factors);
    context.AddWork(ShortProductWork(left.size(), right.size()));  // the transforms report their own
    return Multiply(left, right, context);
}

}  // namespace

double PowerStepWork(double result, double product, double primes) {
    return SquareWork(2 * result) + ProductWork(2 * result, product) + ProductTreeWork(product, primes);
}

// At each bit a squaring, a product with the primes of that bit, and their product tree. One
// pass over the primes gathers, bit by bit, the digits of the result so far and of the primes
// multiplied in.
double PrimePowerProductWork(const std::vector<std::uint32_t>& primes,
                             const std::vector<std::uint32_t>& exponents, ComputeContext& context) {
    assert(primes.size() == exponents.size());
    std::uint32_t all = 0;
    for (const std::uint32_t e : exponents) all |= e;
    const auto bits = static_cast<std::size_t>(std::bit_width(all));
    std::vector<double> resultDigits(bits), primeDigits(bits);
    std::vector<std::size_t> count(bits);
    double digits = 0;
    for (std::size_t i = 0; i < primes.size(); ++i) {
        // Exactly for the small primes, which have the large exponents; close enough for the next 256 after.
        if (i < 4096 || i % 256 == 0) digits = std::log10(static_cast<double>(primes[i]));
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
    double work = 0;
    for (std::size_t bit = 0; bit < bits; ++bit)
        work += PowerStepWork(resultDigits[bit] / kLimbDigits, primeDigits[bit] / kLimbDigits,
                              static_cast<double>(count[bit]));
    double gathers = 0;
    for (const std::size_t prefix : Reach(exponents, context)) gathers += GatherWork(prefix);
    return work + gathers;
}

Limbs PrimePowerProduct(std::vector<std::uint32_t> primes, std::vector<std::uint32_t> exponents,
                        ComputeContext& context) {
    assert(primes.size() == exponents.size());
    const std::vector<std::size_t> reach = Reach(exponents, context);
    Limbs result{1};
    for (std::size_t bit = reach.size(); bit-- > 1;) {
        // The primes of this bit, counted, then gathered without a branch a prime (the slot past the
        // last one taken holds the rest), from the primes that reach it.
        const std::size_t n = reach[bit];
        std::size_t count = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i % kCancelCheckInterval == 0) context.CheckCancelled();
            count += exponents[i] >> bit & 1;
        }
        std::vector<std::uint32_t> factors(count + 1);
        for (std::size_t i = 0, k = 0; i < n; ++i) {
            if (i % kCancelCheckInterval == 0) context.CheckCancelled();
            factors[k] = primes[i];
            k += exponents[i] >> bit & 1;
        }
        factors.pop_back();
        context.AddWork(GatherWork(n));
        result =
            Multiply(Square(result, context), ProductOfWords(factors, 0, factors.size(), context), context);
    }
    // The last bit, whose tree is the longest: its primes gathered in place, and gone, with the
    // exponents, before the tree's last products.
    std::size_t odd = 0;
    for (std::size_t i = 0; i < primes.size(); ++i) {
        if (i % kCancelCheckInterval == 0) context.CheckCancelled();
        if (exponents[i] & 1) primes[odd++] = primes[i];
    }
    context.AddWork(GatherWork(primes.size()));
    Free(exponents);
    // The tree's two halves, as ProductTree's root makes them: one on each thread, each holding its own
    // primes until its leaves are made, so that no prime is held beside the two halves' longest products.
    std::vector<std::uint32_t> lowPrimes(primes.begin(), primes.begin() + static_cast<std::ptrdiff_t>(odd / 2));
    std::vector<std::uint32_t> highPrimes(primes.begin() + static_cast<std::ptrdiff_t>(odd / 2),
                                          primes.begin() + static_cast<std::ptrdiff_t>(odd));
    Free(primes);
    Limbs low, high;
    context.ParallelInvokeSplit([&](ComputeContext& c) { low = ProductOfOwnWords(std::move(lowPrimes), c); },
                                [&](ComputeContext& c) { high = ProductOfOwnWords(std::move(highPrimes), c); });
    Limbs product = Multiply(low, high, context);
    Free(low);
    Free(high);
    result = Square(result, context);
    return Multiply(result, product, context);
}

}  // namespace engine
