// The context's progress, clock, helper thread, kernels and scratch.
#include "ComputeContext.h"

#include <algorithm>

#include "NttKernels.h"
#include "TransformScratch.h"

namespace engine {

namespace {

std::chrono::steady_clock::rep Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

}  // namespace

ComputeContext::ComputeContext(ComputeOptions options)
    : start_(Now()),
      threads_(options.threads >= 2 ? 2 : 1),
      kernels_(options.vectorKernels && VectorNttKernels() ? VectorNttKernels() : &PlainNttKernels()),
      wideKernels_(options.vectorKernels && VectorWideNttKernels() ? VectorWideNttKernels()
                                                                   : &PlainWideNttKernels()),
      forkJoin_(threads_ == 2 ? std::make_unique<ForkJoin>() : nullptr),
      scratch_(std::make_unique<TransformScratch>(options.arenaMemory)),
      arenaMemory_(options.arenaMemory) {}

ComputeContext::~ComputeContext() = default;

bool ComputeContext::VectorKernels() const { return kernels_ != &PlainNttKernels(); }

bool ComputeContext::VectorWideKernels() const { return wideKernels_ != &PlainWideNttKernels(); }

double ComputeContext::Fraction() const {
    const double done = done_.load(std::memory_order_relaxed), total = total_.load(std::memory_order_relaxed);
    if (total <= 0) return 0;
    // Past the estimate, keep moving but never reach the end.
    const double fraction = done <= 0.9 * total ? done / total : 1.0 - 0.1 * (0.9 * total) / done;
    double shown = shown_.load(std::memory_order_relaxed);
    while (fraction > shown && !shown_.compare_exchange_weak(shown, fraction, std::memory_order_relaxed)) {
    }
    return std::max(fraction, shown);
}

double ComputeContext::SecondsLeft() const {
    const double fraction = Fraction();
    const std::chrono::steady_clock::duration elapsed(Now() - start_.load(std::memory_order_relaxed));
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (fraction < 0.01 || seconds < 0.5) return -1;
    return seconds * (1 - fraction) / fraction;
}

void ComputeContext::PlanWork(double units) {
    planned_ = false;
    SetWorkTotal(units);
    planned_ = true;
}

void ComputeContext::SetWorkTotal(double units) {
    if (planned_) return;
    done_.store(0, std::memory_order_relaxed);
    shown_.store(0, std::memory_order_relaxed);
    total_.store(units, std::memory_order_relaxed);
    start_.store(Now(), std::memory_order_relaxed);
}

void ComputeContext::AddWork(double units) { done_.fetch_add(units, std::memory_order_relaxed); }

void ComputeContext::ParallelInvoke(const std::function<void()>& first, const std::function<void()>& second) {
    if (!forkJoin_) {
        first();
        second();
        return;
    }
    forkJoin_->Invoke(first, second);
}

void ComputeContext::ReleaseScratch() { scratch_->Release(); }

}  // namespace engine
