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
// products of z by a slice of e, summed from one limb below the half kept, whose transforms
// take about 0.6 of its memory; kLeanest in kLeanestSlices, about 0.4 of it in about 2.8 times
// its transform work (a root to 10^9 places 0.67 of the fast one's memory in 1.3 times its
// time; to 3·10^9, 0.80 of kLean's in 1.22 times). The command's plan takes the fastest of them
// that fits in memory.
enum class RootMemory { kFast, kLean, kLeanest };
inline constexpr std::size_t kLeanSlices = 3, kLeanestSlices = 5;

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
