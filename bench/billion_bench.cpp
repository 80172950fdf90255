// √2 at a billion places: the growth of the time from 10^8 places, the peak memory per digit, and the
// digits checked against √200 to 10^9 - 1 places (the same digits once the point is dropped).
//
// Each run is a process of its own, so that its peak memory is its own. Takes minutes and about
// 3 GB: run it alone.

#include <cstdint>
#include <cstdio>
#include <string>

#include "ChildRun.h"
#include "Commands.h"

namespace {

using Run = ChildRun;

// √value to `places` places in a child process.
Run Measure(int value, int places) {
    return RunInChild(
        [&] {
            ComputeContext context;
            const std::string line = SqrtLine(places, value, Method::Fast, context);
            return DigitDigest(line.data(), line.size());
        },
        "the square root");
}

void Print(const char* name, const Run& run) {
    std::printf("| %s | %.1f s | %.2f GiB | %.2f |\n", name, run.seconds, run.peakKiB / 1048576.0,
                run.peakKiB * 1024.0 / static_cast<double>(run.digits));
}

}  // namespace

int main() {
    std::printf("| job | time | peak memory | bytes per digit |\n|---|---|---|---|\n");
    const Run small = Measure(2, 100'000'000);
    Print("sqrt(2), 10^8 places", small);
    const Run large = Measure(2, 1'000'000'000);
    Print("sqrt(2), 10^9 places", large);
    const Run check = Measure(200, 999'999'999);
    Print("sqrt(200), 10^9 - 1 places", check);
    const bool same = large.digest == check.digest && large.digits == check.digits;
    std::printf("\nGrowth from 10^8 to 10^9 places: %.1f×. sqrt(2) and sqrt(200) give the same digits: %s\n",
                large.seconds / small.seconds, same ? "yes" : "NO");
    return same ? 0 : 1;
}
