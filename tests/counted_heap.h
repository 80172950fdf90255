// Every allocation of a test binary counted, so that a computation's peak can be held against its model.
// One file of the binary includes it: it replaces the global operator new and delete.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace counted_heap {

// Live bytes from operator new, as asked for, and their largest figure since the last HeapPeak.
inline std::atomic<std::size_t> liveBytes{0}, peakBytes{0};
constexpr std::size_t kHeader = 16;  // holds the block's size and keeps malloc's alignment

// Out of line, so that the compiler does not take malloc's blocks for operator new's.
[[gnu::noinline]] inline void* CountedNew(std::size_t bytes) noexcept {
    void* block = std::malloc(bytes + kHeader);
    if (!block) return nullptr;
    *static_cast<std::size_t*>(block) = bytes;
    const std::size_t live = liveBytes += bytes;
    for (std::size_t peak = peakBytes; live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
    }
    return static_cast<char*>(block) + kHeader;
}

[[gnu::noinline]] inline void CountedDelete(void* p) noexcept {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    liveBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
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
