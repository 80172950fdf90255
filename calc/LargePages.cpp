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

void UseOneAllocatorArena() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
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

constexpr std::size_t kPage = 4096;

std::size_t WholePages(std::size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// An arena of a huge page or more is mapped on its own, aligned to a huge page and not rounded up to
// whole ones: its whole huge pages are marked, the tail keeps ordinary pages. (From the heap, or rounded
// up, binomial(2·10^7, 10^7) held 27-29 MB resident at its peak; mapped so, 23-26 MB.)
void* Allocate(std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= kHugePage) {
        const std::size_t size = WholePages(bytes), mapped = size + kHugePage;
        void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(m);
        const auto aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start) munmap(m, aligned - start);
        if (start + mapped > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), start + mapped - aligned - size);
        AdviseHugePages(reinterpret_cast<void*>(aligned), bytes);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
}

void Release(void* p, std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= kHugePage) {
        munmap(p, WholePages(bytes));
        return;
    }
#endif
    std::free(p);
}

const engine::ArenaMemory kLargePages{Allocate, Release, AdviseHugePages};

}  // namespace

const engine::ArenaMemory& LargePageArena() { return kLargePages; }
