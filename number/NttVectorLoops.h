// The transforms' vector loops, written once over a CPU's lanes; each CPU's file includes it and keeps only
// its primitives. The portable loops (NttPlain.cpp) stay apart: they are the oracle these are tested against.
#pragma once

#include <cassert>
#include <cstddef>

#include "NttKernels.h"

namespace engine {

// L, a CPU's lanes for one kind of prime, declared in that CPU's file inside an anonymous namespace (so
// that every function below, instantiated for it, stays inside that file: NttKernels.h says why) gives:
//   Word, Mod (the modulus), Reg (a register of 8 words), Pair {Reg x, y} (sixteen values);
//   L(const Mod&), with Add, Sub and Mul (Montgomery) of two registers of values in [0, p), and
//   Reduced(y) = y mod p for y < 2p;
//   static Load, Store and Broadcast;
//   the short spans' shuffles of a Pair: ToSpan4, Span4To2, Span2To1, Span1ToNatural (forward) and
//   NaturalToSpan1, Span1To2, Span2To4, Span4ToNatural (inverse); in the form of span s, x holds the
//   first value of each butterfly and y the second, their twiddles as Twiddles4 and Twiddles2 lay them;
//   in the natural form x holds values 0..7 and y 8..15;
//   static Plain(): the portable loops, for what a vector loop does not take;
//   for two limbs a value, static LimbPairs(a): the eight values of limbs a[0..16) as a Pair, x their low
//   limbs and y their high ones; and for the digits of a coefficient, on lanes of integers below 2^63:
//   Plus(a, b), DigitProduct(a, b) (the product of the low 32 bits of each), DivideByBase(x, q, r)
//   (x = q·10^9 + r, r < 10^9) and Pack(low, high) (low | high·2^32);
//   kPairedStages: whether a block's passes take two stages at once (below).
// The kernels' contracts are NttKernels.h's.
template <class L>
struct VectorLoops {
    using Word = typename L::Word;
    using Mod = typename L::Mod;
    using Reg = typename L::Reg;
    using Pair = typename L::Pair;

    static void Forward(Reg& x, Reg& y, Reg w, const L& l) {
        const Reg sum = l.Add(x, y);
        y = l.Mul(l.Sub(x, y), w);
        x = sum;
    }
    static void Inverse(Reg& x, Reg& y, Reg w, const L& l) {
        const Reg t = l.Mul(y, w);
        y = l.Sub(x, t);
        x = l.Add(x, t);
    }
    // The same without a twiddle (ω = 1, the stage of span 1).
    static void Plain(Reg& x, Reg& y, const L& l) {
        const Reg sum = l.Add(x, y);
        y = l.Sub(x, y);
        x = sum;
    }

    // Butterflies j < count of the group x | y, eight at a time.
    template <bool forward>
    static void Radix2Loop(Word* x, Word* y, const Word* w, std::size_t count, const L& l) {
        for (std::size_t j = 0; j < count; j += 8) {
            Reg u = L::Load(x + j), v = L::Load(y + j);
            forward ? Forward(u, v, L::Load(w + j), l) : Inverse(u, v, L::Load(w + j), l);
            L::Store(x + j, u);
            L::Store(y + j, v);
        }
    }

    // Two stages, spans h and q = h/2, on j < count (a multiple of 8, at most q).
    template <bool forward>
    static void Radix4Loop(Word* x, std::size_t h, std::size_t count, const Word* wh, const Word* whq,
                           const Word* wq, const L& l) {
        const std::size_t q = h / 2;
        for (std::size_t j = 0; j < count; j += 8) {
            Reg x0 = L::Load(x + j), x1 = L::Load(x + j + q), x2 = L::Load(x + j + h),
                x3 = L::Load(x + j + h + q);
            const Reg w = L::Load(wq + j);
            if (forward) {
                Forward(x0, x2, L::Load(wh + j), l);
                Forward(x1, x3, L::Load(whq + j), l);
                Forward(x0, x1, w, l);
                Forward(x2, x3, w, l);
            } else {
                Inverse(x0, x1, w, l);
                Inverse(x2, x3, w, l);
                Inverse(x0, x2, L::Load(wh + j), l);
                Inverse(x1, x3, L::Load(whq + j), l);
            }
            L::Store(x + j, x0);
            L::Store(x + j + q, x1);
            L::Store(x + j + h, x2);
            L::Store(x + j + h + q, x3);
        }
    }

