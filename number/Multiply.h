// Multiplication by the plan's method (MultiplyPlan.h), and the helpers of long results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Convolution.h"
#include "Limbs.h"
#include "MultiplyPlan.h"
#include "WorkWeights.h"

namespace engine {

class ComputeContext;

// r[0..na+nb) = a·b. r overlaps neither operand; a or b may be empty (then r is all zero).
void Multiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r, ComputeContext& context);

// r[0..na+nb) = a·b for a much longer than b, one `slice`-limb piece of a at a time.
void MultiplyInSlices(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t slice,
                      Limb* r, ComputeContext& context);

// n zero limbs, made a piece at a time between checks for a cancel: a fresh
// vector of hundreds of megabytes takes a tenth of a second to fault in and clear.
Limbs ZeroLimbs(std::size_t n, const ComputeContext& context);
// The same, reporting workPerLimb a limb where n is longer than a piece (kCancelCheckInterval): the
// products' results, whose fresh memory takes its time (a gigabyte faulted in about a second and a half).
Limbs ZeroLimbs(std::size_t n, ComputeContext& context, double workPerLimb);
// The work ZeroLimbs above reports for a result of `limbs` limbs, each Weights().linear: what the
// products' results (Multiply, Square, MultiplyHigh below) add to their transforms' work, for estimates.
double ResultFillWork(double limbs);
// A copy of [first, last), made the same way.
Limbs CopyLimbs(const Limb* first, const Limb* last, const ComputeContext& context);
// The same, reporting workPerLimb a limb copied (for the callers whose estimates count it).
Limbs CopyLimbs(const Limb* first, const Limb* last, ComputeContext& context, double workPerLimb);

// r[0..n) = a + b, or a − b, a piece at a time between checks for a cancel, each piece
// counting workPerLimb a limb of progress; returns the carry, or the borrow. r may be a or b.
Limb AddInPieces(Limb* r, const Limb* a, const Limb* b, std::size_t n, ComputeContext& context,
                 double workPerLimb = 0);
Limb SubtractInPieces(Limb* r, const Limb* a, const Limb* b, std::size_t n, ComputeContext& context,
                      double workPerLimb = 0);
// r[0..n) = a·w for w < kBase, the same way; returns the carry out, below w. r may be a.
Limb MultiplyByWordInPieces(Limb* r, const Limb* a, std::size_t n, Limb w, ComputeContext& context,
                            double workPerLimb = 0);

// base·B^up + c, or base·B^up − c where `negative` (then c <= base·B^up), a piece at a time
// between checks for a cancel; base and c trimmed, the result trimmed. Reports the sum's work
// (Weights().linear a limb of c), and `fillWork` a limb of the result laid down before it (the
// zeros and base: fresh memory, for the callers whose estimates count it).
Limbs ShiftedSum(const Limbs& base, std::size_t up, const Limbs& c, bool negative, ComputeContext& context,
                 double fillWork = 0);

// Trimmed in, trimmed out.
Limbs Multiply(const Limbs& a, const Limbs& b, ComputeContext& context);
Limbs Square(const Limbs& a, ComputeContext& context);
// ⌊a·b / kBase^drop⌋, without room for the full product besides the transforms' scratch, but where
// the plan wraps it (kWrappedAndLow): then the result keeps the whole product's memory.
Limbs MultiplyHigh(const Limbs& a, const Limbs& b, std::size_t drop, ComputeContext& context);
// The same from `slices` products of a by as many slices of b (1 <= slices <= kBase): each product's
// transform is about na + nb/slices limbs long rather than na + nb, for a lower peak at more time.
// The products are added into a sum that starts at drop where drop <= a slice's length (the result
// then exact), and otherwise one limb below drop, the limbs below that dropped: the result is then
// ⌊a·b / kBase^drop⌋ or one less, in na + nb - drop + 1 limbs beside a product of na + nb/slices.
Limbs MultiplyHighInSlices(const Limbs& a, const Limbs& b, std::size_t drop, std::size_t slices,
                           ComputeContext& context);
// a² modulo kBase^w (1 <= w): the products r_i·r_j of its `pieces` pieces of ⌈w/pieces⌉ limbs (the
// limbs of a from w up play no part) that land below w, each with its own shorter transform; w
// limbs, not trimmed.
Limbs LowSquare(const Limbs& a, std::size_t w, std::size_t pieces, ComputeContext& context);

// a · w for any 32-bit w (MulSmall takes only w < kBase), reporting workPerLimb a limb of a where
// w < kBase (for the callers whose estimates count it).
Limbs MultiplyByWord(const Limbs& a, std::uint32_t w, ComputeContext& context, double workPerLimb = 0);

