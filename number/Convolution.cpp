// The three-prime convolution: load, transform, multiply pointwise, transform back, reconstruct.
#include "Convolution.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <type_traits>

#include "ComputeContext.h"
#include "Crt.h"
#include "ModArith.h"
#include "Multiply.h"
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
    const NttKernels& kernels = context.KernelsFor(m);
    InPieces(n, context, [&](std::size_t begin, std::size_t end) {
        const std::size_t stop = std::clamp(na, begin, end);
        kernels.load(x + begin, a + begin, stop - begin, m);
        std::fill(x + stop, x + end, 0);  // first touches of the arena: progress too
        context.AddWork(Weights().load * static_cast<double>(end - begin));
    });
}

// The same for the wide transforms: value i is limbs 2i and 2i + 1, below 10^18.
void Load(std::uint64_t* x, const Limb* a, std::size_t na, std::size_t n, const WideModulus& m,
          ComputeContext& context) {
    const WideNttKernels& kernels = context.KernelsFor(m);
    const std::size_t values = (na + 1) / 2, whole = na / 2;  // whole: the values of two limbs
    InPieces(n, context, [&](std::size_t begin, std::size_t end) {
        const std::size_t full = std::clamp(whole, begin, end), stop = std::clamp(values, begin, end);
        kernels.load(x + begin, a + 2 * begin, full - begin, m);
        if (stop > full) x[full] = m.Reduce(a[2 * full]);  // the top value, of one limb
        std::fill(x + stop, x + end, 0);
        context.AddWork(WideModulus::kLimbsPerValue * Weights().load * static_cast<double>(end - begin));
    });
}

// x[0..n) = the transform of R^-1 times a, zero-padded, modulo one prime.
template <class M, class Word = typename M::Word>
void Transform(const Limb* a, std::size_t na, std::size_t n, const M& m, Word* x, ComputeContext& context) {
    Load(x, a, na, n, m, context);
    ForwardNtt(x, n, m, context);
}

// x[0..n) = n·R^-3 times the cyclic convolution of the two operands whose transforms x and y hold
// (y == x: a square), modulo one prime: their pointwise product, transformed back.
template <class M, class Word = typename M::Word>
void ConvolveTransforms(Word* x, const std::type_identity_t<Word>* y, std::size_t n, const M& m,
                        ComputeContext& context) {
    const NttKernelsOf<M>& kernels = context.KernelsFor(m);
    InPieces(n, context,
             [&](std::size_t begin, std::size_t end) { kernels.pointwise(x + begin, y + begin, end - begin, m); });
    context.CheckCancelled();
    InverseNtt(x, n, m, context);
}

// x[0..n) = n·R^-3 times the cyclic convolution of a and b modulo one prime; b == nullptr
// squares a. y: n words of scratch for b.
// kept: b's transform modulo this prime, made before (then y is not used).
template <class M, class Word = typename M::Word>
void ConvolveModulo(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, const M& m,
                    Word* x, std::type_identity_t<Word>* y, const std::type_identity_t<Word>* kept,
                    ComputeContext& context) {
    Transform(a, na, n, m, x, context);
    if (kept) return ConvolveTransforms(x, kept, n, m, context);
    if (b) Transform(b, nb, n, m, y, context);
    ConvolveTransforms(x, b ? y : x, n, m, context);
}

// The first `count` values of x to the pieces FirstResiduesIn laid out.
template <class Word>
void MoveToPieces(const Word* x, const SplitResidues<Word>& pieces, std::size_t count, ComputeContext& context) {
    ForEachPiece(pieces, count, [&](std::size_t begin, std::size_t end, Word* to) {
        for (std::size_t at = begin; at < end; at += kCancelCheckInterval) {
            context.CheckCancelled();
            const std::size_t stop = std::min(end, at + kCancelCheckInterval);
            std::copy(x + at, x + stop, to + (at - begin));
        }
    });
}

