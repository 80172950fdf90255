// Garner's mixed-radix reconstruction, c = y1 + p1·y2 + p1·p2·y3, then one carry pass in base 10^9.
#include "Crt.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "ComputeContext.h"
#include "Convolution.h"
#include "CrtDigits.h"
#include "ModArith.h"
#include "NttKernels.h"
#include "Thresholds.h"

namespace engine {

namespace {

// R^4/n mod p: turns n·c·R^-3 into c with one Montgomery multiplication.
template <class M, class Word = typename M::Word>
Word Unscale(const M& m, std::size_t n) {
    Word k = m.Inverse(static_cast<Word>(n % m.p));
    for (int i = 0; i < 4; ++i) k = m.ToMontgomery(k);
    return k;
}

// The factors of Garner's reconstruction for transforms of length n, and p1 and p1·p2 in base 10^9 for
// the digits of c = y1 + p1·y2 + p1·p2·y3 (the kernels' `digits`, whose sums the bounds below cover).
template <class M, class Word = typename M::Word>
GarnerFactorsOf<M> Factors(const PrimeSetOf<M>& primes, std::size_t n) {
    const M &m1 = primes.m1, &m2 = primes.m2, &m3 = primes.m3;
    return {&primes,
            Unscale(m1, n),
            Unscale(m2, n),
            Unscale(m3, n),
            m2.ToMontgomery(m2.Inverse(m1.p % m2.p)),
            m3.ToMontgomery(m1.p % m3.p),
            m3.ToMontgomery(m3.Inverse(m3.Mul(m1.p % m3.p, m3.ToMontgomery(m2.p % m3.p)))),
            RadixDigitsOf(primes)};
}

// ---- The bounds the reconstruction rests on, from the constants.
constexpr UInt128 k2To63 = UInt128{1} << 63;
constexpr UInt128 ProductOf(const PrimeSet& s) { return UInt128{s.m1.p} * s.m2.p * s.m3.p; }

// Garner's reconstruction is exact where a coefficient is below the primes' product. A narrow product
// of L <= kNarrowMaxLength limbs has coefficients of at most L terms, each at most (kBase - 1)^2:
// below 3·2^25·10^18 < 10^27 (so the narrow digits, three, hold it, twice it too: NttMatrixProduct's
// sums) and below either set's product.
constexpr UInt128 kNarrowCoefficientMax = UInt128{kNarrowMaxLength} * (kBase - 1) * (kBase - 1);
static_assert(kNarrowCoefficientMax < ProductOf(kPowerOfTwoPrimes) &&
              kNarrowCoefficientMax < ProductOf(kThreePowerPrimes));
static_assert(2 * kNarrowCoefficientMax < UInt128{kBase} * kBase * kBase);

// A wide product of V values below 10^18 has coefficients below V·10^36, for V up to
// kWideMaxCoefficients (at least the ⌈L/2⌉ values of the longest product). Their primes' product
// exceeds 2^128, so it is bounded from below: ⌊p1·p2 / 10^18⌋·p3·10^18 <= p1·p2·p3, and it is enough
// that ⌊p1·p2 / 10^18⌋·p3 >= V·10^18. Six digits hold any such coefficient, V being below 10^18.
constexpr UInt128 kE18 = UInt128{kBase} * kBase;
static_assert(kNttMaxLength / 2 <= kWideMaxCoefficients);
static_assert(UInt128{kWidePrimes.m1.p} * kWidePrimes.m2.p / kE18 * kWidePrimes.m3.p >=
              UInt128{kWideMaxCoefficients} * kE18);

// The digits' column sums (CrtDigits.h), at their largest, stay below 2^63: narrow, y1, y2 and y3 whole
// at p - 1, three columns; wide, each digit of y, u and v at its most, six.
template <class M>
constexpr bool ColumnsFit(const PrimeSetOf<M>& s) {
    constexpr bool wide = M::kLimbsPerValue == 2;
    const auto most = [](UInt128 p) -> std::pair<UInt128, UInt128> {
        return wide ? std::pair{UInt128{kBase - 1}, (p - 1) / kBase} : std::pair{p - 1, UInt128{0}};
    };
    const auto [y0, y1] = most(s.m1.p);
    const auto [u0, u1] = most(s.m2.p);
    const auto [v0, v1] = most(s.m3.p);
    const UInt128 y[2] = {y0, y1}, u[2] = {u0, u1}, v[2] = {v0, v1};
    const RadixDigits r = RadixDigitsOf(s);
    UInt128 carry = 0;
    for (int k = 0; k < (wide ? 6 : 3); ++k) {
        const UInt128 column = Column(k, y, u, v, r, carry);
        if (column >= k2To63) return false;
        carry = column / kBase;
    }
    return true;
}
static_assert(ColumnsFit(kPowerOfTwoPrimes) && ColumnsFit(kThreePowerPrimes) && ColumnsFit(kWidePrimes));

// The carry pass below: a limb gathers three digits below B and a carry of at most 3, so at most 3·B,
// whose carry is again at most 3 (CarryPass::Settle counts it by three comparisons).
static_assert(3 * std::uint64_t{kBase - 1} + 3 <= 3 * std::uint64_t{kBase});

// Coefficients [begin, end): the residues become the mixed-radix digits y1, y2, y3,
// then c's base-10^9 digits (the kernels' digits loop), in place.
template <class M, class Word = typename M::Word>
void ToDigitsIn(Word* x1, Word* x2, Word* x3, std::size_t begin, std::size_t end,
                const GarnerFactorsOf<M>& factors, ComputeContext& context) {
    constexpr std::size_t limbs = M::kLimbsPerValue;
    // A quarter of a check's interval, these loops being slower than a pass (per limb).
    const std::size_t piece = kCancelCheckInterval / 4 / limbs;
    const NttKernelsOf<M>& kernels = context.KernelsFor(factors.primes->m1);
    for (std::size_t at = begin; at < end; at += piece) {
        context.CheckCancelled();
        const std::size_t stop = std::min(end, at + piece);
        kernels.garner(x1 + at, x2 + at, x3 + at, stop - at, factors);
        kernels.digits(x1 + at, x2 + at, x3 + at, stop - at, factors);
        context.AddWork(Weights().crt * static_cast<double>(limbs * (stop - at)));
    }
}

// Digit k of an array of coefficients' digits: the value itself (narrow), or the low half of value k/2
// or its high half (wide, two digits a value as the digits loop leaves them).
inline std::uint64_t Digit(const std::uint32_t* x, std::size_t k) { return x[k]; }
inline std::uint64_t Digit(const std::uint64_t* x, std::size_t k) {
    return static_cast<std::uint32_t>(x[k / 2] >> (32 * (k % 2)));
}

// The carry pass over a product's limbs, in order, a stretch at a time: limb i gathers digit i of x1,
// digit i - L of x2 and i - 2L of x3 (L limbs a value: c = y1 + p1·y2 + p1·p2·y3 put each coefficient's
// digits there) and the carry, below 4·B; limbs from `drop` go to r[i - drop]. It writes the memory of
// x1's values up to limb i's (FirstResiduesIn) only after reading them, so a stretch may follow
// ToDigitsIn of the coefficients it reads, before the later ones are made.
template <class Word>
class CarryPass {
  public:
    static constexpr std::size_t L = sizeof(Word) / sizeof(Limb);

