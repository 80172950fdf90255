// Multiplication by transforms modulo three primes: for products of thousands of limbs and more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Limbs.h"
#include "MultiplyPlan.h"
#include "WorkWeights.h"

namespace engine {

class ComputeContext;

// r[0..na+nb) = a·b, by the kind of transform the plan takes (TransformKindFor). 1 <= na, nb;
// na + nb - 1 <= kNttMaxLength; r overlaps neither operand nor the context's scratch.
// Scratch: PlanTransform(na + nb - 1, false, kind).scratchWords.
void NttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                 ComputeContext& context);

// r[0..na+nb-drop) = ⌊a·b / B^drop⌋, the limbs below drop made for their carries
// only; otherwise as NttMultiply. r overlaps neither operand nor the scratch.
// Scratch: PlanTransform(na + nb - 1, false, kind, drop).scratchWords.
void NttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop, Limb* r,
                     ComputeContext& context);

// r[0..na+nb) = a·b for a much longer a, in slices of `slice` limbs (the last one shorter), each one
// transform by `plan` (a kSlicedTransform's: PlanTransform(slice + nb - 1, false, kind), its scratchWords
// SlicedScratchWords) with b's three transforms, made once. 1 <= nb; r overlaps neither operand nor the
// scratch. Scratch: plan.scratchWords, and nb limbs from the heap.
void NttMultiplySlices(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t slice,
                       const TransformPlan& plan, Limb* r, ComputeContext& context);

// r[0..2n) = a², one transform fewer than NttMultiply(a, n, a, n, r);
// scratch PlanTransform(2n - 1, true, kind).scratchWords.
void NttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context);

// r[0..n+4) = Σ c_k·kBase^k over k < n, c being the cyclic convolution of length n of
// a with itself: a² modulo kBase^n - 1, before the top limbs are folded back.
// For a square whose top limbs are known, or a check of one, at half the transform length
// of NttSquare's. n a length WrappedLength gives (or any power of two), 1 <= na <= n
// <= kNttMaxLength; r does not overlap a. Scratch: 2n words (2n + 2 wide). By the kind
// of transform the plan takes for n (the wide ones from n >= 4: values of two limbs
// wrapped at n/2 of them, the same number modulo kBase^n - 1, its top limbs carried
// otherwise).
void NttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context);
// The same for a·b (1 <= nb <= n): scratch 3n words (3n + 2 wide).
void NttMultiplyWrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n, Limb* r,
                        ComputeContext& context);

// A factor b's transforms modulo the three primes at the length of a product wrapped modulo
// kBase^n - 1 (n a length WrappedLength gives, 1 <= nb <= n), made once for several products by b:
// wrapped ones, and whole ones short enough not to wrap (Fits), each one transform fewer a prime than
// alone. Of the kind NttMultiplyWrapped takes for n; holds 3n words of 32 bits beside the arena.
class KeptTransforms {
public:
    KeptTransforms(const Limb* b, std::size_t nb, std::size_t n, ComputeContext& context);
    // Of the kind given, for the tests (n even and n/2 a length of theirs, for the wide ones).
    KeptTransforms(const Limb* b, std::size_t nb, std::size_t n, TransformKind kind, ComputeContext& context);
    std::size_t Length() const { return n_; }
    std::size_t FactorLimbs() const { return nb_; }
    // Whether a·b for a of na limbs fits in the transforms' length unwrapped.
    bool Fits(std::size_t na) const;
    // r[0..n+4) as NttMultiplyWrapped(a, na, b, nb, n, r) leaves it; 1 <= na <= n; r does not overlap
    // a. Scratch: 2n words (2n + 2 wide).
    void MultiplyWrapped(const Limb* a, std::size_t na, Limb* r, ComputeContext& context) const;
    // r[0..na+nb-drop) = ⌊a·b / B^drop⌋, as NttMultiplyHigh, for Fits(na); r overlaps neither a nor
    // the scratch, which is NttMultiplyHigh's by a transform of length n less b's transform.
    void MultiplyHigh(const Limb* a, std::size_t na, std::size_t drop, Limb* r,
                      ComputeContext& context) const;

private:
    std::size_t nb_, n_;
    bool wide_;
    std::vector<std::uint64_t> words_;
};

// A run of limbs, low limb first; empty for zero.
struct LimbSpan {
    const Limb* data = nullptr;
    std::size_t size = 0;
};

// r = x·y for 2×2 matrices of naturals, entries row by row (x[0] x[1] / x[2] x[3]): r[2i + j] =
// x[2i]·y[j] + x[2i + 1]·y[2 + j], by MatrixProductPlan(length, the kind a product of `length` limbs
// takes) for `length` at least every such
// product's na + nb - 1 (and at most kNttMaxLength): each entry of x and y transformed once, each sum
// taken before its transform back. Each r[e] has len = length + 2 limbs, all written; r overlaps
// neither the entries nor the scratch. Scratch: the plan's scratchWords.
void NttMatrixProduct(const LimbSpan x[4], const LimbSpan y[4], std::size_t length, Limb* const r[4],
                      ComputeContext& context);
// By the kind given, for the tests (up to kNarrowMaxLength for the narrow one).
void NttMatrixProduct(const LimbSpan x[4], const LimbSpan y[4], std::size_t length, Limb* const r[4],
                      TransformKind kind, ComputeContext& context);

// One kind of transform whatever the length, for the tests and the benchmarks: as
// NttMultiply, NttSquare, NttSquareWrapped and NttMultiplyHigh; the narrow ones up to kNarrowMaxLength,
// the wide ones from n >= 4 for the wrapped square.
void NarrowNttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                       ComputeContext& context);
void NarrowNttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context);
void NarrowNttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context);
void NarrowNttMultiplyWrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                              Limb* r, ComputeContext& context);
void WideNttMultiply(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* r,
                     ComputeContext& context);
void WideNttSquare(const Limb* a, std::size_t n, Limb* r, ComputeContext& context);
void WideNttSquareWrapped(const Limb* a, std::size_t na, std::size_t n, Limb* r, ComputeContext& context);
void WideNttMultiplyWrapped(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t n,
                            Limb* r, ComputeContext& context);
void NarrowNttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop,
                           Limb* r, ComputeContext& context);
void WideNttMultiplyHigh(const Limb* a, std::size_t na, const Limb* b, std::size_t nb, std::size_t drop,
                         Limb* r, ComputeContext& context);

}  // namespace engine
