// The checks behind the "Verify results" option: a command's line checked apart from the method that made it.
#pragma once

#include <string>

#include "Commands.h"

// Whether this build has the checking routines; without them the option stays off and greyed.
bool ResultChecksAvailable();

// True when line is √value truncated to `places` places, or n! in full. Run on
// the worker after the command, under its context. Throw Cancelled once the
// context is cancelled, where the routine checks for it.
bool CheckSqrtResult(const std::string& line, int places, int value, ComputeContext& context);
bool CheckFactorialResult(const std::string& line, int n, ComputeContext& context);