    CarryPass(const SplitResidues<Word>& x1, const Word* x2, const Word* x3, std::size_t count, Limb* r,
              std::size_t drop, std::size_t len, ComputeContext& context)
        : x2_(x2), x3_(x3), digits_(L * count), r_(r), drop_(drop), len_(len), context_(context) {
        ForEachPiece(x1, count, [&](std::size_t begin, std::size_t end, const Word* p) {
            pieces_[pieceCount_++] = {L * begin, L * end, p};
        });
    }

    // Carries limbs up to `end` (at most len).
    void Through(std::size_t end) {
        while (i_ < end) {
            if (i_ % kCancelCheckInterval == 0) {
                context_.CheckCancelled();
                context_.AddWork(Weights().carry *
                                 static_cast<double>(std::min(kCancelCheckInterval, len_ - i_)));
            }
            // The stretch whose x1 digits lie in one piece, or lie past them all, up to the next check.
            const auto* p = PieceHere();
            const std::size_t stop =
                std::min({end, p ? p->end : len_, (i_ / kCancelCheckInterval + 1) * kCancelCheckInterval});
            // Inside a piece, past the first limbs and the dropped ones, all three digits are there.
            if (p && i_ >= std::max(2 * L, drop_) && i_ % L == 0) {
                const std::size_t steady = stop - (stop - i_) % L;
                Steady(p->x, p->begin / L, steady);
            }
            for (; i_ < stop; ++i_) {
                const Limb limb = Next(p);
                if (i_ >= drop_) r_[i_ - drop_] = limb;
            }
        }
    }

