// The greatest common divisor of natural numbers in base 10^9, subquadratic: a half-gcd on limbs.
#pragma once

#include <cstddef>

#include "Limbs.h"

namespace engine {

class ComputeContext;

// gcd(a, b) for trimmed a and b (gcd(a, 0) = a, gcd(0, 0) = 0); trimmed.
// Cancelled and watched through `context`.
Limbs Gcd(const Limbs& a, const Limbs& b, ComputeContext& context);

// The work Gcd does on operands of at most n limbs, in the units of TransformWork,
// and the bytes it holds at its peak besides its operands.
double GcdWork(std::size_t n);
double GcdPeakBytes(std::size_t n);

}  // namespace engine