// A product's three convolutions, then its limbs. The arena holds, one after the other, the first
// prime's values that do not go in r (FirstResiduesIn), the second prime's kept to `count` once
// transformed back, the third's transform and b's (unless b's three transforms are `kept`, made
// before: then b is not read); the first prime's transform is made where the second's goes, then
// moved to its pieces.
template <class M, class Word = typename M::Word>
void ConvolveIntoResult(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                        std::size_t drop, std::size_t len, std::size_t count, std::size_t n,
                        const PrimeSetOf<M>& primes, Word* arena, [[maybe_unused]] std::size_t words,
                        ComputeContext& context, const Word* kept = nullptr) {
    const std::size_t spare = ResiduesSpareWords(count, drop, M::kLimbsPerValue == 2);
    Word *x2 = arena + spare, *x3 = x2 + count, *y = b && !kept ? x3 + n : nullptr;
    assert(static_cast<std::size_t>((y ? y : x3) + n - arena) <= words);
    const Word *k1 = kept, *k2 = kept ? kept + n : nullptr, *k3 = kept ? kept + 2 * n : nullptr;
    const SplitResidues<Word> x1 = FirstResiduesIn(r, count, drop, len, arena);
    ConvolveModulo(a, na, b, nb, n, primes.m1, x2, y, k1, context);
    MoveToPieces(x2, x1, count, context);
    ConvolveModulo(a, na, b, nb, n, primes.m2, x2, y, k2, context);
    ConvolveModulo(a, na, b, nb, n, primes.m3, x3, y, k3, context);
    CrtToLimbs(x1, x2, x3, count, n, primes, r, drop, len, context);
}

// A product in slices of a, each one transform of length n with b's, made once: r[0..na+nb) = a·b. The
// arena holds, one after the other, a slice's first prime's spare values (FirstResiduesIn), its second
// prime's kept to `values` (a whole slice's product's), its third's transform, and b's transforms modulo
// the three primes. Each slice's product goes straight to its place in r, the first prime's residues
// waiting there; the nb limbs below its top that the slices before reached are put aside, then added in.
template <class M, class Word = typename M::Word>
void SlicesIntoResult(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t slice, Limb* r,
                      std::size_t values, std::size_t n, const PrimeSetOf<M>& primes, Word* arena,
                      [[maybe_unused]] std::size_t words, ComputeContext& context) {
    constexpr bool wide = M::kLimbsPerValue == 2;
    Word *x2 = arena + ResiduesSpareWords(values, 0, wide), *x3 = x2 + values, *y1 = x3 + n, *y2 = y1 + n,
         *y3 = y2 + n;
    assert(static_cast<std::size_t>(y3 + n - arena) <= words);
    Transform(b, nb, n, primes.m1, y1, context);
    Transform(b, nb, n, primes.m2, y2, context);
    Transform(b, nb, n, primes.m3, y3, context);
    Limbs reached(nb);
    for (std::size_t at = 0; at < na; at += slice) {
        const std::size_t len = std::min(slice, na - at), count = wide ? (len + nb) / 2 : len + nb - 1;
        if (at > 0) std::copy(r + at, r + at + nb, reached.begin());
        const SplitResidues<Word> x1 = FirstResiduesIn(r + at, count, 0, len + nb, arena);
        Transform(a + at, len, n, primes.m1, x2, context);
        ConvolveTransforms(x2, y1, n, primes.m1, context);
        MoveToPieces(x2, x1, count, context);
        Transform(a + at, len, n, primes.m2, x2, context);
        ConvolveTransforms(x2, y2, n, primes.m2, context);
        Transform(a + at, len, n, primes.m3, x3, context);
        ConvolveTransforms(x3, y3, n, primes.m3, context);
        CrtToLimbs(x1, x2, x3, count, n, primes, r + at, 0, len + nb, context);
        if (at == 0) continue;
        [[maybe_unused]] const Limb carry = AddCarry(r + at + nb, len, AddN(r + at, r + at, reached.data(), nb));
        assert(carry == 0);  // the product of a's limbs up to at + len by b fits below at + len + nb
    }
}

