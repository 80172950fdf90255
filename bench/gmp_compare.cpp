// LongInt against GMP on the same jobs: end-to-end time (result and decimal text), peak memory, same text.
//
// Each run is a process of its own, so that its peak memory is its own. GMP's
// text has no point; LongInt's square-root line has one, which the comparison
// of the digits leaves out.
#include <gmp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Commands.h"

namespace {

struct Job {
    const char* name;
    bool sqrt;  // otherwise factorial
    unsigned long size;
};

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    std::uint64_t digest = 0;
};

// FNV-1a over the digits, skipping the point.
std::uint64_t Digest(const char* text, std::size_t length) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '.') continue;
        h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    }
    return h;
}

std::uint64_t RunGmp(const Job& job) {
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
    const std::uint64_t digest = Digest(text, std::strlen(text));
    mpz_clear(x);
    return digest;
}

std::uint64_t RunLongInt(const Job& job) {
    ComputeContext context;
    const std::string line = job.sqrt ? SqrtLine(static_cast<int>(job.size), 2, Method::Fast, context)
                                      : FactorialLine(static_cast<int>(job.size), Method::Fast, context);
    return Digest(line.data(), line.size());
}

// One run in a child process: the job's time, the child's peak memory, the digest of its text.
Run Measure(const Job& job, bool gmp) {
    int channel[2];
    if (pipe(channel) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const auto start = std::chrono::steady_clock::now();
        Run run;
        run.digest = gmp ? RunGmp(job) : RunLongInt(job);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        run.peakKiB = usage.ru_maxrss;
        const ssize_t written = write(channel[1], &run, sizeof run);
        _exit(written == sizeof run ? 0 : 1);
    }
    close(channel[1]);
    Run run;
    const ssize_t got = read(channel[0], &run, sizeof run);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof run || status != 0) {
        std::fprintf(stderr, "a run of %s failed\n", job.name);
        std::exit(1);
    }
    return run;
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
    const std::vector<Job> jobs = {
        {"sqrt(2), 100,000 places", true, 100'000},
        {"sqrt(2), 1,000,000 places", true, 1'000'000},
        {"sqrt(2), 10,000,000 places", true, 10'000'000},
        {"100,000!", false, 100'000},
        {"1,000,000!", false, 1'000'000},
    };
    std::printf(
        "| job | LongInt | GMP | time ratio | LongInt memory | GMP memory | memory ratio | same text |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    std::vector<double> sqrtTimes;
    bool allSame = true;
    for (const Job& job : jobs) {
        const Run ours = Summary(job, false, repeats), theirs = Summary(job, true, repeats);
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
        "10^7)\n",
        sqrtTimes[1] / sqrtTimes[0], sqrtTimes[2] / sqrtTimes[1]);
    return allSame ? 0 : 1;
}
