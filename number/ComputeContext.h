// What one computation carries through the engine: its cancel, its progress, its threads and its scratch.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

#include "Parallel.h"

namespace engine {

struct Modulus;
struct WideModulus;
template <class Mod>
struct NttKernelsOf;
using NttKernels = NttKernelsOf<Modulus>;
using WideNttKernels = NttKernelsOf<WideModulus>;
struct TransformScratch;

// Thrown by the engine, at its next check, once the computation was cancelled.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the computation was cancelled"; }
};

// Work the engine does between two checks for a cancel, at most: in values of a
// transform pass, limbs of a linear loop, or numbers of a sieve. About 1 ms of work.
inline constexpr std::size_t kCancelCheckInterval = std::size_t{1} << 18;

// The fraction follows the work done against its estimate until this much of the estimate is
// left; past that it slows as the work goes on (the share left falls as one over the work past the
// tail's start), reaching 1 - kEstimateTail/2 at the estimate and never the end.
inline constexpr double kEstimateTail = 0.05;

// Where the transforms' arena (gigabytes at a billion digits) comes from; the engine's default is
// operator new. `allocate` returns at least `bytes` bytes aligned for any word, or nullptr when
// it cannot; `release` gives back what `allocate` returned, with the same `bytes`.
// `advise`, when given, marks a fresh buffer of many megabytes, not yet touched, for huge pages.
struct ArenaMemory {
    void* (*allocate)(std::size_t bytes);
    void (*release)(void* p, std::size_t bytes);
    void (*advise)(void* p, std::size_t bytes) = nullptr;
};

struct ComputeOptions {
    // 1 runs everything on the calling thread; 2 (the default where the machine
    // has two cores or more) shares the long loops with one helper thread.
    int threads = DefaultThreadCount();
    // The vector transform loops where the processor has them; false keeps to the plain ones.
    bool vectorKernels = true;
    // The wide transforms' loops, where given (one vector table of two the processor has, under test);
    // otherwise as vectorKernels says.
    const WideNttKernels* wideKernels = nullptr;
    // The arena's memory; nullptr takes operator new. Outlives the context.
    const ArenaMemory* arenaMemory = nullptr;
};

// One computation at a time runs under a context; the thread that computes
// passes it to every entry point of the engine. Other threads may call
// Cancel, Fraction and SecondsLeft at any time. The scratch (twiddle tables and
// transform buffers) lives as long as the context, so products reuse it.
class ComputeContext {
public:
    explicit ComputeContext(ComputeOptions options = {});
    ~ComputeContext();
    ComputeContext(const ComputeContext&) = delete;
    ComputeContext& operator=(const ComputeContext&) = delete;

    // --- for the watcher
    void Cancel() { root_->cancelled_.store(true, std::memory_order_relaxed); }
    bool IsCancelled() const { return root_->cancelled_.load(std::memory_order_relaxed); }
    // Clears a cancel, so that the context (and its scratch) can serve the next computation.
    void Restart() {
        cancelled_.store(false, std::memory_order_relaxed);
        planned_ = false;
        partFrom_.store(0, std::memory_order_relaxed);
        partTo_.store(1, std::memory_order_relaxed);
    }
    // From 0 to 1; stays below 1 until the work is done, even where the estimate was short.
    double Fraction() const;
    // Seconds the computation still needs by the pace so far; negative while that is not known yet.
    double SecondsLeft() const;

    // --- for the engine
    // Throws Cancelled once Cancel was called.
    void CheckCancelled() const {
        if (IsCancelled()) throw Cancelled();
    }
    // Starts the progress of one computation over: `units` of work expected, none done, the clock at zero.
    // An engine entry point calls it for its own work; under a plan (below) it does nothing.
    void SetWorkTotal(double units);
    // Corrects the expected total once the computation knows it better; the fraction shown never goes
    // back. Under a plan it does nothing.
    void SetWorkTotalKeepingProgress(double units) {
        if (!planned_) total_.store(units, std::memory_order_relaxed);
    }
    // For a job of several engine calls (an expression): its whole work, set once by the caller;
    // the calls' own totals then give way to it, so that the fraction runs once from 0 to 1.
    // Lasts until Restart or the next part.
    void PlanWork(double units);
    // For a job in parts (a computation, then its check): the part that starts now takes the fraction
    // from `from` to `to` (0 <= from < to <= 1), its own totals giving its progress within it. The
    // clock and the fraction shown run on over the parts: a part from 0 starts them anew.
    void BeginPart(double from, double to);
    // Adds work done; from any thread.
    void AddWork(double units);
    double WorkDone() const { return root_->done_.load(std::memory_order_relaxed); }

