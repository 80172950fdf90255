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

// FNV-1a over the digits of a text, which may come in pieces, and their count; the point and line
// breaks (with the backslash a line may end in) left out.
class DigitDigester {
public:
    void Add(const char* text, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) {
            const char c = text[i];
            if (c == '.' || c == '\n' || c == '\r' || c == '\\') continue;
            run_.digest = (run_.digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            ++run_.digits;
        }
    }
    const ChildRun& Result() const { return run_; }

private:
    ChildRun run_{0, 0, 1469598103934665603ull, 0};
};

inline ChildRun DigitDigest(const char* text, std::size_t length) {
    DigitDigester digester;
    digester.Add(text, length);
    return digester.Result();
}

// Runs job (which gives the digest of its result) in a child process and adds its time and the
// child's peak memory. `prepare`, when given, runs in the child first, outside the time (reading the
// inputs, say); what it holds counts in the peak. Exits with a message naming `name` when the child fails.
inline ChildRun RunInChild(const std::function<ChildRun()>& job, const char* name,
                           const std::function<void()>& prepare = {}) {
    int channel[2];
    if (pipe(channel) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        if (prepare) prepare();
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
