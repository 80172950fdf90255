// Powers by squarings, k-th roots by Newton's iteration, binomials from primes or from their factors.
#include "Powers.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

#include "ComputeContext.h"
#include "Convolution.h"
#include "Division.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "PrimeProduct.h"
#include "SquareRoot.h"
#include "Thresholds.h"
#include "WorkWeights.h"

namespace engine {

namespace {

// The twiddle tables the context keeps beside the arena: measured 2.2 MB for products of 2·10^7
// limbs by one kind of transform; a computation may use both kinds.
constexpr double kTableBytes = 6e6;

// ---- small helpers on limbs

Limb TenTo(std::uint64_t digits) {
    assert(digits < static_cast<std::uint64_t>(kLimbDigits));
    Limb t = 1;
    while (digits-- > 0) t *= 10;
    return t;
}

// 2^64 in limbs.
constexpr Limb kTwoTo64[] = {709'551'616, 446'744'073, 18};

bool Below2To64(const Limbs& a) {
    return a.size() < 3 || (a.size() == 3 && CompareN(a.data(), kTwoTo64, 3) < 0);
}

std::uint64_t ToU64(const Limbs& a) {
    assert(Below2To64(a));
    UInt128 v = 0;
    for (std::size_t i = a.size(); i-- > 0;) v = v * kBase + a[i];
    return static_cast<std::uint64_t>(v);
}

// log_B ⌊a / B^low⌋ (B = kBase) from its top three limbs, for a above B^low: within 2^-52 of its
// size plus 1e-15.
double LogB(const Limbs& a, std::size_t low = 0) {
    assert(a.size() > low);
    const std::size_t n = a.size() - low, top = std::min<std::size_t>(3, n);
    double value = 0;
    for (std::size_t i = a.size(); i-- > a.size() - top;) value = value * kBase + a[i];
    return static_cast<double>(n - top) + std::log10(value) / kLimbDigits;
}

// a / b as a double, for a and b whose ratio is far from the limits of a double.
double Ratio(const Limbs& a, const Limbs& b) { return std::pow(10.0, kLimbDigits * (LogB(a) - LogB(b))); }

// ⌊a / B^count⌋, a piece at a time between checks for a cancel.
Limbs TopLimbs(const Limbs& a, std::size_t count, const ComputeContext& context) {
    if (count >= a.size()) return {};
    return CopyLimbs(a.data() + count, a.data() + a.size(), context);
}

// Decimal zeros at the bottom of a, a not zero.
std::uint64_t TrailingZeros(const Limbs& a) {
    std::size_t i = 0;
    while (a[i] == 0) ++i;
    std::uint64_t zeros = std::uint64_t{kLimbDigits} * i;
    for (Limb l = a[i]; l % 10 == 0; l /= 10) ++zeros;
    return zeros;
}


// q[0..n) = a / d for a divisor below 2^64, top piece first; returns the remainder.
std::uint64_t DivideLimbsBy64(Limb* q, const Limb* a, std::size_t n, std::uint64_t d, std::uint64_t remainder,
                              ComputeContext& context) {
    assert(d > 0 && remainder < d);
    for (std::size_t end = n; end > 0;) {
        context.CheckCancelled();
        const std::size_t begin = end > kCancelCheckInterval ? end - kCancelCheckInterval : 0;
        if (d < kBase) {
            remainder = DivSmall(q + begin, a + begin, end - begin, static_cast<Limb>(d),
                                 static_cast<Limb>(remainder));
        } else {
            for (std::size_t i = end; i-- > begin;) {
                const UInt128 t = UInt128{remainder} * kBase + a[i];
                q[i] = static_cast<Limb>(t / d);
                remainder = static_cast<std::uint64_t>(t % d);
            }
        }
        context.AddWork(Weights().linear * static_cast<double>(end - begin));
        end = begin;
    }
    return remainder;
}

// ⌊a / d⌋ for 0 < d < 2^64.
Limbs DivideBy64(Limbs a, std::uint64_t d, ComputeContext& context) {
    DivideLimbsBy64(a.data(), a.data(), a.size(), d, 0, context);
    Trim(a);
    return a;
}


// a · w for w < 2^64.
Limbs MultiplyBy64(const Limbs& a, std::uint64_t w, ComputeContext& context) {
    if (w <= 0xFFFF'FFFFu) return MultiplyByWord(a, static_cast<std::uint32_t>(w), context);
    return Multiply(a, FromSmall(w), context);
}

// a − b, worked out in b's own memory; the magnitude, short where a and b are close, gets a vector of its
// own.
Signed Difference(const Limbs& a, Limbs b, ComputeContext& context) {
    Trim(b);
    const bool negative = Compare(a, b) < 0;
    const std::size_t n = std::max(a.size(), b.size());
    b.resize(n, 0);
    Limb borrow = 0;
    for (std::size_t at = 0; at < n; at += kCancelCheckInterval) {
        context.CheckCancelled();
        const std::size_t len = std::min(kCancelCheckInterval, n - at);
        Limb* piece = b.data() + at;
        Limb out;
        if (negative) {  // b − a, a the shorter
            const std::size_t inA = a.size() > at ? std::min(len, a.size() - at) : 0;
            out = SubN(piece, piece, a.data() + at, inA);
            out = SubBorrow(piece + inA, len - inA, out);
        } else {  // a − b, a as long as b has become
            out = SubN(piece, a.data() + at, piece, len);
        }
        borrow = out + SubBorrow(piece, len, borrow);  // at most one of the two borrows out
        context.AddWork(Weights().linear * static_cast<double>(len));
    }
    assert(borrow == 0);
    Trim(b);
    return {negative, CopyLimbs(b.data(), b.data() + b.size(), context)};
}

// ---- powers

double SquareWork(double limbs) { return TransformWork(static_cast<std::size_t>(2 * limbs), true); }

// The transform work of PowerBySquarings on a base of `limbs` limbs (a fraction: log_B of the base)
// to the power e: a squaring at each bit below the top one, and a product by the base where
// the bit is set unless the base is one limb (a linear pass then).
double SquaringsWork(double limbs, std::uint64_t e, bool wordBase) {
    double work = 0;
    for (int bit = std::bit_width(e) - 2; bit >= 0; --bit) {
        const double size = limbs * static_cast<double>(e >> (bit + 1));
        work += SquareWork(size);
        if ((e >> bit & 1) && !wordBase) work += MultiplyWork(2 * size, limbs);
    }
    return work;
}

// a^e for trimmed a not zero and e >= 1, by squarings from the top bit of e down; a base of
// one limb multiplies in by a linear pass.
Limbs PowerBySquarings(const Limbs& a, std::uint64_t e, ComputeContext& context) {
    assert(!a.empty() && e >= 1);
    Limbs r = a;
    for (int bit = std::bit_width(e) - 2; bit >= 0; --bit) {
        r = Square(r, context);
        if (e >> bit & 1) r = a.size() == 1 ? MultiplyByWord(r, a[0], context) : Multiply(r, a, context);
    }
    return r;
}

// ---- roots

// A number v·B^shift.
struct Scaled {
    Limbs v;
    std::size_t shift;
};

// Keeps the top `limbs` limbs of p.v (a relative loss below B^(1 − limbs)).
void KeepTop(Scaled& p, std::size_t limbs, const ComputeContext& context) {
    if (p.v.size() <= limbs) return;
    const std::size_t drop = p.v.size() - limbs;
    p.v = TopLimbs(p.v, drop, context);
    p.shift += drop;
}

// a^e to `limbs` limbs, from below: v·B^shift <= a^e < v·B^shift·(1 + 6e·B^(1 − limbs)). Every
// product keeps its top limbs only, so a long power costs products of about 2·limbs.
Scaled TruncatedPower(const Limbs& a, std::uint64_t e, std::size_t limbs, ComputeContext& context) {
    assert(!a.empty() && e >= 1 && limbs >= 2);
    Scaled base{a, 0};
    KeepTop(base, limbs, context);
    Scaled p = base;
    for (int bit = std::bit_width(e) - 2; bit >= 0; --bit) {
        p = {Square(p.v, context), 2 * p.shift};
        KeepTop(p, limbs, context);
        if (e >> bit & 1) {
            p = {
                base.v.size() == 1 ? MultiplyByWord(p.v, base.v[0], context) : Multiply(p.v, base.v, context),
                p.shift + base.shift};
            KeepTop(p, limbs, context);
        }
    }
    return p;
}

// log_B(16k): a Newton step from within 5·B^s of the root lands within a unit of the exact
// step when 2s <= log_B(root) − log_B(16k).
double StepGuard(std::uint64_t k) { return std::log10(16.0 * static_cast<double>(k)) / kLimbDigits; }

// The limbs of a Newton step's quotient x / r0^(k−1) (about the root of log_B `logRoot`) with one
// to spare, and the limbs r0^(k−1) is kept to so that the quotient is within a unit: two more,
// and log_B(8k) for the loss of TruncatedPower.
std::size_t QuotientLimbs(double logRoot) { return static_cast<std::size_t>(logRoot) + 2; }
std::size_t PowerLimbs(double logRoot, std::uint64_t k) {
    return QuotientLimbs(logRoot) + 2 +
           static_cast<std::size_t>(std::ceil(std::log10(8.0 * static_cast<double>(k)) / kLimbDigits));
}

// One Newton step for the k-th root of x = ⌊whole / B^low⌋ from r0 = r·B^s (k >= 2):
// ⌊((k − 1)·r0 + q) / k⌋ + 1 with q within a unit above ⌊x / r0^(k−1)⌋. The exact step
// N = ((k − 1)·r0 + x / r0^(k−1)) / k is at least the root, and at most 1.1·(k − 1)/2·e0²/root above
// it when r0 is within e0 of the root and k·e0 below a twentieth of the root; the result is within
// (N − 1/k, N + 1 + 1/k), so at least ⌊root⌋.
Limbs NewtonStep(const Limbs& whole, std::size_t low, std::uint64_t k, const Limbs& r, std::size_t s,
                 double logRoot, ComputeContext& context) {
    // r^(k−1) from below, relatively within 0.75·B^-(QuotientLimbs + 1): the quotient, about
    // the root (below B^QuotientLimbs / B), is then at most 1 above ⌊x / r0^(k−1)⌋.
    const Scaled p = TruncatedPower(r, k - 1, PowerLimbs(logRoot, k), context);
    const std::size_t drop = p.shift + s * static_cast<std::size_t>(k - 1);
    const Limbs q = Quotient(TopLimbs(whole, low + drop, context), p.v, context);
    Limbs sum = ShiftedSum(MultiplyBy64(r, k - 1, context), s, q, false, context);
    return ShiftedSum(DivideBy64(std::move(sum), k, context), 0, {1}, false, context);
}

// r with ⌊root⌋ <= r <= root + 4 for the k-th root of x = ⌊whole / B^low⌋ >= 1, k >= 2; the
// levels below read the top limbs of the same `whole`.
Limbs ApproximateRoot(const Limbs& whole, std::size_t low, std::uint64_t k, ComputeContext& context) {
    const double kd = static_cast<double>(k);
    const double logRoot = LogB(whole, low) / kd;
    // The estimate's error in log_B: LogB's, within 2^-52·size + 1e-15, over k.
    const double logError = (static_cast<double>(whole.size() - low) * 2.3e-16 + 2e-15) / kd;
    if (logRoot < 1.25) {
        // Below 10^11.25 the estimate is within 10^11.25·ln(10^9)·logError < 0.01 of the root.
        return FromSmall(static_cast<std::uint64_t>(std::pow(10.0, kLimbDigits * logRoot) + 0.01));
    }
    const double lowRoot = std::pow(10.0, kLimbDigits * (logRoot - 2 * logError)) * (1 - 1e-12);
    const double s = std::floor((logRoot - StepGuard(k)) / 2 - 1e-9);
    if (s >= 1) {
        // The root of x's top limbs, within 4, makes r0 within 5·B^s of the root: one step.
        const auto shift = static_cast<std::size_t>(s);
        const Limbs r = ApproximateRoot(whole, low + shift * static_cast<std::size_t>(k), k, context);
        return NewtonStep(whole, low, k, r, shift, logRoot, context);
    }
    // A root of a few limbs: r0 from a long double, its top limbs (below B^3) times B^shift,
    // relatively within ln(B)·2·logError and 10^-13, and a unit of B^shift; then steps until within 4
    // (each squares the relative error: a few for the k a number in memory can have).
    const double limbs = std::floor(logRoot);
    const std::size_t shift = limbs >= 2 ? static_cast<std::size_t>(limbs) - 2 : 0;
    const auto top =
        static_cast<UInt128>(std::pow(10.0L, kLimbDigits * (logRoot - static_cast<double>(shift))));
    Limbs r0;
    for (UInt128 t = top; t > 0; t /= kBase) r0.push_back(static_cast<Limb>(t % kBase));
    const double highRoot = lowRoot * (1 + 1e-9);
    double error = highRoot * (std::expm1(kLimbDigits * std::log(10.0) * 2 * logError) + 1e-13) +
                   std::pow(10.0, kLimbDigits * static_cast<double>(shift));
    Limbs r = NewtonStep(whole, low, k, r0, shift, logRoot, context);
    for (int steps = 1; (error = 1.1 * (kd - 1) / 2 * error * error / lowRoot + 1.5) > 4 && steps < 16;
         ++steps)
        r = NewtonStep(whole, low, k, r, 0, logRoot, context);
    return r;
}

// ⌊x^(1/k)⌋ from r >= it: each candidate's power is computed, and r goes down until r^k <= x;
// then x < (r + 1)^k is known from a power computed before, from x − r^k < k·r^(k−1), or from
// (r + 1)^k itself.
Limbs CorrectRoot(const Limbs& x, std::uint64_t k, Limbs r, ComputeContext& context) {
    bool nextAbove = false;  // (r + 1)^k > x, from a power computed
    for (;;) {
        Limbs p = PowerBySquarings(r, k - 1, context);
        Signed d = Difference(x, Multiply(p, r, context), context);
        if (d.negative) {
            // r^k − (r − j)^k <= j·k·r^(k−1): down by j <= (r^k − x) / (k·r^(k−1)) stays at or above ⌊root⌋.
            const double steps = Ratio(d.magnitude, p) / static_cast<double>(k) * (1 - 1e-9);
            const std::uint64_t j = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(steps));
            r = ShiftedSum(r, 0, FromSmall(j), true, context);
            nextAbove = j == 1;
            continue;
        }
        if (nextAbove || Compare(DivideBy64(std::move(d.magnitude), k, context), p) < 0) return r;
        Free(p);
        Limbs next = ShiftedSum(r, 0, {1}, false, context);
        if (Compare(PowerBySquarings(next, k, context), x) > 0) return r;
        r = std::move(next);  // not reached from r >= ⌊root⌋; the powers say so
    }
}

// ---- the square root without division

// z ≈ B^p / √v for v = x / B^(2e) in [1, B²), within a few units (p >= 1): from a
// long double for p <= 2, otherwise by a Newton step from h ≈ p/2 limbs:
// z' = z·B^(p−h) + z·(B^(2h) − v·z²) / (2·B^(3h − p)), v kept to p + 1 fraction limbs.
Limbs InverseRoot(const Limbs& x, std::size_t e, std::size_t p, ComputeContext& context) {
    const std::size_t n = x.size();
    assert(n >= 4 && (n - 2 * e == 1 || n - 2 * e == 2) && p >= 1);
    if (p <= 2) {
        long double v = 0;
        for (std::size_t i = n; i-- > n - 4;) v = v * kBase + x[i];
        v *= std::pow(static_cast<long double>(kBase), static_cast<long double>(n - 4) - 2.0L * e);
        const long double scale = p == 1 ? 1e9L : 1e18L;
        return FromSmall(static_cast<std::uint64_t>(scale / std::sqrt(v)));
    }
    const std::size_t h = p == 3 ? 2 : (p + 1) / 2 + 1;
    const Limbs z = InverseRoot(x, e, h, context);
    const std::size_t fraction = p + 1;
    const Limbs v = fraction <= 2 * e ? TopLimbs(x, 2 * e - fraction, context) : ShiftUp(x, fraction - 2 * e);
    // E = B^(2h + fraction) − v·z², from B^(2h − 1) up: the limbs below move the step by under a unit.
    const Signed d = Difference(ShiftUp({1}, fraction + 1),
                                MultiplyHigh(v, Square(z, context), 2 * h - 1, context), context);
    const Limbs correction = DivideBy64(MultiplyHigh(z, d.magnitude, h + 2, context), 2, context);
    return ShiftedSum(z, p - h, correction, d.negative, context);
}

// ⌊√x⌋ for x of at least kDivisionFreeLimbs limbs, x = v·B^(2e) with v in [1, B²): 1/√v to
// p ≈ e/2 limbs, then Karp–Markstein with a limb to spare: a = v·z ≈ √v·B^p, and
// X = a·B^(e+1−p) + z·(v·B^(2p) − a²) / (2·B^(3p−e−1)) ≈ √x·B within a few units. ⌊X/B⌋ is the root
// unless X's low limb is within kGuardBound of a multiple of B (x a square or next to one, or a
// run of zeros or nines in √x); then r² <= x < (r + 1)² by one squaring and steps of one.
constexpr std::size_t kDivisionFreeLimbs = 32;
constexpr Limb kGuardBound = 1'000'000;

std::size_t KarpMarksteinScale(std::size_t e) { return (e + 1) / 2 + 3; }

// The length of SquareRootFloor's wrapped square for a root of scale p, or 0 where the whole square
// is as short: X - a² lies within 2·B^(p+3) times a's error in units (a ≈ √v·B^p errs by v < B²
// times z's few units), far inside B^(p+6)/2.
std::size_t SquareWrap(std::size_t p, TransformLoops loops) {
    return WrappedIsShorter(p + 6, p + 1, p + 1, loops) ? WrappedLength(p + 6, loops) : 0;
}

// X - a², from a² modulo B^n - 1 where that is shorter (n = SquareWrap(p)), the whole square otherwise.
Signed SquareDifference(const Limbs& big, const Limbs& a, std::size_t p, ComputeContext& context) {
    const std::size_t wrap = SquareWrap(p, TransformLoops::Of(context));
    if (wrap == 0 || a.empty() || a.size() > wrap) return Difference(big, Square(a, context), context);
    return WrappedDifference(big.data(), big.size(), 0,
                             WrappedProduct(a.data(), a.size(), nullptr, 0, wrap, context), context);
}

Limbs SquareRootFloor(const Limbs& x, ComputeContext& context) {
    const std::size_t n = x.size();
    assert(n >= kDivisionFreeLimbs);
    const std::size_t e = (n - 1) / 2, p = KarpMarksteinScale(e);  // 2p >= e + 6, p <= e
    Limbs r;
    {
        const Limbs z = InverseRoot(x, e, p, context);
        const Limbs a = MultiplyHigh(TopLimbs(x, 2 * e - p, context), z, p, context);
        const Signed d = SquareDifference(TopLimbs(x, 2 * e - 2 * p, context), a, p, context);
        const Limbs correction = DivideBy64(MultiplyHigh(z, d.magnitude, 3 * p - e - 1, context), 2, context);
        r = ShiftedSum(a, e + 1 - p, correction, d.negative, context);
    }
    const Limb guard = r[0];
    r = TopLimbs(r, 1, context);
    if (guard >= kGuardBound && guard <= kBase - kGuardBound) return r;
    if (guard > kBase / 2) r = ShiftedSum(r, 0, {1}, false, context);
    // x − r² kept exactly while r moves by one: (r − 1)² = r² − (2r − 1), (r + 1)² = r² + (2r + 1).
    Signed d = Difference(x, Square(r, context), context);
    while (d.negative) {
        const Limbs step = ShiftedSum(ShiftedSum(r, 0, r, false, context), 0, {1}, true, context);
        d = Difference(step, std::move(d.magnitude), context);  // −|d| + step
        r = ShiftedSum(r, 0, {1}, true, context);
    }
    for (;;) {
        Limbs step = ShiftedSum(ShiftedSum(r, 0, r, false, context), 0, {1}, false, context);
        if (Compare(d.magnitude, step) < 0) return r;
        d = Difference(d.magnitude, std::move(step), context);
        r = ShiftedSum(r, 0, {1}, false, context);
    }
}

// ---- the work ahead and the peak memory

// The work of InverseRoot(x, e, p): at each scale a square of h limbs, v·z² and z·E.
double InverseRootWork(std::size_t p) {
    double work = 0;
    for (std::size_t scale = p; scale > 2;) {
        const std::size_t h = scale == 3 ? 2 : (scale + 1) / 2 + 1;
        const auto dh = static_cast<double>(h), ds = static_cast<double>(scale);
        work += SquareWork(dh) + MultiplyWork(ds + 3, 2 * dh) + MultiplyWork(dh, ds - dh + 2);
        scale = h;
    }
    return work;
}

double SquareRootFloorWork(std::size_t n) {
    const std::size_t e = (n - 1) / 2, p = KarpMarksteinScale(e);
    const auto dp = static_cast<double>(p);
    // The square's check is rare; the linear passes, the sums of the root, about x's length.
    const std::size_t wrap = SquareWrap(p, TransformLoops::Here());
    return InverseRootWork(p) + MultiplyWork(dp + 2, dp) +
           (wrap != 0 ? WrappedWork(wrap, true) : SquareWork(dp)) + MultiplyWork(dp, dp + 2) +
           Weights().linear * static_cast<double>(n);
}

// TruncatedPower of an `limbs`-limb base (a fraction: log_B of it) to the power e, kept to `keep` limbs.
double TruncatedPowerWork(double limbs, std::uint64_t e, double keep) {
    const double base = std::min(limbs, keep);
    double work = 0;
    for (int bit = std::bit_width(e) - 2; bit >= 0; --bit) {
        const double size = std::min(keep, limbs * static_cast<double>(e >> (bit + 1)));
        work += SquareWork(size);
        if ((e >> bit & 1) && base > 1) work += MultiplyWork(std::min(keep, 2 * size), base);
    }
    return work;
}

// The work of ApproximateRoot for a root of log_B `logRoot`, level by level as it goes.
double ApproximationWork(double logRoot, std::uint64_t k) {
    if (logRoot < 1.25) return 0;
    const double s = std::floor((logRoot - StepGuard(k)) / 2 - 1e-9);
    const double rootLimbs = s >= 1 ? logRoot - s + 1 : 3;
    const auto keep = static_cast<double>(PowerLimbs(logRoot, k));
    const double step =
        TruncatedPowerWork(rootLimbs, k - 1, keep) +
        DivisionWork(static_cast<std::size_t>(keep) + QuotientLimbs(logRoot), static_cast<std::size_t>(keep));
    return s >= 1 ? ApproximationWork(logRoot - s, k) + step : 3 * step;
}

// The work of one candidate's check in CorrectRoot: r^(k−1) and r^k, r of log_B `logRoot`.
double CheckWork(double logRoot, std::uint64_t k) {
    const double limbs = logRoot + 1e-9;
    return SquaringsWork(limbs, k - 1, limbs < 1) + MultiplyWork(limbs * static_cast<double>(k - 1), limbs);
}

double TablesAnd(double words) { return 4.0 * words + kTableBytes; }

double ScratchWords(double length, bool square) {
    return static_cast<double>(TransformScratchWords(
        static_cast<std::size_t>(std::min(length, static_cast<double>(kNttMaxLength))), square));
}

// ---- binomials

// The prime route sieves at most this many numbers a limb of the result (a central binomial
// sieves about 30), so that its primes stay beside the result's size.
constexpr double kPrimeRouteNumbers = 64;

// log10 of binomial(n, m), m <= n/2, for the estimates.
double BinomialDigits(double n, double m) {
    if (m < 1) return 1;
    if (m < 1e-6 * n) return m * std::log10(n - (m - 1) / 2) - std::lgamma(m + 1) / std::log(10.0);
    return (std::lgamma(n + 1) - std::lgamma(m + 1) - std::lgamma(n - m + 1)) / std::log(10.0);
}

// Mostly a product tree of the primes of exponent one, as long as the result (the squarings of
// the few primes of larger exponents are short); a tenth more, as PrimePowerProductWork allows.
double PrimeRouteWork(double n, double limbs) {
    const double primes = 1.26 * n / std::log(std::max(2.0, n));
    return Weights().sieve * n + Weights().prime * primes + 1.12 * ProductTreeWork(limbs, primes);
}

double WordRouteWork(double m, double limbs) {
    return Weights().cancel * (std::log(std::log(std::max(m, 3.0))) + 2) * m + ProductTreeWork(limbs, m);
}

// Bytes of the primes up to n and one word beside each, at most: π(n) < 1.26·n / ln n.
double PrimesBytes(double n) { return 8 * (1.26 * n / std::log(std::max(n, 2.0)) + 16); }

// The chunk of factors FallingQuotient divides the primes out of.
std::uint64_t ChunkFactors(std::uint64_t m) {
    return std::max<std::uint64_t>(std::uint64_t{1} << 16, m / 64);
}

bool ByPrimes(std::uint64_t n, std::uint64_t m, double limbs) {
    if (n > 0xFFFF'FFFFu || static_cast<double>(n) > kPrimeRouteNumbers * limbs + 65536) return false;
    return PrimeRouteWork(static_cast<double>(n), limbs) <= WordRouteWork(static_cast<double>(m), limbs);
}

// The route binomial(n, ·) takes, m the smaller of k and n − k and limbs the result's: by the primes (n <
// 2^32, where sieving them is the cheaper), by the factors n·(n − 1)··· with the primes of m! divided out
// (n < 2^64), or by their product divided by m!. n as a double for the estimates; the binomial itself
// reads whether n is below 2^64 from its limbs.
enum class BinomialRoute { kPrimes, kWords, kBig };
BinomialRoute RouteOf(double n, std::uint64_t m, double limbs) {
    if (n >= 0x1p64) return BinomialRoute::kBig;
    return ByPrimes(static_cast<std::uint64_t>(n), m, limbs) ? BinomialRoute::kPrimes : BinomialRoute::kWords;
}

double RouteWork(BinomialRoute route, double n, double m, double limbs) {
    switch (route) {
        case BinomialRoute::kPrimes:
            return PrimeRouteWork(n, limbs);
        case BinomialRoute::kWords:
            return WordRouteWork(m, limbs);
        case BinomialRoute::kBig:
            break;
    }
    return WordRouteWork(m, 2 * limbs) +
           DivisionWork(static_cast<std::size_t>(2 * limbs), static_cast<std::size_t>(limbs), true);
}

// binomial(n, m) = ∏ p^e(p), e(p) = e_n!(p) − e_m!(p) − e_(n−m)!(p).
Limbs BinomialByPrimes(std::uint32_t n, std::uint32_t m, ComputeContext& context) {
    std::vector<std::uint32_t> primes = PrimesUpTo(n, context);
    std::vector<std::uint32_t> exponents = ExponentsOf(
        primes,
        [n, m](std::uint32_t p) { return FactorialExponent(n, p) - FactorialExponent(m, p) - FactorialExponent(n - m, p); },
        context);
    std::size_t kept = 0;  // the primes of nonzero exponent, moved to the front
    for (std::size_t i = 0; i < primes.size(); ++i) {
        if (i % kCancelCheckInterval == 0) context.CheckCancelled();
        if (exponents[i] > 0) {
            primes[kept] = primes[i];
            exponents[kept++] = exponents[i];
        }
    }
    primes.resize(kept);
    exponents.resize(kept);
    context.SetWorkTotalKeepingProgress(context.WorkDone() +
                                        PrimePowerProductWork(primes, exponents, context));
    return PrimePowerProduct(std::move(primes), std::move(exponents), context);
}

// ∏ f[lo..hi), by ProductTree.
Limbs ProductOf64(const std::vector<std::uint64_t>& f, std::size_t lo, std::size_t hi,
                  ComputeContext& context) {
    return ProductTree(lo, hi,
                       [&](std::size_t l, std::size_t h, ComputeContext& c) {
                           Limbs product = FromSmall(f[l]);
                           for (std::size_t i = l + 1; i < h; ++i) product = MultiplyBy64(product, f[i], c);
                           return product;
                       },
                       context);
}

// The product of all the parts, neighbours multiplied together level by level; each part goes once used.
Limbs MultiplyAll(std::vector<Limbs> parts, ComputeContext& context) {
    if (parts.empty()) return {1};
    while (parts.size() > 1) {
        std::vector<Limbs> next;
        for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
            next.push_back(Multiply(parts[i], parts[i + 1], context));
            Free(parts[i]);
            Free(parts[i + 1]);
        }
        if (parts.size() % 2) next.push_back(std::move(parts.back()));
        parts = std::move(next);
    }
    return std::move(parts[0]);
}

// binomial(n, m) = n·(n−1)···(n−m+1) / m! for n < 2^64, m <= n, m < 2^32: the primes of m!
// divided out of the factors they divide, a chunk of factors at a time (each prime's
// exponent in m! from the first factors on; the product has at least as many), then the chunks'
// products multiplied together.
Limbs FallingQuotient(std::uint64_t n, std::uint64_t m, ComputeContext& context) {
    assert(m <= n && m <= 0xFFFF'FFFFu);
    const std::vector<std::uint32_t> primes = PrimesUpTo(static_cast<std::uint32_t>(m), context);
    std::vector<std::uint32_t> left(primes.size());  // what m! still owes of each prime
    for (std::size_t i = 0; i < primes.size(); ++i) {
        if (i % kCancelCheckInterval == 0) context.CheckCancelled();
        left[i] = FactorialExponent(static_cast<std::uint32_t>(m), primes[i]);
    }
    const std::uint64_t chunk = ChunkFactors(m);
    std::vector<std::uint64_t> factors;
    std::vector<Limbs> parts;
    for (std::uint64_t begin = 0; begin < m; begin += chunk) {
        context.CheckCancelled();
        const auto len = static_cast<std::size_t>(std::min(chunk, m - begin));
        factors.resize(len);
        for (std::size_t j = 0; j < len; ++j) factors[j] = n - begin - j;
        std::size_t steps = 0;  // divisions and primes since the last check for a cancel
        for (std::size_t i = 0; i < primes.size(); ++i) {
            if (++steps >= kCancelCheckInterval / 16) {
                context.CheckCancelled();
                steps = 0;
            }
            if (left[i] == 0) continue;
            const std::uint32_t p = primes[i];
            // n − begin − j is a multiple of p where j ≡ n − begin (mod p).
            for (std::uint64_t j = (n - begin) % p; j < len && left[i] > 0; j += p) {
                do factors[j] /= p;
                while (--left[i] > 0 && factors[j] % p == 0);
                if (++steps >= kCancelCheckInterval / 16) {
                    context.CheckCancelled();
                    steps = 0;
                }
            }
        }
        context.AddWork(Weights().cancel * static_cast<double>(len));
        parts.push_back(ProductOf64(factors, 0, len, context));
    }
    assert(std::all_of(left.begin(), left.end(), [](std::uint32_t e) { return e == 0; }));
    return MultiplyAll(std::move(parts), context);
}

// ∏ (n − i) for lo <= i < hi, n >= hi, by ProductTree.
Limbs FallingProduct(const Limbs& n, std::uint64_t lo, std::uint64_t hi, ComputeContext& context) {
    return ProductTree(lo, hi,
                       [&](std::size_t l, std::size_t h, ComputeContext& c) {
                           Limbs product = Sub(n, FromSmall(l));
                           for (std::uint64_t i = l + 1; i < h; ++i)
                               product = Multiply(product, Sub(n, FromSmall(i)), c);
                           return product;
                       },
                       context);
}

// binomial(n, m) = n·(n−1)···(n−m+1) / m! for n >= 2^64 (m < 2^32): the product tree, its
// factors of ten shifted out, divided by m! without them.
Limbs FallingProductByFactorial(const Limbs& n, std::uint64_t m, ComputeContext& context) {
    const auto m32 = static_cast<std::uint32_t>(m);
    std::vector<std::uint32_t> primes = PrimesUpTo(m32, context);
    std::vector<std::uint32_t> exponents =
        ExponentsOf(primes, [m32](std::uint32_t p) { return FactorialExponent(m32, p); }, context);
    const std::uint32_t tens = m32 >= 5 ? FactorialExponent(m32, 5) : 0;
    if (tens > 0) {
        exponents[0] -= tens;  // primes[0] == 2
        exponents[2] = 0;      // primes[2] == 5
    }
    const Limbs factorial = PrimePowerProduct(std::move(primes), std::move(exponents), context);
    QuotientRemainder qr =
        DivMod(ShiftDownDigits(FallingProduct(n, 0, m, context), tens, context), factorial, context);
    assert(qr.remainder.empty());
    return std::move(qr.quotient);
}

}  // namespace

Limbs Power(const Limbs& a, std::uint64_t e, ComputeContext& context) {
    if (e == 0) return {1};
    if (a.empty()) return {};
    // a = c·10^zeros: c^e, then a shift by zeros·e digits.
    const std::uint64_t zeros = TrailingZeros(a);
    const Limbs c = zeros > 0 ? ShiftDownDigits(a, zeros, context) : a;
    const double baseLimbs = LogB(c) + 1e-9;
    const double shiftWork = zeros > 0
                                 ? Weights().linear * (baseLimbs + static_cast<double>(zeros) / kLimbDigits) *
                                       static_cast<double>(e)
                                 : 0;
    context.SetWorkTotal(SquaringsWork(baseLimbs, e, c.size() == 1) + shiftWork);
    if (zeros == 0) return PowerBySquarings(c, e, context);
    assert(e <= ~std::uint64_t{0} / zeros);
    const Limbs power = c == Limbs{1} ? c : PowerBySquarings(c, e, context);
    return ShiftUpDigits(power, zeros * e, context);
}

Limbs Root(const Limbs& x, std::uint64_t k, ComputeContext& context) {
    assert(k >= 1);
    if (x.empty()) return {};
    if (k == 1) return x;
    // x < 2^(k − 1), and so well below 2^k: the root is 1.
    if (LogB(x) * kLimbDigits * std::log2(10.0) < static_cast<double>(k) - 1.01) return {1};
    context.SetWorkTotal(RootWork(x.size(), k));
    if (k == 2 && x.size() >= kDivisionFreeLimbs) return SquareRootFloor(x, context);
    return CorrectRoot(x, k, ApproximateRoot(x, 0, k, context), context);
}

Limbs Binomial(const Limbs& n, const Limbs& k, ComputeContext& context) {
    assert(Compare(k, n) <= 0);
    const Limbs rest = Sub(n, k);
    const Limbs& smaller = Compare(k, rest) <= 0 ? k : rest;
    if (smaller.empty()) return {1};
    // m >= 2^32 would make more than 2^(2^32) of it.
    assert(Below2To64(smaller) && ToU64(smaller) <= 0xFFFF'FFFFu);
    const std::uint64_t m = ToU64(smaller);
    const double nd = std::pow(10.0, kLimbDigits * LogB(n));
    const double limbs = BinomialDigits(nd, static_cast<double>(m)) / kLimbDigits + 1;
    const BinomialRoute route =
        Below2To64(n) ? RouteOf(static_cast<double>(ToU64(n)), m, limbs) : BinomialRoute::kBig;
    context.SetWorkTotal(RouteWork(route, nd, static_cast<double>(m), limbs));
    switch (route) {
        case BinomialRoute::kPrimes:
            return BinomialByPrimes(static_cast<std::uint32_t>(ToU64(n)), static_cast<std::uint32_t>(m),
                                    context);
        case BinomialRoute::kWords:
            return FallingQuotient(ToU64(n), m, context);
        case BinomialRoute::kBig:
            break;
    }
    return FallingProductByFactorial(n, m, context);
}

double PowerWork(std::size_t resultLimbs) {
    // A base of one limb: the squarings of half the result, a quarter, ...
    double work = 0;
    for (double size = static_cast<double>(resultLimbs) / 2; size >= 1; size /= 2) work += SquareWork(size);
    return work;
}

double PowerPeakBytes(std::size_t resultLimbs, std::size_t baseLimbs) {
    // The arena of the last square (or of the last product by the base, where the base has more than
    // one limb), which stays; beside it the square, kept to its transform's length, and the result (or
    // the result and its copy shifted by the base's factors of ten), and the base's copy.
    const auto limbs = static_cast<double>(resultLimbs);
    const double arena = ScratchWords(limbs + 1, baseLimbs == 1);
    return TablesAnd(arena + 3 * limbs + static_cast<double>(std::min(baseLimbs, resultLimbs)) + 16);
}

double RootWork(std::size_t xLimbs, std::uint64_t k) {
    if (k < 2 || xLimbs == 0) return 0;
    const double logX = static_cast<double>(xLimbs) - 0.5;
    if (logX * kLimbDigits * std::log2(10.0) < static_cast<double>(k)) return 0;
    if (k == 2 && xLimbs >= kDivisionFreeLimbs) return SquareRootFloorWork(xLimbs);
    const double logRoot = logX / static_cast<double>(k);
    // Two candidates' powers, as a rule: one above the root, then the root; each difference from x a linear
    // pass.
    return ApproximationWork(logRoot, k) + 2 * (CheckWork(logRoot, k) + Weights().linear * logX);
}

double RootPeakBytes(std::size_t xLimbs, std::uint64_t k) {
    const auto n = static_cast<double>(xLimbs);
    if (k < 2) return 4 * n;
    // The check: r^(k−1), r^k and the difference beside the last product's arena
    // (for k = 2, the square and the root when the guard limb does not settle it, and before them
    // the Karp–Markstein step's numbers).
    const double check = TablesAnd(ScratchWords(n + 2, false) + 3 * n + 16);
    if (k == 2 && xLimbs >= kDivisionFreeLimbs) return check;
    // A Newton step: the power kept to `keep` limbs, x's top limbs and the division.
    const double logRoot = n / static_cast<double>(k);
    const auto keep = static_cast<double>(PowerLimbs(logRoot, k)), quotient = logRoot + 2;
    const double step =
        TablesAnd(ScratchWords(2 * keep + 2, false) + 4 * keep + 3 * quotient + 16) +
        DivisionPeakBytes(static_cast<std::size_t>(keep + quotient), static_cast<std::size_t>(keep));
    return std::max(check, step);
}

double BinomialWork(std::size_t resultLimbs, double n, double m) {
    const auto limbs = static_cast<double>(resultLimbs);
    if (n >= 0 && m >= 0) return RouteWork(RouteOf(n, static_cast<std::uint64_t>(m), limbs), n, m, limbs);
    // The prime route for a central binomial, which sieves about 30 numbers a limb.
    return PrimeRouteWork(kLimbDigits / std::log10(2.0) * limbs, limbs);
}

double BinomialPeakBytes(std::size_t resultLimbs, double n, double m) {
    const auto limbs = static_cast<double>(resultLimbs);
    // Products of the result's length: the arena, the result, the square or the part before it.
    const double products = TablesAnd(ScratchWords(limbs + 1, false) + 2.5 * limbs + 16);
    // The prime route, n <= kPrimeRouteNumbers·limbs + 65536: the primes up to n and their exponents,
    // with the sieve's words; then the products, beside at most the primes of the last bit, each
    // thread's half until its leaves are made (the exponents gone).
    const bool known = n >= 0 && m >= 0;
    const double sieved = PrimesBytes(known ? n : kPrimeRouteNumbers * limbs + 65536);
    const double primes = std::max(1.5 * sieved, products + 0.5 * sieved);
    // The word route: m <= limbs·9 / log10 2; its primes up to m and what each still owes, and a chunk.
    const double most = known ? m : kLimbDigits / std::log10(2.0) * limbs + 1;
    const double words = products + PrimesBytes(most) +
                         8.0 * static_cast<double>(ChunkFactors(static_cast<std::uint64_t>(most)));
    // n >= 2^64: the product (below twice the result, as m < 2^32 < √n) and m! divided.
    const double big =
        TablesAnd(ScratchWords(2 * limbs + 1, false) + 5 * limbs + 16) +
        DivisionPeakBytes(static_cast<std::size_t>(2 * limbs), static_cast<std::size_t>(limbs));
    if (!known) return std::max({primes, words, big});
    switch (RouteOf(n, static_cast<std::uint64_t>(m), limbs)) {
        case BinomialRoute::kPrimes:
            return primes;
        case BinomialRoute::kWords:
            return words;
        case BinomialRoute::kBig:
            break;
    }
    return big;
}

Limbs ShiftUpDigits(const Limbs& a, std::uint64_t digits, ComputeContext& context) {
    if (a.empty()) return {};
    const auto limbs = static_cast<std::size_t>(digits / kLimbDigits);
    const Limb factor = TenTo(digits % kLimbDigits);
    Limbs r = ZeroLimbs(limbs + a.size() + 1, context);
    r.back() =
        MultiplyByWordInPieces(r.data() + limbs, a.data(), a.size(), factor, context, Weights().linear);
    Trim(r);
    return r;
}

Limbs ShiftDownDigits(const Limbs& a, std::uint64_t digits, ComputeContext& context) {
    Limbs r = TopLimbs(a, static_cast<std::size_t>(digits / kLimbDigits), context);
    return DivideBy64(std::move(r), TenTo(digits % kLimbDigits), context);
}

}  // namespace engine
