// Huge pages for the transform arena: aligned allocation, then madvise where the system has it.
#include "LargePages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

double ArenaAlignmentBytes() { return static_cast<double>(kHugePage); }

void UseOneAllocatorArena() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
#endif
}

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void AdviseHugePages(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // The whole huge pages inside [p, p + bytes): advice only, a refusal leaves ordinary pages.
    const auto first = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) / kHugePage * kHugePage;
    const auto last = (reinterpret_cast<std::uintptr_t>(p) + bytes) / kHugePage * kHugePage;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)p, (void)bytes;
#endif
}

namespace {

void* Allocate(std::size_t bytes) {
    if (bytes < kHugePage) return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    // Not rounded up to whole huge pages (aligned_alloc would want that): the last one, partly used,
    // would be resident whole.
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, bytes) != 0) return nullptr;
    AdviseHugePages(p, bytes);
    return p;
}

void Release(void* p, std::size_t) { std::free(p); }

const engine::ArenaMemory kLargePages{Allocate, Release, AdviseHugePages};

}  // namespace

const engine::ArenaMemory& LargePageArena() { return kLargePages; }
