// The window's checks, over calc/'s checking routines (VerifySqrtLine, VerifyFactorialLine) where the build has them.
#include "ResultCheck.h"

#if __has_include("Verify.h")
#include "Verify.h"
#define LONGINT_HAS_RESULT_CHECKS 1
#else
#define LONGINT_HAS_RESULT_CHECKS 0
#endif

bool ResultChecksAvailable() { return LONGINT_HAS_RESULT_CHECKS != 0; }

#if LONGINT_HAS_RESULT_CHECKS
bool CheckSqrtResult(const std::string& line, int places, int value, ComputeContext&) {
    return VerifySqrtLine(line, places, value);
}

bool CheckFactorialResult(const std::string& line, int n, ComputeContext&) { return VerifyFactorialLine(line, n); }
#else
// Not called: the option is off where the routines are missing.
bool CheckSqrtResult(const std::string&, int, int, ComputeContext&) { return false; }
bool CheckFactorialResult(const std::string&, int, ComputeContext&) { return false; }
#endif
