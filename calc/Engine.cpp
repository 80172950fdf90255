// The command lines from the limb kernels: an exact integer part, then the scaled root's digits.
#include "Engine.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "DecimalText.h"
#include "Factorial.h"
#include "SquareRoot.h"

using namespace engine;

std::string EngineFactorialLine(int n, ComputeContext& context) {
    if (n < 1) return "1";
    FactorialParts parts = Factorial(static_cast<std::uint32_t>(n), context);
    context.ReleaseScratch();  // the line needs the memory now
    std::string line;
    line.reserve(parts.significant.size() * kLimbDigits + parts.trailingZeros + 1);  // and a newline
    AppendDecimal(line, parts.significant, context);
    parts.significant = {};
    line.append(parts.trailingZeros, '0');
    return line;
}

std::string EngineSqrtLine(int places, int value, ComputeContext& context) {
    assert(value >= 0);
    const std::uint64_t s = IntegerSqrt(static_cast<std::uint64_t>(value));
    if (s * s == static_cast<std::uint64_t>(value))
        return std::to_string(s);  // a perfect square has no point
    if (places <= 0) return std::to_string(s) + ".";

    // ⌊√value·10^places⌋ holds the integer part and then exactly `places` digits. They go
    // in one place to the right; then the few integer digits move back before the point.
    Limbs root =
        ScaledSquareRoot(static_cast<std::uint32_t>(value), static_cast<std::size_t>(places), context);
    context.ReleaseScratch();
    std::string line;
    line.reserve(root.size() * kLimbDigits + 2);  // room for the point and a newline
    line += '.';
    AppendDecimal(line, root, context);
    root = {};
    const std::size_t integerDigits = line.size() - 1 - static_cast<std::size_t>(places);
    std::copy(line.begin() + 1, line.begin() + 1 + static_cast<std::ptrdiff_t>(integerDigits), line.begin());
    line[integerDigits] = '.';
    return line;
}
