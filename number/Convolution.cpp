// The three-prime convolution: load, transform, multiply pointwise, transform back, reconstruct.
#include "Convolution.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "ComputeContext.h"
#include "Crt.h"
#include "ModArith.h"
#include "Ntt.h"
#include "NttKernels.h"
#include "Thresholds.h"
#include "TransformScratch.h"

namespace engine {

namespace {

const PrimeSet& PrimesFor(std::size_t n) {
    return std::has_single_bit(n) ? kPowerOfTwoPrimes : kThreePowerPrimes;
}

// body(begin, end) over [0, count), a piece of at most kCancelCheckInterval at a time with a check
// for a cancel before each; in two halves on two threads when count is long.
template <class Body>
void InPieces(std::size_t count, ComputeContext& context, Body body) {
    auto run = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; at += kCancelCheckInterval) {
            context.CheckCancelled();
            body(at, std::min(to, at + kCancelCheckInterval));
        }
    };
    if (count < kParallelNtt) return run(0, count);
    context.ParallelInvoke([&] { run(0, count / 2); }, [&] { run(count / 2, count); });
}

// x[0..n) = the operand times R^-1 modulo p (a Montgomery reduction, no division), zero-padded.
void Load(std::uint32_t* x, const Limb* a, std::size_t na, std::size_t n, const Modulus& m,
          ComputeContext& context) {
    InPieces(n, context, [&](std::size_t begin, std::size_t end) {
        const std::size_t stop = std::clamp(na, begin, end);
        for (std::size_t i = begin; i < stop; ++i) x[i] = m.Reduce(a[i]);
        std::fill(x + stop, x + end, 0);  // first touches of the arena: progress too
        context.AddWork(kLoadWork * static_cast<double>(end - begin));
    });
}

// The same for the wide transforms: value i is limbs 2i and 2i + 1, below 10^18.
void Load(std::uint64_t* x, const Limb* a, std::size_t na, std::size_t n, const WideModulus& m,
          ComputeContext& context) {
    const std::size_t values = (na + 1) / 2;
    InPieces(n, context, [&](std::size_t begin, std::size_t end) {
        const std::size_t stop = std::clamp(values, begin, end);
        for (std::size_t i = begin; i < stop; ++i) {
            const std::uint64_t high = 2 * i + 1 < na ? a[2 * i + 1] : 0;
            x[i] = m.Reduce(a[2 * i] + high * kBase);
        }
        std::fill(x + stop, x + end, 0);
        context.AddWork(WideModulus::kLimbsPerValue * kLoadWork * static_cast<double>(end - begin));
    });
}

// x[0..n) = n·R^-3 times the cyclic convolution of a and b modulo one prime; b == nullptr
// squares a. y: n words of scratch for b.
template <class M, class Word = typename M::Word>
void ConvolveModulo(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, const M& m,
                    Word* x, std::type_identity_t<Word>* y, ComputeContext& context) {
    const NttKernelsOf<M>& kernels = context.KernelsFor(m);
    Load(x, a, na, n, m, context);
    ForwardNtt(x, n, m, context);
    const Word* other = x;
    if (b) {
        Load(y, b, nb, n, m, context);
        ForwardNtt(y, n, m, context);
        other = y;
    }
    InPieces(n, context, [&](std::size_t begin, std::size_t end) {
        kernels.pointwise(x + begin, other + begin, end - begin, m);
    });
    context.CheckCancelled();
    InverseNtt(x, n, m, context);
}

// ConvolveModulo modulo each prime of the set, into x1, x2 and x3 (y: b's scratch, or nullptr for a square).
template <class M, class Word = typename M::Word>
void ConvolveThree(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                   const PrimeSetOf<M>& primes, Word* x1, Word* x2, Word* x3, std::type_identity_t<Word>* y,
                   ComputeContext& context) {
    ConvolveModulo(a, na, b, nb, n, primes.m1, x1, y, context);
    ConvolveModulo(a, na, b, nb, n, primes.m2, x2, y, context);
    ConvolveModulo(a, na, b, nb, n, primes.m3, x3, y, context);
}

// The values of the wide transforms a product of `length` limbs has: ⌈length/2⌉, for
// ⌈na/2⌉ + ⌈nb/2⌉ - 1 <= ⌈(na + nb - 1)/2⌉.
std::size_t WideValues(std::size_t length) { return (length + 1) / 2; }

