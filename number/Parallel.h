// Two-way fork-join on one long-lived helper thread, for the kernels that split their work in two.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

// 2 where the machine has two cores or more, else 1.
int DefaultThreadCount();

// One helper thread, started at the first task and stopped with the object.
class ForkJoin {
public:
    ForkJoin() = default;
    ~ForkJoin();
    ForkJoin(const ForkJoin&) = delete;
    ForkJoin& operator=(const ForkJoin&) = delete;

    // Runs first on the helper and second on the caller, and returns when both
    // have finished; when the helper is busy (a nested call), both run on the
    // caller in turn. An exception from either is rethrown here. The two must
    // touch disjoint data; the result is then the same as running them in turn.
    void Invoke(const std::function<void()>& first, const std::function<void()>& second);

private:
    bool TryPost(const std::function<void()>* task);
    void Wait();
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    // Written under the mutex; read without it too, by a thread that spins a little before it sleeps.
    std::atomic<const std::function<void()>*> task_ = nullptr;
    std::atomic<bool> done_ = true;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

}  // namespace engine
