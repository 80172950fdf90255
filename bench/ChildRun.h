// One measured run in a process of its own, so that its peak memory is its own; a digest of a result's
// digits.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

struct ChildRun {
    double seconds = 0;
    long peakKiB = 0;
    std::uint64_t digest = 0;  // of the result's digits
    std::uint64_t digits = 0;
};

// FNV-1a over the digits of a text, the point left out, and their count.
inline ChildRun DigitDigest(const char* text, std::size_t length) {
    ChildRun run;
    run.digest = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '.') continue;
        run.digest = (run.digest ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
        ++run.digits;
    }
    return run;
}

// Runs job (which gives the digest of its result) in a child process and adds its time and the
// child's peak memory. Exits with a message naming `name` when the child fails.
inline ChildRun RunInChild(const std::function<ChildRun()>& job, const char* name) {
    int channel[2];
    if (pipe(channel) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const auto start = std::chrono::steady_clock::now();
        ChildRun run = job();
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        run.peakKiB = usage.ru_maxrss;
        const ssize_t written = write(channel[1], &run, sizeof run);
        _exit(written == sizeof run ? 0 : 1);
    }
    close(channel[1]);
    ChildRun run;
    const ssize_t got = read(channel[0], &run, sizeof run);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof run || status != 0) {
        std::fprintf(stderr, "a run of %s failed\n", name);
        std::exit(1);
    }
    return run;
}