// The largest k of the transform lengths 2^k, and of 3·2^k, that every prime of a set takes.
template <class M>
constexpr int LongestLog(const PrimeSetOf<M>& s) {
    return std::min({s.m1.maxLog, s.m2.maxLog, s.m3.maxLog});
}

// The shortest transform length of at least `values`: 2^k for k <= powerLog, or 3·2^k for k <= threeLog
// with a third at least a block long; 0 where there is none.
constexpr std::size_t ShortestLength(std::size_t values, int powerLog, int threeLog) {
    const std::size_t power = std::max<std::size_t>(2, std::bit_ceil(values));
    std::size_t best = std::countr_zero(power) <= powerLog ? power : 0;
    // 3·2^k between power/2 and power, or past power where that power is too long.
    for (std::size_t third = std::max(kNttBlock, power / 4); std::countr_zero(third) <= threeLog; third *= 2)
        if (3 * third >= values) {
            if (best == 0 || 3 * third < best) best = 3 * third;
            break;
        }
    return best;
}

// The narrow transforms: lengths 2^k modulo kPowerOfTwoPrimes, 3·2^k modulo kThreePowerPrimes (PrimesFor).
constexpr std::size_t NarrowLength(std::size_t length) {
    return ShortestLength(length, LongestLog(kPowerOfTwoPrimes), LongestLog(kThreePowerPrimes));
}
// The wide ones: both forms modulo kWidePrimes.
constexpr std::size_t WideLength(std::size_t values) {
    return ShortestLength(values, LongestLog(kWidePrimes), LongestLog(kWidePrimes));
}
// The longest products have a transform length (and so every shorter one: the 3·2^k of the longest
// serves them all); 2^27 limbs and 3·2^33 values, where a 2^34 would pass the wide primes' order.
static_assert(NarrowLength(kNarrowMaxLength) != 0 && WideLength((kNttMaxLength + 1) / 2) != 0);

std::size_t WideTransformLength(std::size_t length) { return WideLength(WideValues(length)); }

std::size_t WideScratchWords(std::size_t length, bool square) {
    return 2 * (2 * WideValues(length) + (square ? 1 : 2) * WideTransformLength(length));
}

// The same by the wide transforms, on values of two limbs.
void ConvolveWide(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, std::size_t drop,
                  ComputeContext& context) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(na >= 1 && length <= kNttMaxLength);
    const std::size_t values = WideValues(length), n = WideTransformLength(length);
    const WidePrimeSet& primes = kWidePrimes;
    const std::size_t words = WideScratchWords(length, !b);
    auto* arena = reinterpret_cast<std::uint64_t*>(context.Scratch().Arena(words));
    assert(!Overlaps(r, length + 1 - drop, arena, words / 2));
    std::uint64_t *x1 = arena, *x2 = arena + values, *x3 = arena + 2 * values, *y = x3 + n;
    ConvolveThree(a, na, b, nb, n, primes, x1, x2, x3, y, context);
    CrtToLimbs(x1, x2, x3, values, n, primes, r, drop, length + 1, context);
}

std::size_t NarrowScratchWords(std::size_t length, bool square) {
    return 2 * length + (square ? 1 : 2) * NarrowLength(length);
}

// The arena holds the three primes' coefficients one after the other, each kept
// to `length` once its inverse transform is done, and b's transform after them.
void ConvolveNarrow(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, std::size_t drop,
                    ComputeContext& context) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(na >= 1 && length <= kNarrowMaxLength);
    const std::size_t n = NarrowLength(length);
    const PrimeSet& primes = PrimesFor(n);
    const std::size_t words = NarrowScratchWords(length, b == nullptr);
    std::uint32_t* arena = context.Scratch().Arena(words);
    assert(!Overlaps(r, length + 1 - drop, arena, words));
    std::uint32_t *x1 = arena, *x2 = arena + length, *x3 = arena + 2 * length, *y = x3 + n;
    ConvolveThree(a, na, b, nb, n, primes, x1, x2, x3, y, context);
    CrtToLimbs(x1, x2, x3, length, n, primes, r, drop, length + 1, context);
}

