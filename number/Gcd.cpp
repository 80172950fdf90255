// The gcd in base 10^9: Lehmer steps on the leading limbs below a threshold, the half-gcd above it.
//
// A reduction is a 2×2 matrix M of natural numbers with determinant 1 and (a; b) = M·(a'; b'):
// a' and b' have the gcd of a and b. A Lehmer step reads four leading limbs of a and b, runs
// Euclid's algorithm on them in 128-bit arithmetic while the matrix is sure to leave a' and b'
// positive and large enough, and applies the matrix (entries below kBase², two limbs off the
// numbers) in one pass over the limbs; where the leading limbs settle nothing (a quotient of
// about kBase² or more, or a and b alike there), one division does the step. The half-gcd of
// n-limb numbers reduces them while both stay at least kBase^s, s = ⌊n/2⌋ + 1: the half-gcd of
// their leading half gives a matrix that reduces the whole numbers to about 3n/4 limbs, that of
// the leading half of what is left takes them to about s, and the matrices are multiplied
// together by Multiply. The gcd takes the half-gcd of the leading third of its numbers, about n/6
// limbs off each time, and Lehmer steps below its threshold.
#include "Gcd.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <numeric>
#include <optional>
#include <utility>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Division.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "Thresholds.h"
#include "WorkWeights.h"

namespace engine {

namespace {

// Limbs of a pass between two checks for a cancel.
constexpr std::size_t kPassChunk = kCancelCheckInterval / 4;

// The context, and the work of the passes and of the short products: reported, and a cancel
// checked for, every pass chunk's worth.
class Meter {
public:
    explicit Meter(ComputeContext& c) : context(c), batch_(c, Weights().lehmerPass * kPassChunk) {}

    void Add(double units) {
        if (batch_.Add(units)) context.CheckCancelled();
    }
    void AddPass(std::size_t limbs) { Add(Weights().lehmerPass * static_cast<double>(limbs)); }

