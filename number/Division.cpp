// Division in base 10^9: Knuth's algorithm D, or Newton's reciprocal and the quotient block by block.
#include "Division.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <utility>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "Thresholds.h"
#include "TransformScratch.h"
#include "WorkWeights.h"

namespace engine {

namespace {

// The factor that brings a divisor's top limb to kBase/2 or more without a carry out of the top.
Limb NormalizingFactor(Limb top) { return kBase / (top + 1); }

// The work a block's products too short for the transforms do, which DivideBlock reports itself
// (as a schoolbook product's, an upper bound): a quotient of many short blocks moves the progress.
double ShortProductsWork(std::size_t m, std::size_t n) {
    double work = 0;
    for (const auto& [x, y] : {std::pair{m + 2, m + 2}, std::pair{m, n}}) work += ShortProductWork(x, y);
    return work;
}

// q[0..n) = (remainder·B^n + a) / d, top piece first between checks for a cancel; returns the remainder.
// q may be a.
Limb DivideInPieces(Limb* q, const Limb* a, std::size_t n, Limb d, const ComputeContext& context) {
    Limb remainder = 0;
    for (std::size_t end = n; end > 0;) {
        context.CheckCancelled();
        const std::size_t begin = end > kCancelCheckInterval ? end - kCancelCheckInterval : 0;
        remainder = DivSmall(q + begin, a + begin, end - begin, d, remainder);
        end = begin;
    }
    return remainder;
}

// u[0..n] -= qhat·v[0..n); returns 1 when that went below zero (u then holds it plus B^(n+1)).
// Each limb's share of the product is worked out apart from the others, so only a borrow
// of 0, 1 or 2 runs from limb to limb.
Limb SubtractMultiple(Limb* u, const Limb* v, std::size_t n, Limb qhat) {
    std::int64_t high = 0, under = 0;  // the previous product's high part; the borrow
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t product = std::uint64_t{qhat} * v[i];  // < B^2
        const std::int64_t low = static_cast<std::int64_t>(product % kBase);
        const std::int64_t t = std::int64_t{u[i]} - low - high - under;  // > -2B
        high = static_cast<std::int64_t>(product / kBase);
        under = (t < 0) + (t < -std::int64_t{kBase});
        u[i] = static_cast<Limb>(t + under * kBase);
    }
    const std::int64_t t = std::int64_t{u[n]} - high - under;  // > -B
    u[n] = static_cast<Limb>(t < 0 ? t + kBase : t);
    return t < 0;
}

// Knuth's algorithm D. q[0..nu-n) = ⌊u / v⌋ and u[0..n) = u mod v, u[n..nu) left zero, for
// n >= 2, v[n-1] >= kBase/2 and u[nu-n..nu) < v (so the quotient has nu - n limbs). q
// overlaps neither u nor v. Each quotient limb from the top two limbs of u and of v, made
// exact for three and wrong by one at most (then v is added back). No scratch.
void SchoolbookDivide(Limb* q, Limb* u, std::size_t nu, const Limb* v, std::size_t n,
                      ComputeContext& context) {
    assert(n >= 2 && nu >= n && v[n - 1] >= kBase / 2 && CompareN(u + nu - n, v, n) < 0);
    const std::uint64_t v1 = v[n - 1], v2 = v[n - 2];
    std::size_t sinceCheck = 0;
    context.CheckCancelled();
    for (std::size_t j = nu - n; j-- > 0;) {
        // u[j..j+n] < v·B, so u[j+n] <= v1 and the estimate is below B + 2.
        const std::uint64_t top = std::uint64_t{u[j + n]} * kBase + u[j + n - 1];
        std::uint64_t qhat = top / v1, rhat = top % v1;
        while (qhat >= kBase || qhat * v2 > rhat * kBase + u[j + n - 2]) {
            --qhat;
            rhat += v1;
            if (rhat >= kBase) break;
        }
        if (SubtractMultiple(u + j, v, n, static_cast<Limb>(qhat))) {
            --qhat;
            AddCarry(u + j + n, 1, AddN(u + j, u + j, v, n));  // the carry out cancels the borrow
        }
        q[j] = static_cast<Limb>(qhat);
        sinceCheck += n;
        if (sinceCheck >= kCancelCheckInterval) {
            context.CheckCancelled();
            context.AddWork(Weights().rowLimb * static_cast<double>(sinceCheck));
            sinceCheck = 0;
        }
    }
    context.AddWork(Weights().rowLimb * static_cast<double>(sinceCheck));
}

// a / d for 0 < d < kBase.
QuotientRemainder DivideByLimb(const Limbs& a, Limb d, ComputeContext& context) {
    Limbs q = ZeroLimbs(a.size(), context);
    const Limb r = DivideInPieces(q.data(), a.data(), a.size(), d, context);
    Trim(q);
    return {std::move(q), FromSmall(r)};
}

// The quotient limbs of a / b for a >= b: ⌊a/b⌋ < B^(na - nb + 1).
std::size_t QuotientLimbs(std::size_t na, std::size_t nb) { return na - nb + 1; }

// The scale a Newton step to k limbs starts from: 2h >= k + 1 keeps the step's own error
// below a unit.
std::size_t NewtonStart(std::size_t k) { return (k + 2) / 2; }

// The modulus of the wrapped product d·y of a Newton step from h limbs to k (d of k limbs, y of h + 1),
// n = 0 where the whole product is as short: e = B^(k+h) - d·y lies within 7·B^k, so a modulus of
// k + 2 limbs holds it, B^(k+2) - 1 or (B^n - 1)·B^low (WrappedModulusFor).
WrappedModulus ReciprocalModulus(std::size_t k, std::size_t h, TransformLoops loops) {
    return WrappedIsShorter(k + 2, k, h + 1, loops) ? WrappedModulusFor(k + 2, false, loops)
                                                    : WrappedModulus{};
}

// Whether a Newton step to k limbs keeps y's transforms of its wrapped product d·y for its correction y·e
// (h + 1 by at most k - h + 2 limbs, within the wrap unwrapped): where the step wraps d·y modulo B^n - 1
// alone and the correction goes by a transform too, one transform a prime fewer.
bool KeepsY(std::size_t k, std::size_t h, const WrappedModulus& wrap, TransformLoops loops) {
    return wrap.n != 0 && wrap.low == 0 &&
           ByOneTransform(PlanMultiply(h + 1, k - h + 2, false, loops, h + 1));
}

// The same for the product q·v of a block (q of m + 1 limbs, v of n): the remainder lies in [-v, 2v),
// so a modulus of n + 2 limbs holds it.
WrappedModulus BlockModulus(std::size_t m, std::size_t n, TransformLoops loops) {
    return WrappedIsShorter(n + 2, m + 1, n, loops) ? WrappedModulusFor(n + 2, false, loops)
                                                    : WrappedModulus{};
}

// B^(2k)/d within 3 units, for d[0..k) the top k >= 2 limbs of a divisor with d[k-1] >= kBase/2;
// k + 1 limbs at most.
//
// Below kDivisionNewtonThreshold, ⌊B^(2k)/d⌋ by schoolbook. Otherwise one Newton step from y
// ≈ B^(2h)/d_h, d_h the top h limbs: with u = d/B^k and y' = y/B^h, x = y' + y'·(1 - u·y')
// misses 1/u by u·(1/u - y')^2 < 49·B^(-2h) (from below), as |1/u - y'| < 7·B^(-h); in units
// of B^(-k) that is below 49/B. So x·B^k = y·B^(k-h) + y·e/B^(2h) with e = B^(k+h) - d·y,
// |e| < 7·B^k; e's limbs below h - 1 move that by less than 2/B and are dropped, and the
// floor (or the ceiling, for e < 0, one more) loses a unit at most.
Limbs ReciprocalOfTop(const Limb* d, std::size_t k, ComputeContext& context) {
    assert(k >= 2 && d[k - 1] >= kBase / 2);
    if (k < kDivisionNewtonThreshold) {
        Limbs u(2 * k + 1, 0), x(k + 1);
        u[2 * k] = 1;
        SchoolbookDivide(x.data(), u.data(), u.size(), d, k, context);
        Trim(x);
        return x;
    }
    const std::size_t h = NewtonStart(k);
    const Limbs y = ReciprocalOfTop(d + (k - h), h, context);  // <= 2·B^h + 3: h + 1 limbs

    // e from the low k + 1 limbs of d·y, which lies within 7·B^k of B^(k+h): negative (and its
    // magnitude) where d·y >= B^(k+h).
    const WrappedModulus wrap = ReciprocalModulus(k, h, TransformLoops::Of(context));
    const std::optional<KeptTransforms> yTransforms =
        KeepsY(k, h, wrap, TransformLoops::Of(context))
            ? std::optional<KeptTransforms>(std::in_place, y.data(), y.size(), wrap.n, context)
            : std::nullopt;
    bool negative;
    Limbs e;
    if (wrap.n != 0) {  // modulo B^n - 1 or (B^n - 1)·B^low, of k + 2 limbs or more: |e| < 7·B^k
        const Limb one = 1;
        Signed difference =
            yTransforms
                ? WrappedDifference(&one, 1, k + h, WrappedProduct(d, k, *yTransforms, context), context)
                : WrappedModulusDifference(&one, 1, k + h, d, k, y.data(), y.size(), wrap, context);
        negative = difference.negative || difference.magnitude.empty();
        e = std::move(difference.magnitude);
        assert(e.size() <= k + 1);
    } else {
        e = ZeroLimbs(k + y.size(), context);
        Multiply(d, k, y.data(), y.size(), e.data(), context);
        negative = e.size() > k + h && e[k + h] != 0;  // d·y >= B^(k+h): e = -(d·y - B^(k+h))
        assert(std::all_of(e.begin() + static_cast<std::ptrdiff_t>(k + 1),
                           e.begin() + static_cast<std::ptrdiff_t>(k + h),
                           [&](Limb l) { return l == (negative ? 0 : kBase - 1); }));
        e.resize(k + 1);
        if (!negative) {  // e = B^(k+1) - (the low limbs of d·y)
            Limb borrow = 0;
            for (std::size_t i = 0; i <= k; ++i) {
                if (i % kCancelCheckInterval == 0) context.CheckCancelled();
                const Limb subtrahend = e[i] + borrow;
                borrow = subtrahend != 0;
                e[i] = borrow ? kBase - subtrahend : 0;
            }
        }
    }
    e.erase(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(std::min(e.size(), h - 1)));
    Trim(e);
    // < 14·B^(k-h); y·e has at most k + 2 limbs, which the wrap holds unwrapped.
    const Limbs correction =
        yTransforms ? MultiplyHigh(e, *yTransforms, h + 1, context) : MultiplyHigh(y, e, h + 1, context);
    Free(e);

    // x = y·B^(k-h) + correction, or - correction - 1.
    Limbs x = ZeroLimbs(k - h + std::max(y.size(), correction.size()) + 1, context);
    std::copy(y.begin(), y.end(), x.begin() + static_cast<std::ptrdiff_t>(k - h));
    if (negative) {
        const Limb borrow =
            SubtractInPieces(x.data(), x.data(), correction.data(), correction.size(), context);
        [[maybe_unused]] const Limb below =
            SubBorrow(x.data(), x.size(), 1) +
            SubBorrow(x.data() + correction.size(), x.size() - correction.size(), borrow);
        assert(below == 0);
    } else {
        const Limb carry = AddInPieces(x.data(), x.data(), correction.data(), correction.size(), context);
        AddCarry(x.data() + correction.size(), x.size() - correction.size(), carry);
    }
    Trim(x);
    return x;
}

// A block's quotient made exact from its estimate, within one of the truth: u[0..n+m) < v·B^m becomes
// its remainder u[0..n) (u[n..n+m) is left as it was) and q[0..m) the quotient. The remainder u -
// quotient·v, within v of [0, v), comes from the low n + 1 limbs of u and of the product (its sign
// from the top one), and one addition or subtraction of v makes both exact. `vKept`: v's transforms for the
// block's modulus, where they are kept for every block.
void SettleBlock(Limb* q, Limb* u, std::size_t m, const Limbs& v, Limbs quotient, const KeptTransforms* vKept,
                 ComputeContext& context) {
    const std::size_t n = v.size();
    if (const WrappedModulus wrap = BlockModulus(m, n, TransformLoops::Of(context));
        wrap.n != 0 && !quotient.empty()) {
        // u - q·v modulo B^n - 1 or (B^n - 1)·B^low (of n + 2 limbs or more), read as the signed
        // remainder, then modulo B^(n+1); by v's transforms where they are kept (KeepWrapped, for wrap).
        Signed r = vKept ? WrappedModulusDifference(u, n + m, 0, quotient.data(), quotient.size(), *vKept,
                                                    v.data(), n, wrap, context)
                         : WrappedModulusDifference(u, n + m, 0, quotient.data(), quotient.size(), v.data(),
                                                    n, wrap, context);
        assert(r.magnitude.size() <= n + 1);
        r.magnitude.resize(n + 1, 0);
        std::copy(r.magnitude.begin(), r.magnitude.end(), u);
        if (r.negative && !std::all_of(u, u + n + 1, [](Limb l) { return l == 0; })) {
            for (std::size_t i = 0; i <= n; ++i) u[i] = kBase - 1 - u[i];  // B^(n+1) - |r|
            AddCarry(u, n + 1, 1);
        }
    } else {
        Limbs product = Multiply(quotient, v, context);
        product.resize(std::max(product.size(), n + 1), 0);
        SubtractInPieces(u, u, product.data(), n + 1, context);  // modulo B^(n+1)
    }
    quotient.resize(m + 1, 0);
    [[maybe_unused]] int corrections = 0;
    if (u[n] >= kBase / 2) {  // below zero
        AddCarry(u + n, 1, AddInPieces(u, u, v.data(), n, context));
        SubBorrow(quotient.data(), quotient.size(), 1);
        ++corrections;
    }
    if (u[n] != 0 || CompareN(u, v.data(), n) >= 0) {
        SubBorrow(u + n, 1, SubtractInPieces(u, u, v.data(), n, context));
        AddCarry(quotient.data(), quotient.size(), 1);
        ++corrections;
    }
    assert(corrections <= 1 && u[n] == 0 && CompareN(u, v.data(), n) < 0 && quotient[m] == 0);
    std::copy(quotient.begin(), quotient.begin() + static_cast<std::ptrdiff_t>(m), q);
}

// ⌊top·f / B^drop⌋ for f the limbs of the reciprocal a block's estimate takes: by their transforms where
// they are kept for all the blocks that take them (`kept`, of f), as MultiplyHigh otherwise.
Limbs HighProduct(const Limbs& top, const Limbs& f, const KeptTransforms* kept, std::size_t drop,
                  ComputeContext& context) {
    return kept ? MultiplyHigh(top, *kept, f, drop, context) : MultiplyHigh(top, f, drop, context);
}

// One block of the quotient, as SettleBlock leaves it, for v normalized (n >= 2 limbs) and x =
// B^(2k)/v_k within 3 units, v_k the top k limbs of v, m + 1 <= k <= n; `kept`: x's transforms, for
// k = m + 1 (the block's estimate then takes all of x); `vKept` as SettleBlock takes it.
//
// The estimate is the top m + 2 limbs of u times the top m + 2 limbs of x, shifted down by m + 3:
// x's top limbs are B^(n+m+1)/v within 7 units, so the estimate is ⌊u/v⌋ give or take one.
void DivideBlock(Limb* q, Limb* u, std::size_t m, const Limbs& v, const Limbs& x, std::size_t k,
                 const KeptTransforms* kept, const KeptTransforms* vKept, ComputeContext& context) {
    const std::size_t n = v.size();
    assert(n >= 2 && m >= 1 && m + 1 <= k && k <= n && x.size() <= k + 1 && (!kept || k == m + 1));
    Limbs top = CopyLimbs(u + n - 2, u + n + m, context);
    Trim(top);
    const std::size_t from = std::min(x.size(), k - m - 1);
    Limbs quotient = from == 0 ? HighProduct(top, x, kept, m + 3, context)
                               : MultiplyHigh(top, CopyLimbs(x.data() + from, x.data() + x.size(), context),
                                              m + 3, context);
    top = Limbs();
    SettleBlock(q, u, m, v, std::move(quotient), vKept, context);
    context.AddWork(ShortProductsWork(m, n));
}

// The fine estimate of a block's quotient, one limb longer: P = ⌊u_t·x / B^(k+2)⌋ for u_t the top
// m + 3 limbs of u[0..n+m) < v·B^m, v normalized (n >= 3 limbs) and x = B^(2k)/v_k within 3 units
// for m + 2 <= k <= n, v_k the top k limbs of v. P lies within 3 of B·u/v, so ⌊u/v⌋ = ⌊P/B⌋ where
// P's low limb f has 3 <= f <= B - 3 (B·u/v lies in (P - 2, P + 3)), and within one otherwise.
// `kept`: x's transforms.
//
// With u = u_t·B^s + δu (0 <= δu < B^s, s = n - 3) and v = v_k·B^(n-k) + δv (0 <= δv < B^(n-k)),
// T = u_t·B^(k-2)/v_k is the real u_t·B^(2k)/(v_k·B^(k+2)), and B·u/v lies between T·v_k/(v_k + 1)
// and T·(u_t + 1)/u_t: within T/v_k < 2B^(m+1)/(B^k/2) <= 4/B of T (v_k >= B^k/2 as v is
// normalized, u_t < B^(m+3)). x's error moves u_t·x/B^(k+2) from T by 3·u_t/B^(k+2) < 3/B, and the
// floor by less than one: P lies in (B·u/v - 2, B·u/v + 1).
Limbs FineEstimate(const Limb* u, std::size_t m, std::size_t n, const Limbs& x, std::size_t k,
                   const KeptTransforms* kept, ComputeContext& context) {
    assert(n >= 3 && m >= 1 && m + 2 <= k && k <= n && x.size() <= k + 1);
    Limbs top = CopyLimbs(u + n - 3, u + n + m, context);
    Trim(top);
    return HighProduct(top, x, kept, k + 2, context);
}

// Whether every block, of m limbs at most, by a divisor of n limbs, goes by its fine estimate: where the
// reciprocal, of k limbs, has the one limb more that FineEstimate needs over the longest.
bool FineBlocks(std::size_t m, std::size_t n, std::size_t k) { return n >= 3 && k == m + 2; }

// Where the fine estimate's low limb leaves the quotient decided: 3 <= f <= B - 3, with room.
bool Decided(const Limbs& fine) {
    constexpr Limb kMargin = 8;
    return !fine.empty() && fine[0] >= kMargin && fine[0] <= kBase - kMargin;
}

// How NewtonDivMod cuts a quotient of nq limbs by a divisor of nb: into blocks of `limbs` (the
// top one shorter), with the reciprocal of the divisor's top limbs + 2 limbs (as many as it has, at
// most), one more than a block needs, so that the last block's fine estimate (FineEstimate) may
// decide a quotient without that block's remainder. A reciprocal of k
// limbs costs about 2.5 products of k by k, a block of m limbs a product of m by m and one of m
// by nb: in lengths, c blocks cost 5·nq/c + 3·nq + c·nb in all, fewest at c = √(5·nq/nb)
// (two for a quotient as long as the divisor). No block is longer than nb - 1.
struct Blocks {
    std::size_t limbs, divisor;
    std::size_t Reciprocal() const { return std::min(limbs + 2, divisor); }
};
Blocks QuotientBlocks(std::size_t nq, std::size_t nb) {
    const std::size_t longest = nb - 1;
    const auto best = static_cast<std::size_t>(
        std::lround(std::sqrt(5.0 * static_cast<double>(nq) / static_cast<double>(nb))));
    const std::size_t count = std::max({std::size_t{1}, (nq + longest - 1) / longest, best});
    return {(nq + count - 1) / count, nb};
}

// The transforms of all of x (the reciprocal, of nx limbs at most) kept for `count` products by it, of
// tops of na limbs at most: at the length a product takes by one transform (low = 0), or at the wrapped
// one a product a little past it takes beside the product of its `low` lowest limbs; n = 0 where
// keeping them is not less work than the products alone (fewer than two, or too short for a transform).
struct KeptX {
    std::size_t n = 0, low = 0;
    // One product's work by them.
    double ProductWork() const {
        return KeptProductWork(n) + MultiplyWork(static_cast<double>(low), static_cast<double>(low));
    }
};
KeptX KeptXFor(std::size_t na, std::size_t nx, std::size_t count, TransformLoops loops) {
    if (count < 2 || na + nx > kNttMaxLength) return {};
    const MultiplyPlan plan = PlanMultiply(na, nx, false, loops);
    if (!ByOneTransform(plan)) return {};
    const KeptX kept = plan.method == MultiplyMethod::kWrappedAndLow
                           ? KeptX{plan.wrapped, plan.low}
                           : KeptX{WrappedLength(na + nx, loops), 0};
    const auto products = static_cast<double>(count);
    if (KeptTransformsWork(kept.n) + products * kept.ProductWork() <
        products * MultiplyWork(static_cast<double>(na), static_cast<double>(nx)))
        return kept;
    return {};
}

// How the blocks of a quotient of nq limbs take their estimates: every one by its fine estimate where
// the reciprocal has the limb it needs (FineBlocks), else by DivideBlock's; in either way those that
// take all of x (every block, or those of full length) by x's transforms made once, where that is the
// less work (kept, where its length is not 0).
struct Estimates {
    bool fine;
    std::size_t top;  // the top block's limbs; the others have blocks.limbs
    KeptX kept;
    // The modulus of the blocks' remainders (BlockModulus), where v's transforms are kept for them all;
    // n = 0 otherwise.
    WrappedModulus vKept;
    // Whether a block of m limbs takes x's kept transforms.
    bool Kept(std::size_t m, const Blocks& blocks) const {
        return kept.n != 0 && (fine || m == blocks.limbs);
    }
};
// One remainder's work by v's kept transforms (KeepWrapped) modulo m.
double KeptRemainderWork(const WrappedModulus& m) {
    return KeptProductWork(m.n) + MultiplyWork(static_cast<double>(m.low), static_cast<double>(m.low));
}
Estimates PlanEstimates(std::size_t nq, const Blocks& blocks, TransformLoops loops) {
    const std::size_t m = blocks.limbs, k = blocks.Reciprocal(), nb = blocks.divisor;
    const std::size_t top = nq % m ? nq % m : m, count = (nq - top) / m + 1;
    const bool fine = FineBlocks(m, nb, k);
    const std::size_t byAllOfX = fine || top == m ? count : count - 1;
    KeptX kept = KeptXFor(m + (fine ? 3 : 2), k + 1, byAllOfX, loops);
    // Held through every block's remainder, x's transforms (3n words) are kept only where they come to at
    // most half of the division's numbers (about 2·(nq + nb) limbs), as for a long quotient in many blocks.
    // For a quotient as long as the divisor, in two blocks, they would add a quarter to the division's
    // peak for a twentieth of its time (2·10^7 digits by 10^7: 86 MiB rather than 68, 0.43 s rather than
    // 0.45); 10^7 by 10^6 digits took 0.24 s rather than 0.27 so, in 24 MiB rather than 23.
    if (3 * kept.n > nq + nb) kept = {};
    // v's, for the blocks' remainders modulo one modulus, where at least two blocks take it whether or not
    // the last needs its remainder, that is less work, and they fit beside x's in the same share.
    const WrappedModulus wrap = BlockModulus(m, nb, loops);
    std::size_t settled = wrap.n == 0 ? 0 : count - 1 + (BlockModulus(top, nb, loops).n != 0 ? 1 : 0);
    if (fine && settled > 0) --settled;
    const auto remainders = static_cast<double>(settled);
    const bool keepV = settled >= 2 && 3 * (kept.n + wrap.n) <= nq + nb &&
                       KeptTransformsWork(wrap.n) + remainders * KeptRemainderWork(wrap) <
                           remainders * WrappedModulusWork(wrap, false);
    return {fine, top, kept, keepV ? wrap : WrappedModulus{}};
}

double ReciprocalWork(std::size_t k) {
    if (k < kDivisionNewtonThreshold) return Weights().rowLimb * static_cast<double>((k + 1) * k);
    const std::size_t h = NewtonStart(k);
    const WrappedModulus wrap = ReciprocalModulus(k, h, TransformLoops::Here());
    if (KeepsY(k, h, wrap, TransformLoops::Here()))
        return ReciprocalWork(h) + KeptTransformsWork(wrap.n) + 2 * KeptProductWork(wrap.n);
    return ReciprocalWork(h) + (wrap.n != 0 ? WrappedModulusWork(wrap, false) : MultiplyWork(k, h + 1)) +
           MultiplyWork(h + 1, k - h + 2);
}

}  // namespace

