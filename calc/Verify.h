// Checks of a command's line by means independent of the method that made it.
#pragma once

#include <string>

#include "ComputeContext.h"

// Whether a line stood its check, and in words what was checked or what is wrong.
struct Verdict {
    bool passed = false;
    std::string report;
};

// The square-root line of √value to `places` places (value >= 0). With r the
// line's digits read as one integer (the point dropped) and P = max(places, 0):
// a line with a point must hold exactly P decimals and r² < value·10^(2P) < (r+1)²;
// a line without one must have r² = value. One squaring of r modulo 10^(9n) - 1
// (2r + 1 < 10^(9n) - 1, half the transform length of r²) gives D = value·10^(2P) - r²
// whole; 0 < D <= 2r (D = 0 without a point) is checked exactly, and r² + D =
// value·10^(2P) modulo kVerifyPrimes random 61-bit primes. The line's form is
// checked too (digits only, no leading zero). Cancelled through `context`.
Verdict VerifySqrtLine(const std::string& line, int places, int value, engine::ComputeContext& context);

// The factorial line of n: its form, "1" for n < 1, and otherwise its value
// modulo kVerifyPrimes random primes of 61 bits against n! modulo the same
// primes, computed directly by a product over 1..n. Cancelled through `context`.
Verdict VerifyFactorialLine(const std::string& line, int n, engine::ComputeContext& context);
inline constexpr int kVerifyPrimes = 3;

// Bytes the check of a square-root line of `length` characters holds at its peak,
// beside the line: r, the wrapped square's scratch (4 transform lengths n of 32-bit
// words, n = the power of two at least r's limbs + 2), its result, the scaled value
// and D (n limbs each). The factorial's check holds a few numbers beside its line.
double VerifySqrtPeakBytes(double length);
