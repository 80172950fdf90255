// Fixed-point Newton iterations in base 10^9, doubling the limbs each step, and the exact last digit.
#include "SquareRoot.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "ComputeContext.h"
#include "Convolution.h"
#include "DecimalText.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "Thresholds.h"
#include "TransformScratch.h"

namespace engine {

namespace {

// Largest root error, in units of the last limb, that the truncation check
// allows for; the iterations stay within a few units.
constexpr std::uint64_t kRootErrorBound = 1'000'000;

UInt128 ToU128(const Limbs& a) {
    UInt128 x = 0;
    for (std::size_t i = a.size(); i-- > 0;) x = x * kBase + a[i];
    return x;
}

// value·B^shift - s, worked out in s's own memory: s is a square close to
// value·B^shift, so the difference is short and its magnitude gets a vector of its own.
Signed ScaledMinus(std::uint32_t value, std::size_t shift, Limbs s, ComputeContext& context) {
    const Limbs t = FromSmall(value);
    Trim(s);
    int order = s.size() < shift + t.size() ? -1 : s.size() > shift + t.size() ? 1 : 0;
    if (order == 0) order = CompareN(s.data() + shift, t.data(), t.size());
    if (order == 0)
        order = std::any_of(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(shift),
                            [](Limb l) { return l != 0; });
    s.resize(std::max(s.size(), shift + t.size()), 0);
    context.CheckCancelled();
    if (order > 0) {  // s - t·B^shift
        const Limb borrow = SubN(s.data() + shift, s.data() + shift, t.data(), t.size());
        SubBorrow(s.data() + shift + t.size(), s.size() - shift - t.size(), borrow);
    } else {  // t·B^shift - s: the complement of the low part, then the high part
        Limb borrow = 0;
        for (std::size_t i = 0; i < shift; ++i) {
            if (i % kCancelCheckInterval == 0) context.CheckCancelled();
            const Limb subtrahend = s[i] + borrow;
            borrow = subtrahend != 0;
            s[i] = borrow ? kBase - subtrahend : 0;
        }
        SubN(s.data() + shift, t.data(), s.data() + shift, t.size());  // s's top <= t here
        SubBorrow(s.data() + shift, t.size(), borrow);                 // cannot borrow out: s <= t·B^shift
    }
    Trim(s);
    return {order > 0, CopyLimbs(s.data(), s.data() + s.size(), context)};
}

// x[0..n) times f modulo B^n - 1 (f < 2^32, n >= 2), in place.
void MultiplyWrapped(Limb* x, std::size_t n, std::uint32_t f, ComputeContext& context) {
    const Limb f0 = f % kBase, f1 = f / kBase;
    Limbs rotated;  // x·B: its top limb comes round to the bottom
    if (f1 != 0) {
        rotated = ZeroLimbs(n, context);
        rotated[0] = x[n - 1];
        std::copy(x, x + n - 1, rotated.begin() + 1);
    }
    AddWrapped(x, n, 0, MultiplyByWordInPieces(x, x, n, f0, context, Weights().linear));
    if (f1 != 0) {
        AddWrapped(rotated.data(), n, 0, MulSmall(rotated.data(), rotated.data(), n, f1));
        AddWrapped(x, n, 0, AddN(x, x, rotated.data(), n));
    }
    if (f1 != 0) context.AddWork(Weights().linear * static_cast<double>(2 * n));
}

// The modulus of a Newton step's difference at `scale` limbs: the difference is below B^(scale+2)/2
// (the iterates err by a few units, far below the 10^12 this allows) and its operand has at most
// scale + 1 limbs, so a modulus of scale + 3 limbs holds it: B^n - 1, or (B^n - 1)·B^low for the
// transform length n just below where that is less work (WrappedModulusFor).
WrappedModulus StepModulus(std::size_t scale, TransformLoops loops) {
    return WrappedModulusFor(scale + 3, true, loops);
}
// The limbs of its square as the step lays them down (WrappedProduct's n + 4, or n + low).
std::size_t StepSquareLimbs(const WrappedModulus& m) { return m.low != 0 ? m.n + m.low : m.n + 4; }

// s times f modulo m, in place: s as WrappedProduct (n limbs) or WrappedAndLowProduct (n + low) leaves
// it. Modulo (B^n - 1)·B^low, s = s_low + B^low·s_high: f·s_low's carry out of the low limbs (below f)
// joins f·s_high modulo B^n - 1.
void MultiplyModulo(Limbs& s, std::uint32_t f, const WrappedModulus& m, ComputeContext& context) {
    if (m.low == 0) return MultiplyWrapped(s.data(), s.size(), f, context);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < m.low; ++i) {
        const std::uint64_t t = std::uint64_t{s[i]} * f + carry;  // < 2^32·10^9 + 2^32
        s[i] = static_cast<Limb>(t % kBase);
        carry = t / kBase;
    }
    context.AddWork(Weights().linear * static_cast<double>(m.low));
    Limb* high = s.data() + m.low;
    MultiplyWrapped(high, m.n, f, context);
    AddWrapped(high, m.n, 0, static_cast<Limb>(carry % kBase));
    AddWrapped(high, m.n, 1, static_cast<Limb>(carry / kBase));
}

// Whether a Newton step at `scale` limbs takes its difference from a wrapped square: where the whole
// square would be a transform, and the wrapped one is within the longest.
bool Wraps(std::size_t scale) { return 2 * scale + 2 >= kNttThreshold && scale + 3 <= kNttMaxLength; }

// t·B^shift - f·s for s = x² modulo m as the step's square leaves it.
Signed DifferenceOfSquare(std::uint32_t t, std::size_t shift, Limbs s, std::uint32_t f,
                          const WrappedModulus& m, ComputeContext& context) {
    if (f != 1) MultiplyModulo(s, f, m, context);
    const Limb target[2] = {static_cast<Limb>(t % kBase), static_cast<Limb>(t / kBase)};
    return m.low != 0 ? WrappedAndLowDifference(target, 2, shift, std::move(s), m, context)
                      : WrappedDifference(target, 2, shift, std::move(s), context);
}

// t·B^shift - f·x² (x <= B^(scale+1)), known to lie within ±B^(scale+2)/2: where Wraps(scale),
// from x² modulo StepModulus(scale), one wrapped square at about half the length of the whole
// square's transform (beside a square of x's lowest limbs where the modulus has them, x folded to n
// limbs into a copy).
Signed Difference(std::uint32_t t, std::size_t shift, const Limbs& x, std::uint32_t f, std::size_t scale,
                  ComputeContext& context) {
    if (!Wraps(scale)) return ScaledMinus(t, shift, MultiplyByWord(Square(x, context), f, context), context);
    const WrappedModulus m = StepModulus(scale, TransformLoops::Of(context));
    assert(!x.empty() && x.size() <= scale + 1 && m.n + m.low >= scale + 3);
    return DifferenceOfSquare(t, shift,
                              m.low != 0 ? WrappedAndLowProduct(x.data(), x.size(), nullptr, 0, m, context)
                                         : WrappedProduct(x.data(), x.size(), nullptr, 0, m.n, context),
                              f, m, context);
}
// The same with x consumed: folded in its own memory (the last step's a = v·z, as long as the root).
Signed Difference(std::uint32_t t, std::size_t shift, Limbs&& x, std::uint32_t f, std::size_t scale,
                  ComputeContext& context) {
    const WrappedModulus m = Wraps(scale) ? StepModulus(scale, TransformLoops::Of(context)) : WrappedModulus{};
    if (m.low == 0) return Difference(t, shift, static_cast<const Limbs&>(x), f, scale, context);
    assert(!x.empty() && x.size() <= scale + 1);
    return DifferenceOfSquare(t, shift, WrappedAndLowSquare(std::move(x), m, context), f, m, context);
}

// a[0..n) = (remainder·B^n + a) / d in place, by DivideByFactorOfBase<D> where d is one of the Ds
// (a divisor the compiler knows), else by DivSmall; returns the remainder.
template <Limb... Ds>
Limb DivideInPlace(Limb* a, std::size_t n, Limb d, Limb remainder) {
    Limb left = 0;
    const bool known = ((d == Ds && (left = DivideByFactorOfBase<Ds>(a, a, n, remainder), true)) || ...);
    return known ? left : DivSmall(a, a, n, d, remainder);
}

// a = a / d (d = 2 or a power of ten, or any d < kBase), top piece first, between
// checks for a cancel; returns the remainder.
Limb Divide(Limbs& a, Limb d, ComputeContext& context) {
    Limb remainder = 0;
    for (std::size_t end = a.size(); end > 0;) {
        context.CheckCancelled();
        const std::size_t begin = end > kCancelCheckInterval ? end - kCancelCheckInterval : 0;
        Limb* piece = a.data() + begin;
        const std::size_t n = end - begin;
        remainder = DivideInPlace<2, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000>(piece, n, d,
                                                                                                 remainder);
        context.AddWork(Weights().linear * static_cast<double>(n));
        end = begin;
    }
    Trim(a);
    return remainder;
}

// ⌊factor·d / (2·B^down)⌋: a Newton correction at a coarser scale, from `slices` products (in more than
// one, possibly one less: a unit more of the root's error, which kRootErrorBound leaves room for).
Limbs Correction(const Limbs& factor, const Limbs& d, std::size_t down, ComputeContext& context,
                 std::size_t slices = 1) {
    Limbs correction = MultiplyHighInSlices(factor, d, down, slices, context);
    Divide(correction, 2, context);
    return correction;
}

// The scale a Newton step to k limbs starts from (k > 2). 2h >= k + 1 keeps the
// error of the step within a unit or two; h = 2 is answered exactly.
std::size_t NewtonStart(std::size_t k) { return k == 3 ? 2 : (k + 1) / 2 + 1; }

// Limbs of the fraction, 18 to 26 guard digits included, and the scale of the inverse root.
std::size_t FractionLimbs(std::size_t places) { return (places + 18 + kLimbDigits - 1) / kLimbDigits; }
std::size_t InverseRootScale(std::size_t places) { return (FractionLimbs(places) + 1) / 2 + 1; }
// The limbs the last product, z·e, drops (Correction's `down`).
std::size_t LastProductDrop(std::size_t places) {
    return 3 * InverseRootScale(places) - FractionLimbs(places);
}
// The last product's slices, the length of one slice of e (of at most k + 1 limbs), and of one
// slice's product (z by a slice of e).
std::size_t LastProductSlices(RootMemory memory) {
    return memory == RootMemory::kFast ? 1 : memory == RootMemory::kLean ? kLeanSlices : kLeanestSlices;
}
std::size_t SliceLength(std::size_t k, RootMemory memory) {
    return (k + LastProductSlices(memory)) / LastProductSlices(memory);
}
std::size_t SliceProductLength(std::size_t k, RootMemory memory) { return k + SliceLength(k, memory); }
// The scratch of the last product, or of one of its slices, as the plan takes it.
MultiplyBytes LastProductScratch(std::size_t places, RootMemory memory) {
    const std::size_t k = InverseRootScale(places);
    if (memory != RootMemory::kFast) return MultiplyScratch(k, SliceLength(k, memory));
    return MultiplyScratch(k, k + 1, LastProductDrop(places));
}

// The arena of a Newton step's difference at `scale` limbs: its wrapped square's (or its low square's,
// where longer), or its whole square's.
double DifferenceArena(std::size_t scale) {
    if (!Wraps(scale)) return MultiplyScratch(scale + 1, scale + 1).arena;
    const WrappedModulus m = StepModulus(scale, TransformLoops::Here());
    const double wrapped = 4.0 * static_cast<double>(WrappedScratchWords(m.n, true));
    return m.low != 0 ? std::max(wrapped, MultiplyScratch(m.low, m.low).arena) : wrapped;
}

// The largest arena of the Newton steps to the inverse root of k limbs (a difference and a product
// each, from h = NewtonStart(scale) limbs, e of h + 2 at most) and of the last step's difference: the
// context's arena grows to each and stays. Where the transforms' lengths round up unevenly, a step
// before the last may take the most.
double StepsArena(std::size_t k) {
    double arena = DifferenceArena(k);
    for (std::size_t scale = k; scale > 2; scale = NewtonStart(scale)) {
        const std::size_t h = NewtonStart(scale);
        arena = std::max({arena, DifferenceArena(h), MultiplyScratch(h, h + 2, 3 * h - scale).arena});
    }
    return arena;
}

// The transform work of a Newton step's difference and its product, at `scale` limbs, the product
// in slices as `memory` takes the last one.
double StepWork(std::size_t scale, RootMemory memory = RootMemory::kFast) {
    const double square = Wraps(scale) ? WrappedModulusWork(StepModulus(scale, TransformLoops::Here()), true)
                                       : TransformWork(2 * scale + 2, true);
    if (memory == RootMemory::kFast) return square + TransformWork(SliceProductLength(scale, memory), false);
    return square +
           static_cast<double>(LastProductSlices(memory)) *
               MultiplyWork(static_cast<double>(scale), static_cast<double>(SliceLength(scale, memory)));
}

// The linear passes of a Newton step from h limbs to k, which report their work as they go: the wrapped
// square's result laid down (n limbs), times the value and complemented (once more for a negative
// difference, about every other step); the correction's product laid down and halved (about k - h
// limbs); the shifted sum laid down (k limbs) with the correction added.
double StepPassesWork(std::size_t h, std::size_t k) {
    if (!Wraps(h)) return 0;  // short steps, below the transforms
    const WrappedModulus m = StepModulus(h, TransformLoops::Here());
    const auto n = static_cast<double>(m.n + m.low);
    const auto c = static_cast<double>(k - h + 2);
    return ResultFillWork(n + 4) + ResultFillWork(c) +
           Weights().linear * (2.5 * n + 2 * c + static_cast<double>(k + 2));
}

// The same for the last step (Karp–Markstein), to the fraction's F limbs from z of k: a = v·z and the
// difference's wrapped square (laid down and complemented), lean its copy, the correction halved, a
// again and the shifted sum laid down (F limbs) with the correction added, the root's copy and its
// division by a power of ten.
double LastStepPassesWork(std::size_t places, RootMemory memory) {
    const std::size_t k = InverseRootScale(places);
    const auto fraction = static_cast<double>(FractionLimbs(places)), c = fraction - static_cast<double>(k);
    const WrappedModulus m = Wraps(k) ? StepModulus(k, TransformLoops::Here()) : WrappedModulus{};
    const double n = static_cast<double>(m.n + m.low);
    return ResultFillWork(n + 4) + (memory == RootMemory::kFast ? ResultFillWork(c) : 0) +
           Weights().linear *
               (2.0 * static_cast<double>(k) + 1.5 * n +
                (memory == RootMemory::kFast ? 0 : static_cast<double>(k)) + 2 * c + 3 * fraction);
}

// The work ahead: a difference and a product per Newton step, and in the last step, with their passes.
double WorkFromScale(std::size_t k, RootMemory memory) {
    double work = 0;
    for (std::size_t scale = k; scale > 2; scale = NewtonStart(scale))
        work += StepWork(NewtonStart(scale)) + StepPassesWork(NewtonStart(scale), scale);
    return work + StepWork(k, memory);
}

}  // namespace

