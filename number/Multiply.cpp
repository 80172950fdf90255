// Multiplies by the method the plan (MultiplyPlan.h) takes: schoolbook, Karatsuba, slices or transforms.
#include "Multiply.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Karatsuba.h"
#include "MultiplyPlan.h"
#include "Schoolbook.h"

namespace engine {

namespace {

// Room for n limbs, huge pages advised where it is large.
Limbs Reserved(std::size_t n, const ComputeContext& context) {
    Limbs r;
    r.reserve(n);
    context.AdviseLarge(r.data(), n * sizeof(Limb));
    return r;
}

// Lays limbs onto x up to `end` limbs, copied from `from` or zeros where it is null, a piece at a time
// between checks for a cancel, report(len) after each piece: fresh memory is faulted in a piece at a time.
template <class Report>
void Lay(Limbs& x, std::size_t end, const Limb* from, const ComputeContext& context, Report report) {
    while (x.size() < end) {
        context.CheckCancelled();
        const std::size_t len = std::min(kCancelCheckInterval, end - x.size());
        if (from != nullptr) {
            x.insert(x.end(), from, from + len);
            from += len;
        } else {
            x.resize(x.size() + len);
        }
        report(len);
    }
}

void NoReport(std::size_t) {}

// A report for Lay: workPerLimb a limb on the context's progress, where it is above 0.
auto Reporting(ComputeContext& context, double workPerLimb) {
    return [&context, workPerLimb](std::size_t len) {
        if (workPerLimb > 0) context.AddWork(workPerLimb * static_cast<double>(len));
    };
}

}  // namespace

Limbs ZeroLimbs(std::size_t n, const ComputeContext& context) {
    Limbs r = Reserved(n, context);
    Lay(r, n, nullptr, context, NoReport);
    return r;
}

Limbs ZeroLimbs(std::size_t n, ComputeContext& context, double workPerLimb) {
    Limbs r = Reserved(n, context);
    Lay(r, n, nullptr, context, Reporting(context, n > kCancelCheckInterval ? workPerLimb : 0));
    return r;
}

double ResultFillWork(double limbs) {
    return limbs > static_cast<double>(kCancelCheckInterval) ? Weights().linear * limbs : 0;
}

Limbs CopyLimbs(const Limb* first, const Limb* last, const ComputeContext& context) {
    const auto n = static_cast<std::size_t>(last - first);
    Limbs r = Reserved(n, context);
    Lay(r, n, first, context, NoReport);
    return r;
}

Limbs CopyLimbs(const Limb* first, const Limb* last, ComputeContext& context, double workPerLimb) {
    const auto n = static_cast<std::size_t>(last - first);
    Limbs r = Reserved(n, context);
    Lay(r, n, first, context, Reporting(context, workPerLimb));
    return r;
}

namespace {

// r[0..n) = a ± b by `step` (AddN or SubN), the carry or borrow taken on by `propagate` (AddCarry or
// SubBorrow), a piece at a time between checks for a cancel.
template <Limb (*step)(Limb*, const Limb*, const Limb*, std::size_t),
          Limb (*propagate)(Limb*, std::size_t, Limb)>
Limb InPieces(Limb* r, const Limb* a, const Limb* b, std::size_t n, ComputeContext& context,
              double workPerLimb) {
    // Stays 0 or 1 between pieces: two pieces of len limbs plus a carry of 1 total less than
    // 2·B^len, and a borrow is bounded in the same way.
    Limb carry = 0;
    for (std::size_t at = 0; at < n; at += kCancelCheckInterval) {
        context.CheckCancelled();
        const std::size_t len = std::min(kCancelCheckInterval, n - at);
        carry = step(r + at, a + at, b + at, len) + propagate(r + at, len, carry);
        if (workPerLimb > 0) context.AddWork(workPerLimb * static_cast<double>(len));
    }
    return carry;
}

}  // namespace

Limb AddInPieces(Limb* r, const Limb* a, const Limb* b, std::size_t n, ComputeContext& context,
                 double workPerLimb) {
    return InPieces<AddN, AddCarry>(r, a, b, n, context, workPerLimb);
}

Limb SubtractInPieces(Limb* r, const Limb* a, const Limb* b, std::size_t n, ComputeContext& context,
                      double workPerLimb) {
    return InPieces<SubN, SubBorrow>(r, a, b, n, context, workPerLimb);
}

Limb MultiplyByWordInPieces(Limb* r, const Limb* a, std::size_t n, Limb w, ComputeContext& context,
                            double workPerLimb) {
    assert(w < kBase);
    Limb carry = 0;  // below w: a piece times w plus a carry below w leaves one below w
    for (std::size_t at = 0; at < n; at += kCancelCheckInterval) {
        context.CheckCancelled();
        const std::size_t len = std::min(kCancelCheckInterval, n - at);
        carry = MulSmall(r + at, a + at, len, w) + AddCarry(r + at, len, carry);
        if (workPerLimb > 0) context.AddWork(workPerLimb * static_cast<double>(len));
    }
    return carry;
}

Limbs ShiftedSum(const Limbs& base, std::size_t up, const Limbs& c, bool negative, ComputeContext& context,
                 double fillWork) {
    // The zeros below base, base, and the zeros above it, a piece at a time: the memory is faulted in
    // between the checks for a cancel and the reports.
    const std::size_t n = std::max(up + base.size(), c.size()) + 1;
    Limbs x = Reserved(n, context);
    const auto report = Reporting(context, fillWork);
    Lay(x, up, nullptr, context, report);
    Lay(x, up + base.size(), base.data(), context, report);
    Lay(x, n, nullptr, context, report);
    Limb carry = negative
                     ? SubtractInPieces(x.data(), x.data(), c.data(), c.size(), context, Weights().linear)
                     : AddInPieces(x.data(), x.data(), c.data(), c.size(), context, Weights().linear);
    const std::size_t rest = c.size();
    carry = negative ? SubBorrow(x.data() + rest, x.size() - rest, carry)
                     : AddCarry(x.data() + rest, x.size() - rest, carry);
    assert(carry == 0);
    Trim(x);
    return x;
}

void MultiplyInSlices(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t slice,
                      Limb* r, ComputeContext& context) {
    // The partial products are added into r, so it must start at zero.
    for (std::size_t at = 0; at < na + nb; at += kCancelCheckInterval) {
        context.CheckCancelled();
        std::fill(r + at, r + std::min(na + nb, at + kCancelCheckInterval), 0);
    }
    // One buffer, sized for a full slice, serves each round; a shorter last slice uses only its
    // first len + nb limbs.
    Limbs part = ZeroLimbs(slice + nb, context);
    for (std::size_t at = 0; at < na; at += slice) {
        const std::size_t len = std::min(slice, na - at);
        Multiply(a + at, len, b, nb, part.data(), context);
        // Neighbouring products overlap by nb limbs: with slice 4 and nb 4 they cover limbs 0 to
        // 7, then 4 to 11. After each round r holds b times the first at + len limbs of a.
        const Limb carry = AddN(r + at, r + at, part.data(), len + nb);
        AddCarry(r + at + len + nb, na - at - len, carry);
    }
}

namespace {

// r[0..n+4) as the wrapped products leave it (n >= 1): its top limbs folded back into r[0..n);
// r[n..n+4) left as they were.
void FoldTop(Limb* r, std::size_t n) {
    for (std::size_t i = n; i < n + 4; ++i) AddWrapped(r, n, (i - n) % n, r[i]);
}

// x[0..n) below B^n - 1: B^n - 1, which stands for 0 modulo B^n - 1 too, made 0.
void ZeroIfAllNines(Limb* x, std::size_t n) {
    if (std::all_of(x, x + n, [](Limb limb) { return limb == kBase - 1; })) std::fill(x, x + n, 0);
}

// r[0..n + h) = a·b modulo (B^n - 1)·B^h (4 <= h <= n, b == a for a²), from r[0..n + 4) as the wrapped
// products leave a·b modulo B^n - 1 and the product of a's and b's lowest h limbs: W = a·b modulo B^n - 1
// (taken below B^n - 1) and ℓ = a·b modulo B^h. B^n - 1 and B^h are coprime, M their product: P0 = W +
// H·(B^n - 1) with H = (W - ℓ) mod B^h is ≡ W modulo B^n - 1 and ≡ W - H = ℓ modulo B^h, and lies in
// [0, M): the one number there with both residues.
void AddLowLimbs(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, std::size_t h,
                 Limb* r, ComputeContext& context) {
    assert(h >= 4 && h <= n);
    FoldTop(r, n);  // r[n..n + 4) then hold H's lowest limbs, below
    ZeroIfAllNines(r, n);
    const bool square = a == b && na == nb;
    const std::size_t la = std::min(na, h), lb = square ? la : std::min(nb, h);
    Limbs low = ZeroLimbs(std::max(la + lb, h), context);
    Multiply(a, la, b, lb, low.data(), context);
    SubN(low.data(), r, low.data(), h);  // H, modulo B^h
    std::copy(low.data(), low.data() + h, r + n);
    // P0 = W + H·B^n - H.
    [[maybe_unused]] const Limb borrow = SubBorrow(r + h, n, SubN(r, r, low.data(), h));
    assert(borrow == 0);
    context.AddWork(2 * Weights().linear * static_cast<double>(n));
}

// P = a·b (na >= nb, b == a for a², na + nb = n + h, 4 <= h <= n, na <= n) into r[0..n + h), from its
// residues modulo B^n - 1 and B^h (AddLowLimbs): P lies below their product M too, as
// P <= (B^na - 1)(B^nb - 1) < B^(n+h) - B^na <= M (na >= h), so P = P0, the CRT's one solution there.
void WrappedAndLow(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, Limb* r,
                   ComputeContext& context) {
    assert(na >= nb && na + nb - n >= 4 && na <= n);
    a == b && na == nb ? NttSquareWrapped(a, na, n, r, context) : NttMultiplyWrapped(a, na, b, nb, n, r, context);
    AddLowLimbs(a, na, b, nb, n, na + nb - n, r, context);
}

// a·b modulo (B^n - 1)·B^h by b's transforms kept at n (b's limbs given again for the low product),
// 1 <= na <= n, 4 <= h <= n: as WrappedAndLowProduct, its wrapped product by the kept transforms.
Limbs WrappedAndLowProduct(const Limb* a, std::size_t na, const KeptTransforms& kept, const Limb* b,
                           std::size_t nb, std::size_t h, ComputeContext& context) {
    const std::size_t n = kept.Length();
    assert(na >= 1 && na <= n);
    Limbs r = ZeroLimbs(n + h, context, Weights().linear);
    kept.MultiplyWrapped(a, na, r.data(), context);
    AddLowLimbs(a, na, b, nb, n, h, r.data(), context);
    return r;
}

}  // namespace

void Multiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
              ComputeContext& context) {
    assert(!Overlaps(r, na + nb, a, na) && !Overlaps(r, na + nb, b, nb));
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    const bool square = a == b && na == nb;
    const MultiplyPlan plan = PlanMultiply(na, nb, square, TransformLoops::Of(context));
    switch (plan.method) {
        case MultiplyMethod::kZero:
            std::fill(r, r + na, 0);
            break;
        case MultiplyMethod::kSchoolbook:
            SchoolbookMultiply(a, na, b, nb, r);
            break;
        case MultiplyMethod::kKaratsuba:  // a much longer a goes in slices as long as b
        case MultiplyMethod::kKaratsubaOverTransforms:
            KaratsubaMultiply(a, na, b, nb, r, context);
            break;
        case MultiplyMethod::kSlices:
            MultiplyInSlices(a, na, b, nb, plan.slice, r, context);
            break;
        case MultiplyMethod::kSlicedTransform:
            NttMultiplySlices(a, na, b, nb, plan.slice, plan.transform, r, context);
            break;
        case MultiplyMethod::kWrappedAndLow:
            WrappedAndLow(a, na, b, nb, plan.wrapped, r, context);
            break;
        case MultiplyMethod::kTransform:
            square ? NttSquare(a, na, r, context) : NttMultiply(a, na, b, nb, r, context);
            break;
    }
}