    ComputeContext& context;

private:
    BatchedWork batch_;
};

// x·y, its work reported where it is below the transforms (which report their own); with room for
// one limb more, for a sum of two products. By y's transforms where they are kept (y not empty, and
// the product fits them).
Limbs Product(const Limbs& x, const Limbs& y, Meter& meter, const KeptTransforms* yKept = nullptr) {
    const std::size_t longer = std::max(x.size(), y.size()), shorter = std::min(x.size(), y.size());
    Limbs r = ZeroLimbs(longer + shorter + 1, meter.context);
    if (yKept && !x.empty()) {
        assert(yKept->FactorLimbs() == y.size() && yKept->Fits(x.size()));
        yKept->MultiplyHigh(x.data(), x.size(), 0, r.data(), meter.context);
    } else {
        meter.Add(ShortProductWork(longer, shorter));
        Multiply(x.data(), x.size(), y.data(), y.size(), r.data(), meter.context);
    }
    Trim(r);
    return r;
}

// x.resize(n), zeros appended; memory for an eighth more when it must move, so that a matrix
// growing a limb a Lehmer step moves seldom and takes at most an eighth more than it holds.
void Grow(Limbs& x, std::size_t n) {
    if (n > x.capacity()) x.reserve(n + n / 8 + 2);
    x.resize(n, 0);
}

// x += y, a chunk at a time; x grows only where the sum carries past the longer one.
void AddTo(Limbs& x, const Limbs& y, Meter& meter) {
    const std::size_t n = std::max(x.size(), y.size());
    Grow(x, n);
    Limb carry = 0;
    for (std::size_t at = 0; at < y.size(); at += kPassChunk) {
        const std::size_t len = std::min(kPassChunk, y.size() - at);
        carry = AddN(x.data() + at, x.data() + at, y.data() + at, len) + AddCarry(x.data() + at, len, carry);
        meter.Add(Weights().gcdAdd * static_cast<double>(len));
    }
    if (AddCarry(x.data() + y.size(), n - y.size(), carry)) {
        Grow(x, n + 1);
        x[n] = 1;
    }
}

// x -= y for x >= y, a chunk at a time.
void SubtractFrom(Limbs& x, const Limbs& y, Meter& meter) {
    assert(x.size() >= y.size());
    Limb borrow = 0;
    for (std::size_t at = 0; at < y.size(); at += kPassChunk) {
        const std::size_t len = std::min(kPassChunk, y.size() - at);
        borrow =
            SubN(x.data() + at, x.data() + at, y.data() + at, len) + SubBorrow(x.data() + at, len, borrow);
        meter.Add(Weights().gcdAdd * static_cast<double>(len));
    }
    borrow = SubBorrow(x.data() + y.size(), x.size() - y.size(), borrow);
    assert(borrow == 0);
    Trim(x);
}

// x += y·z.
void AddProduct(Limbs& x, const Limbs& y, const Limbs& z, Meter& meter) {
    if (y.empty() || z.empty()) return;
    AddTo(x, y.size() == 1 ? MulSmall(z, y[0]) : Product(y, z, meter), meter);
}

// The number in limbs k to k + count - 1 of a (count <= 4).
UInt128 Leading(const Limbs& a, std::size_t k, std::size_t count) {
    UInt128 x = 0;
    for (std::size_t i = k + count; i-- > k;) x = x * kBase + (i < a.size() ? a[i] : 0);
    return x;
}

// a = q·b + r for a >= b > 0. A quotient below kBase comes from the leading limbs (within two of
// it) and one pass; longer ones from DivMod.
QuotientRemainder Divide(const Limbs& a, const Limbs& b, Meter& meter) {
    assert(Compare(a, b) >= 0 && !b.empty());
    if (a.size() <= b.size() + 1) {
        const std::size_t k = b.size() >= 3 ? b.size() - 3 : 0;
        const UInt128 numerator = Leading(a, k, 4), denominator = Leading(b, k, 3);
        // Exact where the limbs are all there; otherwise at most the quotient, and within two of it.
        const UInt128 estimate = k == 0 ? numerator / denominator : numerator / (denominator + 1);
        if (estimate < kBase - 3) {
            auto q = static_cast<Limb>(estimate);
            Limbs r = CopyLimbs(a.data(), a.data() + a.size(), meter.context);
            SubtractFrom(r, MulSmall(b, q), meter);
            for (; Compare(r, b) >= 0; ++q) SubtractFrom(r, b, meter);
            return {FromSmall(q), std::move(r)};
        }
    }
    return DivMod(a, b, meter.context);
}

// What a reduction did: (a; b) = M·(a'; b'), natural entries, determinant 1.
struct Matrix {
    Limbs u00{1}, u01, u10, u11{1};

