// The square root to many decimal places: Newton's iteration for 1/√v, then one Karp–Markstein step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Limbs.h"

namespace engine {

class ComputeContext;


// ⌊√x⌋ for x < 2^120: a floating-point estimate, then exact correction.
std::uint64_t IntegerSqrt(UInt128 x);

// How the square root spends memory on its last product, z·e (two numbers of half the root's
// length, the top half of their product kept): kFast takes it whole; kLean in kLeanSlices
// products of z by a slice of e, whose transforms take about 0.4 of its memory, summed from
// one limb below the half kept, for about 2.8 times that product's transform work (a root to
// 10^9 places 0.67 of the memory in 1.3 times the time). The command's plan takes kLean only
// for a root that would not fit in memory otherwise.
enum class RootMemory { kFast, kLean };
inline constexpr std::size_t kLeanSlices = 5;

// ⌊√value · 10^places⌋, exact (truncated, never rounded), for value >= 1.
Limbs ScaledSquareRoot(std::uint32_t value, std::size_t places, ComputeContext& context,
                       RootMemory memory = RootMemory::kFast);

// ⌊√value · 10^places⌋ from r within two units of it, for value >= 1, in no more
// memory than ScaledSquareRoot's last product: for the rare root whose guard digits
// cannot decide its last digit.
Limbs SettledSquareRoot(Limbs r, std::uint32_t value, std::size_t places, ComputeContext& context);

// Bytes ScaledSquareRoot(value, places) holds at its peak, from the transforms' scratch
// (TransformScratchWords of the last product) and the numbers it keeps beside it.
double SquareRootPeakBytes(std::size_t places, RootMemory memory = RootMemory::kFast);

// The transform work ScaledSquareRoot(value, places) does, in the units of TransformWork.
double SquareRootWork(std::size_t places, RootMemory memory = RootMemory::kFast);

// ⌊kBase^k / √value⌋ give or take a few units, for value >= 1 and k >= 1.
Limbs InverseSquareRoot(std::uint32_t value, std::size_t k, ComputeContext& context);

}  // namespace engine