Limbs Multiply(const Limbs& a, const Limbs& b, ComputeContext& context) {
    Limbs r = ZeroLimbs(a.size() + b.size(), context, Weights().linear);
    Multiply(a.data(), a.size(), b.data(), b.size(), r.data(), context);
    Trim(r);
    return r;
}

Limbs MultiplyHigh(const Limbs& a, const Limbs& b, std::size_t drop, ComputeContext& context) {
    const std::size_t na = std::max(a.size(), b.size()), nb = std::min(a.size(), b.size());
    const std::size_t length = na + nb;
    if (drop >= length) return {};
    Limbs r;
    const MultiplyPlan plan = PlanMultiply(na, nb, false, TransformLoops::Of(context), drop);
    if (plan.method == MultiplyMethod::kWrappedAndLow) {
        // The whole product in the memory of the result, its lower limbs then dropped.
        r = ZeroLimbs(length, context, Weights().linear);
        const Limbs& longer = a.size() >= b.size() ? a : b;
        const Limbs& shorter = a.size() >= b.size() ? b : a;
        WrappedAndLow(longer.data(), na, shorter.data(), nb, plan.wrapped, r.data(), context);
        r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(drop));
    } else if (plan.method == MultiplyMethod::kTransform) {
        r = ZeroLimbs(length - drop, context, Weights().linear);
        NttMultiplyHigh(a.data(), a.size(), b.data(), b.size(), drop, r.data(), context);
    } else {
        r = Multiply(a, b, context);
        r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(std::min(drop, r.size())));
    }
    Trim(r);
    return r;
}

