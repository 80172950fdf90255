// Every allocation of a test binary counted, so that a computation's peak can be held against its model.
// One file of the binary includes it: it replaces the global operator new and delete.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace counted_heap {

// Live bytes from operator new (as malloc gives them), and their largest figure since the last HeapPeak.
inline std::atomic<std::size_t> liveBytes{0}, peakBytes{0};

// Out of line, so that the compiler does not take malloc's blocks for operator new's.
[[gnu::noinline]] inline void* CountedNew(std::size_t bytes) noexcept {
    void* p = std::malloc(std::max<std::size_t>(bytes, 1));
    if (!p) return nullptr;
    const std::size_t live = liveBytes += malloc_usable_size(p);
    for (std::size_t peak = peakBytes; live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
    }
    return p;
}

[[gnu::noinline]] inline void CountedDelete(void* p) noexcept {
    if (!p) return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace counted_heap

// The bytes held above those live when it was made, at their most since.
class HeapPeak {
public:
    HeapPeak() : before_(counted_heap::liveBytes) { counted_heap::peakBytes = before_; }
    double Bytes() const { return static_cast<double>(counted_heap::peakBytes - before_); }

private:
    std::size_t before_;
};

void* operator new(std::size_t bytes) {
    if (void* p = counted_heap::CountedNew(bytes)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return counted_heap::CountedNew(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return counted_heap::CountedNew(bytes);
}
void operator delete(void* p) noexcept { counted_heap::CountedDelete(p); }
void operator delete[](void* p) noexcept { counted_heap::CountedDelete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_heap::CountedDelete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_heap::CountedDelete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_heap::CountedDelete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_heap::CountedDelete(p); }
