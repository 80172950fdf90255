// n! from its prime factorisation: squarings and balanced product trees of primes, tens taken out.
#pragma once

#include <cstdint>

#include "Limbs.h"

struct FactorialParts {
    Limbs significant;  // n! / 10^trailingZeros
    std::uint64_t trailingZeros;
};

// n! for n >= 0, with its factors of ten counted instead of multiplied in.
FactorialParts Factorial(std::uint32_t n);
