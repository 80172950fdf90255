// n! from its prime factorisation: squarings and balanced product trees of primes, tens taken out.
#pragma once

#include <cstdint>

#include "Limbs.h"

namespace engine {

class ComputeContext;

struct FactorialParts {
    Limbs significant;  // n! / 10^trailingZeros
    std::uint64_t trailingZeros;
};

// n! for n >= 0, with its factors of ten counted instead of multiplied in.
// About the work Factorial(n) does and its text then costs, from n alone, in the progress's units: the
// sieve, each bit's squaring, product and product tree, and the result written as text.
double FactorialWork(std::uint32_t n);

// Bytes Factorial(n) holds at its peak: the transforms' scratch of the last squaring or the last
// product, whichever is larger (it stays), the square, the odd primes' product and the result
// beside it, and the primes and their exponents.
double FactorialPeakBytes(std::uint32_t n);

FactorialParts Factorial(std::uint32_t n, ComputeContext& context);

}  // namespace engine
