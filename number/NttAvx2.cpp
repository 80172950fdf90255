// The transforms' inner loops on eight lanes of AVX2; built with -mavx2, used only where the processor has
// it.
#include <immintrin.h>

#include "NttKernels.h"

namespace engine {

namespace {

// A modulus in every lane, with p^-1 mod 2^32 for the Montgomery reduction.
struct Lanes {
    explicit Lanes(const Modulus& m)
        : p(_mm256_set1_epi32(static_cast<int>(m.p))), inv(_mm256_set1_epi32(static_cast<int>(m.inv))) {}
    __m256i p, inv;
};

inline __m256i Load(const std::uint32_t* x) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
}
inline void Store(std::uint32_t* x, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(x), v); }

// a - b modulo p for a, b in [0, p), p < 2^32: a wrapped difference gets p back.
inline __m256i Sub(__m256i a, __m256i b, const Lanes& l) {
    const __m256i noBorrow = _mm256_cmpeq_epi32(_mm256_max_epu32(a, b), a);  // a >= b
    return _mm256_add_epi32(_mm256_sub_epi32(a, b), _mm256_andnot_si256(noBorrow, l.p));
}
// y mod p for y < 2p: a wrapped y - p is y + 2^32 - p, above y.
inline __m256i Reduced(__m256i y, const Lanes& l) { return _mm256_min_epu32(y, _mm256_sub_epi32(y, l.p)); }
// a + b = a - (p - b), without the overflow of a + b.
inline __m256i Add(__m256i a, __m256i b, const Lanes& l) { return Sub(a, _mm256_sub_epi32(l.p, b), l); }

// a·b·2^-32 mod p in [0, p): with q = lo(a·b)·p^-1, a·b - q·p is a multiple of 2^32, and its high
// half is hi(a·b) - hi(q·p), both in [0, p).
inline __m256i Mul(__m256i a, __m256i b, const Lanes& l) {
    const __m256i even = _mm256_mul_epu32(a, b);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
    const __m256i qpEven = _mm256_mul_epu32(_mm256_mul_epu32(even, l.inv), l.p);
    const __m256i qpOdd = _mm256_mul_epu32(_mm256_mul_epu32(odd, l.inv), l.p);
    const __m256i high = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
    const __m256i qpHigh = _mm256_blend_epi32(_mm256_srli_epi64(qpEven, 32), qpOdd, 0xAA);
    return Sub(high, qpHigh, l);
}

inline void Forward(__m256i& x, __m256i& y, __m256i w, const Lanes& l) {
    const __m256i sum = Add(x, y, l);
    y = Mul(Sub(x, y, l), w, l);
    x = sum;
}
inline void Inverse(__m256i& x, __m256i& y, __m256i w, const Lanes& l) {
    const __m256i t = Mul(y, w, l);
    y = Sub(x, t, l);
    x = Add(x, t, l);
}
// The same without a twiddle (ω = 1, the stage of span 1).
inline void Plain(__m256i& x, __m256i& y, const Lanes& l) {
    const __m256i sum = Add(x, y, l);
    y = Sub(x, y, l);
    x = sum;
}

// Stages of span 4, 2 and 1 work on 16 values in two registers: the shuffles
// gather the x and y halves of the groups into one register each and back.
struct Pair {
    __m256i v0, v1;
};
inline void Span4(Pair& p, __m256i w, bool forward, const Lanes& l) {
    __m256i x = _mm256_permute2x128_si256(p.v0, p.v1, 0x20), y = _mm256_permute2x128_si256(p.v0, p.v1, 0x31);
    forward ? Forward(x, y, w, l) : Inverse(x, y, w, l);
    p.v0 = _mm256_permute2x128_si256(x, y, 0x20);
    p.v1 = _mm256_permute2x128_si256(x, y, 0x31);
}
inline void Span2(Pair& p, __m256i w, bool forward, const Lanes& l) {
    __m256i x = _mm256_unpacklo_epi64(p.v0, p.v1), y = _mm256_unpackhi_epi64(p.v0, p.v1);
    forward ? Forward(x, y, w, l) : Inverse(x, y, w, l);
    p.v0 = _mm256_unpacklo_epi64(x, y);
    p.v1 = _mm256_unpackhi_epi64(x, y);
}
inline void Span1(Pair& p, const Lanes& l) {
    const __m256 f0 = _mm256_castsi256_ps(p.v0), f1 = _mm256_castsi256_ps(p.v1);
    __m256i x = _mm256_castps_si256(_mm256_shuffle_ps(f0, f1, _MM_SHUFFLE(2, 0, 2, 0)));
    __m256i y = _mm256_castps_si256(_mm256_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 1, 3, 1)));
    Plain(x, y, l);
    p.v0 = _mm256_unpacklo_epi32(x, y);
    p.v1 = _mm256_unpackhi_epi32(x, y);
}