QuotientRemainder SchoolbookDivMod(const Limbs& a, const Limbs& b, ComputeContext& context) {
    assert(b.size() >= 2 && b.back() != 0);
    if (Compare(a, b) < 0) return {{}, CopyLimbs(a.data(), a.data() + a.size(), context)};
    const std::size_t n = b.size();
    const Limb f = NormalizingFactor(b.back());
    const Limbs v = MultiplyByWord(b, f, context);  // still n limbs
    Limbs u = MultiplyByWord(a, f, context);
    u.resize(a.size() + 1, 0);
    Limbs q = ZeroLimbs(QuotientLimbs(a.size(), n), context);
    SchoolbookDivide(q.data(), u.data(), u.size(), v.data(), n, context);
    u.resize(n);
    DivideInPieces(u.data(), u.data(), n, f, context);
    Trim(q);
    Trim(u);
    return {std::move(q), std::move(u)};
}

namespace {

// A Newton division's peak, as DivisionPeakBytes counts it: the arena, grown to the longest product,
// and what the division holds beside it.
struct DivisionBytes {
    double arena = 0, beside = 0;
};

DivisionBytes NewtonDivisionBytes(std::size_t na, std::size_t nb) {
    const std::size_t nq = QuotientLimbs(na, nb);
    // Throughout: the normalized dividend (whose low limbs become the remainder) and divisor, and
    // the quotient.
    const double numbers = 4.0 * static_cast<double>(na + nb + nq + 3);
    if (nb < kDivisionNewtonThreshold) return {0, numbers};
    // Beside them the arena, grown to the longest product, and either the last Newton step's
    // numbers (y, d·y, the correction, x) or a block's (x, the top limbs of u and of x, the high
    // product, the quotient, the product by the divisor), with the products' other scratch.
    const Blocks blocks = QuotientBlocks(nq, nb);
    const std::size_t k = blocks.Reciprocal(), h = NewtonStart(k), m = blocks.limbs;
    // A product taken wrapped holds its arena, its target and its folded product of `wrap` limbs.
    const TransformLoops loops = TransformLoops::Here();
    const WrappedModulus dyWrap = ReciprocalModulus(k, h, loops);
    const WrappedModulus lowWrap = BlockModulus(m, nb, loops);
    const auto Wrapped = [](std::size_t wrap, bool square) {
        return MultiplyBytes{4.0 * static_cast<double>(WrappedScratchWords(wrap, square)), 0};
    };
    // Where the step keeps y's transforms (3·dyWrap words), d·y takes a square's scratch beside them
    // and y·e no more than alone.
    const bool kept = KeepsY(k, h, dyWrap, loops);
    const Estimates estimates = PlanEstimates(nq, blocks, loops);
    const MultiplyBytes dy = dyWrap.n != 0 ? Wrapped(dyWrap.n, kept) : MultiplyScratch(k, h + 1),
                        ye = MultiplyScratch(h + 1, k - h + 2, h + 1),
                        high = estimates.fine ? MultiplyScratch(m + 3, k + 1, k + 2)
                                              : MultiplyScratch(m + 2, m + 2, m + 3),
                        low = lowWrap.n != 0 ? Wrapped(lowWrap.n, false) : MultiplyScratch(m + 1, nb);
    const double arena = std::max({dy.arena, ye.arena, high.arena, low.arena});
    // Modulo (B^n - 1)·B^low: the product's n + low limbs beside d folded to n, then beside the low
    // product's 2·low.
    const std::size_t dyLimbs = dyWrap.low != 0 ? 2 * (dyWrap.n + dyWrap.low) : 2 * dyWrap.n + 4;
    const double step = 4.0 * static_cast<double>((h + 1) + std::max(k + h + 1, dyLimbs) + (k - h + 3) +
                                                  (k + 2) + (kept ? 3 * dyWrap.n : 0)) +
                        std::max(dy.rest, ye.rest);
    // The block's wrapped product and its folded copy (three times its length at most), or modulo
    // (B^n - 1)·B^low, as d·y above, with v folded where it is longer than n.
    const std::size_t lowLimbs = lowWrap.low != 0
                                     ? 2 * (lowWrap.n + lowWrap.low) + (nb > lowWrap.n ? lowWrap.n : 0)
                                     : 3 * lowWrap.n + 4;
    // x's transforms, where the blocks keep them, beside the block's numbers throughout.
    const double block =
        4.0 * static_cast<double>((k + 2) + 2 * (m + 3) + (2 * m + 4) + std::max(m + nb + 1, lowLimbs) +
                                  3 * (estimates.kept.n + estimates.vKept.n)) +
        std::max(high.rest, low.rest);
    return {arena, numbers + std::max(step, block)};
}

// NewtonDivMod, or its quotient alone (the remainder left empty): then the last block's fine estimate
// decides the quotient without that block's remainder, but for about one dividend in 10^8, whose
// estimate lies within a few units of a whole.
QuotientRemainder NewtonDivide(const Limbs& a, const Limbs& b, bool remainder, ComputeContext& context) {
    assert(b.size() >= 2 && b.back() != 0);
    if (Compare(a, b) < 0)
        return {{}, remainder ? CopyLimbs(a.data(), a.data() + a.size(), context) : Limbs{}};
    const std::size_t n = b.size(), nq = QuotientLimbs(a.size(), n);
    const Blocks blocks = QuotientBlocks(nq, n);
    const std::size_t k = blocks.Reciprocal();
    // The arena at its largest at once: mapped and faulted in once, not afresh at each Newton step's
    // length.
    context.Scratch().Arena(static_cast<std::size_t>(NewtonDivisionBytes(a.size(), n).arena / 4));
    const Limb f = NormalizingFactor(b.back());
    const Limbs v = MultiplyByWord(b, f, context);  // still n limbs
    Limbs u = MultiplyByWord(a, f, context);
    u.resize(a.size() + 1, 0);  // u < v·B^nq
    const Limbs x = ReciprocalOfTop(v.data() + (n - k), k, context);
    // From the top down: u[s..s+n+m) holds the last block's remainder over the next m limbs of
    // the dividend. The blocks go by their fine estimates where the reciprocal has the limb they
    // need, and then the last (s = m) needs no remainder where its estimate decides it.
    Limbs q = ZeroLimbs(nq, context);
    const Estimates estimates = PlanEstimates(nq, blocks, TransformLoops::Of(context));
    const std::optional<KeptTransforms> xKept =
        estimates.kept.n != 0
            ? std::optional<KeptTransforms>(std::in_place, x.data(), x.size(), estimates.kept.n, context)
            : std::nullopt;
    const std::optional<KeptTransforms> vKept =
        estimates.vKept.n != 0
            ? std::optional<KeptTransforms>(KeepWrapped(v.data(), n, estimates.vKept, context))
            : std::nullopt;
    const KeptTransforms* vk = vKept ? &*vKept : nullptr;
    for (std::size_t s = nq, m = estimates.top; s > 0; s -= m, m = blocks.limbs) {
        const KeptTransforms* kept = estimates.Kept(m, blocks) ? &*xKept : nullptr;
        if (!estimates.fine) {
            DivideBlock(q.data() + s - m, u.data() + s - m, m, v, x, k, kept, vk, context);
            continue;
        }
        Limbs fine = FineEstimate(u.data() + s - m, m, n, x, k, kept, context);
        const bool decided = Decided(fine);
        fine.erase(fine.begin(),
                   fine.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(1, fine.size())));
        Trim(fine);
        if (s == m && decided && !remainder) {
            assert(fine.size() <= m);
            std::copy(fine.begin(), fine.end(), q.begin());
        } else {
            SettleBlock(q.data() + s - m, u.data() + s - m, m, v, std::move(fine), vk, context);
        }
        context.AddWork(ShortProductsWork(m, n));
    }
    Trim(q);
    if (!remainder) return {std::move(q), {}};
    u.resize(n);
    DivideInPieces(u.data(), u.data(), n, f, context);
    Trim(u);
    return {std::move(q), std::move(u)};
}

}  // namespace

