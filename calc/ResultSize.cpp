// Result lengths from the inputs, memory from /proc/meminfo, one refusal message for both commands.
#include "ResultSize.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Exception.h"
#include "Factorial.h"
#include "SquareRoot.h"

namespace {

// Bytes a command holds at its peak: the fast engine's own peak (from its
// scratch contracts), then the line and the memo's copy of it, a byte a digit
// each; the reference methods hold three numbers of one byte a digit and the line.
double PeakBytes(double length, double engineBytes, Method method) {
    return method == Method::Fast ? engineBytes + 2 * length : 5 * length;
}

// Seconds per unit of the engine's transform work, and the reference loops' pace,
// as measured on the 2-core development machine (bench/gmp_compare, commands_bench).
constexpr double kFastSecondsPerWork = 4e-10;
constexpr double kClassicalSqrtSecondsPerPlace2 = 9e-9;
constexpr double kClassicalFactorialSecondsPerDigitStep = 2.1e-9;

std::string WithSeparators(double value) {
    std::string digits = std::to_string(static_cast<unsigned long long>(value));
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string Bytes(double bytes) {
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else
        std::snprintf(text, sizeof text, "%.0f MB", std::ceil(bytes / 1e6));
    return text;
}

void CheckFits(double length, double needed, double available) {
    if (needed <= available) return;
    throw ERangeError("The result would be " + WithSeparators(length) + " digits long and need about " +
                      Bytes(needed) + " of memory; this machine has " + Bytes(available) + " free.");
}

}  // namespace

double SqrtLineLength(int places, int value) {
    return std::floor(std::log10(std::max(1.0, std::sqrt(std::max(0, value))))) + 2 + std::max(0, places);
}

double FactorialLineLength(int n) {
    // log10(n!) = lgamma(n + 1) / ln 10.
    return n < 1 ? 1 : std::floor(std::lgamma(n + 1.0) / std::log(10.0)) + 1;
}

double EstimatedSqrtSeconds(int places, int value, Method method) {
    const double p = std::max(0, places);
    if (method == Method::Classical) return kClassicalSqrtSecondsPerPlace2 * p * p;
    (void)value;  // the value's size does not change the work
    return kFastSecondsPerWork * engine::SquareRootWork(static_cast<std::size_t>(p));
}

double EstimatedFactorialSeconds(int n, Method method) {
    if (n < 1) return 0;
    if (method == Method::Classical) {
        // Step i multiplies a number of log10(i!) digits: about n·L/2 digit steps in all.
        return kClassicalFactorialSecondsPerDigitStep * n * FactorialLineLength(n) / 2;
    }
    return kFastSecondsPerWork * engine::FactorialWork(static_cast<std::uint32_t>(n));
}

double AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        std::istringstream fields(line);
        std::string key;
        double kib = 0;
        if (fields >> key >> kib && key == "MemAvailable:") return kib * 1024;
    }
    return static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void CheckSqrtFits(int places, int value, Method method, double available) {
    const double length = SqrtLineLength(places, value);
    CheckFits(length, PeakBytes(length, engine::SquareRootPeakBytes(std::max(0, places)), method), available);
}

void CheckFactorialFits(int n, Method method, double available) {
    const double length = FactorialLineLength(n);
    CheckFits(length, PeakBytes(length, engine::FactorialPeakBytes(std::max(0, n)), method), available);
}
