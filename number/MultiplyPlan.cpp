// The one place that decides how a product goes, and what its transforms take in scratch and work.
#include "MultiplyPlan.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>

#include "ComputeContext.h"
#include "Crt.h"
#include "ModArith.h"
#include "Ntt.h"
#include "NttKernels.h"
#include "Thresholds.h"
#include "WorkWeights.h"

namespace engine {

namespace {

// The largest k of the transform lengths 2^k, and of 3·2^k, that every prime of a set takes.
template <class M>
constexpr int LongestLog(const PrimeSetOf<M>& s) {
    return std::min({s.m1.maxLog, s.m2.maxLog, s.m3.maxLog});
}

// The shortest transform length of at least `values`: 2^k for k <= powerLog, or 3·2^k for k <= threeLog
// with a third at least a block long; 0 where there is none.
constexpr std::size_t ShortestLength(std::size_t values, int powerLog, int threeLog) {
    const std::size_t power = std::max<std::size_t>(2, std::bit_ceil(values));
    std::size_t best = std::countr_zero(power) <= powerLog ? power : 0;
    // 3·2^k between power/2 and power, or past power where that power is too long.
    for (std::size_t third = std::max(kNttBlock, power / 4); std::countr_zero(third) <= threeLog; third *= 2)
        if (3 * third >= values) {
            if (best == 0 || 3 * third < best) best = 3 * third;
            break;
        }
    return best;
}

// The narrow transforms: lengths 2^k modulo kPowerOfTwoPrimes, 3·2^k modulo kThreePowerPrimes.
constexpr std::size_t NarrowLength(std::size_t values) {
    return ShortestLength(values, LongestLog(kPowerOfTwoPrimes), LongestLog(kThreePowerPrimes));
}
// The wide ones: both forms modulo kWidePrimes.
constexpr std::size_t WideLength(std::size_t values) {
    return ShortestLength(values, LongestLog(kWidePrimes), LongestLog(kWidePrimes));
}
// The longest products have a transform length (and so every shorter one: the 3·2^k of the longest
// serves them all); 3·2^25 limbs and 3·2^33 values, where a 2^34 would pass the wide primes' order.
static_assert(NarrowLength(kNarrowMaxLength) != 0 && WideLength((kNttMaxLength + 1) / 2) != 0);

// Whether a product of `length` limbs (at least kNttThreshold) is one transform. Past
// kNarrowMaxLength the wide transforms take it, unless the processor has vector loops for
// the narrow transforms and none for the wide ones: then the wide ones are about four times
// slower (bench/multiply_bench), and Karatsuba steps onto the narrow transforms, 1.5 times the
// work a level, are faster for three levels.
bool OneTransform(std::size_t length, TransformLoops loops) {
    if (length <= kNarrowMaxLength) return true;
    const bool slowWide = !loops.vectorWide && loops.vectorNarrow;
    return length <= kNttMaxLength && !(slowWide && length <= 8 * kNarrowMaxLength);
}

// The work of one transform holding `capacity` limbs, of the kind the loops here take for a product of
// `length` limbs, in the units of a narrow stage over one limb: log2 of its values' count stages, each
// reporting its values' limbs (Ntt.cpp's ValueWork), the wide ones' (two limbs a value) at their weight.
double TransformStagesWork(std::size_t length, double capacity) {
    if (TransformKindFor(length, TransformLoops::Here()) == TransformKind::kWide)
        return Weights().wideStage * capacity * std::log2(capacity / 2);
    return capacity * std::log2(capacity);
}

// What a product by transforms does: `transforms` transforms of `capacity` limbs (n values of one limb,
// or of two wide), `loads` operands loaded modulo each of the three primes over the whole transform
// (Convolution.cpp's Load), and `out` limbs reconstructed and carried.
struct TransformSteps {
    double capacity, transforms, loads, out, products = 1;
    // Its work, in TransformWork's units.
    double Work() const {
        return transforms * TransformStagesWork(static_cast<std::size_t>(capacity), capacity) +
               3.0 * Weights().load * loads * capacity + (Weights().crt + Weights().carry) * out;
    }
    // Its time, as the length its transforms and reconstructions pass over. The transforms' time grows
    // about as their length here, not as n·log n (they work a block in cache at a time), and a limb's
    // reconstruction costs about three transforms' passes over a value (45 stages of a narrow transform
    // where the work counts 14: bench/work_weights_bench on a processor with the 52-bit multiply-add).
    // Each product's calls cost about kProductOverhead of that length besides: slices of 64 to 512
    // limbs took 3 µs a slice more than their length's time, 1.8 ns a limb of it (a product of
    // 670,000 limbs by 32 to 600).
    static constexpr double kProductOverhead = 1700;
    double Length() const { return transforms * capacity + 3 * out + kProductOverhead * products; }
};

// The limbs a transform of the plan holds.
std::size_t Capacity(const TransformPlan& t) { return t.kind == TransformKind::kWide ? 2 * t.n : t.n; }

// A product of na by nb limbs in slices of `slice` limbs sharing b's transforms of `capacity` limbs: b's
// three transforms, and three there and three back for each slice, each slice's product carried.
TransformSteps SlicedSteps(std::size_t na, std::size_t nb, std::size_t slice, std::size_t capacity) {
    const auto slices = static_cast<double>((na + slice - 1) / slice);
    return {static_cast<double>(capacity), 3.0 * (2 * slices + 1), slices + 1,
            static_cast<double>(na) + slices * static_cast<double>(nb), slices};
}

// The longest transform a product in slices takes, in limbs: four times b's, or for a short b this
// many, whose arena (about 330 kB) is nothing beside a's limbs. A product of 670,000 limbs by 200
// took 22.7 ms in slices of 512 limbs (4·nb), 13.7 ms in slices of 2048; by 2000, 21.3 ms in slices of
// 4096 and 13.1 ms in slices of 16,384. And up to a quarter of a's length, whose arena stays below
// a's limbs: 2,000,000 limbs by 30,000 took 37.8 ms in slices of 35,537 (a transform of 4·nb at
// most), 20.2 ms in slices of 101,073; 1,000,000 by 100,000 16.2 ms and 11.9 ms (AVX-512 with the
// 52-bit multiply-add). Longer transforms for a b of a fifth of a or more took the leanest root's
// sliced products past the lean root's memory.
constexpr std::size_t kSliceCapacityFloor = std::size_t{1} << 14;

// The fastest product of na by nb limbs (na >= nb) in slices of a sharing b's transforms, by
// TransformSteps::Length, over the transform lengths 2^k (in limbs) from 1.5·nb up to
// max(4·nb, kSliceCapacityFloor, na/4) or the first that holds all of a in one slice, each slice as long as
// the transform holds beside b; its work in `work`. Method kZero where no transform the loops
// take holds b and a slice. (Slices by 3·2^k, whose radix-3 step the work counts at a fraction of its
// time, were slower than one transform where the work said 0.7 of it.)
MultiplyPlan SlicedTransform(std::size_t na, std::size_t nb, TransformLoops loops, double& work) {
    MultiplyPlan best;
    double bestLength = 0;
    const std::size_t longest = std::max({4 * nb, kSliceCapacityFloor, na / 4});
    for (std::size_t capacity = std::bit_ceil(nb + nb / 2); capacity <= longest; capacity *= 2) {
        if (capacity > kNttMaxLength || !OneTransform(capacity, loops)) break;
        const TransformKind kind = TransformKindFor(capacity, loops);
        const std::size_t slice = capacity - nb + 1;
        TransformPlan product = PlanTransform(capacity, false, kind);
        if (Capacity(product) != capacity) continue;  // not a length of this kind's primes
        const TransformSteps steps = SlicedSteps(na, nb, slice, capacity);
        if (best.method == MultiplyMethod::kZero || steps.Length() < bestLength) {
            product.scratchWords = SlicedScratchWords(product);
            best = {MultiplyMethod::kSlicedTransform, slice, product};
            bestLength = steps.Length();
            work = steps.Work();
        }
        if (slice >= na) break;  // one slice holds a
    }
    return best;
}

// Whether the slices' product is faster than one transform's: where their transforms' and
// reconstructions' length is at most 0.85 of one transform's. A product by b of 20 times its length took
// 0.81 of one transform's time; of 5 times, 1.14 by slices, which this rule leaves out.
bool SlicesAreFaster(std::size_t na, std::size_t nb, const MultiplyPlan& sliced, const MultiplyPlan& one) {
    const TransformSteps whole{static_cast<double>(Capacity(one.transform)), 9, 2, static_cast<double>(na + nb)};
    return SlicedSteps(na, nb, sliced.slice, Capacity(sliced.transform)).Length() <= 0.85 * whole.Length();
}

// The work of one transform of a product of `length` limbs (at most kNttMaxLength): three primes, two
// transforms for a square and three otherwise, of the length the plan takes (TransformStagesWork).
// Beside them, the linear work of each: the operands loaded modulo each prime, zero-padded to the
// transform's length (Convolution.cpp's Load), and each limb of the product reconstructed and carried.
double OneTransformWork(std::size_t length, bool square) {
    const TransformPlan plan =
        PlanTransform(length, square, TransformKindFor(length, TransformLoops::Here()));
    const auto capacity = static_cast<double>(Capacity(plan));
    const double transforms = 3.0 * (square ? 2 : 3);
    return transforms * TransformStagesWork(length, capacity) +
           3.0 * Weights().load * (square ? 1 : 2) * capacity +
           (Weights().crt + Weights().carry) * static_cast<double>(length + 1);
}

// A product at most n/kWrapShare limbs past a transform length n may go wrapped at n (kWrappedAndLow):
// its low product of that many limbs costs little beside the transform it saves, of up to half again
// the wrapped one's length.
constexpr std::size_t kWrapShare = 8;

// The work of a·b (b == a: a²) of n + h limbs wrapped at n, with its lowest h limbs by their own
// product, and the passes over n limbs that set the two apart.
double WrappedAndLowWork(std::size_t n, std::size_t h, bool square) {
    return WrappedWork(n, square) + MultiplyWork(static_cast<double>(h), static_cast<double>(h)) +
           ShortProductWork(h, h) + 2 * Weights().linear * static_cast<double>(n);
}

// The longest wrapped length below `limbs` (2^k or 3·2^k, of the kind the loops take there), or 0.
std::size_t WrappedLengthBelow(std::size_t limbs, TransformLoops loops) {
    const std::size_t below = limbs - 1, n = std::max(std::bit_floor(below), 3 * std::bit_floor(below / 3));
    return n >= 4 && n < limbs && WrappedLength(n, loops) == n ? n : 0;
}

// A whole product of na + nb limbs (na >= nb) by one transform, the plan given, goes wrapped at the
// longest transform length n below it instead (kWrappedAndLow) where it lies at most n/kWrapShare
// past n, a is no longer than n, and that is less work. A high product then makes its lower limbs too.
void WrapIfLessWork(std::size_t na, std::size_t nb, bool square, TransformLoops loops, MultiplyPlan& plan) {
    const std::size_t limbs = na + nb;
    const std::size_t n = WrappedLengthBelow(limbs, loops);
    if (n == 0) return;
    const std::size_t h = limbs - n;
    if (h < 4 || h * kWrapShare > n || na > n) return;
    if (WrappedAndLowWork(n, h, square) >= OneTransformWork(na + nb - 1, square)) return;
    plan.method = MultiplyMethod::kWrappedAndLow;
    plan.wrapped = n;
    plan.low = h;
}

}  // namespace

WrappedModulus WrappedModulusFor(std::size_t atLeast, bool square, TransformLoops loops) {
    const WrappedModulus whole{WrappedLength(atLeast, loops), 0};
    const std::size_t n = WrappedLengthBelow(atLeast, loops);
    if (n == 0) return whole;
    const WrappedModulus split{n, std::max<std::size_t>(atLeast - n, 4)};
    if (split.low * kWrapShare > n || WrappedModulusWork(split, square) >= WrappedModulusWork(whole, square))
        return whole;
    return split;
}

double WrappedModulusWork(const WrappedModulus& m, bool square) {
    return m.low == 0 ? WrappedWork(m.n, square) : WrappedAndLowWork(m.n, m.low, square);
}

std::size_t SlicedScratchWords(const TransformPlan& slice) {
    return slice.scratchWords + 2 * (slice.kind == TransformKind::kWide ? 2 : 1) * slice.n;
}

TransformLoops TransformLoops::Of(const ComputeContext& context) {
    return {context.VectorKernels(), context.VectorWideKernels(), WideLoopsOutrunNarrow(&context.WideKernels())};
}

TransformLoops TransformLoops::Here() {
    return {VectorNttKernels() != nullptr, VectorWideNttKernels() != nullptr,
            WideLoopsOutrunNarrow(VectorWideNttKernels())};
}

TransformPlan PlanTransform(std::size_t length, bool square, TransformKind kind, std::size_t drop) {
    assert(length >= 1 && length <= (kind == TransformKind::kNarrow ? kNarrowMaxLength : kNttMaxLength));
    assert(drop <= length + 1);
    TransformPlan plan;
    plan.kind = kind;
    const bool wide = kind == TransformKind::kWide;
    // ⌈length/2⌉ wide values, for ⌈na/2⌉ + ⌈nb/2⌉ - 1 <= ⌈(na + nb - 1)/2⌉.
    plan.values = wide ? (length + 1) / 2 : length;
    plan.n = wide ? WideLength(plan.values) : NarrowLength(plan.values);
    const std::size_t words =
        ResiduesSpareWords(plan.values, drop, wide) + plan.values + (square ? 1 : 2) * plan.n;
    plan.scratchWords = wide ? 2 * words : words;
    return plan;
}

std::size_t WrappedLength(std::size_t atLeast, TransformLoops loops) {
    assert(atLeast >= 1 && atLeast <= kNttMaxLength);
    // Narrow where the kind for atLeast is and the length stays within the narrow transforms.
    const std::size_t narrow = NarrowLength(std::max<std::size_t>(atLeast, 4));
    if (TransformKindFor(atLeast, loops) == TransformKind::kNarrow && narrow != 0 &&
        narrow <= kNarrowMaxLength && TransformKindFor(narrow, loops) == TransformKind::kNarrow)
        return narrow;
    return 2 * WideLength((std::max<std::size_t>(atLeast, 4) + 1) / 2);
}

bool WrappedIsShorter(std::size_t atLeast, std::size_t na, std::size_t nb, TransformLoops loops) {
    const MultiplyPlan plan = PlanMultiply(na, nb, false, loops);
    if (!ByOneTransform(plan) || atLeast > kNttMaxLength) return false;
    const std::size_t whole =
        plan.transform.kind == TransformKind::kWide ? 2 * plan.transform.n : plan.transform.n;
    return WrappedLength(atLeast, loops) < whole;
}

double WrappedWork(std::size_t n, bool square) {
    // Three primes, two transforms each for a square and three otherwise, of n limbs, and the linear
    // work beside them, operands of up to n limbs (as TransformWork counts).
    const auto values = static_cast<double>(n);
    return 3.0 * (square ? 2 : 3) * TransformStagesWork(n, values) +
           3.0 * Weights().load * (square ? 1 : 2) * values +
           (Weights().crt + Weights().carry) * (values + 4);
}

double KeptTransformsWork(std::size_t n) {
    // One load and one transform a prime, of n limbs.
    const auto values = static_cast<double>(n);
    return 3.0 * TransformStagesWork(n, values) + 3.0 * Weights().load * values;
}

TransformPlan MatrixProductPlan(std::size_t length, TransformKind kind) {
    TransformPlan plan = PlanTransform(length, false, kind);
    plan.scratchWords = (plan.kind == TransformKind::kWide ? 2 : 1) * (9 * plan.n + 12 * plan.values);
    return plan;
}

double MatrixProductWork(std::size_t length) {
    // Three primes, eight transforms and four back each, of n limbs; the eight
    // entries loaded and the four sums' limbs reconstructed and carried.
    const TransformPlan plan = MatrixProductPlan(length, TransformKindFor(length, TransformLoops::Here()));
    const auto n = static_cast<double>(plan.kind == TransformKind::kWide ? 2 * plan.n : plan.n);
    return 3.0 * 12 * TransformStagesWork(length, n) + 3.0 * Weights().load * 8 * n +
           4 * (Weights().crt + Weights().carry) * static_cast<double>(length + 2);
}

double KeptProductWork(std::size_t n) {
    // The other factor's load and transform and the transform back a prime, and the limbs: as a
    // wrapped square.
    return WrappedWork(n, true);
}

std::size_t WrappedScratchWords(std::size_t n, bool square) {
    // The first prime's values in the result (one wide value at most beside it), the second's, and
    // for a product the second operand's transform: 2n or 3n words, and two more wide.
    const bool wide = TransformKindFor(n, TransformLoops::Here()) == TransformKind::kWide;
    return (square ? 2 : 3) * n + (wide ? 2 : 0);
}

TransformKind TransformKindFor(std::size_t length, TransformLoops loops) {
    return length > kNarrowMaxLength || loops.wideFaster ? TransformKind::kWide : TransformKind::kNarrow;
}

MultiplyPlan PlanMultiply(std::size_t na, std::size_t nb, bool square, TransformLoops loops, std::size_t drop) {
    if (na < nb) std::swap(na, nb);
    MultiplyPlan plan;
    const std::size_t length = na + nb - 1;
    if (nb == 0) {
        plan.method = MultiplyMethod::kZero;
        return plan;
    }
    if (nb < kKaratsubaThreshold) {
        plan.method = MultiplyMethod::kSchoolbook;
        return plan;
    }
    const std::size_t threshold = loops.wideFaster ? kNttThreshold : kNarrowNttThreshold;
    if (na + nb < threshold || 2 * nb < threshold) {
        // Past Karatsuba's threshold a much longer a is faster in slices by transforms: at three times b's
        // length 1.1 to 1.8 times, at 64 times 2.1 to 3.1 (b of 96 to 175 limbs); at twice, slower for
        // the shortest b.
        double work = 0;
        const MultiplyPlan sliced =
            na >= kSlicedOverKaratsuba * nb ? SlicedTransform(na, nb, loops, work) : MultiplyPlan{};
        if (sliced.method != MultiplyMethod::kZero) return sliced;
        plan.method = MultiplyMethod::kKaratsuba;
        return plan;
    }
    const bool one = OneTransform(length, loops);
    if (one) {
        plan.method = MultiplyMethod::kTransform;
        plan.transform = PlanTransform(length, square && na == nb, TransformKindFor(length, loops), drop);
    }
    // A much longer a goes in slices, each one transform with b's: from 4·nb always, as its memory stays
    // near b's whatever a's length; from 2·nb where that is faster than one transform of the whole, but
    // for a high product, whose one transform saves the memory of its lower limbs.
    if (na >= 2 * nb) {
        double work = 0;
        const MultiplyPlan sliced = SlicedTransform(na, nb, loops, work);
        if (sliced.method != MultiplyMethod::kZero &&
            (!one || na >= 4 * nb || (drop == 0 && SlicesAreFaster(na, nb, sliced, plan))))
            return sliced;
    }
    if (na >= 4 * nb) {
        // b too long for a transform to hold it beside a slice: slices of a twice as long as b, each its
        // own product.
        plan.method = MultiplyMethod::kSlices;
        plan.slice = 2 * nb;
        return plan;
    }
    if (!one) plan.method = MultiplyMethod::kKaratsubaOverTransforms;
    if (one) WrapIfLessWork(na, nb, square && na == nb, loops, plan);
    return plan;
}

std::size_t TransformScratchWords(std::size_t length, bool square, std::size_t drop) {
    assert(length >= 1 && length <= kNttMaxLength);
    return PlanTransform(length, square, TransformKindFor(length, TransformLoops::Here()), drop).scratchWords;
}

double TwiddleTableBytes(std::size_t length) {
    const TransformKind kind = TransformKindFor(length, TransformLoops::Here());
    const bool wide = kind == TransformKind::kWide;
    const std::size_t n = PlanTransform(std::min(length, wide ? kNttMaxLength : kNarrowMaxLength), false, kind).n;
    // Per prime and direction: kNttBlock words for the spans inside a block, and from a block's span up to
    // half the transform's power-of-two part, kTwiddleChunk words and a step a span; for the three wide
    // primes of 8 bytes, or the six narrow ones of 4 (lengths 2^k and 3·2^k each have their set). A
    // shorter product may take a 2^k longer than the 3·2^k of this one: up to the next power of two.
    const std::size_t span = std::bit_ceil(n) / 2;
    const double levels = span < kNttBlock ? 0 : std::log2(static_cast<double>(span / kNttBlock)) + 1;
    const double words = static_cast<double>(kNttBlock) + levels * static_cast<double>(kTwiddleChunk + 1);
    // And beside them the pieces a pass makes as it goes.
    return 2.0 * (wide ? 3 * 8 : 6 * 4) * words + 8.0 * static_cast<double>(kPassPieceWords);
}

double TransformWork(std::size_t length, bool square) {
    // A balanced product of `length` limbs, as the plan takes it; a longer one than one transform
    // takes goes by Karatsuba steps onto transforms of about kNttMaxLength, length/kNttMaxLength of them.
    const std::size_t one = std::min(length, kNttMaxLength);
    const std::size_t na = (one + 2) / 2, nb = one + 1 - na;  // na + nb - 1 = one
    const MultiplyPlan plan = PlanMultiply(na, nb, square, TransformLoops::Here());
    if (plan.method == MultiplyMethod::kWrappedAndLow)
        return WrappedAndLowWork(plan.wrapped, plan.low, square);
    if (plan.method != MultiplyMethod::kTransform && plan.method != MultiplyMethod::kKaratsubaOverTransforms)
        return 0;
    return static_cast<double>(length) / static_cast<double>(one) * OneTransformWork(one, square);
}

double MultiplyWork(double na, double nb) {
    if (na < nb) std::swap(na, nb);
    if (nb < 1) return 0;
    const auto a = static_cast<std::size_t>(na), b = static_cast<std::size_t>(nb);
    const MultiplyPlan plan = PlanMultiply(a, b, false, TransformLoops::Here());
    switch (plan.method) {
        case MultiplyMethod::kSlices: {
            const std::size_t slices = a / plan.slice, rest = a % plan.slice;
            return static_cast<double>(slices) * TransformWork(plan.slice + b - 1, false) +
                   MultiplyWork(static_cast<double>(rest), nb);
        }
        case MultiplyMethod::kSlicedTransform:
            return SlicedSteps(a, b, plan.slice, Capacity(plan.transform)).Work();
        case MultiplyMethod::kWrappedAndLow:
            return WrappedAndLowWork(plan.wrapped, plan.low, false);
        case MultiplyMethod::kTransform:
        case MultiplyMethod::kKaratsubaOverTransforms:
            return TransformWork(a + b - 1, false);
        default:
            return 0;
    }
}

double ShortProductWork(std::size_t na, std::size_t nb) {
    const double x = static_cast<double>(na), y = static_cast<double>(nb);
    return na > 0 && nb > 0 && MultiplyWork(x, y) == 0 ? Weights().shortProduct * x * y : 0;
}

MultiplyBytes MultiplyScratch(std::size_t na, std::size_t nb, std::size_t drop) {
    if (na < nb) std::swap(na, nb);
    const MultiplyPlan plan = PlanMultiply(na, nb, false, TransformLoops::Here(), drop);
    switch (plan.method) {
        case MultiplyMethod::kZero:
            return {};
        case MultiplyMethod::kSchoolbook:
            return {0, 8.0 * static_cast<double>(na + nb)};
        case MultiplyMethod::kKaratsuba:  // a slice of 2·nb at a time
            return {0,
                    4.0 * static_cast<double>(4 * std::min(na, 2 * nb) + 2 * nb + 4 * kKaratsubaThreshold)};
        case MultiplyMethod::kSlices: {
            const MultiplyBytes slice = MultiplyScratch(plan.slice, nb),
                                last = MultiplyScratch(na % plan.slice, nb);
            return {std::max(slice.arena, last.arena),
                    std::max(slice.rest, last.rest) + 4.0 * static_cast<double>(3 * nb)};
        }
        case MultiplyMethod::kSlicedTransform:  // beside the arena, the nb limbs a slice adds to
            return {4.0 * static_cast<double>(plan.transform.scratchWords), 4.0 * static_cast<double>(nb)};
        case MultiplyMethod::kTransform:
            return {4.0 * static_cast<double>(plan.transform.scratchWords), 0};
        case MultiplyMethod::kWrappedAndLow: {
            // The wrapped product in the result's memory, and a high product's lower limbs there too;
            // beside it the low product.
            const MultiplyBytes low = MultiplyScratch(plan.low, plan.low);
            return {std::max(4.0 * static_cast<double>(WrappedScratchWords(plan.wrapped, false)), low.arena),
                    low.rest + 4.0 * static_cast<double>(2 * plan.low + drop)};
        }
        case MultiplyMethod::kKaratsubaOverTransforms:
            break;
    }
    // A Karatsuba step (Karatsuba.cpp) with h = ⌈na/2⌉: where b is no longer than h, slices of a as
    // long as b, each product beside its slice's 2·nb limbs; otherwise the halves' sums and their
    // product, 4h + 4 limbs, beside the product of the sums.
    const std::size_t h = (na + 1) / 2;
    if (nb <= h) {
        const MultiplyBytes slice = MultiplyScratch(nb, nb);
        return {slice.arena, slice.rest + 4.0 * static_cast<double>(2 * nb)};
    }
    const MultiplyBytes sums = MultiplyScratch(h + 1, h + 1);
    return {sums.arena, sums.rest + 4.0 * static_cast<double>(4 * h + 4)};
}

}  // namespace engine
