// The wide transforms' primitives on eight lanes of 64 bits with AVX-512 and its 52-bit multiply-add (IFMA):
// the modular sum, difference and product and the short spans' shuffles; the loops are NttVectorLoops.h's.
// Built with -mavx512f -mavx512ifma -mavx512dq, used only where the processor has the three (the digits
// of a coefficient take DQ's conversions between 64-bit integers and doubles).

// GCC 12 takes the undefined source register its header gives the unmasked forms for an uninitialised
// value (its bug 105593) and would warn at every use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

#include "NttVectorLoops.h"

namespace engine {

namespace {

// Each shuffle takes the lanes of the next form from the sixteen lanes of x then y
// (_mm512_permutex2var_epi64's numbering).
struct Shuffle {
    alignas(64) long long x[8], y[8];
};
// Values 0..7 | 8..15 (the natural order, and the form of span 8) to the form of span 4, x the values
// 0-3 and 8-11; and back, as the shuffle is its own inverse.
constexpr Shuffle kSpan8To4{{0, 1, 2, 3, 8, 9, 10, 11}, {4, 5, 6, 7, 12, 13, 14, 15}};
// Span 4 to span 2 (x: 0, 1, 4, 5, 8, 9, 12, 13) and back.
constexpr Shuffle kSpan4To2{{0, 1, 8, 9, 4, 5, 12, 13}, {2, 3, 10, 11, 6, 7, 14, 15}};
// Span 2 to span 1 (x: the even values) and back.
constexpr Shuffle kSpan2To1{{0, 8, 2, 10, 4, 12, 6, 14}, {1, 9, 3, 11, 5, 13, 7, 15}};
// Span 1 to the natural order, and the natural order to span 1.
constexpr Shuffle kSpan1ToNatural{{0, 8, 1, 9, 2, 10, 3, 11}, {4, 12, 5, 13, 6, 14, 7, 15}};
constexpr Shuffle kNaturalToSpan1{{0, 2, 4, 6, 8, 10, 12, 14}, {1, 3, 5, 7, 9, 11, 13, 15}};

// A modulus in every lane, with p^-1 mod 2^52 for the Montgomery reduction.
struct Avx512Lanes {
    using Word = std::uint64_t;
    using Mod = WideModulus;
    using Reg = __m512i;
    struct Pair {
        Reg x, y;
    };
    static constexpr bool kPairedStages = true;

    explicit Avx512Lanes(const WideModulus& m)
        : p(_mm512_set1_epi64(static_cast<long long>(m.p))),
          inv(_mm512_set1_epi64(static_cast<long long>(m.inv))) {}
    Reg p, inv;

    static Reg Load(const Word* x) { return _mm512_loadu_si512(x); }
    static void Store(Word* x, Reg v) { _mm512_storeu_si512(x, v); }
    static Reg Broadcast(Word v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
    static Reg Plus(Reg a, Reg b) { return _mm512_add_epi64(a, b); }
    static Reg DigitProduct(Reg a, Reg b) { return _mm512_mul_epu32(a, b); }
    static Reg Pack(Reg low, Reg high) { return _mm512_or_si512(low, _mm512_slli_epi64(high, 32)); }
    // x = q·10^9 + r for x below 2^63: q from x·10^-9 in double precision, within one of the truth (x
    // rounds to a double within 2^10 of it, and the product within 10^-6 of x / 10^9), then set right by r.
    static void DivideByBase(Reg x, Reg& q, Reg& r) {
        const Reg base = _mm512_set1_epi64(kBase), one = _mm512_set1_epi64(1);
        q = _mm512_cvttpd_epu64(_mm512_mul_pd(_mm512_cvtepu64_pd(x), _mm512_set1_pd(1e-9)));
        r = _mm512_sub_epi64(x, _mm512_mullo_epi64(q, base));
        const __mmask8 over = _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512());  // q one too large
        r = _mm512_mask_add_epi64(r, over, r, base);
        q = _mm512_mask_sub_epi64(q, over, q, one);
        const __mmask8 under = _mm512_cmpge_epi64_mask(r, base);  // q one too small
        r = _mm512_mask_sub_epi64(r, under, r, base);
        q = _mm512_mask_add_epi64(q, under, q, one);
    }
    static Pair LimbPairs(const std::uint32_t* a) {
        const Reg both = _mm512_loadu_si512(a);  // lane j: a[2j] low, a[2j + 1] high
        return {_mm512_and_si512(both, _mm512_set1_epi64(0xFFFF'FFFF)), _mm512_srli_epi64(both, 32)};
    }
    static const WideNttKernels& Plain() { return PlainWideNttKernels(); }

    // a - b modulo p for a, b in [0, p), p < 2^52: a wrapped difference is at least 2^64 - p and adding p
    // brings it below p, while an unwrapped one is the smaller of the two; so the unsigned minimum is the
    // result.
    Reg Sub(Reg a, Reg b) const {
        const Reg d = _mm512_sub_epi64(a, b);
        return _mm512_min_epu64(d, _mm512_add_epi64(d, p));
    }
    // a + b, below 2p < 2^53, less p where that does not wrap: the smaller of the two again.
    Reg Add(Reg a, Reg b) const {
        const Reg s = _mm512_add_epi64(a, b);
        return _mm512_min_epu64(s, _mm512_sub_epi64(s, p));
    }
    // y mod p for y < 2p.
    Reg Reduced(Reg y) const { return _mm512_min_epu64(y, _mm512_sub_epi64(y, p)); }
    // a·b·2^-52 mod p in [0, p) for a, b below 2^52 with a·b < p·2^52 (a, b in [0, p), say), as
    // WideModulus::Reduce: the multiply-adds give the low and high 52 bits of a·b and of q·p; with
    // q = lo(a·b)·p^-1 mod 2^52 the low parts are equal, and the result is hi(a·b) - hi(q·p), both in [0, p).
    Reg Mul(Reg a, Reg b) const {
        const Reg zero = _mm512_setzero_si512();
        const Reg low = _mm512_madd52lo_epu64(zero, a, b), high = _mm512_madd52hi_epu64(zero, a, b);
        const Reg q = _mm512_madd52lo_epu64(zero, low, inv);
        return Sub(high, _mm512_madd52hi_epu64(zero, q, p));
    }

    static Pair Apply(Pair v, const Shuffle& s) {
        return {_mm512_permutex2var_epi64(v.x, _mm512_load_si512(s.x), v.y),
                _mm512_permutex2var_epi64(v.x, _mm512_load_si512(s.y), v.y)};
    }
    static Pair ToSpan4(Pair v) { return Apply(v, kSpan8To4); }
    static Pair Span4To2(Pair v) { return Apply(v, kSpan4To2); }
    static Pair Span2To1(Pair v) { return Apply(v, kSpan2To1); }
    static Pair Span1ToNatural(Pair v) { return Apply(v, kSpan1ToNatural); }
    static Pair NaturalToSpan1(Pair v) { return Apply(v, kNaturalToSpan1); }
    static Pair Span1To2(Pair v) { return Apply(v, kSpan2To1); }
    static Pair Span2To4(Pair v) { return Apply(v, kSpan4To2); }
    static Pair Span4ToNatural(Pair v) { return Apply(v, kSpan8To4); }

    // The twiddles of spans 4 and 2 in the lanes of their forms above.
    static Reg Twiddles4(const Word* table) {
        return _mm512_broadcast_i64x4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 4)));
    }
    static Reg Twiddles2(const Word* table) {
        return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 2)));
    }
};

}  // namespace

const WideNttKernels kAvx512WideNttKernels = VectorLoops<Avx512Lanes>::Table();

}  // namespace engine