    // The last stages of every 16 values in [begin, end): span 8 when asked (x the first eight values, y
    // the next), then spans 4, 2 and 1 in registers.
    template <bool span8>
    static void ForwardLastStages(Word* a, std::size_t begin, std::size_t end, const Word* tw, const L& l) {
        const Reg w4 = L::Twiddles4(tw), w2 = L::Twiddles2(tw), w8 = span8 ? L::Load(tw + 8) : w4;
        for (std::size_t s = begin; s < end; s += 16) {
            Pair p{L::Load(a + s), L::Load(a + s + 8)};
            if (span8) Forward(p.x, p.y, w8, l);
            p = L::ToSpan4(p);
            Forward(p.x, p.y, w4, l);
            p = L::Span4To2(p);
            Forward(p.x, p.y, w2, l);
            p = L::Span2To1(p);
            Plain(p.x, p.y, l);
            p = L::Span1ToNatural(p);
            L::Store(a + s, p.x);
            L::Store(a + s + 8, p.y);
        }
    }

    // The first stages of every 16 values: spans 1, 2 and 4, then 8 when asked.
    template <bool span8>
    static void InverseFirstStages(Word* a, std::size_t begin, std::size_t end, const Word* itw, const L& l) {
        const Reg w4 = L::Twiddles4(itw), w2 = L::Twiddles2(itw), w8 = span8 ? L::Load(itw + 8) : w4;
        for (std::size_t s = begin; s < end; s += 16) {
            Pair p = L::NaturalToSpan1({L::Load(a + s), L::Load(a + s + 8)});
            Plain(p.x, p.y, l);
            p = L::Span1To2(p);
            Inverse(p.x, p.y, w2, l);
            p = L::Span2To4(p);
            Inverse(p.x, p.y, w4, l);
            p = L::Span4ToNatural(p);
            if (span8) Inverse(p.x, p.y, w8, l);
            L::Store(a + s, p.x);
            L::Store(a + s + 8, p.y);
        }
    }

    static void ForwardRadix2(Word* x, Word* y, const Word* w, std::size_t count, const Mod& m) {
        if (count % 8 != 0) return L::Plain().forwardRadix2(x, y, w, count, m);
        Radix2Loop<true>(x, y, w, count, L(m));
    }

    static void InverseRadix2(Word* x, Word* y, const Word* w, std::size_t count, const Mod& m) {
        if (count % 8 != 0) return L::Plain().inverseRadix2(x, y, w, count, m);
        Radix2Loop<false>(x, y, w, count, L(m));
    }

    static void ForwardRadix4(Word* x, std::size_t h, std::size_t count, const Word* wh, const Word* whq,
                              const Word* wq, const Mod& m) {
        if (count % 8 != 0 || h < 16) return L::Plain().forwardRadix4(x, h, count, wh, whq, wq, m);
        assert(count <= h / 2);
        Radix4Loop<true>(x, h, count, wh, whq, wq, L(m));
    }

    static void InverseRadix4(Word* x, std::size_t h, std::size_t count, const Word* wh, const Word* whq,
                              const Word* wq, const Mod& m) {
        if (count % 8 != 0 || h < 16) return L::Plain().inverseRadix4(x, h, count, wh, whq, wq, m);
        assert(count <= h / 2);
        Radix4Loop<false>(x, h, count, wh, whq, wq, L(m));
    }

    // With ω3² = -1 - ω3, as the portable loop: d = ω3·(x1 - x2), one multiplication for the pair.
    static void ForwardRadix3(Word* x0, Word* x1, Word* x2, std::size_t count, const Word* w1, const Word* w2,
                              Word omega3, const Mod& m) {
        if (count % 8 != 0) return L::Plain().forwardRadix3(x0, x1, x2, count, w1, w2, omega3, m);
        const L l(m);
        const Reg o = L::Broadcast(omega3);
        for (std::size_t j = 0; j < count; j += 8) {
            const Reg a = L::Load(x0 + j), b = L::Load(x1 + j), c = L::Load(x2 + j);
            const Reg d = l.Mul(l.Sub(b, c), o);
            L::Store(x0 + j, l.Add(l.Add(a, b), c));
            L::Store(x1 + j, l.Mul(l.Add(l.Sub(a, c), d), L::Load(w1 + j)));
            L::Store(x2 + j, l.Mul(l.Sub(l.Sub(a, b), d), L::Load(w2 + j)));
        }
    }

