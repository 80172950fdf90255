// The fast methods behind the commands: transform arithmetic in base 10^9, the same lines as the reference.
#pragma once

#include <string>

#include "ComputeContext.h"

// n! in reading order; "1" for n < 1.
std::string EngineFactorialLine(int n, engine::ComputeContext& context);

// The same line as ClassicalSqrtLine(places, value); value must be non-negative.
std::string EngineSqrtLine(int places, int value, engine::ComputeContext& context);