// The twiddles of spans 4 and 2, repeated across the register.
inline __m256i Twiddles4(const std::uint32_t* table) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 4)));
}
inline __m256i Twiddles2(const std::uint32_t* table) {
    return _mm256_set1_epi64x(static_cast<long long>((std::uint64_t{table[3]} << 32) | table[2]));
}

// Butterflies j < count of the group x | y, eight at a time.
template <bool forward>
void Wide(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t count, const Lanes& l) {
    for (std::size_t j = 0; j < count; j += 8) {
        __m256i u = Load(x + j), v = Load(y + j);
        forward ? Forward(u, v, Load(w + j), l) : Inverse(u, v, Load(w + j), l);
        Store(x + j, u);
        Store(y + j, v);
    }
}

// The spans 4, 2 and 1 of every 16 values in [begin, end) (the last forward stages).
void ForwardLastThree(std::uint32_t* a, std::size_t begin, std::size_t end, const std::uint32_t* tw,
                      const Lanes& l) {
    const __m256i w4 = Twiddles4(tw), w2 = Twiddles2(tw);
    for (std::size_t s = begin; s < end; s += 16) {
        Pair p{Load(a + s), Load(a + s + 8)};
        Span4(p, w4, true, l);
        Span2(p, w2, true, l);
        Span1(p, l);
        Store(a + s, p.v0);
        Store(a + s + 8, p.v1);
    }
}

void InverseFirstThree(std::uint32_t* a, std::size_t begin, std::size_t end, const std::uint32_t* itw,
                       const Lanes& l) {
    const __m256i w4 = Twiddles4(itw), w2 = Twiddles2(itw);
    for (std::size_t s = begin; s < end; s += 16) {
        Pair p{Load(a + s), Load(a + s + 8)};
        Span1(p, l);
        Span2(p, w2, false, l);
        Span4(p, w4, false, l);
        Store(a + s, p.v0);
        Store(a + s + 8, p.v1);
    }
}

void ForwardRadix2(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t count,
                   const Modulus& m) {
    if (count % 8 != 0) return PlainNttKernels().forwardRadix2(x, y, w, count, m);
    Wide<true>(x, y, w, count, Lanes(m));
}

void InverseRadix2(std::uint32_t* x, std::uint32_t* y, const std::uint32_t* w, std::size_t count,
                   const Modulus& m) {
    if (count % 8 != 0) return PlainNttKernels().inverseRadix2(x, y, w, count, m);
    Wide<false>(x, y, w, count, Lanes(m));
}

void ForwardRadix4(std::uint32_t* x, std::size_t h, std::size_t count, const std::uint32_t* wh,
                   const std::uint32_t* whq, const std::uint32_t* wq, const Modulus& m) {
    if (count % 8 != 0 || h < 16) return PlainNttKernels().forwardRadix4(x, h, count, wh, whq, wq, m);
    const Lanes l(m);
    const std::size_t q = h / 2;
    for (std::size_t j = 0; j < count; j += 8) {
        __m256i x0 = Load(x + j), x1 = Load(x + j + q), x2 = Load(x + j + h), x3 = Load(x + j + h + q);
        Forward(x0, x2, Load(wh + j), l);
        Forward(x1, x3, Load(whq + j), l);
        const __m256i w = Load(wq + j);
        Forward(x0, x1, w, l);
        Forward(x2, x3, w, l);
        Store(x + j, x0);
        Store(x + j + q, x1);
        Store(x + j + h, x2);
        Store(x + j + h + q, x3);
    }
}

