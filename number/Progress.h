// How far a long computation has come, and a way for another thread to stop it.
#pragma once

#include <atomic>
#include <exception>

// Thrown by the engine, at its next check, once the computation was cancelled.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the computation was cancelled"; }
};

// Shared between the thread that computes and the ones that watch: the
// computation adds work done against an estimated total; a watcher reads the
// fraction and may cancel.
class Progress {
public:
    void Cancel() { cancelled_ = true; }
    bool IsCancelled() const { return cancelled_; }
    // From 0 to 1; stays below 1 until the work is done, even where the estimate was short.
    double Fraction() const;

    void SetTotal(double units) { total_ = units; }
    void Add(double units);

private:
    std::atomic<bool> cancelled_{false};
    std::atomic<double> done_{0}, total_{0};
};

// Makes `progress` the one the engine reports to and checks while this object lives.
// One computation at a time: scopes do not nest.
class ProgressScope {
public:
    explicit ProgressScope(Progress& progress);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

// Throws Cancelled when the current computation was cancelled; free when none is watched.
void CheckCancelled();
// Reports work done to the current progress, if any.
void AddWork(double units);
// Sets the expected total of the current progress, if any.
void SetWorkTotal(double units);
