// √2 at a billion places: the growth of the time from 10^8 places, the peak memory per digit, and the
// digits checked against √200 to 10^9 - 1 places (the same digits once the point is dropped).
//
// Each run is a process of its own, so that its peak memory is its own. Takes minutes and about
// 3 GB: run it alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Commands.h"

namespace {

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    std::uint64_t digest = 0;
    std::uint64_t digits = 0;
};

// FNV-1a over the digits, the point left out.
std::uint64_t Digest(const std::string& line) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : line) {
        if (c == '.') continue;
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
}

// √value to `places` places in a child process.
Run Measure(int value, int places) {
    int channel[2];
    if (pipe(channel) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const auto start = std::chrono::steady_clock::now();
        Run run;
        {
            ComputeContext context;
            const std::string line = SqrtLine(places, value, Method::Fast, context);
            run.digest = Digest(line);
            run.digits = line.size() - 1;
        }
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
        std::fprintf(stderr, "the run of sqrt(%d) to %d places failed\n", value, places);
        std::exit(1);
    }
    return run;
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
