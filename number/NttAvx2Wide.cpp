// The wide transforms' primitives on AVX2 with FMA, a register of eight values as two of four 64-bit lanes:
// the modular sum, difference and product (Montgomery's, from exact double-precision products) and the
// short spans' shuffles; the loops are NttVectorLoops.h's. Built with -mavx2 -mfma, used only where the
// processor has both and not the AVX-512 loops.
#include <immintrin.h>

#include "NttVectorLoops.h"

namespace engine {

namespace {

// Four lanes of x and four of y as two registers, lane by lane.
struct Quad {
    __m256i a, b;
};

template <class F>
Quad Each(Quad x, Quad y, F f) {
    return {f(x.a, y.a), f(x.b, y.b)};
}
template <class F>
Quad Each(Quad x, F f) {
    return {f(x.a), f(x.b)};
}

// Doubles of the integers below 2^52 in 64-bit lanes, and back: 2^52 + v has v for its mantissa.
inline __m256i Two52Bits() { return _mm256_set1_epi64x(0x4330'0000'0000'0000); }
inline __m256d ToDouble(__m256i v) {
    return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(v, Two52Bits())), _mm256_castsi256_pd(Two52Bits()));
}
inline __m256i ToInteger(__m256d v) {  // v a whole number in [0, 2^52)
    return _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(v, _mm256_castsi256_pd(Two52Bits()))), Two52Bits());
}
// Where the sign bit of `select` is set, `ifSet`; elsewhere `otherwise`.
inline __m256i Choose(__m256i select, __m256i ifSet, __m256i otherwise) {
    return _mm256_castpd_si256(
        _mm256_blendv_pd(_mm256_castsi256_pd(otherwise), _mm256_castsi256_pd(ifSet), _mm256_castsi256_pd(select)));
}

// The processor's rounding of double-precision results toward -inf, from construction to destruction,
// the rounding it had before restored then. A barrier to the compiler each way: no load, store or
// arithmetic of the loops moves across it.
class RoundingDown {
public:
    RoundingDown() {
        asm volatile("vstmxcsr %0" : "=m"(saved_) : : "memory");
        const unsigned down = (saved_ & ~kRoundingBits) | kTowardMinusInfinity;
        asm volatile("vldmxcsr %0" : : "m"(down) : "memory");
    }
    ~RoundingDown() { asm volatile("vldmxcsr %0" : : "m"(saved_) : "memory"); }
    RoundingDown(const RoundingDown&) = delete;
    RoundingDown& operator=(const RoundingDown&) = delete;

private:
    static constexpr unsigned kRoundingBits = 0x6000, kTowardMinusInfinity = 0x2000;  // MXCSR bits 13-14
    unsigned saved_;
};

// A modulus in every lane, as an integer for the sums and as a double with p^-1 mod 2^52 for the products.
struct Avx2WideLanes {
    using Word = std::uint64_t;
    using Mod = WideModulus;
    using Reg = Quad;
    struct Pair {
        Reg x, y;
    };
    // One stage a pass: with a value in two registers, two stages a pass took the same time.
    static constexpr bool kPairedStages = false;

    explicit Avx2WideLanes(const WideModulus& m)
        : p(_mm256_set1_epi64x(static_cast<long long>(m.p))),
          pd(_mm256_set1_pd(static_cast<double>(m.p))),
          inv(_mm256_set1_pd(static_cast<double>(m.inv))) {}
    RoundingDown rounding;  // first: in force before the loops and until after them
    __m256i p;
    __m256d pd, inv;