QuotientRemainder NewtonDivMod(const Limbs& a, const Limbs& b, ComputeContext& context) {
    return NewtonDivide(a, b, true, context);
}

Limbs NewtonQuotient(const Limbs& a, const Limbs& b, ComputeContext& context) {
    return NewtonDivide(a, b, false, context).quotient;
}

Limbs Reciprocal(const Limbs& b, ComputeContext& context) {
    assert(b.size() >= 2 && b.back() >= kBase / 2);
    return ReciprocalOfTop(b.data(), b.size(), context);
}

QuotientRemainder DivMod(const Limbs& a, const Limbs& b, ComputeContext& context) {
    assert(!b.empty() && b.back() != 0 && (a.empty() || a.back() != 0));
    context.CheckCancelled();
    if (Compare(a, b) < 0) return {{}, CopyLimbs(a.data(), a.data() + a.size(), context)};
    if (b.size() == 1) return DivideByLimb(a, b[0], context);
    return b.size() < kDivisionNewtonThreshold ? SchoolbookDivMod(a, b, context)
                                               : NewtonDivMod(a, b, context);
}

Limbs Quotient(const Limbs& a, const Limbs& b, ComputeContext& context) {
    assert(!b.empty() && b.back() != 0 && (a.empty() || a.back() != 0));
    if (b.size() < kDivisionNewtonThreshold) return DivMod(a, b, context).quotient;
    context.CheckCancelled();
    return NewtonQuotient(a, b, context);
}