// The same by the wide transforms, on values of two limbs.
void ConvolveWide(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, std::size_t drop,
                  const TransformPlan& plan, ComputeContext& context) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(plan.kind == TransformKind::kWide);
    auto* arena = reinterpret_cast<std::uint64_t*>(context.Scratch().Arena(plan.scratchWords));
    assert(!Overlaps(r, length + 1 - drop, arena, plan.scratchWords / 2));
    ConvolveIntoResult(a, na, b, nb, r, drop, length + 1, plan.values, plan.n, kWidePrimes, arena,
                       plan.scratchWords / 2, context);
}

void ConvolveNarrow(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, std::size_t drop,
                    const TransformPlan& plan, ComputeContext& context) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(plan.kind == TransformKind::kNarrow && plan.values == length);
    std::uint32_t* arena = context.Scratch().Arena(plan.scratchWords);
    assert(!Overlaps(r, length + 1 - drop, arena, plan.scratchWords));
    ConvolveIntoResult(a, na, b, nb, r, drop, length + 1, length, plan.n, PrimesFor(plan.n), arena,
                       plan.scratchWords, context);
}

// r[0..na+nb-drop) = ⌊a·b / B^drop⌋ (b == nullptr: a²) by the given kind of transform.
void Convolve(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, std::size_t drop,
              TransformKind kind, ComputeContext& context) {
    const std::size_t length = na + (b ? nb : na) - 1;
    assert(na >= 1 && (!b || nb >= 1) && drop <= length + 1);
    assert(!Overlaps(r, length + 1 - drop, a, na) && (!b || !Overlaps(r, length + 1 - drop, b, nb)));
    const TransformPlan plan = PlanTransform(length, b == nullptr, kind, drop);
    kind == TransformKind::kWide ? ConvolveWide(a, na, b, nb, r, drop, plan, context)
                                 : ConvolveNarrow(a, na, b, nb, r, drop, plan, context);
}

// A matrix product by one kind of transform, its arena nine transforms' words and then 12·count: modulo
// each prime, the eight entries' transforms (x's, then y's; zero for an empty entry), then the four sums,
// each where a transform it no longer needs lay (the first in the ninth), transformed back and kept to
// `count` values; after the three primes, each entry's limbs.
template <class M, class Word = typename M::Word>
void MatrixByTransforms(const LimbSpan x[4], const LimbSpan y[4], Limb* const r[4], std::size_t len,
                        std::size_t count, std::size_t n, const PrimeSetOf<M>& primes, Word* arena,
                        ComputeContext& context) {
    Word* t[9];
    for (std::size_t i = 0; i < 9; ++i) t[i] = arena + i * n;
    Word* residues = arena + 9 * n;  // entry e modulo prime k at (3·e + k)·count
    const M* each[] = {&primes.m1, &primes.m2, &primes.m3};
    // Transforms of the lengths that go two at a time (SplitsProducts): half of them on the helper's thread.
    const bool split = SplitsProducts(n);
    const auto halves = [&](std::size_t items, const auto& run) {
        if (!split) return run(0, items, context);
        context.ParallelInvokeSplit([&](ComputeContext& c) { run(0, items / 2, c); },
                                    [&](ComputeContext& c) { run(items / 2, items, c); }, true);
    };
    for (std::size_t k = 0; k < 3; ++k) {
        const M& m = *each[k];
        const NttKernelsOf<M>& kernels = context.KernelsFor(m);
        halves(8, [&](std::size_t from, std::size_t to, ComputeContext& c) {
            for (std::size_t e = from; e < to; ++e) {
                const LimbSpan& entry = e < 4 ? x[e] : y[e - 4];
                if (entry.size == 0)
                    std::fill(t[e], t[e] + n, Word{0});
                else
                    Transform(entry.data, entry.size, n, m, t[e], c);
            }
        });
        // r00 = x0·y0 + x1·y2 (into the ninth), r01 = x0·y1 + x1·y3 (into x0's), r10 = x2·y0 + x3·y2
        // (into x1's), r11 = x2·y1 + x3·y3 (into x2's).
        const std::size_t sums[4][5] = {{8, 0, 4, 1, 6}, {0, 0, 5, 1, 7}, {1, 2, 4, 3, 6}, {2, 2, 5, 3, 7}};
        for (std::size_t e = 0; e < 4; ++e) {
            const std::size_t* s = sums[e];
            InPieces(n, context, [&](std::size_t begin, std::size_t end) {
                kernels.pointwiseSum(t[s[0]] + begin, t[s[1]] + begin, t[s[2]] + begin, t[s[3]] + begin,
                                     t[s[4]] + begin, end - begin, m);
            });
        }
        halves(4, [&](std::size_t from, std::size_t to, ComputeContext& c) {
            for (std::size_t e = from; e < to; ++e) {
                Word* sum = t[sums[e][0]];
                InverseNtt(sum, n, m, c);
                std::copy(sum, sum + count, residues + (3 * e + k) * count);
            }
        });
    }
    for (std::size_t e = 0; e < 4; ++e) {
        Word* first = residues + 3 * e * count;
        CrtToLimbs(SplitResidues<Word>::Whole(first, count), first + count, first + 2 * count, count, n, primes,
                   r[e], 0, len, context);
    }
}

