// The helper thread: takes one task at a time; a task posted while it is busy runs on the caller.
#include "Parallel.h"

#include <system_error>
#include <utility>

namespace engine {

int DefaultThreadCount() { return std::thread::hardware_concurrency() >= 2 ? 2 : 1; }

ForkJoin::~ForkJoin() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Hands the task to the helper thread, or returns false when it is busy.
bool ForkJoin::TryPost(const std::function<void()>* task) {
    std::lock_guard lock(mutex_);
    if (task_ || std::this_thread::get_id() == thread_.get_id()) return false;
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            return false;  // no thread to be had: the caller runs both
        }
    }
    task_ = task;
    done_ = false;
    error_ = nullptr;
    wake_.notify_all();
    return true;
}

// Waits for the posted task; rethrows what it threw.
void ForkJoin::Wait() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    task_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void ForkJoin::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || (task_ && !done_); });
        if (stop_) return;
        const std::function<void()>* task = task_;
        lock.unlock();
        std::exception_ptr error;
        try {
            (*task)();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        error_ = error;
        done_ = true;
        finished_.notify_all();
    }
}

void ForkJoin::Invoke(const std::function<void()>& first, const std::function<void()>& second) {
    if (!TryPost(&first)) {
        first();
        second();
        return;
    }
    std::exception_ptr error;
    try {
        second();
    } catch (...) {
        error = std::current_exception();
    }
    Wait();  // rethrows the first task's failure
    if (error) std::rethrow_exception(error);
}

}  // namespace engine