    bool IsIdentity() const { return u01.empty() && u10.empty(); }
};

// Whether a product of m by n limbs is one transform: where the products of a matrix's entries are, the
// matrix product goes by transforms with each entry transformed once (NttMatrixProduct), and where the
// low parts' products by a matrix's entries are, each low part's transforms are made once for its two.
bool OneTransform(std::size_t m, std::size_t n, TransformLoops loops) {
    return m > 0 && n > 0 && ByOneTransform(PlanMultiply(m, n, false, loops));
}

std::size_t Longest(const Matrix& M) { return std::max({M.u00.size(), M.u01.size(), M.u10.size(), M.u11.size()}); }

// M ← M·N: by transforms where a product of the longest entries is one transform, or by eight products.
void MultiplyMatrices(Matrix& M, const Matrix& N, Meter& meter) {
    const std::size_t m = Longest(M), n = Longest(N);
    if (OneTransform(m, n, TransformLoops::Of(meter.context))) {
        const auto span = [](const Limbs& x) { return LimbSpan{x.data(), x.size()}; };
        const LimbSpan x[4] = {span(M.u00), span(M.u01), span(M.u10), span(M.u11)};
        const LimbSpan y[4] = {span(N.u00), span(N.u01), span(N.u10), span(N.u11)};
        const std::size_t length = m + n - 1;
        Limbs r[4];
        for (Limbs& entry : r) entry = ZeroLimbs(length + 2, meter.context);
        Limb* const to[4] = {r[0].data(), r[1].data(), r[2].data(), r[3].data()};
        NttMatrixProduct(x, y, length, to, meter.context);
        for (Limbs& entry : r) Trim(entry);
        M.u00 = std::move(r[0]);
        M.u01 = std::move(r[1]);
        M.u10 = std::move(r[2]);
        M.u11 = std::move(r[3]);
        return;
    }
    const auto row = [&](Limbs& x, Limbs& y) {
        Limbs first = Product(x, N.u00, meter);
        AddTo(first, Product(y, N.u10, meter), meter);
        Limbs second = Product(x, N.u01, meter);
        AddTo(second, Product(y, N.u11, meter), meter);
        x = std::move(first);
        y = std::move(second);
    };
    row(M.u00, M.u01);
    row(M.u10, M.u11);
}

// One step of Euclid's algorithm on the whole numbers a and b, both at least kBase^s: the larger
// less the smaller q times, q the quotient, or q − 1 where the remainder is below kBase^s. M ← M·(the
// step), when given. False, changing nothing, when |a − b| < kBase^s.
bool DivisionStep(Limbs& a, Limbs& b, std::size_t s, Matrix* M, Meter& meter) {
    const bool onA = Compare(a, b) >= 0;
    Limbs& big = onA ? a : b;
    const Limbs& small = onA ? b : a;
    Limbs r = CopyLimbs(big.data(), big.data() + big.size(), meter.context);
    SubtractFrom(r, small, meter);
    if (r.size() <= s) return false;
    Limbs q{1};
    if (Compare(r, small) >= 0) {
        Free(r);
        QuotientRemainder division = Divide(big, small, meter);
        q = std::move(division.quotient);
        r = std::move(division.remainder);
        if (r.size() <= s) {  // q >= 2 here: big − small >= kBase^s
            AddTo(r, small, meter);
            q = Sub(q, {1});
        }
    }
    big = std::move(r);
    if (M) {  // the column of big grows by q times the other
        AddProduct(onA ? M->u01 : M->u00, q, onA ? M->u00 : M->u01, meter);
        AddProduct(onA ? M->u11 : M->u10, q, onA ? M->u10 : M->u11, meter);
    }
    return true;
}

// What a Lehmer step did: (x; y) = m·(x'; y'), entries below kBase², determinant 1. Read from four
// leading limbs, it takes two limbs off the numbers in one pass, where its entries split into
// limbs so that each limb's share of the pass is 64-bit products of limbs.
struct StepMatrix {
    std::uint64_t m00 = 1, m01 = 0, m10 = 0, m11 = 1;
};

// ⌊u / v⌋ for u < 2^120 and v > 0: from doubles where the quotient is below 2^50, within a unit
// of it then, and put right.
std::uint64_t Quotient(UInt128 u, UInt128 v) {
    const auto real = [](UInt128 w) {
        return static_cast<double>(static_cast<std::uint64_t>(w >> 64)) * 0x1p64 +
               static_cast<double>(static_cast<std::uint64_t>(w));
    };
    const double estimate = real(u) / real(v);
    if (estimate >= 0x1p50) return static_cast<std::uint64_t>(u / v);
    auto q = static_cast<std::uint64_t>(estimate);
    UInt128 product = UInt128{q} * v;
    for (; product > u; product -= v) --q;
    for (; u - product >= v; product += v) ++q;
    return q;
}

// Euclid's algorithm on the leading parts x and y (below kBase^4) of a and b while both stay at
// least a floor f: then each entry of m, at most max(x, y) / min(x', y'), is at most x0 / f for
// the larger x0 of x and y at the start, and the reduced x' and y' are at least t + m01 and
// t + m10 when f >= t + x0 / f, as f = t + 2^⌈w/2⌉ is for the w bits of x0; the entries are at
// most √x0, below kBase². Returns whether it took a step.
bool LeadingEuclid(UInt128 x, UInt128 y, UInt128 t, StepMatrix& m) {
    const UInt128 x0 = std::max(x, y);
    const auto high = static_cast<std::uint64_t>(x0 >> 64);
    const int bits = high ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(x0));
    const UInt128 f = t + (UInt128{1} << ((bits + 1) / 2));
    if (std::min(x, y) < f) return false;
    // Takes q·small off big, q the largest that leaves it at least f, the column of m it changes
    // (grown, grownToo) growing by q times the other (by, byToo); false where q would be 0. Once
    // big has taken its whole quotient it is below small, so that the steps take turns.
    const auto reduce = [f](UInt128& big, UInt128 small, std::uint64_t& grown, std::uint64_t& grownToo,
                            std::uint64_t by, std::uint64_t byToo) {
        const UInt128 room = big - f;
        if (room < small) return false;
        // Two quotients in five are 1, and most are small: a division only past 3.
        const std::uint64_t q = room < 2 * small   ? 1
                                : room < 3 * small ? 2
                                : room < 4 * small ? 3
                                                   : Quotient(room, small);
        big -= UInt128{q} * small;
        grown += q * by;
        grownToo += q * byToo;
        return true;
    };
    bool any = y > x && reduce(y, x, m.m10, m.m00, m.m11, m.m01);
    for (;;) {
        if (!reduce(x, y, m.m01, m.m11, m.m00, m.m10)) break;
        any = true;
        if (!reduce(y, x, m.m10, m.m00, m.m11, m.m01)) break;
    }
    return any;
}

// A Lehmer step for a and b, both at least kBase^s, of n > s limbs (n >= 3): a reduction m that
// keeps both at least kBase^s, read from their leading limbs. False where those settle no step
// (a quotient of about kBase² or more, or a and b alike there). With x = ⌊a / kBase^k⌋ (four limbs)
// and likewise y, a = x·kBase^k + a0 for 0 <= a0 < kBase^k, and the reduced
// a' = kBase^k·x' + m11·a0 − m01·b0 is above kBase^k·(x' − m01), likewise b': at least kBase^s
// when x' − m01 and y' − m10 are at least t = kBase^(s−k).
bool LeadingStep(const Limbs& a, const Limbs& b, std::size_t s, StepMatrix& m, Meter& meter) {
    meter.Add(Weights().lehmerStep);
    const std::size_t n = std::max(a.size(), b.size());
    assert(n >= 3 && n > s);
    const std::size_t k = n >= 4 ? n - 4 : 0;
    UInt128 t = 1;
    for (std::size_t j = k; j < s; ++j) t *= kBase;  // at most kBase^3
    m = {};
    return LeadingEuclid(Leading(a, k, 4), Leading(b, k, 4), t, m);
}

// (a; b) ← m⁻¹·(a; b) = (m11·a − m01·b; m00·b − m10·a), both known to be natural. With each entry
// split into limbs, m = h·kBase + l, limb i of m11·a − m01·b takes L_i = l11·a_i − l01·b_i and
// H_(i−1) = h11·a_(i−1) − h01·b_(i−1), each within ±kBase², and the carry, within ±2·kBase.
void ApplyInverse(Limbs& a, Limbs& b, const StepMatrix& m, Meter& meter) {
    const std::size_t n = std::max(a.size(), b.size());
    Grow(a, n);
    Grow(b, n);
    const auto h00 = static_cast<std::int64_t>(m.m00 / kBase), l00 = static_cast<std::int64_t>(m.m00 % kBase);
    const auto h01 = static_cast<std::int64_t>(m.m01 / kBase), l01 = static_cast<std::int64_t>(m.m01 % kBase);
    const auto h10 = static_cast<std::int64_t>(m.m10 / kBase), l10 = static_cast<std::int64_t>(m.m10 % kBase);
    const auto h11 = static_cast<std::int64_t>(m.m11 / kBase), l11 = static_cast<std::int64_t>(m.m11 % kBase);
    // A limb's sum, biased by 3·kBase² to be positive, is below 2^63.
    constexpr std::int64_t kBias = std::int64_t{3} * kBase * kBase, kBiasCarry = std::int64_t{3} * kBase;
    std::int64_t highA = 0, highB = 0, carryA = 0, carryB = 0;
    for (std::size_t at = 0; at < n; at += kPassChunk) {
        const std::size_t end = std::min(n, at + kPassChunk);
        for (std::size_t i = at; i < end; ++i) {
            const std::int64_t x = a[i], y = b[i];
            const auto sa = static_cast<std::uint64_t>(l11 * x - l01 * y + highA + carryA + kBias);
            const auto sb = static_cast<std::uint64_t>(l00 * y - l10 * x + highB + carryB + kBias);
            highA = h11 * x - h01 * y;
            highB = h00 * y - h10 * x;
            a[i] = static_cast<Limb>(sa % kBase);
            b[i] = static_cast<Limb>(sb % kBase);
            carryA = static_cast<std::int64_t>(sa / kBase) - kBiasCarry;
            carryB = static_cast<std::int64_t>(sb / kBase) - kBiasCarry;
        }
        meter.AddPass(end - at);
    }
    assert(highA + carryA == 0 && highB + carryB == 0);
    Trim(a);
    Trim(b);
}

// A row (x, y) of M becomes (x·m00 + y·m10, x·m01 + y·m11): M ← M·m, the entries split into limbs
// as in ApplyInverse. The rows grow by up to three limbs.
void RowTimes(Limbs& x, Limbs& y, const StepMatrix& m, Meter& meter) {
    const std::size_t n = std::max(x.size(), y.size()) + 3;
    Grow(x, n);
    Grow(y, n);
    const std::uint64_t h00 = m.m00 / kBase, l00 = m.m00 % kBase, h01 = m.m01 / kBase, l01 = m.m01 % kBase;
    const std::uint64_t h10 = m.m10 / kBase, l10 = m.m10 % kBase, h11 = m.m11 / kBase, l11 = m.m11 % kBase;
    std::uint64_t highX = 0, highY = 0, carryX = 0, carryY = 0;  // below 2·kBase², below 4·kBase
    for (std::size_t at = 0; at < n; at += kPassChunk) {
        const std::size_t end = std::min(n, at + kPassChunk);
        for (std::size_t i = at; i < end; ++i) {
            const std::uint64_t u = x[i], v = y[i];
            const std::uint64_t sx = u * l00 + v * l10 + highX + carryX,
                                sy = u * l01 + v * l11 + highY + carryY;
            highX = u * h00 + v * h10;
            highY = u * h01 + v * h11;
            x[i] = static_cast<Limb>(sx % kBase);
            y[i] = static_cast<Limb>(sy % kBase);
            carryX = sx / kBase;
            carryY = sy / kBase;
        }
        meter.AddPass(end - at);
    }
    assert(highX + carryX == 0 && highY + carryY == 0);
    Trim(x);
    Trim(y);
}

// Steps that keep a and b at least kBase^s (both are, and one is longer than s limbs) until the
// longer has at most `until` limbs or no step is left (|a − b| < kBase^s): Lehmer steps, and one
// division where the leading limbs settle nothing. M ← M·(the steps), when given. Returns whether
// it took a step.
bool Steps(Limbs& a, Limbs& b, std::size_t s, Matrix* M, std::size_t until, Meter& meter) {
    bool any = false;
    while (std::max(a.size(), b.size()) > until) {
        StepMatrix m;
        if (LeadingStep(a, b, s, m, meter)) {
            ApplyInverse(a, b, m, meter);
            if (M) {
                RowTimes(M->u00, M->u01, m, meter);
                RowTimes(M->u10, M->u11, m, meter);
            }
        } else if (!DivisionStep(a, b, s, M, meter)) {
            break;
        }
        any = true;
    }
    return any;
}

bool HalfGcd(Limbs& a, Limbs& b, Matrix* M, Meter& meter);

// The length of the low parts' transforms (parts of up to `part` limbs, entries of up to `entry`), kept
// for their products by a matrix's entries: a wrapped length at which those do not wrap.
std::size_t LowPartLength(std::size_t part, std::size_t entry, TransformLoops loops) {
    return WrappedLength(part + entry, loops);
}

// x ← kBase^p·high − y·z + u·v, in x's own memory, for kBase^p·high > y·z and the result below
// kBase^#x: no step leaves the limbs x has. By z's and v's transforms where they are kept.
void Combine(Limbs& x, std::size_t p, const Limbs& high, const Limbs& y, const Limbs& z, const Limbs& u,
             const Limbs& v, Meter& meter, const KeptTransforms* zKept, const KeptTransforms* vKept) {
    assert(p + high.size() <= x.size());
    x.resize(p + high.size());
    for (std::size_t at = 0; at < p; at += kPassChunk) {
        meter.context.CheckCancelled();
        std::fill(x.begin() + static_cast<std::ptrdiff_t>(at),
                  x.begin() + static_cast<std::ptrdiff_t>(std::min(p, at + kPassChunk)), 0);
    }
    std::copy(high.begin(), high.end(), x.begin() + static_cast<std::ptrdiff_t>(p));
    SubtractFrom(x, Product(y, z, meter, zKept), meter);
    AddTo(x, Product(u, v, meter, vKept), meter);
}

// The half-gcd of the limbs from p up of a and b, carried down to the whole numbers: with the
// reduction N of the leading parts to (a1; b1), a ← kBase^p·a1 − n01·b0 + n11·a0 and
// b ← kBase^p·b1 − n10·a0 + n00·b0 for the low parts a0 and b0, and M ← M·N when M is given.
// The half-gcd leaves a1 and b1 at least kBase^s' (s' = ⌊n'/2⌋ + 1 of the leading parts' n'
// limbs) and N's entries below kBase^(n'−s') <= kBase^(s'−1): so kBase^p·a1 > n01·b0, and
// a >= kBase^p·(a1 − n01) >= (kBase − 1)·kBase^(p+s'−1), likewise b; and the new a and b are at
// most the old ones. False, changing nothing, where the leading parts do not reduce.
bool ReduceByLeading(Limbs& a, Limbs& b, std::size_t p, Matrix* M, Meter& meter) {
    const std::size_t n = std::max(a.size(), b.size()) - p, s = n / 2 + 1;
    if (a.size() <= p + s || b.size() <= p + s) return false;
    Limbs a1 = CopyLimbs(a.data() + p, a.data() + a.size(), meter.context);
    Limbs b1 = CopyLimbs(b.data() + p, b.data() + b.size(), meter.context);
    Matrix N;
    if (!HalfGcd(a1, b1, &N, meter)) return false;
    Limbs a0 = CopyLimbs(a.data(), a.data() + p, meter.context);
    Limbs b0 = CopyLimbs(b.data(), b.data() + p, meter.context);
    Trim(a0);
    Trim(b0);
    // Each low part goes into two products, by its transforms made once where those are one transform.
    const std::size_t part = std::max(a0.size(), b0.size());
    const std::size_t entry = Longest(N);
    const TransformLoops loops = TransformLoops::Of(meter.context);
    std::optional<KeptTransforms> a0Kept, b0Kept;
    const std::size_t length = LowPartLength(part, entry, loops);
    if (OneTransform(part, entry, loops)) {
        if (!a0.empty()) a0Kept.emplace(a0.data(), a0.size(), length, meter.context);
        if (!b0.empty()) b0Kept.emplace(b0.data(), b0.size(), length, meter.context);
    }
    const KeptTransforms* a0t = a0Kept ? &*a0Kept : nullptr;
    const KeptTransforms* b0t = b0Kept ? &*b0Kept : nullptr;
    // a and b apart, on two threads where their products are of the lengths that go two at a time.
    const auto combine = [&](bool first, ComputeContext& c) {
        std::optional<Meter> own;
        if (&c != &meter.context) own.emplace(c);
        Meter& m = own ? *own : meter;
        if (first)
            Combine(a, p, a1, N.u01, b0, N.u11, a0, m, b0t, a0t);
        else
            Combine(b, p, b1, N.u10, a0, N.u00, b0, m, a0t, b0t);
    };
    if (SplitsProducts(length))
        meter.context.ParallelInvokeSplit([&](ComputeContext& c) { combine(true, c); },
                                          [&](ComputeContext& c) { combine(false, c); }, true);
    else {
        combine(true, meter.context);
        combine(false, meter.context);
    }
    Free(a1);
    if (M) {
        if (M->IsIdentity())
            *M = std::move(N);
        else
            MultiplyMatrices(*M, N, meter);
    }
    return true;
}

// The half-gcd: reduces a and b, of n = max(#a, #b) limbs, by steps of Euclid's algorithm while
// both stay at least kBase^s, s = ⌊n/2⌋ + 1, until |a − b| < kBase^s. M ← M·(the reduction R);
// R's entries are below kBase^(n−s), as each is at most max(a, b) / min(a', b'). Returns whether
// it reduced at all; a and b are left as they were when they are not both at least kBase^s.
bool HalfGcd(Limbs& a, Limbs& b, Matrix* M, Meter& meter) {
    const std::size_t n = std::max(a.size(), b.size()), s = n / 2 + 1;
    if (a.size() <= s || b.size() <= s) return false;
    bool reduced = false;
    const auto length = [&] { return std::max(a.size(), b.size()); };
    if (n >= kHalfGcdThreshold) {
        // The leading ⌈n/2⌉ limbs reduce a and b to about 3n/4 limbs (the bound above: p + s' − 1 >= s).
        reduced = ReduceByLeading(a, b, n / 2, M, meter);
        if (Steps(a, b, s, M, 3 * n / 4 + 1, meter)) reduced = true;
        if (length() > 3 * n / 4 + 1) return reduced;
        // Then the leading 2(m − s) − 1 of the m limbs left, to about s (p + s' − 1 = s).
        const std::size_t m = length();
        if (m > s + 2 && ReduceByLeading(a, b, 2 * s - m + 1, M, meter)) reduced = true;
    }
    return Steps(a, b, s, M, 0, meter) || reduced;
}

// The larger of a and b becomes its remainder by the other (both not zero).
void RemainderStep(Limbs& a, Limbs& b, Meter& meter) {
    if (Compare(a, b) < 0) std::swap(a, b);
    a = Divide(a, b, meter).remainder;
}

// The gcd below the threshold: Lehmer steps, and the remainder of a division where the leading
// limbs settle nothing; within two limbs, machine arithmetic.
Limbs LehmerGcd(Limbs a, Limbs b, Meter& meter) {
    while (!a.empty() && !b.empty()) {
        if (std::max(a.size(), b.size()) <= 2) {
            const auto value = [](const Limbs& x) { return static_cast<std::uint64_t>(Leading(x, 0, 2)); };
            return FromSmall(std::gcd(value(a), value(b)));
        }
        StepMatrix m;
        if (LeadingStep(a, b, 0, m, meter))
            ApplyInverse(a, b, m, meter);
        else
            RemainderStep(a, b, meter);
    }
    return a.empty() ? b : a;
}

}  // namespace

