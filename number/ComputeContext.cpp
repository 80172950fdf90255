// The context's progress, clock, helper thread, kernels and scratch.
#include "ComputeContext.h"

#include <algorithm>

#include "NttKernels.h"
#include "TransformScratch.h"

namespace engine {

namespace {

// Keeps the state one computation carries: progress counters that other threads can poll, the
// transform loops chosen at construction, scratch memory and an optional second thread. A total is
// set through PlanWork or SetWorkTotal, AddWork raises the done count, and Fraction and
// SecondsLeft turn the two into a share and an estimate. The counters are relaxed atomics, so a
// poll may mix old and new values. A helper context, made on demand, lends the second thread its
// own scratch.
std::chrono::steady_clock::rep Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

ComputeContext::ComputeContext(ComputeOptions options)
    : root_(this),
      start_(Now()),
      threads_(options.threads >= 2 ? 2 : 1),
      kernels_(options.vectorKernels && VectorNttKernels() ? VectorNttKernels() : &PlainNttKernels()),
      wideKernels_(options.wideKernels != nullptr                         ? options.wideKernels
                   : options.vectorKernels && VectorWideNttKernels() ? VectorWideNttKernels()
                                                                     : &PlainWideNttKernels()),
      forkJoin_(threads_ == 2 ? std::make_unique<ForkJoin>() : nullptr),
      scratch_(std::make_unique<TransformScratch>(options.arenaMemory)),
      arenaMemory_(options.arenaMemory) {}

// Leaves forkJoin_ null, so whatever runs under a helper context takes both halves in turn and
// never makes a helper of its own.
ComputeContext::ComputeContext(ComputeContext& root)
    : root_(&root),
      start_(Now()),
      planned_(true),  // the totals are the root's
      threads_(1),
      kernels_(root.kernels_),
      wideKernels_(root.wideKernels_),
      scratch_(std::make_unique<TransformScratch>(root.arenaMemory_)),
      arenaMemory_(root.arenaMemory_) {}

// Defined here because unique_ptr needs the complete TransformScratch to delete it, and the header
// only declares that type.
ComputeContext::~ComputeContext() = default;

bool ComputeContext::VectorKernels() const { return kernels_ != &PlainNttKernels(); }

bool ComputeContext::VectorWideKernels() const { return wideKernels_ != &PlainWideNttKernels(); }

double ComputeContext::Fraction() const {
    const double done = done_.load(std::memory_order_relaxed), total = total_.load(std::memory_order_relaxed);
    const double from = partFrom_.load(std::memory_order_relaxed), to = partTo_.load(std::memory_order_relaxed);
    if (total <= 0) return shown_.load(std::memory_order_relaxed);
    // The work done against the estimate, up to kEstimateTail short of it; from there on a tail that
    // leaves it at the same pace and slows as it goes, to keep moving past the estimate but never reach
    // the end. (A tail from 0.9 on at a ninth of the pace held the last tenth of every job that met its
    // estimate: the time left then read half as long again as the truth.)
    const double x = done / total, tail = kEstimateTail;
    const double fraction =
        from + (to - from) * (x <= 1 - tail ? x : 1 - tail / (1 + (x - (1 - tail)) / tail));
    double shown = shown_.load(std::memory_order_relaxed);
    while (fraction > shown && !shown_.compare_exchange_weak(shown, fraction, std::memory_order_relaxed)) {
    }
    return std::max(fraction, shown);
}

double ComputeContext::SecondsLeft() const {
    const double fraction = Fraction();
    const std::chrono::steady_clock::duration elapsed(Now() - start_.load(std::memory_order_relaxed));
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Too early for a pace, and a zero fraction must not reach the division. Later, 30 s at 0.25
    // gives 90 s left.
    if (fraction < 0.01 || seconds < 0.5) return -1;
    return seconds * (1 - fraction) / fraction;
}

void ComputeContext::PlanWork(double units) {
    // Lifts an earlier plan for a moment, since SetWorkTotal returns at once under one.
    planned_ = false;
    SetWorkTotal(units);
    planned_ = true;
}

void ComputeContext::SetWorkTotal(double units) {
    if (planned_) return;
    done_.store(0, std::memory_order_relaxed);
    total_.store(units, std::memory_order_relaxed);
    // A later part keeps the clock and the fraction of those before it.
    if (partFrom_.load(std::memory_order_relaxed) > 0) return;
    shown_.store(0, std::memory_order_relaxed);
    start_.store(Now(), std::memory_order_relaxed);
}

void ComputeContext::BeginPart(double from, double to) {
    planned_ = false;
    total_.store(0, std::memory_order_relaxed);  // until the part sets its own
    done_.store(0, std::memory_order_relaxed);
    partFrom_.store(from, std::memory_order_relaxed);
    partTo_.store(to, std::memory_order_relaxed);
    if (from == 0) {
        shown_.store(0, std::memory_order_relaxed);
        start_.store(Now(), std::memory_order_relaxed);
    } else {
        // An earlier part may end short of its range: 0 to 0.8, finished exactly on its estimate,
        // shows 0.728 and is raised to 0.8 here.
        shown_.store(std::max(shown_.load(std::memory_order_relaxed), from), std::memory_order_relaxed);
    }
}

void ComputeContext::AddWork(double units) { root_->done_.fetch_add(units, std::memory_order_relaxed); }

void ComputeContext::ParallelInvoke(const std::function<void()>& first, const std::function<void()>& second) {
    if (!forkJoin_) {
        first();
        second();
        return;
    }
    forkJoin_->Invoke(first, second);
}

void ComputeContext::ParallelInvokeSplit(const std::function<void(ComputeContext&)>& first,
                                         const std::function<void(ComputeContext&)>& second, bool keepScratch) {
    if (!forkJoin_ || helperBusy_) {  // one thread, or a call nested in another's second half
        first(*this);
        second(*this);
        return;
    }
    if (!helper_) helper_.reset(new ComputeContext(*this));
    helperBusy_ = true;
    struct Done {
        ComputeContext& context;
        bool keep;
        ~Done() {
            if (!keep) context.helper_->scratch_->Release();
            context.helperBusy_ = false;
        }
    } done{*this, keepScratch};
    forkJoin_->Invoke([&] { first(*helper_); }, [&] { second(*this); });
}

void ComputeContext::ReleaseScratch() {
    scratch_->Release();
    if (helper_) helper_->scratch_->Release();
}

void ComputeContext::ReleaseArenas() {
    scratch_->ReleaseArena();
    if (helper_) helper_->scratch_->ReleaseArena();
}

}  // namespace engine
