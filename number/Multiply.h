// Multiplication by the plan's method (MultiplyPlan.h), and the helpers of long results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Limbs.h"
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
// A copy of [first, last), made the same way.
Limbs CopyLimbs(const Limb* first, const Limb* last, const ComputeContext& context);

// r[0..n) = a + b, or a − b, a piece at a time between checks for a cancel, each piece
// counting workPerLimb a limb of progress; returns the carry, or the borrow. r may be a or b.
Limb AddInPieces(Limb* r, const Limb* a, const Limb* b, std::size_t n, ComputeContext& context,
                 double workPerLimb = 0);
Limb SubtractInPieces(Limb* r, const Limb* a, const Limb* b, std::size_t n, ComputeContext& context,
                      double workPerLimb = 0);

// base·B^up + c, or base·B^up − c where `negative` (then c <= base·B^up), a piece at a time
// between checks for a cancel; base and c trimmed, the result trimmed.
Limbs ShiftedSum(const Limbs& base, std::size_t up, const Limbs& c, bool negative, ComputeContext& context);

// Trimmed in, trimmed out.
Limbs Multiply(const Limbs& a, const Limbs& b, ComputeContext& context);
Limbs Square(const Limbs& a, ComputeContext& context);
// ⌊a·b / kBase^drop⌋, without room for the full product besides the transforms' scratch.
Limbs MultiplyHigh(const Limbs& a, const Limbs& b, std::size_t drop, ComputeContext& context);
// a · w for any 32-bit w (MulSmall takes only w < kBase).
Limbs MultiplyByWord(const Limbs& a, std::uint32_t w, ComputeContext& context);

}  // namespace engine
