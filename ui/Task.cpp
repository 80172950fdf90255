// The worker thread hands its result to the GUI thread through a queued call on a receiver object.
#include "Task.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <mutex>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kTickMilliseconds = 100;
constexpr int kQuietTicks = 5;  // no progress shown for the first half second

// Taken by a worker around posting its result and by the GUI thread as the posted call starts. Qt's
// queue already orders the two through its own lock, but a thread checker cannot see inside Qt's
// library, and would take the call's reads of what the worker wrote for a race; this lock shows it
// the same order.
std::mutex handoff;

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
    if (busy_ && control_.cancel) control_.cancel();
    for (Worker& worker : workers_) worker.thread.join();
}

void TBackgroundTask::Start(Work work, TTaskControl control, Done done, Failed failed, Stopped stopped) {
    assert(!busy_);
    ShareOneArena();
    control_ = std::move(control);
    done_ = std::move(done);
    failed_ = std::move(failed);
    stopped_ = std::move(stopped);
    busy_ = true;
    ticks_ = 0;
    start_ = std::chrono::steady_clock::now();
    timer_->start();
    // A cancelled worker still running goes first: its memory is given back before this one takes its own.
    const std::shared_future<void> before = workers_.empty() ? std::shared_future<void>() : workers_.back().ended;
    auto ended = std::make_shared<std::promise<void>>();
    const int id = ++current_;
    workers_.push_back({id, {}, ended->get_future().share()});
    workers_.back().thread = std::thread([this, id, before, ended, work = std::move(work)] {
        if (before.valid()) before.wait();
        std::string result;
        std::exception_ptr error;
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> posting(handoff);
            QMetaObject::invokeMethod(
                receiver_.get(),
                [this, id, result = std::move(result), error]() mutable {
                    { const std::lock_guard<std::mutex> posted(handoff); }  // before any capture is read
                    Finish(id, std::move(result), error);
                },
                Qt::QueuedConnection);
        }
        ended->set_value();
    });
}

void TBackgroundTask::Cancel() {
    if (!busy_) return;
    if (control_.cancel) control_.cancel();
    const Stopped stopped = stopped_;
    EndCommand();
    stopped();
}

double TBackgroundTask::Elapsed() const {
    const auto end = busy_ ? std::chrono::steady_clock::now() : end_;
    return std::chrono::duration<double>(end - start_).count();
}

double TBackgroundTask::SecondsLeft() const {
    return busy_ && control_.secondsLeft ? control_.secondsLeft() : -1;
}

void TBackgroundTask::EndCommand() {
    end_ = std::chrono::steady_clock::now();
    timer_->stop();
    busy_ = false;
    done_ = {};
    failed_ = {};
    stopped_ = {};
    control_ = {};
}

void TBackgroundTask::Finish(int id, std::string result, std::exception_ptr error) {
    const auto it = std::find_if(workers_.begin(), workers_.end(), [id](const Worker& w) { return w.id == id; });
    assert(it != workers_.end());
    it->thread.join();
    workers_.erase(it);
    if (busy_ && id == current_) {  // else the command was cancelled: its result goes
        const Done done = done_;
        const Failed failed = failed_;
        EndCommand();
        if (error)
            failed(error);
        else
            done(std::move(result));
    }
    std::string().swap(result);  // its memory goes back now (`= {}` would keep it)
    ReturnFreeMemory();
}

TTaskWork SaveWork(TSaveJob job, std::function<double()> elapsed) {
    struct Progress {
        std::atomic<bool> started{false};
        std::atomic<bool> cancelled{false};
        std::atomic<std::uint64_t> written{0};
        std::promise<void> ended;
    };
    auto progress = std::make_shared<Progress>();
    const std::shared_future<void> ended = progress->ended.get_future().share();
    const double size = static_cast<double>(std::max<std::uint64_t>(job.size, 1));
    TTaskWork task;
    task.work = [progress, write = std::move(job.write)] {
        struct Ended {
            Progress& p;
            ~Ended() { p.ended.set_value(); }
        } signal{*progress};
        // Started, then asked: a cancel that found it not started has set `cancelled` before
        // this reads it (both sequentially consistent), so the lines are never touched.
        progress->started = true;
        if (progress->cancelled) throw EWriteCancelled();
        write({[progress] { return progress->cancelled.load(); },
               [progress](std::uint64_t n) { progress->written = n; }});
        return std::string();
    };
    task.control.fraction = [progress, size] { return static_cast<double>(progress->written.load()) / size; };
    // Waiting only for a write that has started: one still queued behind a cancelled
    // command's worker sees the cancel before it reads anything.
    task.control.cancel = [progress, ended] {
        progress->cancelled = true;
        if (progress->started) ended.wait();
    };
    task.control.secondsLeft = [progress, size, elapsed = std::move(elapsed)] {
        const double done = static_cast<double>(progress->written.load());
        return done > 0 ? elapsed() * (size - done) / done : -1;
    };
    return task;
}
