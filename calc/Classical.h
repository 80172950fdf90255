// The reference methods: n! by a MulInt loop and the digit-by-digit square root on LongInt.
#pragma once

#include <string>

#include "ComputeContext.h"

// n! in reading order; "1" for n < 1.
std::string ClassicalFactorialLine(int n, engine::ComputeContext& context);

// ⌊√value⌋, then "." and `places` decimal digits of √value, truncated, when value
// is not a perfect square (the point is written even when places <= 0).
// value must be non-negative.
std::string ClassicalSqrtLine(int places, int value, engine::ComputeContext& context);
