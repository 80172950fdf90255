// The command lines from the limb kernels: an exact integer part, then the scaled root's digits.
#include "Engine.h"

#include <cassert>
#include <cmath>
#include <cstdint>

#include "DecimalText.h"
#include "Factorial.h"
#include "SquareRoot.h"

std::string EngineFactorialLine(int n) {
    if (n < 1) return "1";
    const FactorialParts parts = Factorial(static_cast<std::uint32_t>(n));
    std::string line;
    line.reserve(parts.significant.size() * kLimbDigits + parts.trailingZeros);
    AppendDecimal(line, parts.significant);
    line.append(parts.trailingZeros, '0');
    return line;
}

std::string EngineSqrtLine(int places, int value) {
    assert(value >= 0);
    auto s = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
    while (s * s > value) --s;
    while ((s + 1) * (s + 1) <= value) ++s;
    if (s * s == value) return std::to_string(s);  // a perfect square has no point
    if (places <= 0) return std::to_string(s) + ".";

    // ⌊√value·10^places⌋ holds the integer part and then exactly `places` digits.
    std::string line =
        ToDecimal(ScaledSquareRoot(static_cast<std::uint32_t>(value), static_cast<std::size_t>(places)));
    line.insert(line.size() - static_cast<std::size_t>(places), 1, '.');
    return line;
}
