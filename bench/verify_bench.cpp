// What --verify costs beside the computation it checks: both timed, job by job, medians side by side.
// The ratio is the median of each repeat's, the two runs of a repeat being next to each other in time.
//
// verify_bench [REPEATS] [JOB...], a JOB being sqrt:PLACES (of 2) or factorial:N; by
// default three repeats of sqrt:1000000 sqrt:10000000 factorial:1000000 factorial:10000000.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Commands.h"
#include "Verify.h"

using engine::ComputeContext;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int repeats = 3;
    std::vector<std::string> jobs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.find(':') == std::string::npos)
            repeats = std::max(1, std::atoi(argv[i]));
        else
            jobs.push_back(arg);
    }
    if (jobs.empty()) jobs = {"sqrt:1000000", "sqrt:10000000", "factorial:1000000", "factorial:10000000"};

    // One context for a job's line and its check, as longint-cli has: the check reuses the transforms'
    // scratch.
    ComputeContext context(CommandOptions());
    std::printf("| job | computation | check | check / computation |\n|---|---|---|---|\n");
    for (const std::string& job : jobs) {
        const bool sqrt = job.rfind("sqrt:", 0) == 0;
        const int size = std::atoi(job.substr(job.find(':') + 1).c_str());
        std::vector<double> compute, check, ratio;
        for (int r = 0; r < repeats; ++r) {
            auto start = std::chrono::steady_clock::now();
            const std::string line =
                sqrt ? SqrtLine(size, 2, Method::Fast, context) : FactorialLine(size, Method::Fast, context);
            compute.push_back(Seconds(start));
            start = std::chrono::steady_clock::now();
            const Verdict verdict =
                sqrt ? VerifySqrtLine(ResultLine(line), size, 2, engine::RootMemory::kFast, context)
                     : VerifyFactorialLine(line, size, context);
            check.push_back(Seconds(start));
            ratio.push_back(check.back() / compute.back());
            if (!verdict.passed) {
                std::fprintf(stderr, "%s: the check failed: %s\n", job.c_str(), verdict.report.c_str());
                return 1;
            }
        }
        std::printf("| %s | %.3f s | %.3f s | %.2f |\n",
                    sqrt ? ("sqrt(2), " + std::to_string(size) + " places").c_str()
                         : (std::to_string(size) + "!").c_str(),
                    Median(compute), Median(check), Median(ratio));
    }
}
