// √2 at a billion places: the growth of the time from 10^8 places, the peak memory per digit, and the
// digits checked against √200 to 10^9 - 1 places (the same digits once the point is dropped).
// `billion_bench P` does the same at P places instead of 10^9 (2000000000 takes the wide transforms).
//
// Each run is a process of its own, so that its peak memory is its own. Takes minutes and about
// 3 GB (at 10^9): run it alone.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Commands.h"
#include "LargePages.h"

using engine::ComputeContext;

namespace {

using Run = ChildRun;

// √value to `places` places in a child process.
Run Measure(int value, int places) {
    return RunInChild(
        [&] {
            ComputeContext context(CommandOptions());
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

int main(int argc, char** argv) {
    UseOneAllocatorArena();  // as longint-cli sets up its process; the runs are forked from this one
    const int places = argc > 1 ? std::atoi(argv[1]) : 1'000'000'000;
    if (places < 2) {
        std::fprintf(stderr, "usage: billion_bench [places, at least 2]\n");
        return 2;
    }
    std::printf("| job | time | peak memory | bytes per digit |\n|---|---|---|---|\n");
    // 10^8 places takes seconds, where a neighbour's burst weighs much: the median of three.
    std::vector<Run> smalls;
    for (int i = 0; i < 3; ++i) smalls.push_back(Measure(2, 100'000'000));
    std::sort(smalls.begin(), smalls.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    const Run small = smalls[1];
    Print("sqrt(2), 10^8 places (median of 3)", small);
    const Run large = Measure(2, places);
    const std::string name = "sqrt(2), " + std::to_string(places) + " places";
    Print(name.c_str(), large);
    const Run check = Measure(200, places - 1);
    const std::string checkName = "sqrt(200), " + std::to_string(places - 1) + " places";
    Print(checkName.c_str(), check);
    const bool same = large.digest == check.digest && large.digits == check.digits;
    std::printf("\nGrowth from 10^8 to %d places: %.1f×. sqrt(2) and sqrt(200) give the same digits: %s\n",
                places, large.seconds / small.seconds, same ? "yes" : "NO");
    return same ? 0 : 1;
}
