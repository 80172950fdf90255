// The calculator's two commands as window-free routines: each returns the one line the memo gets.
#pragma once

#include <cstdint>
#include <string>

#include "ComputeContext.h"
#include "ResultLine.h"
#include "SquareRoot.h"

// Fast: transform arithmetic in base 10^9. Classical: the digit-by-digit square
// root and the MulInt loop on LongInt, the reference the fast one is tested
// against. Both give the same line.
enum class Method { Fast, Classical };

// Throws ERangeError with a message for the user when value is negative; the
// square root of anything else can be taken. Callers may check before they
// change anything, as SqrtLine checks again itself.
void CheckRadicand(int value);

// The options the window and the command line run commands under: the engine's defaults,
// with the transforms' arena on huge pages (LargePages.h).
engine::ComputeOptions CommandOptions();

// The one way to run a command: on the calling thread, under `context`, which
// another thread may cancel (the command then throws Cancelled) and watch for
// its progress. The window and the command line both come here.

// The square-root line for `places` decimal places of √value (truncated), as its
// limbs (written a piece at a time) and as text. Throws ERangeError for a negative value.
ResultLine SqrtResult(std::int64_t places, int value, Method method, engine::ComputeContext& context,
                      engine::RootMemory memory = engine::RootMemory::kFast);
std::string SqrtLine(std::int64_t places, int value, Method method, engine::ComputeContext& context);

// The factorial line: n! in full, "1" for n < 1.
ResultLine FactorialResult(int n, Method method, engine::ComputeContext& context);
std::string FactorialLine(int n, Method method, engine::ComputeContext& context);
