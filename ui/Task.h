// One computation at a time on a worker thread, with progress and cancel, while the window stays alive.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TextFile.h"

class QObject;
class QTimer;

// What the window may ask of a running computation.
struct TTaskControl {
    std::function<double()> fraction;     // 0 to 1, read from the GUI thread
    std::function<void()> cancel;         // asks the computation to stop soon
    std::function<double()> secondsLeft;  // by the pace so far; negative while not known
};

// A cancel ends the command at once on the GUI thread: the window does not
// wait for the worker to reach its next check. A cancelled worker runs on to
// that check and its result is dropped; a command started meanwhile begins
// computing once it has gone, so two computations never hold memory at once.
class TBackgroundTask {
public:
    using Work = std::function<std::string()>;               // runs on the worker thread
    using Done = std::function<void(std::string result)>;    // on the GUI thread
    using Failed = std::function<void(std::exception_ptr)>;  // on the GUI thread
    using Stopped = std::function<void()>;                   // on the GUI thread, from Cancel
    using Watch = std::function<void(double fraction)>;      // on the GUI thread while it runs

    TBackgroundTask();
    // Cancels a running computation and waits for every worker to end.
    ~TBackgroundTask();
    TBackgroundTask(const TBackgroundTask&) = delete;
    TBackgroundTask& operator=(const TBackgroundTask&) = delete;

    // Starts work; exactly one of done, failed (what the work threw) and
    // stopped (a Cancel) follows. Not while Busy().
    void Start(Work work, TTaskControl control, Done done, Failed failed, Stopped stopped);
    // A command is running: from Start until its callback.
    bool Busy() const { return busy_; }
    // Some worker is still running, a cancelled one included.
    bool WorkerRunning() const { return !workers_.empty(); }
    // Asks the work to stop and ends the command now: stopped runs before this returns.
    void Cancel();
    // Seconds since the running work started, or that the last one took once it has ended.
    double Elapsed() const;
    // The running work's estimate of the seconds it still needs; negative while not known.
    double SecondsLeft() const;

    // Called every tenth of a second while the work runs, from half a second on.
    Watch OnProgress;

private:
    struct Worker {
        int id;
        std::thread thread;
        std::shared_future<void> ended;
    };
    void Finish(int id, std::string result, std::exception_ptr error);
    void EndCommand();

    std::unique_ptr<QObject> receiver_;  // the GUI thread's end of the workers' results
    QTimer* timer_;
    std::vector<Worker> workers_;  // the current one last; cancelled ones still running before it
    int current_ = 0;              // id of the command's worker
    TTaskControl control_;
    Done done_;
    Failed failed_;
    Stopped stopped_;
    bool busy_ = false;
    int ticks_ = 0;
    std::chrono::steady_clock::time_point start_{}, end_{};
};

// A task's work and what the window may ask of it.
struct TTaskWork {
    TBackgroundTask::Work work;
    TTaskControl control;
};

// A save as a task: the job's write on the worker (its line empty), its fraction the
// bytes written, its time left by that pace (`elapsed` gives the seconds so far). A
// cancel waits for the write to stop, at most one block: the lines it writes from
// must not change under it.
TTaskWork SaveWork(TSaveJob job, std::function<double()> elapsed);