    static void InverseRadix3(Word* x0, Word* x1, Word* x2, std::size_t count, const Word* w1, const Word* w2,
                              Word omega3, const Mod& m) {
        if (count % 8 != 0) return L::Plain().inverseRadix3(x0, x1, x2, count, w1, w2, omega3, m);
        const L l(m);
        const Reg o = L::Broadcast(omega3);
        for (std::size_t j = 0; j < count; j += 8) {
            const Reg a = L::Load(x0 + j), b = l.Mul(L::Load(x1 + j), L::Load(w1 + j)),
                      c = l.Mul(L::Load(x2 + j), L::Load(w2 + j));
            const Reg d = l.Mul(l.Sub(b, c), o);
            L::Store(x0 + j, l.Add(l.Add(a, b), c));
            L::Store(x1 + j, l.Add(l.Sub(a, c), d));
            L::Store(x2 + j, l.Sub(l.Sub(a, b), d));
        }
    }

    // Inside a block the spans of 8 and more go one stage a pass, or two where the lanes have registers
    // for four values and three twiddles at once (L::kPairedStages: AVX-512's, and AVX2's eight narrow
    // lanes; not the wide AVX2 lanes, two registers a value, where pairing gained nothing), and the
    // shortest three stages together in registers, or four when paired stages above them are odd in
    // number. (A builtin, not a library template, counts them: an instance of one made in
    // a CPU's file, for its instruction set, might be the one the program links.)
    static bool Span8InRegisters(std::size_t block) {
        return L::kPairedStages && (__builtin_ctzll(block) - 3) % 2 == 1;
    }

    // One pass over a group of 2h values of a block: the stages of spans h and h/2, or of h alone.
    template <bool forward>
    static void BlockPass(Word* x, std::size_t h, const Word* table, const L& l) {
        if (L::kPairedStages)
            Radix4Loop<forward>(x, h, h / 2, table + h, table + h + h / 2, table + h / 2, l);
        else
            Radix2Loop<forward>(x, x + h, table + h, h, l);
    }

    template <bool forward>
    static void Blocks(Word* a, std::size_t begin, std::size_t end, std::size_t block, const Mod& m,
                       const Word* table) {
        if (block < 16)
            return forward ? L::Plain().forwardBlocks(a, begin, end, block, m, table)
                           : L::Plain().inverseBlocks(a, begin, end, block, m, table);
        assert((block & (block - 1)) == 0 && (end - begin) % block == 0);
        const L l(m);
        const bool span8 = Span8InRegisters(block);
        const int stages = L::kPairedStages ? 2 : 1;  // of a pass
        const std::size_t lowest = std::size_t{span8 ? 16u : 8u}
                                   << (stages - 1);  // the lowest pass's top span
        for (std::size_t s = begin; s < end; s += block) {
            if (forward) {
                for (std::size_t h = block / 2; h >= lowest; h >>= stages)
                    for (std::size_t g = s; g < s + block; g += 2 * h) BlockPass<true>(a + g, h, table, l);
                span8 ? ForwardLastStages<true>(a, s, s + block, table, l)
                      : ForwardLastStages<false>(a, s, s + block, table, l);
            } else {
                span8 ? InverseFirstStages<true>(a, s, s + block, table, l)
                      : InverseFirstStages<false>(a, s, s + block, table, l);
                for (std::size_t h = lowest; h <= block / 2; h <<= stages)
                    for (std::size_t g = s; g < s + block; g += 2 * h) BlockPass<false>(a + g, h, table, l);
            }
        }
    }

    static void Pointwise(Word* x, const Word* y, std::size_t n, const Mod& m) {
        const L l(m);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) L::Store(x + i, l.Mul(L::Load(x + i), L::Load(y + i)));
        L::Plain().pointwise(x + i, y + i, n - i, m);
    }

