// From the three primes' convolutions back to base-10^9 limbs: Garner's CRT and one carry pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Limbs.h"

// x1, x2, x3 hold, for each of `count` coefficients, n times the coefficient
// times R^-1 modulo kPrime1, kPrime2, kPrime3 (as an inverse transform of
// length n leaves a Montgomery pointwise product). Writes the limbs of
// Σ c_i·10^(9i) to r[0..len); the sum must fit in len limbs and count <= len.
void CrtToLimbs(const std::uint32_t* x1, const std::uint32_t* x2, const std::uint32_t* x3, std::size_t count,
                std::size_t n, Limb* r, std::size_t len);