// A signed number: a sign and a magnitude.
struct Signed {
    bool negative;
    Limbs magnitude;
};

// ---- Modulo B^n - 1, where B^n ≡ 1 and a carry out of the top comes back in at the bottom: a
// difference whose top limbs are known to cancel, from its terms' lower halves alone, by a wrapped
// product (NttMultiplyWrapped) at about half the whole product's length.

// x[0..n) += c·B^at modulo B^n - 1 (c < kBase, at < n, x below B^n).
void AddWrapped(Limb* x, std::size_t n, std::size_t at, Limb c);
// a·b (b == nullptr: a²) modulo B^n - 1 as n limbs below B^n; n a length WrappedLength gives,
// 1 <= na, nb <= n.
Limbs WrappedProduct(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                     ComputeContext& context);
// The same by b's kept transforms (of length n).
Limbs WrappedProduct(const Limb* a, std::size_t na, const KeptTransforms& b, ComputeContext& context);
// ⌊a·b / B^drop⌋ trimmed, as MultiplyHigh, by b's kept transforms, for b.Fits(a.size()).
Limbs MultiplyHigh(const Limbs& a, const KeptTransforms& b, std::size_t drop, ComputeContext& context);
// The same for any a.size() <= b.Length() whose product with b is at most b.Length() + h limbs, h (4 at
// least) no more than the longer operand: where it does not fit the transforms, a·b modulo B^n - 1 by them
// and modulo B^h by the lowest limbs of a and of `limbs` (b's, given again), as Multiply takes a product
// a little past a transform length (kWrappedAndLow).
Limbs MultiplyHigh(const Limbs& a, const KeptTransforms& b, const Limbs& limbs, std::size_t drop,
                   ComputeContext& context);
// a·b (b == nullptr: a²) modulo M = (B^n - 1)·B^low, as n + low limbs below M, for m of
// WrappedModulusFor (low >= 4), any 1 <= na, nb: a·b modulo B^n - 1 by one wrapped product (an operand
// longer than n folded first), and modulo B^low by the product of a's and b's lowest low limbs.
Limbs WrappedAndLowProduct(const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                           const WrappedModulus& m, ComputeContext& context);
// x² modulo M = (B^n - 1)·B^low as WrappedAndLowProduct(x, nx, nullptr, 0, m) leaves it, x consumed: folded
// to n limbs in its own memory, its lowest low limbs copied apart first for the low square.
Limbs WrappedAndLowSquare(Limbs x, const WrappedModulus& m, ComputeContext& context);
// t·B^shift - s modulo M = (B^n - 1)·B^low as WrappedDifference reads it, for s as WrappedAndLowProduct
// leaves it (n + low limbs below M), t[0..nt) any number: from B^(n+low)/2 up it stands for a negative
// difference, so that the difference comes out itself wherever it lies within B^(n+low)/2 - B^low of
// zero. In s's memory, the magnitude trimmed.
Signed WrappedAndLowDifference(const Limb* t, std::size_t nt, std::size_t shift, Limbs s,
                               const WrappedModulus& m, ComputeContext& context);
// t·B^shift - a·b modulo m, a modulus WrappedModulusFor gives: by WrappedProduct and WrappedDifference
// (m.low == 0, na, nb <= m.n), or by WrappedAndLowProduct and WrappedAndLowDifference.
Signed WrappedModulusDifference(const Limb* t, std::size_t nt, std::size_t shift, const Limb* a, std::size_t na,
                                const Limb* b, std::size_t nb, const WrappedModulus& m, ComputeContext& context);
// b's transforms for several products modulo one m of WrappedModulusFor, made once: at m.n, of b folded
// modulo B^n - 1 where it is longer.
KeptTransforms KeepWrapped(const Limb* b, std::size_t nb, const WrappedModulus& m, ComputeContext& context);
// The same difference by b's transforms as KeepWrapped keeps them (b itself given again, for the product
// modulo B^low), 1 <= na <= m.n: one transform a prime fewer.
Signed WrappedModulusDifference(const Limb* t, std::size_t nt, std::size_t shift, const Limb* a,
                                std::size_t na, const KeptTransforms& kept, const Limb* b, std::size_t nb,
                                const WrappedModulus& m, ComputeContext& context);
// t·B^shift - s modulo B^n - 1, read in (-B^n/2, B^n/2): the difference itself wherever it is known
// to lie there (zero may come out with either sign). t[0..nt) any number, s n limbs below B^n;
// worked out in s's memory, the magnitude trimmed.
Signed WrappedDifference(const Limb* t, std::size_t nt, std::size_t shift, Limbs s, ComputeContext& context);

}  // namespace engine