Limbs MultiplyHighInSlices(const Limbs& a, const Limbs& b, std::size_t drop, std::size_t slices,
                           ComputeContext& context) {
    assert(slices >= 1 && slices <= kBase);
    // Pieces of b would average under two limbs, or there is nothing to cut, so the work goes to a
    // single product.
    if (slices == 1 || b.size() < 2 * slices || a.empty()) return MultiplyHigh(a, b, drop, context);
    // Rounded up, so at most `slices` pieces cover b: 10 limbs in 4 slices give lengths 3, 3, 3
    // and 1.
    const std::size_t na = a.size(), nb = b.size(), slice = (nb + slices - 1) / slices;
    if (drop >= na + nb) return {};
    // The sum from limb `low` up. Where drop <= slice, the first product's limbs below it are the
    // sum's own, as no other product reaches below slice: the sum is exact. Otherwise it keeps one
    // limb below drop and each product's limbs below that are dropped, each losing less than a unit
    // of that limb: the sum falls short of a·b/B^low by less than `slices` <= B units, and without
    // its lowest limb it is ⌊a·b/B^drop⌋ or one less.
    const std::size_t low = drop <= slice ? drop : drop - 1;
    Limbs sum = ZeroLimbs(na + nb - low, context);
    {
        Limbs part = ZeroLimbs(na + slice, context);
        for (std::size_t at = 0; at < nb; at += slice) {
            // skip counts this product's limbs that lie below `low`. With slice 3 and low 4, the
            // products at 0, 3 and 6 skip 4, 1 and 0 limbs and are added at limbs 0, 0 and 2 of
            // the sum.
            const std::size_t len = std::min(slice, nb - at), skip = at < low ? low - at : 0;
            // The product lies wholly below `low`, so computing it would add nothing to the sum.
            if (skip >= na + len) continue;
            Multiply(a.data(), na, b.data() + at, len, part.data(), context);
            const std::size_t to = at + skip - low, count = na + len - skip;
            const Limb carry = AddInPieces(sum.data() + to, sum.data() + to, part.data() + skip, count, context);
            AddCarry(sum.data() + to + count, sum.size() - to - count, carry);
        }
    }
    // Drops the extra low limb if one was kept; drop - low is 0 or 1.
    sum.erase(sum.begin(), sum.begin() + static_cast<std::ptrdiff_t>(drop - low));
    Trim(sum);
    return sum;
}