std::uint64_t IntegerSqrt(UInt128 x) {
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(x)));
    while (UInt128{r} * r > x) --r;
    while (UInt128{r + 1} * (r + 1) <= x) ++r;
    return r;
}

double SquareRootPeakBytes(std::size_t places, RootMemory memory) {
    // The last product z·e (k limbs by k + 1), its scratch as its plan takes it; beside it z, e,
    // the product's 2k + 1 limbs but those it drops (which its scratch counts where it holds them)
    // and the k limbs kept. In slices, beside z (k + 1 limbs at most)
    // and e, the sum from one limb below the drop and one slice's product (MultiplyHighInSlices).
    // Before it, the last step's difference: its square's limbs (StepSquareLimbs) beside z and a = v·z
    // (folded in its own memory where the modulus has low limbs, its lowest low limbs copied apart
    // for the low square, whose product of 2·low limbs follows), and the largest arena so far
    // (StepsArena), kept into the last product unless the root is lean. e keeps the memory of the
    // difference it came from, unless the root is lean.
    const std::size_t k = InverseRootScale(places);
    const MultiplyBytes last = LastProductScratch(places, memory);
    const double arena = StepsArena(k);
    if (!Wraps(k)) return std::max(last.arena, arena) + last.rest + 4.0 * static_cast<double>(5 * k);
    const WrappedModulus m = StepModulus(k, TransformLoops::Here());
    const std::size_t square = StepSquareLimbs(m);
    const double beside =
        m.low != 0 ? 4.0 * static_cast<double>(3 * m.low) + MultiplyScratch(m.low, m.low).rest : 0;
    // Lean: z and e, the sum of 2k + 2 - (drop - 1) limbs, and a slice's product one longer than
    // SliceProductLength for a z of k + 1 limbs.
    const std::size_t lean =
        2 * (k + 1) + (2 * k + 3 - LastProductDrop(places)) + SliceProductLength(k, memory) + 1;
    const double product =
        last.arena + last.rest +
        4.0 * static_cast<double>(memory != RootMemory::kFast ? lean
                                                              : 4 * k + square - LastProductDrop(places));
    const double difference = arena + 4.0 * static_cast<double>(square + 2 * k + 1) + beside;
    return memory != RootMemory::kFast ? std::max(product, difference)
                                       : std::max(product + std::max(0.0, arena - last.arena), difference);
}

