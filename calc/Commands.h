// The calculator's two commands as window-free routines: each returns the one line the memo gets.
#pragma once

#include <string>

// Fast: transform arithmetic in base 10^9. Classical: the digit-by-digit square
// root and the MulInt loop on LongInt, the reference the fast one is tested
// against. Both give the same line.
enum class Method { Fast, Classical };

// Throws ERangeError with a message for the user when value is negative; the
// square root of anything else can be taken. Callers may check before they
// change anything, as SqrtLine checks again itself.
void CheckRadicand(int value);

// The square-root line for `places` decimal places of √value (truncated).
// Throws ERangeError for a negative value.
std::string SqrtLine(int places, int value, Method method = Method::Fast);

// The factorial line: n! in full, "1" for n < 1.
std::string FactorialLine(int n, Method method = Method::Fast);
