// One computation at a time on a worker thread, with progress and cancel, while the window stays alive.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QObject;
class QTimer;

// What the window may ask of a running computation.
struct TTaskControl {
    std::function<double()> fraction;     // 0 to 1, read from the GUI thread
    std::function<void()> cancel;         // asks the computation to stop soon
    std::function<double()> secondsLeft;  // by the pace so far; negative while not known
};

class TBackgroundTask {
public:
    using Work = std::function<std::string()>;               // runs on the worker thread
    using Done = std::function<void(std::string result)>;    // on the GUI thread
    using Failed = std::function<void(std::exception_ptr)>;  // on the GUI thread, cancels included
    using Watch = std::function<void(double fraction)>;      // on the GUI thread while it runs

    TBackgroundTask();
    // Cancels a running computation and waits for it.
    ~TBackgroundTask();
    TBackgroundTask(const TBackgroundTask&) = delete;
    TBackgroundTask& operator=(const TBackgroundTask&) = delete;

    // Starts work; exactly one of done and failed follows. Not while Busy().
    void Start(Work work, TTaskControl control, Done done, Failed failed);
    bool Busy() const { return busy_; }
    void Cancel();
    // Seconds since the running work started, or that the last one took once it has ended.
    double Elapsed() const;
    // The running work's estimate of the seconds it still needs; negative while not known.
    double SecondsLeft() const;

    // Called every tenth of a second while the work runs, from half a second on.
    Watch OnProgress;

private:
    void Finish(std::string result, std::exception_ptr error);

    std::unique_ptr<QObject> receiver_;  // the GUI thread's end of the worker's results
    QTimer* timer_;
    std::thread worker_;
    TTaskControl control_;
    Done done_;
    Failed failed_;
    bool busy_ = false;
    int ticks_ = 0;
    std::chrono::steady_clock::time_point start_{}, end_{};
};