// The kind the plan takes for a product of `length` limbs under this context.
TransformKind KindFor(std::size_t length, const ComputeContext& context) {
    return TransformKindFor(length, TransformLoops::Of(context));
}

}  // namespace

void NarrowNttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                       ComputeContext& context) {
    assert(nb >= 1);
    Convolve(a, na, b, nb, r, 0, TransformKind::kNarrow, context);
}

void NarrowNttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context) {
    Convolve(a, n, nullptr, 0, r, 0, TransformKind::kNarrow, context);
}

void WideNttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                     ComputeContext& context) {
    assert(nb >= 1);
    Convolve(a, na, b, nb, r, 0, TransformKind::kWide, context);
}

void WideNttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context) {
    Convolve(a, n, nullptr, 0, r, 0, TransformKind::kWide, context);
}

void NarrowNttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop,
                           Limb* r, ComputeContext& context) {
    assert(nb >= 1 && drop <= na + nb);
    Convolve(a, na, b, nb, r, drop, TransformKind::kNarrow, context);
}

void WideNttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop,
                         Limb* r, ComputeContext& context) {
    assert(nb >= 1 && drop <= na + nb);
    Convolve(a, na, b, nb, r, drop, TransformKind::kWide, context);
}

void NttMultiplySlices(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t slice,
                       const TransformPlan& plan, Limb* r, ComputeContext& context) {
    const bool wide = plan.kind == TransformKind::kWide;
    assert(nb >= 1 && slice >= 1 && slice + nb - 1 <= (wide ? 2 * plan.n : plan.n));
    assert(plan.values == (wide ? (slice + nb) / 2 : slice + nb - 1));
    assert(!Overlaps(r, na + nb, a, na) && !Overlaps(r, na + nb, b, nb));
    std::uint32_t* arena = context.Scratch().Arena(plan.scratchWords);
    assert(!Overlaps(r, na + nb, arena, plan.scratchWords));
    if (wide)
        SlicesIntoResult(a, na, b, nb, slice, r, plan.values, plan.n, kWidePrimes,
                         reinterpret_cast<std::uint64_t*>(arena), plan.scratchWords / 2, context);
    else
        SlicesIntoResult(a, na, b, nb, slice, r, plan.values, plan.n, PrimesFor(plan.n), arena, plan.scratchWords,
                         context);
}

void NttMatrixProduct(const LimbSpan x[4], const LimbSpan y[4], std::size_t length, Limb* const r[4],
                      ComputeContext& context) {
    NttMatrixProduct(x, y, length, r, KindFor(length, context), context);
}

