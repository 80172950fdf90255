// The wide transforms' inner loops on eight lanes of 64 bits with AVX-512 and its 52-bit multiply-add (IFMA);
// built with -mavx512f -mavx512ifma, used only where the processor has both.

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

#include <cassert>

#include "NttKernels.h"

namespace engine {

namespace {

using Word = std::uint64_t;

// A modulus in every lane, with p^-1 mod 2^52 for the Montgomery reduction.
struct Lanes {
    explicit Lanes(const WideModulus& m)
        : p(_mm512_set1_epi64(static_cast<long long>(m.p))),
          inv(_mm512_set1_epi64(static_cast<long long>(m.inv))) {}
    __m512i p, inv;
};

inline __m512i Load(const Word* x) { return _mm512_loadu_si512(x); }
inline void Store(Word* x, __m512i v) { _mm512_storeu_si512(x, v); }
inline __m512i Broadcast(Word v) { return _mm512_set1_epi64(static_cast<long long>(v)); }

// a - b modulo p for a, b in [0, p), p < 2^52: a wrapped difference is at least 2^64 - p and adding p brings
// it below p, while an unwrapped one is the smaller of the two; so the unsigned minimum is the result.
inline __m512i Sub(__m512i a, __m512i b, const Lanes& l) {
    const __m512i d = _mm512_sub_epi64(a, b);
    return _mm512_min_epu64(d, _mm512_add_epi64(d, l.p));
}
// a + b, below 2p < 2^53, less p where that does not wrap: the smaller of the two again.
inline __m512i Add(__m512i a, __m512i b, const Lanes& l) {
    const __m512i s = _mm512_add_epi64(a, b);
    return _mm512_min_epu64(s, _mm512_sub_epi64(s, l.p));
}
// y mod p for y < 2p (any y < 2^52 when p > 2^51).
inline __m512i Reduced(__m512i y, const Lanes& l) { return _mm512_min_epu64(y, _mm512_sub_epi64(y, l.p)); }

// a·b·2^-52 mod p in [0, p) for a, b below 2^52 with a·b < p·2^52 (a, b in [0, p), say), as
// WideModulus::Reduce: the multiply-adds give the low and high 52 bits of a·b and of q·p; with
// q = lo(a·b)·p^-1 mod 2^52 the low parts are equal, and the result is hi(a·b) - hi(q·p), both in [0, p).
inline __m512i Mul(__m512i a, __m512i b, const Lanes& l) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i low = _mm512_madd52lo_epu64(zero, a, b), high = _mm512_madd52hi_epu64(zero, a, b);
    const __m512i q = _mm512_madd52lo_epu64(zero, low, l.inv);
    return Sub(high, _mm512_madd52hi_epu64(zero, q, l.p), l);
}

inline void Forward(__m512i& x, __m512i& y, __m512i w, const Lanes& l) {
    const __m512i sum = Add(x, y, l);
    y = Mul(Sub(x, y, l), w, l);
    x = sum;
}
inline void Inverse(__m512i& x, __m512i& y, __m512i w, const Lanes& l) {
    const __m512i t = Mul(y, w, l);
    y = Sub(x, t, l);
    x = Add(x, t, l);
}
// The same without a twiddle (ω = 1, the stage of span 1).
inline void Plain(__m512i& x, __m512i& y, const Lanes& l) {
    const __m512i sum = Add(x, y, l);
    y = Sub(x, y, l);
    x = sum;
}

// Sixteen values in two registers, x and y the halves of the butterflies of one span. Each shuffle takes
// the lanes of the next form from the sixteen lanes of x then y (_mm512_permutex2var_epi64's numbering).
struct Pair {
    __m512i x, y;
};
struct Shuffle {
    alignas(64) long long x[8], y[8];
};
inline Pair Apply(const Pair& p, const Shuffle& s) {
    return {_mm512_permutex2var_epi64(p.x, _mm512_load_si512(s.x), p.y),
            _mm512_permutex2var_epi64(p.x, _mm512_load_si512(s.y), p.y)};
}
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

// The twiddles of spans 4 and 2 in the lanes of their forms above.
inline __m512i Twiddles4(const Word* table) {
    return _mm512_broadcast_i64x4(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 4)));
}
inline __m512i Twiddles2(const Word* table) {
    return _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 2)));
}

