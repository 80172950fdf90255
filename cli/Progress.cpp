// The progress row of longint-cli: drawn only on a capable terminal, and only in the foreground.
#include "Progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "StatusText.h"

bool ErrorIsCapableTerminal() {
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool InTerminalForeground() {
    const pid_t foreground = tcgetpgrp(STDERR_FILENO);
    return foreground != -1 && foreground == getpgrp();
}

ProgressLine::ProgressLine(const engine::ComputeContext& context) : context_(context) {
    if (!ErrorIsCapableTerminal()) return;
    try {
        thread_ = std::thread([this] { Show(); });
    } catch (const std::system_error&) {
        // no thread to be had (a tight address-space limit): the work goes on without the percentage
    }
}

ProgressLine::~ProgressLine() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

void ProgressLine::Show() {
    std::unique_lock lock(mutex_);
    if (stop_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; })) return;
    bool drawn = false;  // the row holds a percentage
    do {
        if (!InTerminalForeground()) continue;  // in the background: the row is the user's
        const double left = context_.SecondsLeft();
        std::fprintf(stderr, "\rlongint-cli: %3d%%", static_cast<int>(context_.Fraction() * 100));
        if (left >= 0) std::fprintf(stderr, ", about %s left", DurationText(left).c_str());
        std::fputs("\033[K", stderr);
        drawn = true;
    } while (!stop_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; }));
    if (drawn && InTerminalForeground()) std::fputs("\r\033[K", stderr);  // leaves the row as it found it
}
