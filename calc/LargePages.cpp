// Huge pages for the transform arena: aligned allocation, then madvise where the system has it.
#include "LargePages.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* Allocate(std::size_t bytes) {
    if (bytes < kHugePage) return std::aligned_alloc(64, (bytes + 63) / 64 * 64);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (p) madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal leaves ordinary pages
#endif
    return p;
}

void Release(void* p, std::size_t) { std::free(p); }

const engine::ArenaMemory kLargePages{Allocate, Release};

}  // namespace

const engine::ArenaMemory& LargePageArena() { return kLargePages; }
