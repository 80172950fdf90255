// Division of natural numbers in base 10^9: schoolbook for short divisors, Newton's reciprocal for long ones.
#pragma once

#include <cstddef>

#include "Limbs.h"

namespace engine {

class ComputeContext;

struct QuotientRemainder {
    Limbs quotient;
    Limbs remainder;
};

// a = q·b + r with 0 <= r < b, for trimmed a and b, b not zero; q and r trimmed.
// Cancelled and watched through `context` (its progress counts DivisionWork).
QuotientRemainder DivMod(const Limbs& a, const Limbs& b, ComputeContext& context);

// The transform work DivMod does for a dividend of na limbs and a divisor of nb limbs,
// in the units of TransformWork, and the bytes it holds at its peak besides its operands.
double DivisionWork(std::size_t na, std::size_t nb);
double DivisionPeakBytes(std::size_t na, std::size_t nb);

}  // namespace engine
