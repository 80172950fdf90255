// Fixed-point Newton iterations in base 10^9, doubling the limbs each step, and the exact last digit.
#include "SquareRoot.h"

#include <cassert>
#include <cmath>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Multiply.h"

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

// A signed number: a sign and a magnitude.
struct Signed {
    bool negative;
    Limbs magnitude;
};
// target - x.
Signed Difference(const Limbs& target, const Limbs& x) {
    if (Compare(target, x) >= 0) return {false, Sub(target, x)};
    return {true, Sub(x, target)};
}

// base·kBase^up + sign·⌊factor·d / (2·kBase^down)⌋: a Newton correction applied at a coarser scale.
Limbs Corrected(const Limbs& base, std::size_t up, const Limbs& factor, const Signed& d, std::size_t down,
                ComputeContext& context) {
    Limbs correction = ShiftDown(Multiply(factor, d.magnitude, context), down);
    DivSmall(correction.data(), correction.data(), correction.size(), 2);
    Trim(correction);
    const Limbs shifted = ShiftUp(base, up);
    return d.negative ? Sub(shifted, correction) : Add(shifted, correction);
}

// The scale a Newton step to k limbs starts from (k > 2). 2h >= k + 1 keeps the
// error of the step within a unit or two; h = 2 is answered exactly.
std::size_t NewtonStart(std::size_t k) { return k == 3 ? 2 : (k + 1) / 2 + 1; }

// Limbs of the fraction, 18 to 26 guard digits included, and the scale of the inverse root.
std::size_t FractionLimbs(std::size_t places) { return (places + 18 + kLimbDigits - 1) / kLimbDigits; }
std::size_t InverseRootScale(std::size_t places) { return (FractionLimbs(places) + 1) / 2 + 1; }

// The transform work ahead: two products per Newton step, two in the last step.
double WorkFromScale(std::size_t k) {
    double work = 0;
    for (std::size_t scale = k; scale > 2; scale = NewtonStart(scale)) {
        const std::size_t h = NewtonStart(scale);
        work += TransformWork(2 * h + 2, true) + TransformWork(2 * h + 2, false);
    }
    return work + TransformWork(2 * k + 2, true) + TransformWork(2 * k + 2, false);
}

}  // namespace

std::uint64_t IntegerSqrt(UInt128 x) {
    auto r = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(x)));
    while (UInt128{r} * r > x) --r;
    while (UInt128{r + 1} * (r + 1) <= x) ++r;
    return r;
}

double SquareRootWork(std::size_t places) { return WorkFromScale(InverseRootScale(places)); }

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
    const Signed e = Difference(ShiftUp({1}, 2 * h), MultiplyByWord(Square(z, context), value, context));
    return Corrected(z, k - h, z, e, 3 * h - k, context);
}

Limbs ScaledSquareRoot(std::uint32_t value, std::size_t places, ComputeContext& context) {
    assert(value >= 1);
    // X ≈ √v·B^F with at least 18 guard digits below the places asked for.
    const std::size_t fraction = FractionLimbs(places);
    const std::size_t k = InverseRootScale(places);
    context.SetWorkTotal(WorkFromScale(k));
    const Limbs z = InverseSquareRoot(value, k, context);
    // Karp–Markstein: a = v·z ≈ √v·B^k, then x = a + z·(v - a²)/2 at twice the precision.
    const Limbs a = MultiplyByWord(z, value, context);
    const Signed e = Difference(ShiftUp(FromSmall(value), 2 * k), Square(a, context));
    const Limbs x = Corrected(a, fraction - k, z, e, 3 * k - fraction, context);

    // R = ⌊X / 10^guard⌋ is the answer unless X lies within the error bound of a
    // multiple of 10^guard; then R is settled by squaring.
    const std::size_t guard = kLimbDigits * fraction - places;  // 18 to 26 digits
    Limbs r = ShiftDown(x, guard / kLimbDigits);
    Limb tenPower = 1;
    for (std::size_t i = 0; i < guard % kLimbDigits; ++i) tenPower *= 10;
    DivSmall(r.data(), r.data(), r.size(), tenPower);
    Trim(r);

    UInt128 modulus = 1;
    for (std::size_t i = 0; i < guard; ++i) modulus *= 10;
    const UInt128 low = ToU128(Limbs(x.begin(), x.begin() + std::min<std::size_t>(x.size(), 3))) % modulus;
    if (low >= kRootErrorBound && modulus - low > kRootErrorBound) return r;

    // N = v·10^(2·places); make R² <= N < (R + 1)².
    Limbs n = ShiftUp(FromSmall(value), 2 * places / kLimbDigits);
    for (std::size_t i = 0; i < 2 * places % kLimbDigits; ++i) n = MulSmall(n, 10);
    while (Compare(Square(r, context), n) > 0) r = Sub(r, {1});
    for (Limbs next = Add(r, {1}); Compare(Square(next, context), n) <= 0; next = Add(r, {1})) r = next;
    return r;
}

}  // namespace engine
