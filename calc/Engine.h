// The fast methods behind the commands: transform arithmetic in base 10^9, the same lines as the reference.
#pragma once

#include <cstdint>
#include <string>

#include "ComputeContext.h"
#include "ResultLine.h"
#include "SquareRoot.h"

// n! in reading order; "1" for n < 1: as limbs and trailing zeros, and as text.
ResultLine EngineFactorialResult(int n, engine::ComputeContext& context);
std::string EngineFactorialLine(int n, engine::ComputeContext& context);

// The same line as ClassicalSqrtLine(places, value); value must be non-negative.
ResultLine EngineSqrtResult(std::int64_t places, int value, engine::ComputeContext& context,
                            engine::RootMemory memory = engine::RootMemory::kFast);
std::string EngineSqrtLine(std::int64_t places, int value, engine::ComputeContext& context);