void InverseRadix4(std::uint32_t* x, std::size_t h, std::size_t count, const std::uint32_t* wh,
                   const std::uint32_t* whq, const std::uint32_t* wq, const Modulus& m) {
    if (count % 8 != 0 || h < 16) return PlainNttKernels().inverseRadix4(x, h, count, wh, whq, wq, m);
    const Lanes l(m);
    const std::size_t q = h / 2;
    for (std::size_t j = 0; j < count; j += 8) {
        __m256i x0 = Load(x + j), x1 = Load(x + j + q), x2 = Load(x + j + h), x3 = Load(x + j + h + q);
        const __m256i w = Load(wq + j);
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

void ForwardRadix3(std::uint32_t* x0, std::uint32_t* x1, std::uint32_t* x2, std::size_t count,
                   const std::uint32_t* w1, const std::uint32_t* w2, std::uint32_t omega3, const Modulus& m) {
    if (count % 8 != 0) return PlainNttKernels().forwardRadix3(x0, x1, x2, count, w1, w2, omega3, m);
    const Lanes l(m);
    const __m256i o = _mm256_set1_epi32(static_cast<int>(omega3));
    for (std::size_t j = 0; j < count; j += 8) {
        const __m256i a = Load(x0 + j), b = Load(x1 + j), c = Load(x2 + j);
        const __m256i d = Mul(Sub(b, c, l), o, l);
        Store(x0 + j, Add(Add(a, b, l), c, l));
        Store(x1 + j, Mul(Add(Sub(a, c, l), d, l), Load(w1 + j), l));
        Store(x2 + j, Mul(Sub(Sub(a, b, l), d, l), Load(w2 + j), l));
    }
}

void InverseRadix3(std::uint32_t* x0, std::uint32_t* x1, std::uint32_t* x2, std::size_t count,
                   const std::uint32_t* w1, const std::uint32_t* w2, std::uint32_t omega3, const Modulus& m) {
    if (count % 8 != 0) return PlainNttKernels().inverseRadix3(x0, x1, x2, count, w1, w2, omega3, m);
    const Lanes l(m);
    const __m256i o = _mm256_set1_epi32(static_cast<int>(omega3));
    for (std::size_t j = 0; j < count; j += 8) {
        const __m256i a = Load(x0 + j), b = Mul(Load(x1 + j), Load(w1 + j), l),
                      c = Mul(Load(x2 + j), Load(w2 + j), l);
        const __m256i d = Mul(Sub(b, c, l), o, l);
        Store(x0 + j, Add(Add(a, b, l), c, l));
        Store(x1 + j, Add(Sub(a, c, l), d, l));
        Store(x2 + j, Sub(Sub(a, b, l), d, l));
    }
}

// Inside a block the spans of 8 and more run eight butterflies at a time and the three shortest together.
void ForwardBlocks(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block, const Modulus& m,
                   const std::uint32_t* tw) {
    if (block < 16) return PlainNttKernels().forwardBlocks(a, begin, end, block, m, tw);
    const Lanes l(m);
    for (std::size_t s = begin; s < end; s += block) {
        for (std::size_t h = block / 2; h >= 8; h /= 2)
            for (std::size_t g = s; g < s + block; g += 2 * h) Wide<true>(a + g, a + g + h, tw + h, h, l);
        ForwardLastThree(a, s, s + block, tw, l);
    }
}

void InverseBlocks(std::uint32_t* a, std::size_t begin, std::size_t end, std::size_t block, const Modulus& m,
                   const std::uint32_t* itw) {
    if (block < 16) return PlainNttKernels().inverseBlocks(a, begin, end, block, m, itw);
    const Lanes l(m);
    for (std::size_t s = begin; s < end; s += block) {
        InverseFirstThree(a, s, s + block, itw, l);
        for (std::size_t h = 8; 2 * h <= block; h *= 2)
            for (std::size_t g = s; g < s + block; g += 2 * h) Wide<false>(a + g, a + g + h, itw + h, h, l);
    }
}

void Pointwise(std::uint32_t* x, const std::uint32_t* y, std::size_t n, const Modulus& m) {
    const Lanes l(m);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) Store(x + i, Mul(Load(x + i), Load(y + i), l));
    PlainNttKernels().pointwise(x + i, y + i, n - i, m);
}

void Scale(std::uint32_t* x, const std::uint32_t* y, std::size_t n, std::uint32_t c, const Modulus& m) {
    const Lanes l(m);
    const __m256i factor = _mm256_set1_epi32(static_cast<int>(c));
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) Store(x + i, Mul(Load(y + i), factor, l));
    PlainNttKernels().scale(x + i, y + i, n - i, c, m);
}

// As the plain loop, whose y1 % p2 and y1 % p3 are one conditional subtraction here, and y2 % p3 none: y2
// only goes into a product, and the reduction takes any a·b below p·2^32 (GarnerTakesOneSubtraction).
void Garner(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t n, const GarnerFactors& f) {
    const PrimeSet& primes = *f.primes;
    const Lanes l1(primes.m1), l2(primes.m2), l3(primes.m3);
    const auto broadcast = [](std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); };
    const __m256i unscale1 = broadcast(f.unscale1), unscale2 = broadcast(f.unscale2);
    const __m256i unscale3 = broadcast(f.unscale3), invP1ModP2 = broadcast(f.invP1ModP2);
    const __m256i p1ModP3 = broadcast(f.p1ModP3), invP1P2ModP3 = broadcast(f.invP1P2ModP3);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i y1 = Mul(Load(x1 + i), unscale1, l1);
        const __m256i y2 = Mul(Sub(Mul(Load(x2 + i), unscale2, l2), Reduced(y1, l2), l2), invP1ModP2, l2);
        const __m256i t3 = Sub(Mul(Load(x3 + i), unscale3, l3), Reduced(y1, l3), l3);
        Store(x1 + i, y1);
        Store(x2 + i, y2);
        Store(x3 + i, Mul(Sub(t3, Mul(y2, p1ModP3, l3), l3), invP1P2ModP3, l3));
    }
    PlainNttKernels().garner(x1 + i, x2 + i, x3 + i, n - i, f);
}

}  // namespace

const NttKernels kAvx2NttKernels{ForwardRadix2, InverseRadix2, ForwardRadix4, InverseRadix4,
                                 ForwardRadix3, InverseRadix3, ForwardBlocks, InverseBlocks,
                                 Pointwise,     Scale,         Garner};

}  // namespace engine
