// The square root to many decimal places: Newton's iteration for 1/√v, then one Karp–Markstein step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Limbs.h"

// ⌊√value · 10^places⌋, exact (truncated, never rounded), for value >= 1.
Limbs ScaledSquareRoot(std::uint32_t value, std::size_t places);

// ⌊kBase^k / √value⌋ give or take a few units, for value >= 1 and k >= 1.
Limbs InverseSquareRoot(std::uint32_t value, std::size_t k);