Limbs LowSquare(const Limbs& a, std::size_t w, std::size_t pieces, ComputeContext& context) {
    assert(w >= 1 && pieces >= 1);
    // Limbs of a from w up are multiples of B^w and cannot affect the result, so only the first
    // `size` limbs are cut into pieces.
    const std::size_t size = std::min(a.size(), w), piece = (w + pieces - 1) / pieces;
    // The length is 0 past the end, which is what stops both loops below: size 5 with piece 2
    // gives 2, 2, 1, 0.
    const auto length = [&](std::size_t i) { return i * piece < size ? std::min(piece, size - i * piece) : 0; };
    Limbs square = ZeroLimbs(w, context), part = ZeroLimbs(2 * piece, context);
    // r_i·r_j lands at (i + j)·piece, once for i = j and twice otherwise; what passes w is ≡ 0.
    for (std::size_t i = 0; length(i) > 0; ++i)
        for (std::size_t j = i; length(j) > 0 && (i + j) * piece < w; ++j) {
            const std::size_t at = (i + j) * piece, count = std::min(length(i) + length(j), w - at);
            // For i = j both pointers and lengths agree, so Multiply sees a square.
            Multiply(a.data() + i * piece, length(i), a.data() + j * piece, length(j), part.data(), context);
            for (int times = i == j ? 1 : 2; times > 0; --times) {
                const Limb carry = AddInPieces(square.data() + at, square.data() + at, part.data(), count, context);
                // A carry out of limb w - 1 is discarded on purpose: it is a multiple of B^w.
                AddCarry(square.data() + at + count, w - at - count, carry);
            }
        }
    // Keeps exactly w limbs, zero top limbs included, unlike the trimmed products above.
    return square;
}