double DivisionWork(std::size_t na, std::size_t nb, bool remainder) {
    if (nb < 2 || na < nb) return 0;
    const std::size_t nq = QuotientLimbs(na, nb);
    if (nb < kDivisionNewtonThreshold) return Weights().rowLimb * static_cast<double>(nq * nb);
    const Blocks blocks = QuotientBlocks(nq, nb);
    const std::size_t k = blocks.Reciprocal();
    const TransformLoops loops = TransformLoops::Here();
    const Estimates estimates = PlanEstimates(nq, blocks, loops);
    // The top block, then blocks of one length: counted, not walked (a long quotient has millions).
    const auto estimateWork = [&](std::size_t m) {
        if (estimates.Kept(m, blocks)) return estimates.kept.ProductWork();
        return estimates.fine ? MultiplyWork(static_cast<double>(m + 3), static_cast<double>(k + 1))
                              : MultiplyWork(static_cast<double>(m + 2), static_cast<double>(m + 2));
    };
    const auto remainderWork = [&](std::size_t m) {
        const WrappedModulus wrap = BlockModulus(m, nb, loops);
        if (wrap.n == 0) return MultiplyWork(m, nb);
        return estimates.vKept.n != 0 ? KeptRemainderWork(wrap) : WrappedModulusWork(wrap, false);
    };
    const std::size_t below = (nq - estimates.top) / blocks.limbs;  // the blocks below the top one
    double work = ReciprocalWork(k) + (estimates.kept.n != 0 ? KeptTransformsWork(estimates.kept.n) : 0) +
                  (estimates.vKept.n != 0 ? KeptTransformsWork(estimates.vKept.n) : 0);
    for (const auto& [m, count] : {std::pair{estimates.top, std::size_t{1}}, std::pair{blocks.limbs, below}})
        work += static_cast<double>(count) * (estimateWork(m) + remainderWork(m) + ShortProductsWork(m, nb));
    // The quotient alone: the last block without its remainder, where its fine estimate decides it (but
    // about once in 10^8, or for an exact multiple).
    if (!remainder && estimates.fine) work -= remainderWork(below > 0 ? blocks.limbs : estimates.top);
    return work;
}

double DivisionPeakBytes(std::size_t na, std::size_t nb) {
    if (nb < 2 || na < nb) return 4.0 * static_cast<double>(na + 1);
    const DivisionBytes bytes = NewtonDivisionBytes(na, nb);
    return bytes.arena + bytes.beside;
}

}  // namespace engine