    // The same on two threads, where the stretch is long enough: the lower half on this one, the
    // upper half on the helper from a carry of zero, then the lower half's carry added into the upper
    // half's first limbs (and on, while it carries). The upper half keeps its first L limbs aside
    // until both are done: their memory may hold the last of x1's values the lower half reads.
    void ThroughOnTwo(std::size_t end) {
        const std::size_t first = std::max({i_, 2 * L, drop_}) + L;
        // The split at a check's boundary, so that each half reports the work of its own stretches.
        const std::size_t split = (first + end) / 2 / kCancelCheckInterval * kCancelCheckInterval;
        if (context_.ThreadCount() < 2 || split < first || split + L >= end) {
            Through(end);
            return;
        }
        CarryPass upper = *this;
        upper.i_ = split;
        upper.carry_ = 0;
        Limb held[L];
        context_.ParallelInvoke(
            [&] {
                upper.Hold(held);
                upper.Through(end);
            },
            [&] { Through(split); });
        assert(i_ == split && upper.i_ == end);
        std::uint64_t carry = carry_;
        for (std::size_t k = 0; k < L; ++k) r_[split + k - drop_] = Settle(carry + held[k], carry);
        for (std::size_t i = split + L; carry != 0 && i < end; ++i)
            r_[i - drop_] = Settle(carry + r_[i - drop_], carry);
        carry_ = upper.carry_ + carry;
        i_ = end;
        piece_ = upper.piece_;
    }

    std::uint64_t Carry() const { return carry_; }

  private:
    // The piece that holds x1's digit i_, or none past them all.
    const auto* PieceHere() {
        while (piece_ < pieceCount_ && pieces_[piece_].end <= i_) ++piece_;
        return piece_ < pieceCount_ ? &pieces_[piece_] : nullptr;
    }

    // Limb i_ from its digits (x1's in piece p, where there is one) and the carry, which it updates.
    template <class Piece>
    Limb Next(const Piece* p) {
        std::uint64_t t = carry_;
        if (p) t += Digit(p->x, i_ - p->begin);
        if (i_ >= L && i_ - L < digits_) t += Digit(x2_, i_ - L);
        if (i_ >= 2 * L && i_ - 2 * L < digits_) t += Digit(x3_, i_ - 2 * L);
        carry_ = t / kBase;
        return static_cast<Limb>(t - carry_ * kBase);
    }

    // Limbs i_ to i_ + L - 1 as Through makes them, kept in `held` rather than written.
    void Hold(Limb* held) {
        for (std::size_t k = 0; k < L; ++k, ++i_) held[k] = Next(PieceHere());
    }

    // A limb of three digits and a carry, below 3·B + 3: its limb and its carry (at most 3), by
    // comparisons, whose latency is shorter than a division's.
    static Limb Settle(std::uint64_t t, std::uint64_t& carry) {
        carry = std::uint64_t{t >= kBase} + (t >= 2 * std::uint64_t{kBase}) + (t >= 3 * std::uint64_t{kBase});
        return static_cast<Limb>(t - carry * kBase);
    }

    // Limbs i_ to end, all of whose three digits are there, i_ and end multiples of L, i_ >= drop: x1's
    // value j at x[j - first]. Reads each value's word before writing the limbs that may lie over it.
    void Steady(const Word* x, std::size_t first, std::size_t end) {
        std::uint64_t carry = carry_;
        if constexpr (L == 1) {
            for (std::size_t i = i_; i < end; ++i)
                r_[i - drop_] = Settle(carry + x[i - first] + x2_[i - 1] + x3_[i - 2], carry);
        } else {
            constexpr std::uint64_t kLow = 0xFFFF'FFFF;
            for (std::size_t j = i_ / 2; j < end / 2; ++j) {
                const std::uint64_t w1 = x[j - first], w2 = x2_[j - 1], w3 = x3_[j - 2];
                const Limb low = Settle(carry + (w1 & kLow) + (w2 & kLow) + (w3 & kLow), carry);
                const Limb high = Settle(carry + (w1 >> 32) + (w2 >> 32) + (w3 >> 32), carry);
                r_[2 * j - drop_] = low;
                r_[2 * j + 1 - drop_] = high;
            }
        }
        carry_ = carry;
        i_ = end;
    }