double SquareRootWork(std::size_t places, RootMemory memory) {
    return WorkFromScale(InverseRootScale(places), memory) + LastStepPassesWork(places, memory) +
           Weights().decimal * static_cast<double>(FractionLimbs(places));
}

Limbs InverseSquareRoot(std::uint32_t value, std::size_t k, ComputeContext& context) {
    assert(value >= 1 && k >= 1);
    if (k <= 2) {
        // ⌊B^k/√v⌋ = ⌊√⌊B^2k/v⌋⌋, within 128 bits.
        UInt128 square = 1;
        for (std::size_t i = 0; i < 2 * k; ++i) square *= kBase;
        return FromSmall(IntegerSqrt(square / value));
    }
    // One step from h limbs to k: z' = z + z·(1 - v·z²)/2 squares the relative error.
    const std::size_t h = NewtonStart(k);
    const Limbs z = InverseSquareRoot(value, h, context);
    const Signed e = Difference(1, 2 * h, z, value, h, context);
    return ShiftedSum(z, k - h, Correction(z, e.magnitude, 3 * h - k, context), e.negative, context,
                      Weights().linear);
}

Limbs ScaledSquareRoot(std::uint32_t value, std::size_t places, ComputeContext& context, RootMemory memory) {
    assert(value >= 1);
    // X ≈ √v·B^F with at least 18 guard digits below the places asked for.
    const std::size_t fraction = FractionLimbs(places);
    const std::size_t k = InverseRootScale(places);
    context.SetWorkTotal(SquareRootWork(places, memory));
    // The arena at the size of the last product at once: it is mapped and faulted in once.
    // (Lean, the last step's difference takes a larger one first.)
    if (const double arena = LastProductScratch(places, memory).arena; arena > 0 && memory == RootMemory::kFast)
        context.Scratch().Arena(static_cast<std::size_t>(arena / 4));
    Limbs z = InverseSquareRoot(value, k, context);
    // Karp–Markstein: a = v·z ≈ √v·B^k, then x = a + z·(v - a²)/2 at twice the precision.
    // a is made again after the last product rather than kept through it.
    Signed e = Difference(value, 2 * k, MultiplyByWord(z, value, context, Weights().linear), 1, k, context);
    // Lean, the difference's wrapped square gives its arena back, the slices' products taking less,
    // and e goes to memory of its own length.
    if (memory != RootMemory::kFast) {
        context.ReleaseScratch();
        e.magnitude =
            CopyLimbs(e.magnitude.data(), e.magnitude.data() + e.magnitude.size(), context, Weights().linear);
    }
    const Limbs correction =
        Correction(z, e.magnitude, LastProductDrop(places), context, LastProductSlices(memory));
    const bool negative = e.negative;
    Free(e.magnitude);
    context.ReleaseScratch();  // the products are done but for a rare squaring check
    Limbs x = ShiftedSum(MultiplyByWord(z, value, context, Weights().linear), fraction - k, correction,
                         negative, context, Weights().linear);
    Free(z);

    // R = ⌊X / 10^guard⌋ is the answer unless X lies within the error bound of a
    // multiple of 10^guard; then R is settled by squaring.
    const std::size_t guard = kLimbDigits * fraction - places;  // 18 to 26 digits
    Limbs r = CopyLimbs(x.data() + std::min(x.size(), guard / kLimbDigits), x.data() + x.size(), context,
                        Weights().linear);
    Limb tenPower = 1;
    for (std::size_t i = 0; i < guard % kLimbDigits; ++i) tenPower *= 10;
    Divide(r, tenPower, context);

    UInt128 modulus = 1;
    for (std::size_t i = 0; i < guard; ++i) modulus *= 10;
    const UInt128 low = ToU128(Limbs(x.begin(), x.begin() + std::min<std::size_t>(x.size(), 3))) % modulus;
    if (low >= kRootErrorBound && modulus - low > kRootErrorBound) return r;
    Free(x);  // R is within one of the root: it is settled in the memory the last product had
    return SettledSquareRoot(std::move(r), value, places, context);
}

