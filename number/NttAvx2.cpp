// The transforms' primitives on eight lanes of AVX2 for the primes below 2^31: the modular sum, difference
// and product and the short spans' shuffles; the loops are NttVectorLoops.h's. Built with -mavx2, used
// only where the processor has it.
#include <immintrin.h>

#include "NttVectorLoops.h"

namespace engine {

namespace {

// A modulus below 2^31 in every lane, with p^-1 mod 2^32 for the Montgomery reduction.
struct Avx2Lanes {
    using Word = std::uint32_t;
    using Mod = Modulus;
    using Reg = __m256i;
    struct Pair {
        Reg x, y;
    };
    // Two stages a pass inside a block: a product of 1024 to 262,144 limbs by each in 0.95 to 0.97 of
    // the time of one stage a pass (bench/multiply_bench, AVX2 without AVX-512).
    static constexpr bool kPairedStages = true;

    explicit Avx2Lanes(const Modulus& m)
        : p(_mm256_set1_epi32(static_cast<int>(m.p))), inv(_mm256_set1_epi32(static_cast<int>(m.inv))) {
        assert(m.p < 1u << 31);  // the narrow primes (ModArith.h)
    }
    Reg p, inv;

    static Reg Load(const Word* x) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x)); }
    static void Store(Word* x, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(x), v); }
    static Reg Broadcast(Word v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static const NttKernels& Plain() { return PlainNttKernels(); }

    // a - b modulo p for a, b in [0, p), p < 2^31: d = a - b, or d + p where that wrapped. Where a >= b, d
    // is below p and d + p above it without wrapping (2p < 2^32); where a < b, d wrapped to
    // 2^32 + a - b >= 2^32 - p > p, and d + p wraps to a - b + p, below it.
    Reg Sub(Reg a, Reg b) const {
        const Reg d = _mm256_sub_epi32(a, b);
        return _mm256_min_epu32(d, _mm256_add_epi32(d, p));
    }
    // a + b below 2p < 2^32, reduced.
    Reg Add(Reg a, Reg b) const { return Reduced(_mm256_add_epi32(a, b)); }
    // y mod p for y < 2p: a wrapped y - p is y + 2^32 - p, above y.
    Reg Reduced(Reg y) const { return _mm256_min_epu32(y, _mm256_sub_epi32(y, p)); }
    // a·b·2^-32 mod p in [0, p): with q = lo(a·b)·p^-1, a·b - q·p is a multiple of 2^32, and its high
    // half is hi(a·b) - hi(q·p), both in [0, p).
    Reg Mul(Reg a, Reg b) const {
        const Reg even = _mm256_mul_epu32(a, b);
        const Reg odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32));
        const Reg qpEven = _mm256_mul_epu32(_mm256_mul_epu32(even, inv), p);
        const Reg qpOdd = _mm256_mul_epu32(_mm256_mul_epu32(odd, inv), p);
        const Reg high = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
        const Reg qpHigh = _mm256_blend_epi32(_mm256_srli_epi64(qpEven, 32), qpOdd, 0xAA);
        return Sub(high, qpHigh);
    }

    // The forms of sixteen values, by pairs P0..P7 of values (2i, 2i + 1) in 64-bit elements and the two
    // 128-bit halves of a register: natural x = [P0 P1 | P2 P3]; span 4 x = [P0 P1 | P4 P5] (values 0-3 and
    // 8-11); span 2 x = [P0 P2 | P4 P6] going forward, [P0 P4 | P2 P6] back; span 1 x = the even values.
    static Pair Halves(Pair v) {  // low halves, then high halves
        return {_mm256_permute2x128_si256(v.x, v.y, 0x20), _mm256_permute2x128_si256(v.x, v.y, 0x31)};
    }
    static Pair Quads(Pair v) { return {_mm256_unpacklo_epi64(v.x, v.y), _mm256_unpackhi_epi64(v.x, v.y)}; }
    static Pair Evens(Pair v) {
        const __m256 x = _mm256_castsi256_ps(v.x), y = _mm256_castsi256_ps(v.y);
        return {_mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0))),
                _mm256_castps_si256(_mm256_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1)))};
    }
    static Pair Interleaved(Pair v) {
        return {_mm256_unpacklo_epi32(v.x, v.y), _mm256_unpackhi_epi32(v.x, v.y)};
    }

    static Pair ToSpan4(Pair v) { return Halves(v); }
    static Pair Span4To2(Pair v) { return Quads(v); }
    static Pair Span2To1(Pair v) { return Evens(v); }
    static Pair Span1ToNatural(Pair v) { return Halves(Quads(Interleaved(v))); }
    static Pair NaturalToSpan1(Pair v) { return Evens(v); }
    static Pair Span1To2(Pair v) { return Quads(Interleaved(v)); }
    static Pair Span2To4(Pair v) { return Halves(Quads(v)); }
    static Pair Span4ToNatural(Pair v) { return Halves(v); }

    // The twiddles of spans 4 and 2 (table[4..8) and table[2..4)) in the lanes of those forms.
    static Reg Twiddles4(const Word* table) {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 4)));
    }
    static Reg Twiddles2(const Word* table) {
        return _mm256_set1_epi64x(static_cast<long long>((std::uint64_t{table[3]} << 32) | table[2]));
    }
};

}  // namespace

const NttKernels kAvx2NttKernels = VectorLoops<Avx2Lanes>::Table();

}  // namespace engine
