// Powers, k-th roots and binomial coefficients of natural numbers in base 10^9.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Limbs.h"

namespace engine {

class ComputeContext;

// a·10^digits and ⌊a / 10^digits⌋ for trimmed a, a piece at a time between checks for a cancel.
Limbs ShiftUpDigits(const Limbs& a, std::uint64_t digits, ComputeContext& context);
Limbs ShiftDownDigits(const Limbs& a, std::uint64_t digits, ComputeContext& context);

// a^e for trimmed a (0^0 = 1), by squarings from the top bit of e down.
Limbs Power(const Limbs& a, std::uint64_t e, ComputeContext& context);

// ⌊x^(1/k)⌋ for trimmed x and k >= 1, by Newton's iteration, exact.
Limbs Root(const Limbs& x, std::uint64_t k, ComputeContext& context);

// binomial(n, k) for trimmed n and k <= n. For n below 2^32 from its prime
// factorisation (the exponent of p is Σ ⌊n/p^i⌋ − ⌊k/p^i⌋ − ⌊(n−k)/p^i⌋), as n! is built;
// otherwise, with m = min(k, n − k), the product n·(n−1)···(n−m+1) divided by m!.
Limbs Binomial(const Limbs& n, const Limbs& k, ComputeContext& context);

// The work each does, in the units of TransformWork, and the bytes each holds at its
// peak besides its operands: the result of `resultLimbs` limbs included.
double PowerWork(std::size_t resultLimbs);
// A power's, from a base of `baseLimbs` limbs (a one-limb base is multiplied in by a linear pass;
// by default, any base).
double PowerPeakBytes(std::size_t resultLimbs, std::size_t baseLimbs = SIZE_MAX);
double RootWork(std::size_t xLimbs, std::uint64_t k);
double RootPeakBytes(std::size_t xLimbs, std::uint64_t k);
// binomial(n, k) with m the smaller of k and n − k: by the route it takes for n and m where they are
// given (n, m >= 0), else the prime route's work for a central binomial and the most any route holds.
double BinomialWork(std::size_t resultLimbs, double n = -1, double m = -1);
double BinomialPeakBytes(std::size_t resultLimbs, double n = -1, double m = -1);

}  // namespace engine