// r[0..na+nb-drop) = ⌊a·b / B^drop⌋ (b == nullptr: a²) by the kind of transform WideTransforms picks.
void Convolve(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, std::size_t drop,
              ComputeContext& context) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(na >= 1 && (!b || nb >= 1) && drop <= length + 1 && length <= kNttMaxLength);
    assert(!Overlaps(r, length + 1 - drop, a, na) && (!b || !Overlaps(r, length + 1 - drop, b, nb)));
    WideTransforms(length, context) ? ConvolveWide(a, na, b, nb, r, drop, context)
                                    : ConvolveNarrow(a, na, b, nb, r, drop, context);
}

}  // namespace

bool WideTransforms(std::size_t length, const ComputeContext& context) {
    return length > kNarrowMaxLength || context.VectorWideKernels();
}

std::size_t TransformScratchWords(std::size_t length, bool square) {
    assert(length <= kNttMaxLength);
    if (length > kNarrowMaxLength) return WideScratchWords(length, square);
    return std::max(NarrowScratchWords(length, square), WideScratchWords(length, square));
}

void NarrowNttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                       ComputeContext& context) {
    assert(nb >= 1);
    ConvolveNarrow(a, na, b, nb, r, 0, context);
}

void NarrowNttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context) {
    ConvolveNarrow(a, n, nullptr, 0, r, 0, context);
}

void WideNttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                     ComputeContext& context) {
    assert(nb >= 1);
    ConvolveWide(a, na, b, nb, r, 0, context);
}

void WideNttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context) {
    ConvolveWide(a, n, nullptr, 0, r, 0, context);
}

void NttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                 ComputeContext& context) {
    assert(nb >= 1);
    Convolve(a, na, b, nb, r, 0, context);
}

void NttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context) {
    Convolve(a, n, nullptr, 0, r, 0, context);
}

void NttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop, Limb* r,
                     ComputeContext& context) {
    assert(nb >= 1 && drop <= na + nb);
    Convolve(a, na, b, nb, r, drop, context);
}

void NttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context) {
    assert(std::has_single_bit(n) && na >= 1 && na <= n && n <= kNttMaxLength);
    if (n >= 4 && WideTransforms(n, context)) return WideNttSquareWrapped(a, na, n, r, context);
    NarrowNttSquareWrapped(a, na, n, r, context);
}

void NarrowNttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context) {
    assert(std::has_single_bit(n) && na >= 1 && na <= n && n <= kNarrowMaxLength);
    const PrimeSet& primes = PrimesFor(n);
    // All n coefficients are kept: the arena holds the three primes' n values each.
    std::uint32_t* arena = context.Scratch().Arena(3 * n);
    std::uint32_t *x1 = arena, *x2 = arena + n, *x3 = arena + 2 * n;
    ConvolveThree(a, na, nullptr, 0, n, primes, x1, x2, x3, nullptr, context);
    CrtToLimbs(x1, x2, x3, n, n, primes, r, 0, n + 4, context);
}

void WideNttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context) {
    assert(std::has_single_bit(n) && n >= 4 && na >= 1 && na <= n && n <= kNttMaxLength);
    // Values of two limbs, wrapped at n/2 of them: kBase^n - 1 = (kBase^2)^(n/2) - 1.
    const WidePrimeSet& primes = kWidePrimes;
    const std::size_t values = n / 2;
    auto* arena = reinterpret_cast<std::uint64_t*>(context.Scratch().Arena(6 * values));
    std::uint64_t *x1 = arena, *x2 = arena + values, *x3 = arena + 2 * values;
    ConvolveThree(a, na, nullptr, 0, values, primes, x1, x2, x3, nullptr, context);
    CrtToLimbs(x1, x2, x3, values, values, primes, r, 0, n + 4, context);
}

double TransformWork(std::size_t length, bool square) {
    if (length < kNttThreshold) return 0;
    // The narrow transforms' count, which the wide ones match (a value of two limbs counts twice).
    const std::size_t one = std::min(length, kNttMaxLength);  // longer: Karatsuba steps, about this many
    const std::size_t n = ShortestLength(one, 62, 62);  // counted as narrow ones at any length
    const double transforms = 3.0 * (square ? 2 : 3) * static_cast<double>(length) / static_cast<double>(one);
    return transforms * static_cast<double>(n) * std::log2(static_cast<double>(n));
}

}  // namespace engine
