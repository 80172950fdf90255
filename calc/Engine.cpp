// The command lines from the limb kernels: an exact integer part, then the scaled root's digits.
#include "Engine.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "DecimalText.h"
#include "Factorial.h"
#include "SquareRoot.h"

using namespace engine;

ResultLine EngineFactorialResult(int n, ComputeContext& context) {
    if (n < 1) return ResultLine("1");
    FactorialParts parts = Factorial(static_cast<std::uint32_t>(n), context);
    context.ReleaseScratch();
    return ResultLine(false, std::move(parts.significant), parts.trailingZeros);
}

ResultLine EngineSqrtResult(std::int64_t places, int value, ComputeContext& context, RootMemory memory) {
    assert(value >= 0);
    const std::uint64_t s = IntegerSqrt(static_cast<std::uint64_t>(value));
    if (s * s == static_cast<std::uint64_t>(value))
        return ResultLine(std::to_string(s));  // a perfect square has no point
    if (places <= 0) return ResultLine(std::to_string(s) + ".");
    // ⌊√value·10^places⌋ holds the integer part and then exactly `places` digits.
    Limbs root =
        ScaledSquareRoot(static_cast<std::uint32_t>(value), static_cast<std::size_t>(places), context, memory);
    context.ReleaseScratch();
    return ResultLine(false, std::move(root), 0, static_cast<std::size_t>(places));
}

std::string EngineFactorialLine(int n, ComputeContext& context) { return EngineFactorialResult(n, context).Text(context); }

std::string EngineSqrtLine(std::int64_t places, int value, ComputeContext& context) {
    return EngineSqrtResult(places, value, context).Text(context);
}