Limbs Square(const Limbs& a, ComputeContext& context) { return Multiply(a, a, context); }

Limbs MultiplyByWord(const Limbs& a, std::uint32_t w, ComputeContext& context, double workPerLimb) {
    if (w >= kBase) return Multiply(a, FromSmall(w), context);
    Limbs r = Reserved(a.size() + 1, context);
    Limb carry = 0;  // below w: a piece times w plus a carry below w leaves one below w
    for (std::size_t at = 0; at < a.size(); at += kCancelCheckInterval) {
        context.CheckCancelled();
        const std::size_t len = std::min(kCancelCheckInterval, a.size() - at);
        r.resize(at + len);  // faulted in a piece at a time, between the reports
        carry = MulSmall(r.data() + at, a.data() + at, len, w) + AddCarry(r.data() + at, len, carry);
        if (workPerLimb > 0) context.AddWork(workPerLimb * static_cast<double>(len));
    }
    r.push_back(carry);
    Trim(r);
    return r;
}

void AddWrapped(Limb* x, std::size_t n, std::size_t at, Limb c) {
    assert(at < n);
    // Modulo B^n - 1, B^n is 1, so a carry out of the top comes back in at limb 0. Adding 1 to
    // {999999999, 999999999} leaves {0, 0} and a carry, and the next pass ends with {1, 0}. The
    // addend c must be below kBase, as AddCarry requires.
    for (Limb carry = AddCarry(x + at, n - at, c); carry != 0;) carry = AddCarry(x, n, carry);
}

namespace {

// r[0..n+4) as the wrapped products leave it, its top limbs folded back: n limbs.
Limbs Folded(Limbs r, std::size_t n) {
    FoldTop(r.data(), n);
    r.resize(n);
    return r;
}

}  // namespace

Limbs WrappedProduct(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                     ComputeContext& context) {
    Limbs r = ZeroLimbs(n + 4, context, Weights().linear);
    b ? NttMultiplyWrapped(a, na, b, nb, n, r.data(), context)
      : NttSquareWrapped(a, na, n, r.data(), context);
    return Folded(std::move(r), n);
}

Limbs WrappedProduct(const Limb* a, std::size_t na, const KeptTransforms& b, ComputeContext& context) {
    Limbs r = ZeroLimbs(b.Length() + 4, context, Weights().linear);
    b.MultiplyWrapped(a, na, r.data(), context);
    return Folded(std::move(r), b.Length());
}

Limbs MultiplyHigh(const Limbs& a, const KeptTransforms& b, std::size_t drop, ComputeContext& context) {
    const std::size_t length = a.size() + b.FactorLimbs();
    if (a.empty() || drop >= length) return {};
    Limbs r = ZeroLimbs(length - drop, context, Weights().linear);
    b.MultiplyHigh(a.data(), a.size(), drop, r.data(), context);
    Trim(r);
    return r;
}

Limbs MultiplyHigh(const Limbs& a, const KeptTransforms& b, const Limbs& limbs, std::size_t drop,
                   ComputeContext& context) {
    assert(limbs.size() == b.FactorLimbs());
    if (a.empty() || b.Fits(a.size())) return MultiplyHigh(a, b, drop, context);
    const std::size_t n = b.Length(), length = a.size() + limbs.size();
    if (drop >= length) return {};
    // As WrappedAndLow: the product lies below (B^n - 1)·B^h, the one number there with both residues.
    const std::size_t h = std::max<std::size_t>(4, length - n);
    assert(a.size() <= n && h <= n && h <= std::max(a.size(), limbs.size()));
    Limbs r = WrappedAndLowProduct(a.data(), a.size(), b, limbs.data(), limbs.size(), h, context);
    r.erase(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(drop));
    Trim(r);
    return r;
}