    static void PointwiseSum(Word* r, const Word* x, const Word* y, const Word* u, const Word* v, std::size_t n,
                             const Mod& m) {
        const L l(m);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8)
            L::Store(r + i, l.Add(l.Mul(L::Load(x + i), L::Load(y + i)), l.Mul(L::Load(u + i), L::Load(v + i))));
        L::Plain().pointwiseSum(r + i, x + i, y + i, u + i, v + i, n - i, m);
    }

    static void Scale(Word* x, const Word* y, std::size_t n, Word c, const Mod& m) {
        const L l(m);
        const Reg factor = L::Broadcast(c);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) L::Store(x + i, l.Mul(L::Load(y + i), factor));
        L::Plain().scale(x + i, y + i, n - i, c, m);
    }

    // As the portable loop, whose y1 % p2 and y1 % p3 are one conditional subtraction here, and y2 % p3
    // none: y2 only goes into a product, and the reduction takes any a·b below p·R
    // (GarnerTakesOneSubtraction, ModArith.h).
    static void Garner(Word* x1, Word* x2, Word* x3, std::size_t n, const GarnerFactorsOf<Mod>& f) {
        const L l1(f.primes->m1), l2(f.primes->m2), l3(f.primes->m3);
        const Reg unscale1 = L::Broadcast(f.unscale1), unscale2 = L::Broadcast(f.unscale2);
        const Reg unscale3 = L::Broadcast(f.unscale3), invP1ModP2 = L::Broadcast(f.invP1ModP2);
        const Reg p1ModP3 = L::Broadcast(f.p1ModP3), invP1P2ModP3 = L::Broadcast(f.invP1P2ModP3);
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const Reg y1 = l1.Mul(L::Load(x1 + i), unscale1);
            const Reg y2 = l2.Mul(l2.Sub(l2.Mul(L::Load(x2 + i), unscale2), l2.Reduced(y1)), invP1ModP2);
            const Reg t3 = l3.Sub(l3.Mul(L::Load(x3 + i), unscale3), l3.Reduced(y1));
            L::Store(x1 + i, y1);
            L::Store(x2 + i, y2);
            L::Store(x3 + i, l3.Mul(l3.Sub(t3, l3.Mul(y2, p1ModP3)), invP1P2ModP3));
        }
        L::Plain().garner(x1 + i, x2 + i, x3 + i, n - i, f);
    }

    // Two limbs a value: the columns of the portable loop (CrtDigits.h's Column), eight coefficients at a
    // time. One limb: the portable loop.
    static void Digits(Word* x1, Word* x2, Word* x3, std::size_t n, const GarnerFactorsOf<Mod>& f) {
        std::size_t i = 0;
        if constexpr (Mod::kLimbsPerValue == 2) {
            const Reg p1[2] = {L::Broadcast(f.radix.p1[0]), L::Broadcast(f.radix.p1[1])};
            const Reg p12[4] = {L::Broadcast(f.radix.p12[0]), L::Broadcast(f.radix.p12[1]),
                                L::Broadcast(f.radix.p12[2]), L::Broadcast(f.radix.p12[3])};
            for (; i + 8 <= n; i += 8) {
                Reg y[2], u[2], v[2];
                L::DivideByBase(L::Load(x1 + i), y[1], y[0]);
                L::DivideByBase(L::Load(x2 + i), u[1], u[0]);
                L::DivideByBase(L::Load(x3 + i), v[1], v[0]);
                Reg d[6], carry = y[0];  // column 0 starts from y's low digit, column 1 adds its high one
                for (int k = 0; k < 5; ++k) {
                    Reg column = k == 1 ? L::Plus(carry, y[1]) : carry;
                    for (int j = 0; j < 2; ++j)
                        if (k - j >= 0 && k - j < 2) column = L::Plus(column, L::DigitProduct(p1[j], u[k - j]));
                    for (int j = 0; j < 4; ++j)
                        if (k - j >= 0 && k - j < 2) column = L::Plus(column, L::DigitProduct(p12[j], v[k - j]));
                    L::DivideByBase(column, carry, d[k]);
                }
                d[5] = carry;
                L::Store(x1 + i, L::Pack(d[0], d[1]));
                L::Store(x2 + i, L::Pack(d[2], d[3]));
                L::Store(x3 + i, L::Pack(d[4], d[5]));
            }
        }
        L::Plain().digits(x1 + i, x2 + i, x3 + i, n - i, f);
    }

    // One limb a value: v·R^-1 is the Montgomery product by 1, v < 10^9 < p. Two: low·R^-1 + high·10^9·R^-1,
    // each limb below p.
    static void LoadLimbs(Word* x, const std::uint32_t* a, std::size_t n, const Mod& m) {
        const L l(m);
        const Reg one = L::Broadcast(1);
        std::size_t i = 0;
        if constexpr (Mod::kLimbsPerValue == 1) {
            for (; i + 8 <= n; i += 8) L::Store(x + i, l.Mul(L::Load(a + i), one));
        } else {
            const Reg base = L::Broadcast(kBase);
            for (; i + 8 <= n; i += 8) {
                const Pair limbs = L::LimbPairs(a + 2 * i);
                L::Store(x + i, l.Add(l.Mul(limbs.x, one), l.Mul(limbs.y, base)));
            }
        }
        L::Plain().load(x + i, a + Mod::kLimbsPerValue * i, n - i, m);
    }

    static constexpr NttKernelsOf<Mod> Table() {
        return {ForwardRadix2, InverseRadix2, ForwardRadix4, InverseRadix4, ForwardRadix3, InverseRadix3,
                Blocks<true>,  Blocks<false>, Pointwise,     PointwiseSum,  Scale,         Garner,
                Digits,        LoadLimbs};
    }
};

}  // namespace engine