Limbs Gcd(const Limbs& a0, const Limbs& b0, ComputeContext& context) {
    assert((a0.empty() || a0.back() != 0) && (b0.empty() || b0.back() != 0));
    Meter meter(context);
    Limbs a = CopyLimbs(a0.data(), a0.data() + a0.size(), context);
    Limbs b = CopyLimbs(b0.data(), b0.data() + b0.size(), context);
    while (!a.empty() && !b.empty()) {
        const std::size_t n = std::max(a.size(), b.size());
        if (n < kGcdHalfGcdThreshold) break;
        // The half-gcd of the leading third of the limbs takes about n/6 limbs off the numbers.
        if (!ReduceByLeading(a, b, 2 * n / 3, nullptr, meter)) RemainderStep(a, b, meter);
    }
    Limbs g = LehmerGcd(std::move(a), std::move(b), meter);
    context.ReleaseScratch();  // the helper's too, which the products two at a time kept
    return g;
}

namespace {

// Limbs a Lehmer step takes off the numbers, on average (measured: 1.8).
constexpr double kLimbsPerStep = 1.8;

// The work of the Lehmer steps that take `limbs` limbs off numbers of `length` limbs on average,
// and off a matrix of `rows` limbs (two rows) on average.
double LehmerWork(double limbs, double length, double rows) {
    return limbs / kLimbsPerStep * (Weights().lehmerStep + Weights().lehmerPass * (length + rows));
}

// The work a product of x by y limbs reports, as Multiply and Product go about it.
double ProductWork(double x, double y) {
    if (x < y) std::swap(x, y);
    if (y < 1) return 0;
    return ShortProductWork(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) + MultiplyWork(x, y);
}

// The four products of the low parts (of `part` limbs) by a matrix's entries (of `entry`), as
// ReduceByLeading takes them.
double LowPartsWork(double part, double entry) {
    const auto p = static_cast<std::size_t>(part), e = static_cast<std::size_t>(entry);
    const TransformLoops loops = TransformLoops::Here();
    if (!OneTransform(p, e, loops)) return 4 * ProductWork(entry, part);
    const std::size_t length = LowPartLength(p, e, loops);
    return 2 * KeptTransformsWork(length) + 4 * KeptProductWork(length);
}

// A matrix product of entries of m by n limbs, as MultiplyMatrices takes it.
double MatrixWork(double m, double n) {
    const auto a = static_cast<std::size_t>(m), b = static_cast<std::size_t>(n);
    if (OneTransform(a, b, TransformLoops::Here())) return MatrixProductWork(a + b - 1);
    return 8 * ProductWork(m, n);
}

// The half-gcd of n limbs: below the threshold, Lehmer steps taking n/2 limbs off numbers of 3n/4
// limbs and a matrix of n/8 limbs (two rows) on average; above it, two half-gcds of n/2 limbs,
// the products of low parts of n/2 and of n/4 limbs by entries of n/4 that carry their matrices
// down, and the product of the matrices, of entries of n/4.
double HalfGcdWork(double n) {
    if (n < kHalfGcdThreshold) return LehmerWork(n / 2, 3 * n / 4, n / 4);
    const double q = n / 4;
    return 2 * HalfGcdWork(n / 2) + LowPartsWork(2 * q, q) + LowPartsWork(q, q) + MatrixWork(q, q) +
           12 * Weights().gcdAdd * n;
}

}  // namespace

