// The worker thread hands its result to the GUI thread through a queued call on a receiver object.
#include "Task.h"

#include <QObject>
#include <QTimer>

#include <cassert>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kTickMilliseconds = 100;
constexpr int kQuietTicks = 5;  // no progress shown for the first half second

// One heap for all threads: glibc trims the main arena's top when asked, but
// would keep a finished computation's buffers in a worker thread's own arena.
void ShareOneArena() {
#if defined(__GLIBC__)
    static const bool once = mallopt(M_ARENA_MAX, 1) != 0;
    (void)once;
#endif
}

// Gives the memory of a finished computation back to the system.
void ReturnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

TBackgroundTask::TBackgroundTask()
    : receiver_(std::make_unique<QObject>()), timer_(new QTimer(receiver_.get())) {
    timer_->setInterval(kTickMilliseconds);
    QObject::connect(timer_, &QTimer::timeout, receiver_.get(), [this] {
        if (++ticks_ >= kQuietTicks && OnProgress && control_.fraction) OnProgress(control_.fraction());
    });
}

TBackgroundTask::~TBackgroundTask() {
    if (worker_.joinable()) {
        Cancel();
        worker_.join();
    }
}

void TBackgroundTask::Start(Work work, TTaskControl control, Done done, Failed failed) {
    assert(!busy_);
    ShareOneArena();
    control_ = std::move(control);
    done_ = std::move(done);
    failed_ = std::move(failed);
    busy_ = true;
    ticks_ = 0;
    start_ = std::chrono::steady_clock::now();
    timer_->start();
    worker_ = std::thread([this, work = std::move(work)] {
        std::string result;
        std::exception_ptr error;
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            receiver_.get(),
            [this, result = std::move(result), error]() mutable { Finish(std::move(result), error); },
            Qt::QueuedConnection);
    });
}

void TBackgroundTask::Cancel() {
    if (busy_ && control_.cancel) control_.cancel();
}

double TBackgroundTask::Elapsed() const {
    const auto end = busy_ ? std::chrono::steady_clock::now() : end_;
    return std::chrono::duration<double>(end - start_).count();
}

double TBackgroundTask::SecondsLeft() const {
    return busy_ && control_.secondsLeft ? control_.secondsLeft() : -1;
}

void TBackgroundTask::Finish(std::string result, std::exception_ptr error) {
    end_ = std::chrono::steady_clock::now();
    worker_.join();
    timer_->stop();
    busy_ = false;
    const Done done = std::exchange(done_, {});
    const Failed failed = std::exchange(failed_, {});
    control_ = {};
    if (error)
        failed(error);
    else
        done(std::move(result));
    ReturnFreeMemory();
}