namespace {

// x modulo B^n - 1 (nx > n), n limbs below B^n: as B^n ≡ 1, x's pieces of n limbs added up, each
// carry out of the top coming back in at the bottom.
// f[0..n) += rest[0..count) modulo B^n - 1, n limbs at a time (rest does not overlap f).
void AddFolded(Limb* f, std::size_t n, const Limb* rest, std::size_t count, ComputeContext& context) {
    for (std::size_t at = 0; at < count; at += n) {
        const std::size_t len = std::min(n, count - at);
        const Limb carry = AddInPieces(f, f, rest + at, len, context, Weights().linear);
        if (carry != 0) AddWrapped(f, n, len % n, carry);
    }
}

Limbs FoldedOperand(const Limb* x, std::size_t nx, std::size_t n, ComputeContext& context) {
    Limbs f = CopyLimbs(x, x + n, context, Weights().linear);
    AddFolded(f.data(), n, x + n, nx - n, context);
    return f;
}

// x[0..n) = B^n - 1 - x[0..n), a piece at a time, each reported.
void Complement(Limb* x, std::size_t n, ComputeContext& context) {
    for (std::size_t at = 0; at < n; at += kCancelCheckInterval) {
        context.CheckCancelled();
        const std::size_t end = std::min(n, at + kCancelCheckInterval);
        for (std::size_t i = at; i < end; ++i) x[i] = kBase - 1 - x[i];
        context.AddWork(Weights().linear * static_cast<double>(end - at));
    }
}

// x[0..n) += t·B^at modulo B^n - 1 (x below B^n, t[0..nt) any number, at < n), in runs that stop at
// the top, each reported.
void AddWrappedRuns(Limb* x, std::size_t n, const Limb* t, std::size_t nt, std::size_t at,
                    ComputeContext& context) {
    for (std::size_t i = 0, p = at; i < nt;) {
        context.CheckCancelled();
        const std::size_t run = std::min({nt - i, n - p, kCancelCheckInterval});
        AddWrapped(x, n, (p + run) % n, AddN(x + p, x + p, t + i, run));
        context.AddWork(Weights().linear * static_cast<double>(run));
        i += run;
        p = (p + run) % n;
    }
}

}  // namespace

Limbs WrappedAndLowProduct(const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                           const WrappedModulus& m, ComputeContext& context) {
    const std::size_t n = m.n, h = m.low;
    assert(h >= 4 && h <= n && na >= 1 && (b == nullptr || nb >= 1));
    Limbs foldedA, foldedB;
    if (na > n) foldedA = FoldedOperand(a, na, n, context);
    if (b != nullptr && nb > n) foldedB = FoldedOperand(b, nb, n, context);
    const Limb* wa = na > n ? foldedA.data() : a;
    const Limb* wb = b != nullptr && nb > n ? foldedB.data() : b;
    Limbs r = ZeroLimbs(n + h, context, Weights().linear);
    b != nullptr ? NttMultiplyWrapped(wa, std::min(na, n), wb, std::min(nb, n), n, r.data(), context)
                 : NttSquareWrapped(wa, std::min(na, n), n, r.data(), context);
    Free(foldedA);
    Free(foldedB);
    AddLowLimbs(a, na, b != nullptr ? b : a, b != nullptr ? nb : na, n, h, r.data(), context);
    return r;
}

Limbs WrappedAndLowSquare(Limbs x, const WrappedModulus& m, ComputeContext& context) {
    const std::size_t n = m.n, h = m.low, nx = x.size();
    assert(h >= 4 && h <= n && nx >= 1);
    const Limbs low = CopyLimbs(x.data(), x.data() + std::min(nx, h), context, Weights().linear);
    if (nx > n) AddFolded(x.data(), n, x.data() + n, nx - n, context);  // x modulo B^n - 1, in place
    Limbs r = ZeroLimbs(n + h, context, Weights().linear);
    NttSquareWrapped(x.data(), std::min(nx, n), n, r.data(), context);
    Free(x);
    AddLowLimbs(low.data(), low.size(), low.data(), low.size(), n, h, r.data(), context);
    return r;
}