Limbs SettledSquareRoot(Limbs r, std::uint32_t value, std::size_t places, ComputeContext& context) {
    assert(value >= 1);
    // N = v·10^(2·places) = v·10^e·B^q. When r is within two of √N, |N − r²| <= 4r + 4 <
    // B^w / 2 for w = |r| + 1, so D = N − r² follows from r² modulo B^w alone; and
    // where q >= w, N ≡ 0 there: D = −(r² mod B^w), read as a number in (−B^w/2, B^w/2).
    const std::size_t q = 2 * places / kLimbDigits;
    Trim(r);
    const std::size_t w = r.size() + 1;
    if (r.size() < 2 || q < w) {
        // A short root: N and the squares whole.
        Limbs n = ShiftUp(FromSmall(value), q);
        for (std::size_t i = 0; i < 2 * places % kLimbDigits; ++i) n = MulSmall(n, 10);
        while (Compare(Square(r, context), n) > 0) r = Sub(r, {1});
        for (Limbs next = Add(r, {1}); Compare(Square(next, context), n) <= 0; next = Add(r, {1})) r = next;
        return r;
    }
    for (;;) {
        context.CheckCancelled();
        Limbs low = LowSquare(r, w, 2, context);
        const bool zero = std::all_of(low.begin(), low.end(), [](Limb limb) { return limb == 0; });
        if (!zero && low.back() < kBase / 2) {  // r² − N = low > 0: r is one too many
            r = Sub(r, {1});
            continue;
        }
        // D = B^w − low (0 when low is), and r + 1 is the root when D >= 2r + 1.
        Limbs deficit(w, 0);
        if (!zero) {
            for (std::size_t i = 0; i < w; ++i) deficit[i] = kBase - 1 - low[i];
            AddCarry(deficit.data(), w, 1);
        }
        Free(low);
        Trim(deficit);
        Limbs next = Add(r, {1});
        if (Compare(deficit, Add(r, next)) < 0) return r;
        r = std::move(next);
    }
}

}  // namespace engine
