// The current progress is one process-wide pointer: the helper threads of the transforms check it too.
#include "Progress.h"

#include <algorithm>
#include <cassert>

namespace {

std::atomic<Progress*> current{nullptr};

}  // namespace

double Progress::Fraction() const {
    const double done = done_, total = total_;
    if (total <= 0) return 0;
    // Past the estimate, keep moving but never reach the end.
    return done <= 0.9 * total ? done / total : 1.0 - 0.1 * (0.9 * total) / done;
}

void Progress::Add(double units) { done_ = done_ + units; }

ProgressScope::ProgressScope(Progress& progress) {
    [[maybe_unused]] Progress* previous = current.exchange(&progress);
    assert(previous == nullptr);
}

ProgressScope::~ProgressScope() { current = nullptr; }

void CheckCancelled() {
    const Progress* progress = current.load(std::memory_order_relaxed);
    if (progress && progress->IsCancelled()) throw Cancelled();
}

void AddWork(double units) {
    if (Progress* progress = current.load(std::memory_order_relaxed)) progress->Add(units);
}

void SetWorkTotal(double units) {
    if (Progress* progress = current.load(std::memory_order_relaxed)) progress->SetTotal(units);
}