Signed WrappedAndLowDifference(const Limb* t, std::size_t nt, std::size_t shift, Limbs s,
                               const WrappedModulus& m, ComputeContext& context) {
    // Modulo M = (B^n - 1)·B^h (h = m.low) a number is D_low + B^h·D_high, D_low below B^h and D_high
    // modulo B^n - 1. First -s: D_low = -s_low modulo B^h, D_high = -s_high - [s_low != 0]; then t·B^shift
    // added, its limbs below h into D_low (a carry out of it going into D_high), the others into D_high
    // at their places modulo n, as B^n ≡ 1 there.
    const std::size_t n = m.n, h = m.low;
    assert(s.size() == n + h && h >= 1 && h <= n);
    Limb* high = s.data() + h;
    Complement(s.data(), h, context);
    const bool borrow = AddCarry(s.data(), h, 1) == 0;                // s_low == 0 carries out: D_low = 0
    Complement(high, n, context);                                     // ≡ -s_high, below B^n
    if (borrow && SubBorrow(high, n, 1) != 0) SubBorrow(high, n, 1);  // 0 - 1 ≡ B^n - 2
    std::size_t i = 0;
    if (shift < h && nt > 0) {
        const std::size_t run = std::min(nt, h - shift);
        const Limb carry =
            AddCarry(s.data() + shift + run, h - shift - run,
                     AddInPieces(s.data() + shift, s.data() + shift, t, run, context, Weights().linear));
        if (carry != 0) AddWrapped(high, n, 0, carry);
        i = run;
    }
    if (i < nt) AddWrappedRuns(high, n, t + i, nt - i, (shift + i - h) % n, context);  // shift + i >= h
    ZeroIfAllNines(high, n);
    // D in [0, M); from B^(n+h)/2 up it stands for D - M < 0, whose magnitude is
    // B^h·(B^n - 1 - D_high) - D_low.
    const bool negative = s.back() >= kBase / 2;
    if (negative) {
        Complement(high, n, context);
        if (std::any_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(h),
                        [](Limb limb) { return limb != 0; })) {
            Complement(s.data(), h, context);
            AddCarry(s.data(), h, 1);  // B^h - D_low, below B^h as D_low > 0
            [[maybe_unused]] const Limb below = SubBorrow(high, n, 1);
            assert(below == 0);
        }
    }
    Trim(s);
    return {negative, std::move(s)};
}

Signed WrappedModulusDifference(const Limb* t, std::size_t nt, std::size_t shift, const Limb* a, std::size_t na,
                                const Limb* b, std::size_t nb, const WrappedModulus& m, ComputeContext& context) {
    if (m.low != 0)
        return WrappedAndLowDifference(t, nt, shift, WrappedAndLowProduct(a, na, b, nb, m, context), m, context);
    return WrappedDifference(t, nt, shift, WrappedProduct(a, na, b, nb, m.n, context), context);
}

KeptTransforms KeepWrapped(const Limb* b, std::size_t nb, const WrappedModulus& m, ComputeContext& context) {
    if (nb <= m.n) return KeptTransforms(b, nb, m.n, context);
    const Limbs folded = FoldedOperand(b, nb, m.n, context);
    return KeptTransforms(folded.data(), m.n, m.n, context);
}

Signed WrappedModulusDifference(const Limb* t, std::size_t nt, std::size_t shift, const Limb* a,
                                std::size_t na, const KeptTransforms& kept, const Limb* b, std::size_t nb,
                                const WrappedModulus& m, ComputeContext& context) {
    assert(kept.Length() == m.n && na >= 1 && na <= m.n);
    if (m.low == 0) return WrappedDifference(t, nt, shift, WrappedProduct(a, na, kept, context), context);
    return WrappedAndLowDifference(t, nt, shift, WrappedAndLowProduct(a, na, kept, b, nb, m.low, context), m,
                                   context);
}

Signed WrappedDifference(const Limb* t, std::size_t nt, std::size_t shift, Limbs s, ComputeContext& context) {
    const std::size_t n = s.size();
    assert(n >= 1);
    // B^n - 1 - s ≡ -s, then t's limbs added from limb shift mod n on.
    Complement(s.data(), n, context);
    AddWrappedRuns(s.data(), n, t, nt, shift % n, context);
    // s in [0, B^n - 1], B^n - 1 standing for 0 too; from B^n/2 up it stands for s - (B^n - 1) < 0.
    const bool negative = s.back() >= kBase / 2;
    if (negative) Complement(s.data(), n, context);
    Trim(s);
    return {negative, std::move(s)};
}

}  // namespace engine
