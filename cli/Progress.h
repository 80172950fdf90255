// The percentage and the time left, on the terminal's row while the command works.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "ComputeContext.h"

// Shows the context's percentage on standard error from half a second on, redrawn
// every quarter second, and clears its row when destroyed. Drawn only where it
// helps: standard error is a terminal that takes escape sequences (TERM set and
// not "dumb"), and the process is in the terminal's foreground process group, so
// a job sent to the background (&, Ctrl+Z then bg) neither draws over what the user
// types nor is stopped by `stty tostop`.
class ProgressLine {
public:
    explicit ProgressLine(const engine::ComputeContext& context);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    void Show();

    const engine::ComputeContext& context_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool done_ = false;
    std::thread thread_;
};

// Whether standard error is a terminal that takes escape sequences.
bool ErrorIsCapableTerminal();

// Whether this process may write to its terminal without disturbing the user: it
// is in the foreground process group of the terminal on standard error.
bool InTerminalForeground();