void NttMatrixProduct(const LimbSpan x[4], const LimbSpan y[4], std::size_t length, Limb* const r[4],
                      TransformKind kind, ComputeContext& context) {
    const TransformPlan plan = MatrixProductPlan(length, kind);
    const std::size_t len = length + 2;
    // A sum's coefficients are below twice a product's: narrow, 2·3·2^25·10^18 < 10^27, which the digits
    // take (CrtDigits.h); wide, 2·V·10^36 for V values, below the primes' product for V <= 2^35.
    assert(plan.kind == TransformKind::kNarrow || plan.values <= kWideMaxCoefficients / 2);
    for (std::size_t e = 0; e < 4; ++e)
        for (std::size_t k = 0; k < 2; ++k) {
            [[maybe_unused]] const LimbSpan &u = x[2 * (e / 2) + k], &v = y[2 * k + e % 2];
            assert(u.size == 0 || v.size == 0 || u.size + v.size - 1 <= length);
        }
    std::uint32_t* arena = context.Scratch().Arena(plan.scratchWords);
    for ([[maybe_unused]] const Limb* entry : {r[0], r[1], r[2], r[3]})
        assert(!Overlaps(entry, len, arena, plan.scratchWords));
    if (plan.kind == TransformKind::kWide)
        MatrixByTransforms(x, y, r, len, plan.values, plan.n, kWidePrimes, reinterpret_cast<std::uint64_t*>(arena),
                           context);
    else
        MatrixByTransforms(x, y, r, len, plan.values, plan.n, PrimesFor(plan.n), arena, context);
}

void NttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                 ComputeContext& context) {
    assert(nb >= 1);
    Convolve(a, na, b, nb, r, 0, KindFor(na + nb - 1, context), context);
}

void NttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context) {
    Convolve(a, n, nullptr, 0, r, 0, KindFor(2 * n - 1, context), context);
}

void NttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop, Limb* r,
                     ComputeContext& context) {
    assert(nb >= 1 && drop <= na + nb);
    Convolve(a, na, b, nb, r, drop, KindFor(na + nb - 1, context), context);
}

namespace {

// a·b modulo kBase^n - 1 (b == nullptr: a², or a·b by b's transforms where they are `kept`), before the
// top limbs are folded back, by one kind.
void NarrowWrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, Limb* r,
                   ComputeContext& context, const std::uint32_t* kept = nullptr) {
    assert(na >= 1 && na <= n && (!b || (nb >= 1 && nb <= n)) && n <= kNarrowMaxLength);
    const PrimeSet& primes = PrimesFor(n);
    assert(IsTransformLength(n, primes.m1) && IsTransformLength(n, primes.m2) &&
           IsTransformLength(n, primes.m3));
    // All n coefficients are kept: the first prime's in r, the other two (and b's transform) in the arena.
    const std::size_t words = ResiduesSpareWords(n, 0, false) + (b ? 3 : 2) * n;
    ConvolveIntoResult(a, na, b, nb, r, 0, n + 4, n, n, primes, context.Scratch().Arena(words), words,
                       context, kept);
}

// Values of two limbs, wrapped at n/2 of them: kBase^n - 1 = (kBase^2)^(n/2) - 1.
void WideWrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, Limb* r,
                 ComputeContext& context, const std::uint64_t* kept = nullptr) {
    assert(n >= 4 && n % 2 == 0 && na >= 1 && na <= n && (!b || (nb >= 1 && nb <= n)) && n <= kNttMaxLength);
    const WidePrimeSet& primes = kWidePrimes;
    const std::size_t values = n / 2, words = ResiduesSpareWords(values, 0, true) + (b ? 3 : 2) * values;
    assert(IsTransformLength(values, primes.m1) && IsTransformLength(values, primes.m2) &&
           IsTransformLength(values, primes.m3));
    auto* arena = reinterpret_cast<std::uint64_t*>(context.Scratch().Arena(2 * words));
    ConvolveIntoResult(a, na, b, nb, r, 0, n + 4, values, values, primes, arena, words, context, kept);
}

void Wrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, Limb* r,
             ComputeContext& context) {
    if (n >= 4 && KindFor(n, context) == TransformKind::kWide)
        return WideWrapped(a, na, b, nb, n, r, context);
    NarrowWrapped(a, na, b, nb, n, r, context);
}

}  // namespace

void NttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context) {
    Wrapped(a, na, nullptr, 0, n, r, context);
}

void NttMultiplyWrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, Limb* r,
                        ComputeContext& context) {
    assert(b);
    Wrapped(a, na, b, nb, n, r, context);
}

void NarrowNttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context) {
    NarrowWrapped(a, na, nullptr, 0, n, r, context);
}

void NarrowNttMultiplyWrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                              Limb* r, ComputeContext& context) {
    assert(b);
    NarrowWrapped(a, na, b, nb, n, r, context);
}

void WideNttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context) {
    WideWrapped(a, na, nullptr, 0, n, r, context);
}

void WideNttMultiplyWrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                            Limb* r, ComputeContext& context) {
    assert(b);
    WideWrapped(a, na, b, nb, n, r, context);
}

// b's transforms modulo the three primes of the kind Wrapped takes for n, one after the other.
KeptTransforms::KeptTransforms(const Limb* b, std::size_t nb, std::size_t n, ComputeContext& context)
    : KeptTransforms(b, nb, n, n >= 4 ? KindFor(n, context) : TransformKind::kNarrow, context) {}

KeptTransforms::KeptTransforms(const Limb* b, std::size_t nb, std::size_t n, TransformKind kind,
                               ComputeContext& context)
    : nb_(nb), n_(n), wide_(kind == TransformKind::kWide) {
    assert(nb >= 1 && nb <= n);
    if (wide_) {
        const std::size_t values = n / 2;
        assert(n % 2 == 0 && IsTransformLength(values, kWidePrimes.m1));
        words_.resize(3 * values);
        const WideModulus* primes[] = {&kWidePrimes.m1, &kWidePrimes.m2, &kWidePrimes.m3};
        for (std::size_t i = 0; i < 3; ++i)
            Transform(b, nb, values, *primes[i], words_.data() + i * values, context);
    } else {
        const PrimeSet& primes = PrimesFor(n);
        assert(IsTransformLength(n, primes.m1));
        words_.resize((3 * n + 1) / 2);
        auto* y = reinterpret_cast<std::uint32_t*>(words_.data());
        const Modulus* each[] = {&primes.m1, &primes.m2, &primes.m3};
        for (std::size_t i = 0; i < 3; ++i) Transform(b, nb, n, *each[i], y + i * n, context);
    }
}

bool KeptTransforms::Fits(std::size_t na) const {
    return wide_ ? (na + nb_) / 2 <= n_ / 2 : na + nb_ - 1 <= n_;
}

void KeptTransforms::MultiplyWrapped(const Limb* a, std::size_t na, Limb* r, ComputeContext& context) const {
    wide_ ? WideWrapped(a, na, nullptr, nb_, n_, r, context, words_.data())
          : NarrowWrapped(a, na, nullptr, nb_, n_, r, context,
                          reinterpret_cast<const std::uint32_t*>(words_.data()));
}

void KeptTransforms::MultiplyHigh(const Limb* a, std::size_t na, std::size_t drop, Limb* r,
                                  ComputeContext& context) const {
    assert(na >= 1 && Fits(na) && drop <= na + nb_);
    if (wide_) {
        const std::size_t values = n_ / 2, count = (na + nb_) / 2;
        const std::size_t words = ResiduesSpareWords(count, drop, true) + count + values;
        auto* arena = reinterpret_cast<std::uint64_t*>(context.Scratch().Arena(2 * words));
        ConvolveIntoResult(a, na, nullptr, nb_, r, drop, na + nb_, count, values, kWidePrimes, arena, words,
                           context, words_.data());
    } else {
        const std::size_t count = na + nb_ - 1, words = ResiduesSpareWords(count, drop, false) + count + n_;
        ConvolveIntoResult(a, na, nullptr, nb_, r, drop, na + nb_, count, n_, PrimesFor(n_),
                           context.Scratch().Arena(words), words, context,
                           reinterpret_cast<const std::uint32_t*>(words_.data()));
    }
}

}  // namespace engine
