// Two-way fork-join on one long-lived helper thread, for the kernels that split their work in two.
#pragma once

#include <functional>

// Runs first and second, on two threads when a helper is free, and returns when
// both have finished. An exception from either is rethrown here. The two must
// touch disjoint data; the result is then the same as running them in turn.
void ParallelInvoke(const std::function<void()>& first, const std::function<void()>& second);

// 1 runs everything on the calling thread; 2 (the default where the machine has
// two cores or more) lets ParallelInvoke use the helper.
void SetThreadCount(int count);
int ThreadCount();
