// From the three primes' convolutions back to base-10^9 limbs: Garner's CRT and one carry pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Limbs.h"
#include "ModArith.h"

namespace engine {

class ComputeContext;

// x1, x2, x3 hold, for each of `count` coefficients, n·R^-3 times the
// coefficient modulo the primes m1, m2, m3 of `primes` (as an inverse transform
// of length n leaves the pointwise Montgomery product of operands loaded times
// R^-1); each coefficient is below 10^27 and below the primes' product. Writes
// limbs drop..len-1 of Σ c_i·10^(9i) to r[0..len-drop) (the limbs below drop are
// made for their carries only); the sum must fit in len limbs and count <= len.
// The residues are used up: they serve as the scratch space. r overlaps none of them.
void CrtToLimbs(std::uint32_t* x1, std::uint32_t* x2, std::uint32_t* x3, std::size_t count, std::size_t n,
                const PrimeSet& primes, Limb* r, std::size_t drop, std::size_t len, ComputeContext& context);

// The same for the wide transforms: each coefficient is a value of two limbs,
// Σ c_i·10^(18i), below L·10^36 for a product of L values (so below 10^54 and
// the primes' product), and the residues are n·R^-3·c_i with R = 2^52; 2·count <= len.
void CrtToLimbs(std::uint64_t* x1, std::uint64_t* x2, std::uint64_t* x3, std::size_t count, std::size_t n,
                const WidePrimeSet& primes, Limb* r, std::size_t drop, std::size_t len,
                ComputeContext& context);

}  // namespace engine