    struct Piece {
        std::size_t begin = 0, end = 0;  // in digits
        const Word* x = nullptr;
    };
    Piece pieces_[3];
    std::size_t pieceCount_ = 0, piece_ = 0;
    const Word *x2_, *x3_;
    std::size_t digits_;
    Limb* r_;
    std::size_t drop_, len_, i_ = 0;
    std::uint64_t carry_ = 0;
    ComputeContext& context_;
};

// Coefficients at a time the reconstruction and the carries take in turn on one thread, their digits
// still in cache for the carries (48 kB of wide residues).
constexpr std::size_t kFusedCoefficients = 2048;

// The reconstruction: limbs drop..len-1 of Σ c_i·B^(L·i) to r[0..len-drop). Long products make every
// coefficient's digits in two halves on two threads, then carry in two halves (CarryPass::ThroughOnTwo:
// 4 to 7% off products of 10^7 to 3.6·10^7 digits); the others (every product of a
// product tree's branches, one thread each) make a stretch of digits and carry it, in turn.
template <class M, class Word = typename M::Word>
void Reconstruct(const SplitResidues<Word>& x1, Word* x2, Word* x3, std::size_t count, std::size_t n,
                 const PrimeSetOf<M>& primes, Limb* r, std::size_t drop, std::size_t len,
                 ComputeContext& context) {
    constexpr std::size_t L = M::kLimbsPerValue;
    const GarnerFactorsOf<M> factors = Factors(primes, n);
    CarryPass<Word> pass(x1, x2, x3, count, r, drop, len, context);
    const bool halves = count * L >= kParallelNtt && context.ThreadCount() == 2;
    ForEachPiece(x1, count, [&](std::size_t begin, std::size_t end, Word* x) {
        Word *y = x2 + begin, *z = x3 + begin;
        const std::size_t values = end - begin;
        if (halves) {
            context.ParallelInvoke([&] { ToDigitsIn(x, y, z, 0, values / 2, factors, context); },
                                   [&] { ToDigitsIn(x, y, z, values / 2, values, factors, context); });
            pass.ThroughOnTwo(L * end);
            return;
        }
        for (std::size_t at = 0; at < values; at += kFusedCoefficients) {
            const std::size_t stop = std::min(values, at + kFusedCoefficients);
            ToDigitsIn(x, y, z, at, stop, factors, context);
            pass.Through(L * (begin + stop));
        }
    });
    pass.Through(len);
    assert(pass.Carry() == 0);
}

}  // namespace

SplitResidues<std::uint32_t> FirstResiduesIn(Limb* r, std::size_t count, std::size_t drop,
                                             [[maybe_unused]] std::size_t len, std::uint32_t* spare) {
    assert(count <= len && drop <= len);
    // Value i at r[i - drop]: the carry pass reads it just before it writes that limb.
    const std::size_t first = std::min(count, drop);
    return {spare, first, first < count ? r : nullptr, count, nullptr};
}

SplitResidues<std::uint64_t> FirstResiduesIn(Limb* r, std::size_t count, std::size_t drop, std::size_t len,
                                             std::uint64_t* spare) {
    assert(2 * count <= len && drop <= len);
    // Value j at r[2j - drop + off] and the limb above it, off (0 or 1) making that address 8-aligned.
    // The carry pass writes limb i to r[i - drop] after reading value i/2's digit i: with off = 0 the
    // limb is that value's own half just read; with off = 1 it is the high half of value i/2 - 1 or
    // the low half of value i/2, both read before. Values below `first` would lie below r; those
    // from `end` above its len - drop limbs (one at most, where off = 1).
    const auto address = reinterpret_cast<std::uintptr_t>(r);
    assert(address % alignof(Limb) == 0);
    const std::size_t off = (address / sizeof(Limb) + drop) % 2;
    const std::size_t first = std::min(count, drop > off ? (drop - off + 1) / 2 : 0);
    const std::size_t end = std::max(first, std::min(count, (len - off) / 2));
    auto* middle = first < end ? reinterpret_cast<std::uint64_t*>(r + (2 * first + off - drop)) : nullptr;
    assert(first + (count - end) <= ResiduesSpareWords(count, drop, true));
    return {spare, first, middle, end, spare + first};
}

void CrtToLimbs(const SplitResidues<std::uint64_t>& x1, std::uint64_t* x2, std::uint64_t* x3,
                std::size_t count, std::size_t n, const WidePrimeSet& primes, Limb* r, std::size_t drop,
                std::size_t len, ComputeContext& context) {
    assert(2 * count <= len && drop <= len && count <= n);
    assert(!Overlaps(r, len - drop, x1.low, x1.lowEnd) && !Overlaps(r, len - drop, x2, count) &&
           !Overlaps(r, len - drop, x3, count));
    Reconstruct(x1, x2, x3, count, n, primes, r, drop, len, context);
}

void CrtToLimbs(const SplitResidues<std::uint32_t>& x1, std::uint32_t* x2, std::uint32_t* x3,
                std::size_t count, std::size_t n, const PrimeSet& primes, Limb* r, std::size_t drop,
                std::size_t len, ComputeContext& context) {
    assert(count <= len && drop <= len && count <= n);
    assert(!Overlaps(r, len - drop, x1.low, x1.lowEnd) && !Overlaps(r, len - drop, x2, count) &&
           !Overlaps(r, len - drop, x3, count));
    Reconstruct(x1, x2, x3, count, n, primes, r, drop, len, context);
}

}  // namespace engine
