// LongInt against GMP on the same jobs: end-to-end time (result and decimal text), peak memory, same text.
//
//   gmp_compare [REPEATS] [--small]
//
// REPEATS runs of each job (default 3), the median time and the largest peak; 100,000,000!
// runs once, and --small leaves it out. Each run is a process of its own, so that its peak memory is its own.
// GMP's text has no point; LongInt's square-root line has one, which the comparison of the digits leaves out.
#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Commands.h"
#include "LargePages.h"

using engine::ComputeContext;

namespace {

struct Job {
    const char* name;
    bool sqrt;  // otherwise factorial
    unsigned long size;
    bool large = false;  // minutes and gigabytes: one run only
};

using Run = ChildRun;

Run RunGmp(const Job& job) {
    mpz_t x;
    mpz_init(x);
    if (job.sqrt) {
        mpz_ui_pow_ui(x, 10, 2 * job.size);
        mpz_mul_ui(x, x, 2);
        mpz_sqrt(x, x);
    } else {
        mpz_fac_ui(x, job.size);
    }
    char* text = mpz_get_str(nullptr, 10, x);
    const Run run = DigitDigest(text, std::strlen(text));
    mpz_clear(x);
    return run;
}

Run RunLongInt(const Job& job) {
    ComputeContext context(CommandOptions());
    const std::string line = job.sqrt ? SqrtLine(static_cast<int>(job.size), 2, Method::Fast, context)
                                      : FactorialLine(static_cast<int>(job.size), Method::Fast, context);
    return DigitDigest(line.data(), line.size());
}

Run Measure(const Job& job, bool gmp) {
    // LongInt's runs set up their process as longint-cli does; GMP's keep glibc's defaults.
    return RunInChild([&] { return gmp ? RunGmp(job) : RunLongInt(job); }, job.name,
                      [gmp] {
                          if (!gmp) UseOneAllocatorArena();
                      });
}

// The median time and the largest peak of several runs.
Run Summary(const Job& job, bool gmp, int repeats) {
    std::vector<Run> runs;
    for (int i = 0; i < repeats; ++i) runs.push_back(Measure(job, gmp));
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run summary = runs[runs.size() / 2];
    for (const Run& r : runs) summary.peakKiB = std::max(summary.peakKiB, r.peakKiB);
    return summary;
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool large = !(argc > 2 && std::strcmp(argv[2], "--small") == 0);
    std::vector<Job> jobs = {
        {"sqrt(2), 100,000 places", true, 100'000},
        {"sqrt(2), 1,000,000 places", true, 1'000'000},
        {"sqrt(2), 10,000,000 places", true, 10'000'000},
        {"sqrt(2), 100,000,000 places", true, 100'000'000},
        {"100,000!", false, 100'000},
        {"1,000,000!", false, 1'000'000},
        {"10,000,000!", false, 10'000'000},
        {"100,000,000!", false, 100'000'000, true},
    };
    if (!large) std::erase_if(jobs, [](const Job& job) { return job.large; });
    std::printf(
        "| job | LongInt | GMP | time ratio | LongInt memory | GMP memory | memory ratio | same text |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::vector<double> sqrtTimes;
    bool allSame = true;
    for (const Job& job : jobs) {
        const int runs = job.large ? 1 : repeats;
        const Run ours = Summary(job, false, runs), theirs = Summary(job, true, runs);
        const bool same = ours.digest == theirs.digest;
        allSame = allSame && same;
        if (job.sqrt) sqrtTimes.push_back(ours.seconds);
        std::printf(
            "| %s | %.3f s | %.3f s | %.2f | %.1f MiB | %.1f MiB | %.2f | %s |\n", job.name, ours.seconds,
            theirs.seconds, ours.seconds / theirs.seconds, ours.peakKiB / 1024.0, theirs.peakKiB / 1024.0,
            static_cast<double>(ours.peakKiB) / static_cast<double>(theirs.peakKiB), same ? "yes" : "NO");
    }
    std::printf(
        "\nGrowth of the square root, time for ten times the places: %.1f× (10^5 to 10^6), %.1f× (10^6 to "
        "10^7), %.1f× (10^7 to 10^8)\n",
        sqrtTimes[1] / sqrtTimes[0], sqrtTimes[2] / sqrtTimes[1], sqrtTimes[3] / sqrtTimes[2]);
    return allSame ? 0 : 1;
}
