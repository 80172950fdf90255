// The helper thread: takes one task at a time; a task posted while it is busy runs on the caller.
#include "Parallel.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// How long a thread that waits for the other looks before it sleeps. A transform splits each of its
// passes, and on a virtual machine a sleep and a wake-up (two system calls and a switch) cost as much
// as a short pass: looking first took an eighth off √2 to 10^7 places and a sixth off a division of
// that length, and nothing off one long product. Past this, the wait is a long one.
constexpr auto kSpin = std::chrono::microseconds(50);

// True once `ready` holds, looked at for kSpin at most.
template <class Ready>
bool SpinFor(const Ready& ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until) return ready();
    }
}

}  // namespace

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
    SpinFor([this] { return done_.load(std::memory_order_acquire); });
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_.load(); });
    task_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void ForkJoin::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        lock.unlock();
        SpinFor([this] {
            return task_.load(std::memory_order_acquire) && !done_.load(std::memory_order_acquire);
        });
        lock.lock();
        wake_.wait(lock, [this] { return stop_ || (task_ && !done_); });
        if (stop_) return;
        const std::function<void()>* task = task_.load();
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
