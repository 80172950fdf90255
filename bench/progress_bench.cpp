// A long command's progress and cancel, watched from another thread: the longest stall of the
// fraction, the estimate of the time left against the truth, and how soon a cancel is heard.
//
//   progress_bench sqrt|factorial|sqrt+check|factorial+check SIZE [CANCELS [WITHIN]]
//
// "+check" runs the command with its check, as --verify does, through the command pipeline: one
// fraction over both. One run to its end, the fraction and the time left read every 10 ms; then CANCELS (default 8)
// runs cancelled at evenly spaced moments of the first run's length, each timed from the cancel
// to the moment the computation has stopped. With WITHIN (seconds), no run to the end: the
// cancels are spread over the first WITHIN seconds (the factorial's sieve and planning, say).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "Pipeline.h"
#include "ResultSize.h"

using engine::ComputeContext;
using engine::Cancelled;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Job {
    bool sqrt;
    std::int64_t size;  // places, or n (below 2^31)
    bool check;
    CommandPlan Plan() const {
        return sqrt ? SqrtPlan(size, 2, Method::Fast, true, LineText::Streamed) : FactorialPlan(static_cast<int>(size), Method::Fast, true);
    }
    void Run(ComputeContext& context) const {
        if (check)  // the line written after the check, as the front ends write it, here to nowhere
            RunPlan(Plan(), context).line.Write([](std::string_view) { return true; }, context);
        else
            sqrt ? SqrtLine(size, 2, Method::Fast, context) : FactorialLine(static_cast<int>(size), Method::Fast, context);
    }
    double EstimatedSeconds() const {
        if (check) return PlanSeconds(Plan());
        return sqrt ? EstimatedSqrtSeconds(size, 2, Method::Fast) : EstimatedFactorialSeconds(static_cast<int>(size), Method::Fast);
    }
    const char* Name() const { return sqrt ? (check ? "sqrt+check" : "sqrt") : (check ? "factorial+check" : "factorial"); }
};

// Runs the job to its end and reports what a watcher saw.
double Watch(const Job& job) {
    const double estimated = job.EstimatedSeconds();  // before the start, as the plan is made then
    ComputeContext context(CommandOptions());
    std::atomic<bool> done{false};
    struct Sample {
        double at, fraction, left;
    };
    std::vector<Sample> samples;
    const Clock::time_point start = Clock::now();
    std::thread watcher([&] {
        while (!done) {
            samples.push_back({Seconds(Clock::now() - start), context.Fraction(), context.SecondsLeft()});
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    job.Run(context);
    const double total = Seconds(Clock::now() - start);
    done = true;
    watcher.join();

    double stall = 0, since = 0, last = -1, stallFrom = 0, stallFraction = 0;
    for (const Sample& s : samples) {
        if (s.fraction != last) {
            if (s.at - since > stall) {
                stall = s.at - since;
                stallFrom = since;
                stallFraction = last;
            }
            since = s.at;
            last = s.fraction;
        }
    }
    if (total - since > stall) {
        stall = total - since;
        stallFrom = since;
        stallFraction = last;
    }
    std::printf(
        "%s %lld: %.2f s (estimated before the start: %.2f s); fraction at the end %.3f; "
        "longest stall of the fraction %.2f s (from %.2f s on, at %.3f)\n",
        job.Name(), static_cast<long long>(job.size), total, estimated, context.Fraction(), stall, stallFrom, stallFraction);
    std::printf("  time left shown (true):");
    for (double at = 0.1; at < 1; at += 0.2) {
        const auto s =
            std::find_if(samples.begin(), samples.end(), [&](const Sample& x) { return x.at >= at * total; });
        if (s != samples.end()) std::printf(" at %.0f%% %.1f s (%.1f s)", 100 * at, s->left, total - s->at);
    }
    std::printf("\n  fraction at each twentieth of the time:");
    for (int k = 1; k < 20; ++k) {
        const auto s = std::find_if(samples.begin(), samples.end(),
                                    [&](const Sample& x) { return x.at >= k * total / 20; });
        if (s != samples.end()) std::printf(" %.2f", s->fraction);
    }
    std::printf("\n");
    return total;
}

// Cancels the job `after` into its run; returns the seconds from the cancel to its end.
double CancelAfter(const Job& job, double after) {
    ComputeContext context(CommandOptions());
    Clock::time_point cancelled{};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(after));
        cancelled = Clock::now();
        context.Cancel();
    });
    try {
        job.Run(context);
    } catch (const Cancelled&) {
    }
    const Clock::time_point stopped = Clock::now();
    canceller.join();
    return stopped > cancelled ? Seconds(stopped - cancelled) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: progress_bench sqrt|factorial|sqrt+check|factorial+check SIZE [CANCELS [WITHIN]]\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    const Job job{kind.rfind("sqrt", 0) == 0, std::atoll(argv[2]), kind.find("+check") != std::string::npos};
    if (job.size < 0 || (!job.sqrt && job.size > 0x7FFF'FFFF)) {
        std::fputs("progress_bench: SIZE is places (0 or more) or n (0 to 2^31 - 1)\n", stderr);
        return 2;
    }
    const int cancels = argc > 3 ? std::atoi(argv[3]) : 8;
    const double total = argc > 4 ? std::atof(argv[4]) : Watch(job);
    double worst = 0;
    std::printf("  cancel heard after:");
    for (int i = 0; i < cancels; ++i) {
        const double latency = CancelAfter(job, total * (i + 0.5) / cancels);
        worst = std::max(worst, latency);
        std::printf(" %.0f ms", latency * 1000);
        std::fflush(stdout);
    }
    std::printf("; worst %.0f ms\n", worst * 1000);
}
