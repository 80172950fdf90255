// The helper thread: takes one task at a time; a task posted while it is busy, or when it cannot start, runs
// on the caller.
#include "Parallel.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

std::atomic<int> threadCount{std::thread::hardware_concurrency() >= 2 ? 2 : 1};

class Helper {
public:
    ~Helper() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Hands the task to the helper thread, or returns false when it is busy.
    bool TryPost(const std::function<void()>* task) {
        std::lock_guard lock(mutex_);
        if (task_ || std::this_thread::get_id() == thread_.get_id()) return false;
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { Loop(); });
            } catch (const std::system_error&) {
                return false;  // no thread to be had (a tight address-space limit): the caller runs both
            }
        }
        task_ = task;
        done_ = false;
        error_ = nullptr;
        wake_.notify_all();
        return true;
    }

    // Waits for the posted task; rethrows what it threw.
    void Wait() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_; });
        task_ = nullptr;
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    }

private:
    void Loop() {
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

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    const std::function<void()>* task_ = nullptr;
    bool done_ = true;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

Helper& TheHelper() {
    static Helper helper;
    return helper;
}

}  // namespace

void SetThreadCount(int count) { threadCount = count >= 2 ? 2 : 1; }
int ThreadCount() { return threadCount; }

void ParallelInvoke(const std::function<void()>& first, const std::function<void()>& second) {
    if (threadCount < 2 || !TheHelper().TryPost(&first)) {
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
    TheHelper().Wait();  // rethrows the first task's failure
    if (error) std::rethrow_exception(error);
}
