// The signal handlers of longint-cli: each records its signal and cancels the computation's context.
#include "Signals.h"

#include <atomic>
#include <csignal>

namespace {

// What the handlers reach: a handler cannot be handed an argument.
engine::ComputeContext* listening = nullptr;
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler stores it");
bool diesOnBrokenPipe = true;

void Stop(int signal) {
    int none = 0;
    stopSignal.compare_exchange_strong(none, signal);
    listening->Cancel();
}

bool Ignored(int signal) {
    struct sigaction old {};
    return sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

}  // namespace

void ListenForStopSignals(engine::ComputeContext& context) {
    listening = &context;
    // Installed without SA_RESTART, so that a write blocked on a slow reader returns
    // early; SA_RESETHAND, so that a second signal ends the process at once.
    struct sigaction action {};
    action.sa_handler = Stop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        if (!Ignored(signal)) sigaction(signal, &action, nullptr);
    // Ctrl+C on a terminal also ends the reader of a pipe: the write then fails
    // with EPIPE instead of killing the process, and the Ctrl+C is what is reported.
    diesOnBrokenPipe = std::signal(SIGPIPE, SIG_IGN) != SIG_IGN;
    // A file-size limit (ulimit -f) is a write error to report, the output file left as it was.
    std::signal(SIGXFSZ, SIG_IGN);
}

int StopSignal() { return stopSignal.load(); }

std::string StopWord(int signal) {
    switch (signal) {
        case SIGTERM:
            return "terminated (SIGTERM)";
        case SIGHUP:
            return "hung up (SIGHUP)";
        default:
            return "interrupted";
    }
}

bool DiesOnBrokenPipe() { return diesOnBrokenPipe; }