    static Reg Load(const Word* x) {
        return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + 4))};
    }
    static void Store(Word* x, Reg v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(x), v.a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(x + 4), v.b);
    }
    static Reg Broadcast(Word v) {
        const __m256i r = _mm256_set1_epi64x(static_cast<long long>(v));
        return {r, r};
    }
    static const WideNttKernels& Plain() { return PlainWideNttKernels(); }

    static Reg Plus(Reg a, Reg b) {
        return Each(a, b, [](__m256i s, __m256i t) { return _mm256_add_epi64(s, t); });
    }
    static Reg DigitProduct(Reg a, Reg b) {
        return Each(a, b, [](__m256i s, __m256i t) { return _mm256_mul_epu32(s, t); });
    }
    static Reg Pack(Reg low, Reg high) {
        return Each(low, high, [](__m256i l, __m256i h) { return _mm256_or_si256(l, _mm256_slli_epi64(h, 32)); });
    }
    // x = q·10^9 + r for x below 2^63: x as a double from its two 32-bit halves (within 2^10 of it), q the
    // nearest whole number to x·10^-9 (q < 2^34, within one of the truth: the product is within 10^-5 of
    // x / 10^9), then set right by r, q·10^9 from the products of q's halves.
    static void DivideByBase(Reg x, Reg& q, Reg& r) {
        const auto divide = [](__m256i v, __m256i& quotient, __m256i& remainder) {
            const __m256i base = _mm256_set1_epi64x(kBase), low32 = _mm256_set1_epi64x(0xFFFF'FFFF);
            const __m256d value = _mm256_fmadd_pd(ToDouble(_mm256_srli_epi64(v, 32)), _mm256_set1_pd(4294967296.0),
                                                  ToDouble(_mm256_and_si256(v, low32)));
            const __m256d nearest = _mm256_round_pd(_mm256_mul_pd(value, _mm256_set1_pd(1e-9)),
                                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
            __m256i qv = ToInteger(nearest);
            const __m256i qBase = _mm256_add_epi64(_mm256_mul_epu32(qv, base),
                                                   _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(qv, 32), base), 32));
            __m256i rv = _mm256_sub_epi64(v, qBase);
            const __m256i one = _mm256_set1_epi64x(1);
            const __m256i over = rv;  // negative where q is one too large
            rv = Choose(over, _mm256_add_epi64(rv, base), rv);
            qv = Choose(over, _mm256_sub_epi64(qv, one), qv);
            const __m256i under = _mm256_cmpgt_epi64(rv, _mm256_sub_epi64(base, one));  // q one too small
            rv = _mm256_sub_epi64(rv, _mm256_and_si256(under, base));
            qv = _mm256_sub_epi64(qv, under);
            quotient = qv;
            remainder = rv;
        };
        divide(x.a, q.a, r.a);
        divide(x.b, q.b, r.b);
    }
    static Pair LimbPairs(const std::uint32_t* a) {
        const __m256i mask = _mm256_set1_epi64x(0xFFFF'FFFF);
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));  // lane j: a[2j], a[2j+1]
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 8));
        return {{_mm256_and_si256(first, mask), _mm256_and_si256(second, mask)},
                {_mm256_srli_epi64(first, 32), _mm256_srli_epi64(second, 32)}};
    }

    // a - b modulo p for a, b in [0, p), p < 2^52: a negative difference gets p back.
    Reg Sub(Reg a, Reg b) const {
        return Each(a, b, [this](__m256i x, __m256i y) {
            const __m256i d = _mm256_sub_epi64(x, y);
            return Choose(d, _mm256_add_epi64(d, p), d);
        });
    }
    // a + b less p where that is not negative.
    Reg Add(Reg a, Reg b) const {
        return Each(a, b, [this](__m256i x, __m256i y) {
            const __m256i s = _mm256_add_epi64(x, y), t = _mm256_sub_epi64(s, p);
            return Choose(t, s, t);
        });
    }
    // y mod p for y < 2p.
    Reg Reduced(Reg y) const {
        return Each(y, [this](__m256i x) {
            const __m256i t = _mm256_sub_epi64(x, p);
            return Choose(t, x, t);
        });
    }
    // a·b·2^-52 mod p in [0, p) for a, b below 2^52 with a·b < p·2^52, as WideModulus::Reduce, in exact
    // double-precision steps, rounding toward -inf (`rounding`). For x = u·v in [0, 2^104), fma(u, v, c)
    // with c = 2^104 lies in [2^104, 2^105), whose doubles are the multiples of 2^52, so it is c + H for H
    // the multiple of 2^52 at or below x, and fma(u, v, -H) = x - H, exact, in [0, 2^52). So a·b = H + lo;
    // q = lo·p^-1 mod 2^52 likewise, in [0, 2^52); q·p = M + ml likewise; lo ≡ a·b ≡ q·p ≡ ml mod 2^52,
    // both in [0, 2^52), so lo = ml and (a·b - q·p)·2^-52 = (H - M)·2^-52. That is the difference of the
    // bits of c + H and c + M, two doubles of one binade, as integers; H·2^-52 < p and M·2^-52 < p, so it
    // lies in (-p, p), p once added where it is negative.
    Reg Mul(Reg a, Reg b) const {
        return Each(a, b, [this](__m256i x, __m256i y) {
            const __m256d u = ToDouble(x), v = ToDouble(y);
            const __m256d c = _mm256_set1_pd(0x1p104);
            const __m256d cHigh = _mm256_fmadd_pd(u, v, c);
            const __m256d low = _mm256_fmsub_pd(u, v, _mm256_sub_pd(cHigh, c));
            const __m256d cQ = _mm256_fmadd_pd(low, inv, c);
            const __m256d q = _mm256_fmsub_pd(low, inv, _mm256_sub_pd(cQ, c));
            const __m256i r =
                _mm256_sub_epi64(_mm256_castpd_si256(cHigh), _mm256_castpd_si256(_mm256_fmadd_pd(q, pd, c)));
            return Choose(r, _mm256_add_epi64(r, p), r);
        });
    }

    // Sixteen values as four registers of four: natural x = [0-3 | 4-7], y = [8-11 | 12-15]. Span 4
    // x = [0-3 | 8-11]; span 2 x = [0, 1, 4, 5 | 8, 9, 12, 13]; span 1 x = [0, 2, 4, 6 | 8, 10, 12, 14].
    // Each step below is its own inverse.
    static Pair ToSpan4(Pair v) { return {{v.x.a, v.y.a}, {v.x.b, v.y.b}}; }
    static Pair Span4To2(Pair v) {
        return {Each(v.x, v.y, [](__m256i s, __m256i t) { return _mm256_permute2x128_si256(s, t, 0x20); }),
                Each(v.x, v.y, [](__m256i s, __m256i t) { return _mm256_permute2x128_si256(s, t, 0x31); })};
    }
    static Pair Span2To1(Pair v) {
        return {Each(v.x, v.y, [](__m256i s, __m256i t) { return _mm256_unpacklo_epi64(s, t); }),
                Each(v.x, v.y, [](__m256i s, __m256i t) { return _mm256_unpackhi_epi64(s, t); })};
    }
    static Pair Span1ToNatural(Pair v) { return ToSpan4(Span4To2(Span2To1(v))); }
    static Pair NaturalToSpan1(Pair v) { return Span2To1(Span4To2(ToSpan4(v))); }
    static Pair Span1To2(Pair v) { return Span2To1(v); }
    static Pair Span2To4(Pair v) { return Span4To2(v); }
    static Pair Span4ToNatural(Pair v) { return ToSpan4(v); }

    // The twiddles of spans 4 and 2 (table[4..8) and table[2..4)) in the lanes of those forms.
    static Reg Twiddles4(const Word* table) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table + 4));
        return {w, w};
    }
    static Reg Twiddles2(const Word* table) {
        const __m256i w = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 2)));
        return {w, w};
    }
};

}  // namespace

const WideNttKernels kAvx2WideNttKernels = VectorLoops<Avx2WideLanes>::Table();

}  // namespace engine