// Butterflies j < count of the group x | y, eight at a time.
template <bool forward>
void Radix2Loop(Word* x, Word* y, const Word* w, std::size_t count, const Lanes& l) {
    for (std::size_t j = 0; j < count; j += 8) {
        __m512i u = Load(x + j), v = Load(y + j);
        forward ? Forward(u, v, Load(w + j), l) : Inverse(u, v, Load(w + j), l);
        Store(x + j, u);
        Store(y + j, v);
    }
}

// Two stages, spans h and q = h/2, on j < count (a multiple of 8, at most q).
void ForwardRadix4Loop(Word* x, std::size_t h, std::size_t count, const Word* wh, const Word* whq,
                       const Word* wq, const Lanes& l) {
    const std::size_t q = h / 2;
    for (std::size_t j = 0; j < count; j += 8) {
        __m512i x0 = Load(x + j), x1 = Load(x + j + q), x2 = Load(x + j + h), x3 = Load(x + j + h + q);
        Forward(x0, x2, Load(wh + j), l);
        Forward(x1, x3, Load(whq + j), l);
        const __m512i w = Load(wq + j);
        Forward(x0, x1, w, l);
        Forward(x2, x3, w, l);
        Store(x + j, x0);
        Store(x + j + q, x1);
        Store(x + j + h, x2);
        Store(x + j + h + q, x3);
    }
}

void InverseRadix4Loop(Word* x, std::size_t h, std::size_t count, const Word* wh, const Word* whq,
                       const Word* wq, const Lanes& l) {
    const std::size_t q = h / 2;
    for (std::size_t j = 0; j < count; j += 8) {
        __m512i x0 = Load(x + j), x1 = Load(x + j + q), x2 = Load(x + j + h), x3 = Load(x + j + h + q);
        const __m512i w = Load(wq + j);
        Inverse(x0, x1, w, l);
        Inverse(x2, x3, w, l);
        Inverse(x0, x2, Load(wh + j), l);
        Inverse(x1, x3, Load(whq + j), l);
        Store(x + j, x0);
        Store(x + j + q, x1);
        Store(x + j + h, x2);
        Store(x + j + h + q, x3);
    }
}

// The last stages of every 16 values in [begin, end): span 8 when asked (x the first eight values, y the
// next), then spans 4, 2 and 1 in registers.
template <bool span8>
void ForwardLastStages(Word* a, std::size_t begin, std::size_t end, const Word* tw, const Lanes& l) {
    const __m512i w4 = Twiddles4(tw), w2 = Twiddles2(tw);
    const __m512i w8 = span8 ? Load(tw + 8) : w4;
    for (std::size_t s = begin; s < end; s += 16) {
        Pair p{Load(a + s), Load(a + s + 8)};
        if (span8) Forward(p.x, p.y, w8, l);
        p = Apply(p, kSpan8To4);
        Forward(p.x, p.y, w4, l);
        p = Apply(p, kSpan4To2);
        Forward(p.x, p.y, w2, l);
        p = Apply(p, kSpan2To1);
        Plain(p.x, p.y, l);
        p = Apply(p, kSpan1ToNatural);
        Store(a + s, p.x);
        Store(a + s + 8, p.y);
    }
}

// The first stages of every 16 values: spans 1, 2 and 4, then 8 when asked.
template <bool span8>
void InverseFirstStages(Word* a, std::size_t begin, std::size_t end, const Word* itw, const Lanes& l) {
    const __m512i w4 = Twiddles4(itw), w2 = Twiddles2(itw);
    const __m512i w8 = span8 ? Load(itw + 8) : w4;
    for (std::size_t s = begin; s < end; s += 16) {
        Pair p = Apply({Load(a + s), Load(a + s + 8)}, kNaturalToSpan1);
        Plain(p.x, p.y, l);
        p = Apply(p, kSpan2To1);
        Inverse(p.x, p.y, w2, l);
        p = Apply(p, kSpan4To2);
        Inverse(p.x, p.y, w4, l);
        p = Apply(p, kSpan8To4);
        if (span8) Inverse(p.x, p.y, w8, l);
        Store(a + s, p.x);
        Store(a + s + 8, p.y);
    }
}

