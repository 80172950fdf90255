// Checks of a command's line by means independent of the method that made it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ComputeContext.h"
#include "Expression.h"
#include "Integer.h"
#include "ResultLine.h"
#include "SquareRoot.h"

// Whether a line stood its check, and in words what was checked or what is wrong.
struct Verdict {
    bool passed = false;
    std::string report;
};

// The square-root line of √value to `places` places (value >= 0), read back a piece at a
// time as it is written, never held whole. With r the line's digits read as one integer
// (the point dropped; for a line written from limbs, the digits are compared with those limbs
// as they are read, and r is those limbs) and P = max(places, 0): a line with a point must hold exactly P
// decimals and r² < value·10^(2P) < (r+1)²; a line without one must have r² = value.
// r² modulo M > 2·(2r + 1) gives D = value·10^(2P) - r² whole: M = 10^(9n) - 1 by one
// wrapped square (half the transform length of r²), or, for a lean root, M = 10^(9n) by the
// products of r's pieces, each with a transform a fifth as long. 0 < D <= 2r (D = 0 without
// a point) is checked exactly, and r² + D = value·10^(2P) modulo kVerifyPrimes random 61-bit
// primes. The line's form is checked too (digits only, no leading zero). Cancelled through
// `context`.
Verdict VerifySqrtLine(const ResultLine& line, std::int64_t places, int value, engine::RootMemory memory,
                       engine::ComputeContext& context);

// The factorial line of n: its form, "1" for n < 1, and otherwise its value
// modulo kVerifyPrimes random primes of 61 bits against n! modulo the same
// primes, computed directly by a product over 1..n. Cancelled through `context`.
Verdict VerifyFactorialLine(const std::string& line, int n, engine::ComputeContext& context);
inline constexpr int kVerifyPrimes = 3;

// Bytes the check of a square-root line of `length` characters holds at its peak,
// beside the line: the square in n limbs (which becomes D) and its products' scratch, and r
// where the line is held as its text (`textLine`; a line written from limbs is compared
// with them as it is read back, and the check squares them).
// Its work, in the units of TransformWork: the line read back and the square.
// The factorial's check holds a few numbers beside its line.
double VerifySqrtPeakBytes(double length, engine::RootMemory memory, bool textLine);
double VerifySqrtWork(double length, engine::RootMemory memory);

// The checks of an expression's steps, after each operation, by means independent of
// the method that made its result: sums, products, quotients with their remainders
// (q·b + r = a, |r| < |b|, r with a's sign), powers, factorials and binomials modulo
// kVerifyPrimes random 61-bit primes; a root by the powers that bracket it
// (r^k <= |x| < (r+1)^k); a gcd by the exact division of both operands. A failed check
// throws EResultCheckFailed. Each call draws new primes.
Expression::StepCheck MakeStepCheck();

// An integer's residues modulo random primes, taken when it is made, and the check
// that a line (digits, a '-' first when negative) writes the same integer.
struct IntegerFingerprint {
    std::vector<std::uint64_t> primes, residues;
    bool negative = false;
};
IntegerFingerprint Fingerprint(const engine::Integer& value, engine::ComputeContext& context);
Verdict VerifyIntegerLine(const std::string& line, const IntegerFingerprint& fingerprint,
                          engine::ComputeContext& context);

// The line of the k-th root of value to `places` places (the root of any integer; an
// odd root of a negative one is negative): with r the line's digits read as one
// integer and N = |value|·10^(k·P), r^k <= N < (r+1)^k, and no point exactly when r^k = |value|.
Verdict VerifyRootLine(const std::string& line, std::size_t places, std::uint64_t k, const engine::Integer& value,
                       engine::ComputeContext& context);
