// Multiplication by transforms modulo three primes: for products of thousands of limbs and more.
#pragma once

#include <cstddef>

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
