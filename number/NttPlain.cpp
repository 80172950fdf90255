// The transforms' inner loops in portable C++, for both kinds of prime: the reference for the vector builds.
#include <cassert>

#include "CrtDigits.h"
#include "NttKernels.h"

namespace engine {

namespace {

// Both inputs are copied out before either is written, because the butterfly works in place. The
// twiddle carries a factor R, which cancels the R^-1 of the Montgomery product, so the stage adds
// no scale of its own.
template <class M, class Word = typename M::Word>
void ForwardRadix2(Word* x, Word* y, const Word* w, std::size_t count,
                   const M& m) {
    for (std::size_t j = 0; j < count; ++j) {
        const Word u = x[j], v = y[j];
        x[j] = m.Add(u, v);
        y[j] = m.Mul(m.Sub(u, v), w[j]);
    }
}

// Applied after ForwardRadix2 with the inverse twiddles, this gives back (2x, 2y), since (x + y) +
// (x - y) = 2x. The factor 2 of each stage stays in the values until a later constant removes it.
template <class M, class Word = typename M::Word>
void InverseRadix2(Word* x, Word* y, const Word* w, std::size_t count,
                   const M& m) {
    for (std::size_t j = 0; j < count; ++j) {
        const Word u = x[j], t = m.Mul(y[j], w[j]);
        x[j] = m.Add(u, t);
        y[j] = m.Sub(u, t);
    }
}

// Gives what a ForwardRadix2 stage of span h and then one of span q would, with one load and one
// store a value. For h = 8 and j = 1 it takes x[1], x[5], x[9] and x[13], with the twiddles
// ω_16^1, ω_16^5 and ω_8^1.
template <class M, class Word = typename M::Word>
void ForwardRadix4(Word* x, std::size_t h, std::size_t count, const Word* wh,
                   const Word* whq, const Word* wq, const M& m) {
    const std::size_t q = h / 2;
    // A larger count would run j into the quarter at x + q, whose values earlier rounds have
    // already replaced.
    assert(count <= q);
    for (std::size_t j = 0; j < count; ++j) {
        const Word x0 = x[j], x1 = x[j + q], x2 = x[j + h], x3 = x[j + h + q];
        const Word y0 = m.Add(x0, x2), y2 = m.Mul(m.Sub(x0, x2), wh[j]);
        const Word y1 = m.Add(x1, x3), y3 = m.Mul(m.Sub(x1, x3), whq[j]);
        x[j] = m.Add(y0, y1);
        x[j + q] = m.Mul(m.Sub(y0, y1), wq[j]);
        x[j + h] = m.Add(y2, y3);
        x[j + h + q] = m.Mul(m.Sub(y2, y3), wq[j]);
    }
}

template <class M, class Word = typename M::Word>
void InverseRadix4(Word* x, std::size_t h, std::size_t count, const Word* wh,
                   const Word* whq, const Word* wq, const M& m) {
    const std::size_t q = h / 2;
    assert(count <= q);
    for (std::size_t j = 0; j < count; ++j) {
        // The two groups of span q each count their twiddles from their own start, so one factor
        // wq[j] serves both.
        const Word t1 = m.Mul(x[j + q], wq[j]), t3 = m.Mul(x[j + h + q], wq[j]);
        const Word y0 = m.Add(x[j], t1), y1 = m.Sub(x[j], t1);
        const Word y2 = m.Add(x[j + h], t3), y3 = m.Sub(x[j + h], t3);
        const Word t2 = m.Mul(y2, wh[j]), u3 = m.Mul(y3, whq[j]);
        x[j] = m.Add(y0, t2);
        x[j + h] = m.Sub(y0, t2);
        x[j + q] = m.Add(y1, u3);
        x[j + h + q] = m.Sub(y1, u3);
    }
}

// With ω3² = -1 - ω3: x0 + ω3·x1 + ω3²·x2 = (x0 - x2) + d and x0 + ω3²·x1 + ω3·x2 = (x0 - x1) - d,
// d = ω3·(x1 - x2): one multiplication for the pair.
template <class M, class Word = typename M::Word>
void ForwardRadix3(Word* x0, Word* x1, Word* x2, std::size_t count,
                   const Word* w1, const Word* w2, Word omega3, const M& m) {
    for (std::size_t j = 0; j < count; ++j) {
        const Word a = x0[j], b = x1[j], c = x2[j];
        const Word d = m.Mul(m.Sub(b, c), omega3);
        x0[j] = m.Add(m.Add(a, b), c);
        // For example modulo 7 with ω3 = 2 and (a, b, c) = (1, 2, 3): a + 2b + 4c = 17 = 3, and
        // here (1 - 3) + 2·(2 - 3) = -4 = 3.
        x1[j] = m.Mul(m.Add(m.Sub(a, c), d), w1[j]);
        x2[j] = m.Mul(m.Sub(m.Sub(a, b), d), w2[j]);
    }
}

template <class M, class Word = typename M::Word>
void InverseRadix3(Word* x0, Word* x1, Word* x2, std::size_t count,
                   const Word* w1, const Word* w2, Word omega3, const M& m) {
    for (std::size_t j = 0; j < count; ++j) {
        // The twiddles come off before the cube-root step, the reverse of the forward order; the
        // round trip leaves a factor 3.
        const Word a = x0[j], b = m.Mul(x1[j], w1[j]), c = m.Mul(x2[j], w2[j]);
        const Word d = m.Mul(m.Sub(b, c), omega3);
        x0[j] = m.Add(m.Add(a, b), c);
        x1[j] = m.Add(m.Sub(a, c), d);
        x2[j] = m.Sub(m.Sub(a, b), d);
    }
}

// The stage of span h reads its h twiddles from tw[h .. 2h): a block of 8 uses tw[4..8), tw[2..4),
// then tw[1]. No value is moved back to natural order; InverseBlocks, running the spans upwards,
// takes the order this leaves.
template <class M, class Word = typename M::Word>
void ForwardBlocks(Word* a, std::size_t begin, std::size_t end, std::size_t block, const M& m,
                   const Word* tw) {
    assert(block >= 2 && (block & (block - 1)) == 0 && (end - begin) % block == 0);
    for (std::size_t s = begin; s < end; s += block)
        for (std::size_t h = block / 2; h >= 1; h /= 2)
            for (std::size_t g = s; g < s + block; g += 2 * h) ForwardRadix2(a + g, a + g + h, tw + h, h, m);
}

template <class M, class Word = typename M::Word>
void InverseBlocks(Word* a, std::size_t begin, std::size_t end, std::size_t block, const M& m,
                   const Word* itw) {
    assert(block >= 2 && (block & (block - 1)) == 0 && (end - begin) % block == 0);
    for (std::size_t s = begin; s < end; s += block)
        for (std::size_t h = 1; 2 * h <= block; h *= 2)
            for (std::size_t g = s; g < s + block; g += 2 * h) InverseRadix2(a + g, a + g + h, itw + h, h, m);
}

template <class M, class Word = typename M::Word>
void Pointwise(Word* x, const Word* y, std::size_t n, const M& m) {
    // The R^-1 of each product remains in x for a later constant to cancel.
    for (std::size_t i = 0; i < n; ++i) x[i] = m.Mul(x[i], y[i]);
}

template <class M, class Word = typename M::Word>
void PointwiseSum(Word* r, const Word* x, const Word* y, const Word* u, const Word* v, std::size_t n, const M& m) {
    for (std::size_t i = 0; i < n; ++i) r[i] = m.Add(m.Mul(x[i], y[i]), m.Mul(u[i], v[i]));
}

template <class M, class Word = typename M::Word>
void Scale(Word* x, const Word* y, std::size_t n, Word c, const M& m) {
    for (std::size_t i = 0; i < n; ++i) x[i] = m.Mul(y[i], c);
}

// Ignoring the Montgomery factors, take primes 5, 7, 11 and c = 101, with residues 1, 3, 2: y1 =
// 1, y2 = (3 - 1)·5^-1 = 6 mod 7, y3 = (2 - 1 - 6·5)·35^-1 = 2 mod 11, and 1 + 5·6 + 35·2 = 101.
template <class M, class Word = typename M::Word>
void Garner(Word* x1, Word* x2, Word* x3, std::size_t n, const GarnerFactorsOf<M>& f) {
    const M &m1 = f.primes->m1, &m2 = f.primes->m2, &m3 = f.primes->m3;
    for (std::size_t i = 0; i < n; ++i) {
        const Word y1 = m1.Mul(x1[i], f.unscale1);
        // y1 is reduced only below p1, while Sub needs both operands below its own modulus, hence
        // the remainder first.
        const Word y2 = m2.Mul(m2.Sub(m2.Mul(x2[i], f.unscale2), y1 % m2.p), f.invP1ModP2);
        const Word t3 = m3.Sub(m3.Mul(x3[i], f.unscale3), y1 % m3.p);
        x1[i] = y1;
        x2[i] = y2;
        x3[i] = m3.Mul(m3.Sub(t3, m3.Mul(y2 % m3.p, f.p1ModP3)), f.invP1P2ModP3);
    }
}

// Narrow: y, u and v whole (their high digits 0), three digits; wide: each by its two digits, six.
template <class M, class Word = typename M::Word>
void Digits(Word* x1, Word* x2, Word* x3, std::size_t n, const GarnerFactorsOf<M>& f) {
    constexpr bool wide = M::kLimbsPerValue == 2;
    constexpr int kDigits = wide ? 6 : 3;
    const auto split = [](std::uint64_t x, std::uint64_t(&digits)[2]) {
        digits[0] = wide ? x % kBase : x;
        digits[1] = wide ? x / kBase : 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t y[2], u[2], v[2], d[6], carry = 0;
        split(x1[i], y);
        split(x2[i], u);
        split(x3[i], v);
        // Schoolbook columns from the lowest: column k gathers the terms of weight 10^(9k) and the
        // carry from below. A column of 2500000007 leaves the digit 500000007 and carries 2.
        for (int k = 0; k < kDigits; ++k) {
            const std::uint64_t column = Column(k, y, u, v, f.radix, carry);  // below 2^63 (Crt.cpp)
            d[k] = column % kBase;
            carry = column / kBase;
        }
        // c fits the digits produced, so a carry left here means the inputs were not valid
        // mixed-radix digits.
        assert(carry == 0);
        if constexpr (wide) {
            // Each digit is below 10^9 < 2^30, so the two halves of a word cannot overlap.
            x1[i] = d[0] | d[1] << 32;
            x2[i] = d[2] | d[3] << 32;
            x3[i] = d[4] | d[5] << 32;
        } else {
            x1[i] = static_cast<Word>(d[0]);
            x2[i] = static_cast<Word>(d[1]);
            x3[i] = static_cast<Word>(d[2]);
        }
    }
}

template <class M, class Word = typename M::Word>
void LoadLimbs(Word* x, const std::uint32_t* a, std::size_t n, const M& m) {
    for (std::size_t i = 0; i < n; ++i) {
        // Reduce alone brings in the R^-1 the contract asks for. Two limbs make a value below
        // 10^18 < 2^60, which fits 64 bits: limbs 7 and 3 give 3000000007.
        if constexpr (M::kLimbsPerValue == 1)
            x[i] = m.Reduce(a[i]);
        else
            x[i] = m.Reduce(a[2 * i] + std::uint64_t{a[2 * i + 1]} * kBase);
    }
}

template <class M>
constexpr NttKernelsOf<M> PlainKernels() {
    // The order must match the members of NttKernelsOf: several neighbours, such as the forward
    // and inverse radix-2 loops, share a type, so a swap would still compile.
    return {ForwardRadix2<M>, InverseRadix2<M>, ForwardRadix4<M>, InverseRadix4<M>,
            ForwardRadix3<M>, InverseRadix3<M>, ForwardBlocks<M>, InverseBlocks<M>,
            Pointwise<M>,     PointwiseSum<M>,  Scale<M>,         Garner<M>,
            Digits<M>,        LoadLimbs<M>};
}

const NttKernels kPlain = PlainKernels<Modulus>();
const WideNttKernels kPlainWide = PlainKernels<WideModulus>();

}  // namespace

const NttKernels& PlainNttKernels() { return kPlain; }

// The AVX-512 lanes reach this table through their Plain(), for counts that are not multiples of 8
// and for blocks below 16.
const WideNttKernels& PlainWideNttKernels() { return kPlainWide; }

}  // namespace engine