void ForwardRadix2(Word* x, Word* y, const Word* w, std::size_t count, const WideModulus& m) {
    if (count % 8 != 0) return PlainWideNttKernels().forwardRadix2(x, y, w, count, m);
    Radix2Loop<true>(x, y, w, count, Lanes(m));
}

void InverseRadix2(Word* x, Word* y, const Word* w, std::size_t count, const WideModulus& m) {
    if (count % 8 != 0) return PlainWideNttKernels().inverseRadix2(x, y, w, count, m);
    Radix2Loop<false>(x, y, w, count, Lanes(m));
}

void ForwardRadix4(Word* x, std::size_t h, std::size_t count, const Word* wh, const Word* whq, const Word* wq,
                   const WideModulus& m) {
    if (count % 8 != 0 || h < 16) return PlainWideNttKernels().forwardRadix4(x, h, count, wh, whq, wq, m);
    assert(count <= h / 2);
    ForwardRadix4Loop(x, h, count, wh, whq, wq, Lanes(m));
}

void InverseRadix4(Word* x, std::size_t h, std::size_t count, const Word* wh, const Word* whq, const Word* wq,
                   const WideModulus& m) {
    if (count % 8 != 0 || h < 16) return PlainWideNttKernels().inverseRadix4(x, h, count, wh, whq, wq, m);
    assert(count <= h / 2);
    InverseRadix4Loop(x, h, count, wh, whq, wq, Lanes(m));
}

void ForwardRadix3(Word* x0, Word* x1, Word* x2, std::size_t count, const Word* w1, const Word* w2,
                   Word omega3, const WideModulus& m) {
    if (count % 8 != 0) return PlainWideNttKernels().forwardRadix3(x0, x1, x2, count, w1, w2, omega3, m);
    const Lanes l(m);
    const __m512i o = Broadcast(omega3);
    for (std::size_t j = 0; j < count; j += 8) {
        const __m512i a = Load(x0 + j), b = Load(x1 + j), c = Load(x2 + j);
        const __m512i d = Mul(Sub(b, c, l), o, l);
        Store(x0 + j, Add(Add(a, b, l), c, l));
        Store(x1 + j, Mul(Add(Sub(a, c, l), d, l), Load(w1 + j), l));
        Store(x2 + j, Mul(Sub(Sub(a, b, l), d, l), Load(w2 + j), l));
    }
}

void InverseRadix3(Word* x0, Word* x1, Word* x2, std::size_t count, const Word* w1, const Word* w2,
                   Word omega3, const WideModulus& m) {
    if (count % 8 != 0) return PlainWideNttKernels().inverseRadix3(x0, x1, x2, count, w1, w2, omega3, m);
    const Lanes l(m);
    const __m512i o = Broadcast(omega3);
    for (std::size_t j = 0; j < count; j += 8) {
        const __m512i a = Load(x0 + j), b = Mul(Load(x1 + j), Load(w1 + j), l),
                      c = Mul(Load(x2 + j), Load(w2 + j), l);
        const __m512i d = Mul(Sub(b, c, l), o, l);
        Store(x0 + j, Add(Add(a, b, l), c, l));
        Store(x1 + j, Add(Sub(a, c, l), d, l));
        Store(x2 + j, Sub(Sub(a, b, l), d, l));
    }
}

// Inside a block the spans of 8 and more go two stages a pass (a block of the wide values outgrows the
// first-level cache, so that halves the passes over it), and the shortest three or four stages together in
// registers: four when the stages above them are odd in number.
// Whether the spans 8 up to block/2 are odd in number. (A builtin, not a library template: an instance of
// one made in this file, for this instruction set, might be the one the program links.)
bool OddStagesFrom8(std::size_t block) { return (__builtin_ctzll(block) - 3) % 2 == 1; }