    int ThreadCount() const { return threads_; }
    // Runs first and second, on two threads when the context has two, and
    // returns when both have finished; see ForkJoin.
    void ParallelInvoke(const std::function<void()>& first, const std::function<void()>& second);
    // The same for two computations that each need scratch of their own (the halves of a product
    // tree): where they run on two threads, first computes under the helper's context (this one's
    // cancel and progress, scratch of its own, one thread) and second under
    // this one; otherwise both under this one, in turn. The helper's scratch goes back once both
    // are done, so that it adds nothing to the peak of what follows; or, `keepScratch`, stays for
    // the next split until this context's goes back (ReleaseScratch): for many short halves, whose
    // helper would otherwise make its twiddle tables again each time.
    void ParallelInvokeSplit(const std::function<void(ComputeContext&)>& first,
                             const std::function<void(ComputeContext&)>& second, bool keepScratch = false);

    const NttKernels& Kernels() const { return *kernels_; }
    const WideNttKernels& WideKernels() const { return *wideKernels_; }
    // The loops of the transforms modulo m's kind of prime.
    const NttKernels& KernelsFor(const Modulus&) const { return *kernels_; }
    const WideNttKernels& KernelsFor(const WideModulus&) const { return *wideKernels_; }
    // Whether those loops are vector ones: the processor has them and the options allow them.
    bool VectorKernels() const;
    bool VectorWideKernels() const;
    TransformScratch& Scratch() { return *scratch_; }
    // Before a fresh buffer of `bytes` is first touched: huge pages for it where the options'
    // memory advises them (a hundred megabytes fault in ten times faster; the sieve's primes and their
    // exponents, a few megabytes each, took two fifths of binomial(2·10^7, 10^7)'s faults), nothing otherwise.
    void AdviseLarge(void* p, std::size_t bytes) const {
        if (arenaMemory_ && arenaMemory_->advise && bytes >= kLargeBuffer) arenaMemory_->advise(p, bytes);
    }
    static constexpr std::size_t kLargeBuffer = std::size_t{2} << 20;
    // Gives the scratch's memory back, for the end of a computation's arithmetic.
    void ReleaseScratch();
    // Gives the arenas back and keeps the tables: between computations that each count their own arena
    // (an expression's operations), so that one's arena is not held through the next.
    void ReleaseArenas();

private:
    // The helper thread's context under `root`: its cancel and progress, one thread, scratch of its own.
    explicit ComputeContext(ComputeContext& root);

    ComputeContext* root_;  // whose cancel and progress this context reports to: itself, or its parent
    std::atomic<bool> cancelled_{false};
    std::atomic<double> done_{0}, total_{0};
    mutable std::atomic<double> shown_{0};  // the largest fraction Fraction has returned
    std::atomic<double> partFrom_{0}, partTo_{1};  // the part of the whole the totals are of
    std::atomic<std::chrono::steady_clock::rep> start_;
    bool planned_ = false;  // read and written by the computing thread only
    int threads_;
    const NttKernels* kernels_;
    const WideNttKernels* wideKernels_;
    std::unique_ptr<ForkJoin> forkJoin_;
    std::unique_ptr<TransformScratch> scratch_;
    const ArenaMemory* arenaMemory_;
    std::unique_ptr<ComputeContext> helper_;  // made at the first ParallelInvokeSplit on two threads
    bool helperBusy_ = false;                 // read and written by the computing thread only
};

// Work reported to a context's progress a batch at a time, for loops of many small steps where an
// atomic add a step would cost more than the step; what is left goes in at the end. One per thread.
class BatchedWork {
public:
    BatchedWork(ComputeContext& context, double batch) : context_(context), batch_(batch) {}
    ~BatchedWork() { context_.AddWork(pending_); }
    BatchedWork(const BatchedWork&) = delete;
    BatchedWork& operator=(const BatchedWork&) = delete;
    // Adds units of work; true where a batch was just reported.
    bool Add(double units) {
        pending_ += units;
        if (pending_ < batch_) return false;
        context_.AddWork(pending_);
        pending_ = 0;
        return true;
    }

private:
    ComputeContext& context_;
    double batch_;
    double pending_ = 0;
};

}  // namespace engine