double GcdWork(std::size_t n) {
    // The half-gcd of the leading third and the low parts' products (2n/3 by n/6 limbs) take n/6 limbs off;
    // below the threshold, Lehmer steps over numbers of m/2 limbs on average. The steps between
    // the half-gcds and the divisions, left out, add about an eighth (measured from 10^4 to 3·10^5
    // limbs: the work reported 1.06 to 1.15 times this sum).
    double work = 0, m = static_cast<double>(n);
    for (; m >= static_cast<double>(kGcdHalfGcdThreshold); m -= m / 6)
        work += HalfGcdWork(m / 3) + LowPartsWork(2 * m / 3, m / 6) + 4 * Weights().gcdAdd * m;
    return 1.12 * (work + LehmerWork(m, m / 2, 0));
}

double GcdPeakBytes(std::size_t n) {
    const double m = static_cast<double>(n);
    // The gcd's first half-gcd step at its largest, while it carries the matrix down: the numbers
    // (2n limbs), their leading thirds reduced (2n/3), the matrix (four entries of n/6, and an
    // eighth more room), the low parts (4n/3), a product of n/6 by 2n/3 limbs (5n/6) with the sum
    // of its slices (n/2) and the transforms' arena for a slice (a product of n/2 limbs).
    // Where the products for a and for b go two at a time, both at once: two products and two arenas.
    const bool both = n - n / 6 < kSplitProductsBelow;
    const double step = 4 * (6.1 * m + (both ? 5 * m / 6 : 0) +
                             (both ? 2 : 1) * static_cast<double>(TransformScratchWords(n / 2 + 2, false)));
    // Or, inside that half-gcd (of t = n/3 limbs), the product of its two matrices: the numbers and their
    // leading thirds, the half-gcd's own numbers (t), the two matrices (entries of t/4, an eighth more
    // room), the product's four entries (t/2) and its transforms' arena.
    const std::size_t t = n / 3;
    const double matrices =
        n < 3 * kHalfGcdThreshold
            ? 0
            : 4 * (2 * m + 3 * static_cast<double>(t) + 2.25 * static_cast<double>(t) + 2.0 * static_cast<double>(t)) +
                  4 * static_cast<double>(
                          MatrixProductPlan(t / 2 + 1, TransformKindFor(t / 2 + 1, TransformLoops::Here())).scratchWords);
    // Or a division, where one number is much shorter: the numbers, and DivMod's own or the copy and
    // the product of a short quotient.
    double division = 4 * 2 * m;
    for (const std::size_t divisor : {n, n / 2, n / 4, n / 8, n / 16, n / 64})
        division = std::max(division, DivisionPeakBytes(n, std::max<std::size_t>(divisor, 1)));
    // The transforms' twiddle tables, where the products reach them: a few hundred kilobytes of each kind;
    // and the helper's scratch, kept for the products two at a time, for products below kSplitProductsBelow.
    const double twiddles = n >= 3 * kNttThreshold ? 1 << 20 : 0;
    const std::size_t split = std::min(n, kSplitProductsBelow - 1);
    const double helper =
        n >= kSplitProducts
            ? 4.0 * static_cast<double>(TransformScratchWords(split, false)) + TwiddleTableBytes(split)
            : 0;
    // A fifth more for what the model leaves out: the heap's pieces, and the helper's thread's own heap
    // (measured peaks from 3000 to 1.4·10^6 limbs: 0.34 to 0.93 of this).
    return 1.2 * std::max({step, matrices, 4 * 2.2 * m + division}) + twiddles + helper + 4096;
}

}  // namespace engine