void ForwardBlocks(Word* a, std::size_t begin, std::size_t end, std::size_t block, const WideModulus& m,
                   const Word* tw) {
    if (block < 16) return PlainWideNttKernels().forwardBlocks(a, begin, end, block, m, tw);
    assert((block & (block - 1)) == 0 && (end - begin) % block == 0);
    const Lanes l(m);
    const bool span8InRegisters = OddStagesFrom8(block);
    const std::size_t lowest = span8InRegisters ? 16 : 8;  // the shorter span of the last pair
    for (std::size_t s = begin; s < end; s += block) {
        for (std::size_t h = block / 2; h >= 2 * lowest; h /= 4)
            for (std::size_t g = s; g < s + block; g += 2 * h)
                ForwardRadix4Loop(a + g, h, h / 2, tw + h, tw + h + h / 2, tw + h / 2, l);
        if (span8InRegisters)
            ForwardLastStages<true>(a, s, s + block, tw, l);
        else
            ForwardLastStages<false>(a, s, s + block, tw, l);
    }
}

void InverseBlocks(Word* a, std::size_t begin, std::size_t end, std::size_t block, const WideModulus& m,
                   const Word* itw) {
    if (block < 16) return PlainWideNttKernels().inverseBlocks(a, begin, end, block, m, itw);
    assert((block & (block - 1)) == 0 && (end - begin) % block == 0);
    const Lanes l(m);
    const bool span8InRegisters = OddStagesFrom8(block);
    const std::size_t lowest = span8InRegisters ? 16 : 8;
    for (std::size_t s = begin; s < end; s += block) {
        if (span8InRegisters)
            InverseFirstStages<true>(a, s, s + block, itw, l);
        else
            InverseFirstStages<false>(a, s, s + block, itw, l);
        for (std::size_t h = 2 * lowest; h <= block / 2; h *= 4)
            for (std::size_t g = s; g < s + block; g += 2 * h)
                InverseRadix4Loop(a + g, h, h / 2, itw + h, itw + h + h / 2, itw + h / 2, l);
    }
}

void Pointwise(Word* x, const Word* y, std::size_t n, const WideModulus& m) {
    const Lanes l(m);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) Store(x + i, Mul(Load(x + i), Load(y + i), l));
    PlainWideNttKernels().pointwise(x + i, y + i, n - i, m);
}

void Scale(Word* x, const Word* y, std::size_t n, Word c, const WideModulus& m) {
    const Lanes l(m);
    const __m512i factor = Broadcast(c);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) Store(x + i, Mul(Load(y + i), factor, l));
    PlainWideNttKernels().scale(x + i, y + i, n - i, c, m);
}

// As the plain loop, whose y1 % p2 and y1 % p3 are one conditional subtraction here, and y2 % p3 none: y2
// only goes into a product, and the reduction takes any a·b below p·2^52 (GarnerTakesOneSubtraction).
void Garner(Word* x1, Word* x2, Word* x3, std::size_t n, const WideGarnerFactors& f) {
    const WidePrimeSet& primes = *f.primes;
    const Lanes l1(primes.m1), l2(primes.m2), l3(primes.m3);
    const __m512i unscale1 = Broadcast(f.unscale1), unscale2 = Broadcast(f.unscale2);
    const __m512i unscale3 = Broadcast(f.unscale3), invP1ModP2 = Broadcast(f.invP1ModP2);
    const __m512i p1ModP3 = Broadcast(f.p1ModP3), invP1P2ModP3 = Broadcast(f.invP1P2ModP3);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512i y1 = Mul(Load(x1 + i), unscale1, l1);
        const __m512i y2 = Mul(Sub(Mul(Load(x2 + i), unscale2, l2), Reduced(y1, l2), l2), invP1ModP2, l2);
        const __m512i t3 = Sub(Mul(Load(x3 + i), unscale3, l3), Reduced(y1, l3), l3);
        Store(x1 + i, y1);
        Store(x2 + i, y2);
        Store(x3 + i, Mul(Sub(t3, Mul(y2, p1ModP3, l3), l3), invP1P2ModP3, l3));
    }
    PlainWideNttKernels().garner(x1 + i, x2 + i, x3 + i, n - i, f);
}

}  // namespace

const WideNttKernels kAvx512WideNttKernels{ForwardRadix2, InverseRadix2, ForwardRadix4, InverseRadix4,
                                           ForwardRadix3, InverseRadix3, ForwardBlocks, InverseBlocks,
                                           Pointwise,     Scale,         Garner};

}  // namespace engine
