// The multiplication plan: how a product of given lengths goes (schoolbook, Karatsuba, slices, or a transform
// of a given kind and length), with the transforms' scratch and work. Every choice of method is made here:
// Multiply, the transforms and every estimate of work and memory read it.
#pragma once

#include <cstddef>

namespace engine {

class ComputeContext;

// Products of up to this many limbs may go by the narrow transforms: modulo primes
// below 2^31, one limb a value, up to 3·2^25 values (9·10^8 digits), the longest length
// of the primes for 3·2^k; those for 2^k stop at 2^26, their largest power-of-two order
// in common.
inline constexpr std::size_t kNarrowMaxLength = std::size_t{3} << 25;
// The wide transforms: modulo primes below 2^52, two limbs a value, up to their longest
// length 3·2^33 values. The longest product one transform takes: na + nb - 1 <=
// kNttMaxLength (5·10^11 digits); Multiply splits longer ones.
inline constexpr std::size_t kNttMaxLength = std::size_t{3} << 34;

enum class TransformKind {
    kNarrow,  // modulo three primes below 2^31, one limb a value
    kWide,    // modulo three primes below 2^52, two limbs a value
};

// The transform loops a plan is made for: which kinds have vector loops, and whether the wide kind's outrun
// the narrow kind's (AVX-512 with the 52-bit multiply-add; AVX2's wide loops take 1.25 to 1.45 times the
// narrow ones' time, bench/multiply_bench).
struct TransformLoops {
    bool vectorNarrow = false, vectorWide = false, wideFaster = false;
    // Those of a context, or those a context with the default options has on this processor.
    static TransformLoops Of(const ComputeContext& context);
    static TransformLoops Here();
};

// One product by transforms: its kind, its transform length and its scratch.
struct TransformPlan {
    TransformKind kind = TransformKind::kNarrow;
    std::size_t values = 0;  // coefficients of the product: `length` narrow, ⌈length/2⌉ wide
    std::size_t n = 0;       // the transform length, 2^k or 3·2^k, at least `values`
    // Words of 32 bits of the context's arena. Narrow: L + 2N, or L + N for a square (L
    // values, N the transform length): the second and third primes' residues, each kept to L
    // once transformed back, and the second operand's transform; the first prime's residues lie
    // in the product's own memory, but for those of the limbs a high product drops (S, at
    // most L). Wide: the same layout in 64-bit words, 2·(S + V + 2N) or 2·(S + V + N), S
    // about drop/2 + 1 (ResiduesSpareWords).
    std::size_t scratchWords = 0;
};

// The plan of a product of `length` = na + nb - 1 limbs (1 <= length, and length <= kNttMaxLength,
// or kNarrowMaxLength for the narrow kind) by the given kind of transform, of which the lowest `drop`
// limbs are not kept (a high product, NttMultiplyHigh).
TransformPlan PlanTransform(std::size_t length, bool square, TransformKind kind, std::size_t drop = 0);
// The kind a product of `length` limbs takes: the wide transforms past kNarrowMaxLength, and at every
// length where their vector loops are the faster (AVX-512 with the 52-bit multiply-add: 0.5 to 0.7 of
// the narrow transforms' time, bench/multiply_bench).
TransformKind TransformKindFor(std::size_t length, TransformLoops loops);

// The length of a wrapped product or square (NttMultiplyWrapped: a·b modulo kBase^n - 1): the
// shortest n of at least `atLeast` limbs (1 <= atLeast <= kNttMaxLength) whose transform the
// loops' kind takes: narrow, n values (2^k or 3·2^k); wide, n/2 values of two limbs. A product
// whose top limbs are known to cancel in a difference takes one at about its lower half's length.
std::size_t WrappedLength(std::size_t atLeast, TransformLoops loops);
// Whether a product of na by nb limbs, of which a difference needs only the lower `atLeast` limbs
// (its top limbs known to cancel), is shorter wrapped (n = WrappedLength(atLeast)) than whole,
// where the whole one is a transform.
bool WrappedIsShorter(std::size_t atLeast, std::size_t na, std::size_t nb, TransformLoops loops);
// Its transform work, in the units of TransformWork, and its scratch in words of 32 bits.
double WrappedWork(std::size_t n, bool square);
std::size_t WrappedScratchWords(std::size_t n, bool square);

// The modulus of a difference known to lie within half of kBase^atLeast: kBase^n - 1 (low == 0, n =
// WrappedLength(atLeast)), or (kBase^n - 1)·kBase^low for the longest wrapped length n below atLeast,
// n + low >= atLeast with 4 <= low <= n/8, where that is less work (WrappedAndLowProduct: a wrapped
// product at n and one of the operands' lowest `low` limbs).
struct WrappedModulus {
    std::size_t n = 0, low = 0;
};
WrappedModulus WrappedModulusFor(std::size_t atLeast, bool square, TransformLoops loops);
// Its work, in the units of TransformWork.
double WrappedModulusWork(const WrappedModulus& m, bool square);
// The work of making a factor's transforms at a wrapped length n and keeping them (KeptTransforms), and
// of one product by them, wrapped or whole.
double KeptTransformsWork(std::size_t n);
double KeptProductWork(std::size_t n);

// A product of two 2×2 matrices by transforms (NttMatrixProduct) whose entries' products are at most
// `length` limbs long (na + nb - 1): one transform of the given kind (TransformKindFor(length) but in
// the tests) and the length a product of `length` limbs takes by it, each entry transformed once, each entry of the product a sum of two products taken before its
// transform back. Its scratch in words of 32 bits: the eight transforms and one more, and the four
// entries' residues modulo the three primes; its work in the units of TransformWork.
TransformPlan MatrixProductPlan(std::size_t length, TransformKind kind);
double MatrixProductWork(std::size_t length);

enum class MultiplyMethod {
    kZero,        // an empty operand
    kSchoolbook,  // the shorter operand below kKaratsubaThreshold
    kKaratsuba,   // below the transforms (a much longer operand in slices as long as the shorter)
    kSlices,      // na >= 4·nb, b too long for kSlicedTransform: slices of `slice` limbs of a, each its own
                  // product
    kSlicedTransform,  // a much longer than b: slices of `slice` limbs of a, each one transform of length
                       // transform.n with b's transforms, made once (NttMultiplySlices)
    kTransform,        // one transform, `transform`
    kWrappedAndLow,    // a little past a transform length n (`wrapped`, of na + nb = n + h limbs, h = `low`,
                     // at most n/8): a·b modulo B^n - 1 and its lowest h limbs by a product of a's and b's,
                     // which tell apart the limbs the wrap laid on them; `transform` the whole product's
                     // one transform, which this one is instead of
    kKaratsubaOverTransforms,  // longer than one transform takes: a Karatsuba step, three half products
};

struct MultiplyPlan {
    MultiplyMethod method = MultiplyMethod::kZero;
    std::size_t slice = 0;    // kSlices, kSlicedTransform
    TransformPlan transform;  // kTransform, kWrappedAndLow; kSlicedTransform: a slice's product, its
                              // scratchWords the whole product's (SlicedScratchWords)
    std::size_t wrapped = 0, low = 0;  // kWrappedAndLow
};

// Whether the plan's product is one transform of its whole length or the wrapped one beside it.
inline bool ByOneTransform(const MultiplyPlan& plan) {
    return plan.method == MultiplyMethod::kTransform || plan.method == MultiplyMethod::kWrappedAndLow;
}

// Words of 32 bits of the arena a product in slices sharing b's transforms takes, each slice's product
// planned as `slice` (a TransformPlan without a drop): the slice's three primes' residues, as one
// product's, and b's three transforms in place of one: slice.scratchWords + 2 transform lengths.
std::size_t SlicedScratchWords(const TransformPlan& slice);

// How Multiply takes a product of na by nb limbs (in either order); a square where both are one operand;
// a high product (MultiplyHigh) drops its lowest `drop` limbs.
MultiplyPlan PlanMultiply(std::size_t na, std::size_t nb, bool square, TransformLoops loops,
                          std::size_t drop = 0);

// Words of 32 bits of transform scratch a product of `length` limbs takes on this processor (the
// arena of context.Scratch() grows to it and stays; the twiddle tables add a few hundred kilobytes);
// length at most kNttMaxLength; `drop` as in PlanTransform.
std::size_t TransformScratchWords(std::size_t length, bool square, std::size_t drop = 0);

// The bytes of the twiddle tables (Ntt.h) the longest transform of a product of `length` limbs grows on
// this processor, and of a pass's pieces, which stay with the context's scratch beside its arena.
double TwiddleTableBytes(std::size_t length);

// The work a product of `length` limbs costs in transforms, in the units the transforms report to
// the context's progress (one stage over one limb's value); none for a product too short for the
// transforms; a product longer than one transform takes counts its Karatsuba steps' transforms.
double TransformWork(std::size_t length, bool square);

// The transform work Multiply does on na by nb limbs (fractions of a limb allowed: estimates), its
// slices included; none below the transforms.
double MultiplyWork(double na, double nb);

// The work a product of na by nb limbs below the transforms (schoolbook or Karatsuba) does, which it
// does not report itself: its caller does, where such products add up (a division's blocks, the gcd's
// matrices, a product tree's lower levels). Counted as a schoolbook product's pairs of limbs (an
// upper bound for Karatsuba's); none for a product the transforms take.
double ShortProductWork(std::size_t na, std::size_t nb);

// The bytes a product of na by nb limbs holds at its peak besides its operands and result: the
// transforms' arena, which stays, and the rest (schoolbook's column sums, 8 bytes a limb of the
// product; Karatsuba's sums, about 2·na limbs a level; the slices' piece).
struct MultiplyBytes {
    double arena = 0, rest = 0;
};
// A high product (MultiplyHigh) that drops its `drop` lowest limbs keeps some of them in the arena.
MultiplyBytes MultiplyScratch(std::size_t na, std::size_t nb, std::size_t drop = 0);

}  // namespace engine
