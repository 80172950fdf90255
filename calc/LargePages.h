// The transforms' arena on huge pages where the system gives them.
#pragma once

#include <cstddef>

#include "ComputeContext.h"

// Memory for the engine's transform arena: aligned to 2 MiB and, on Linux, marked for transparent
// huge pages (madvise), so that gigabytes of residues take few page faults and few TLB entries
// (√2 to 10^9 places: 5-9% faster). Where the system declines, ordinary pages serve.
// Its `advise` marks the engine's large buffers (decimal text, long numbers) for huge pages too.
const engine::ArenaMemory& LargePageArena();

// The address space an arena's alignment to a huge page maps below it, never touched: up to a huge
// page for an arena of one huge page or more. Counted by ulimit -v and ulimit -d, never resident.
// (The arena is not rounded up to whole huge pages: its last one, partly used, would be resident
// whole; binomial(2·10^7, 10^7) peaked at 25.8 MB so, 22.3 MB without, in the same time.)
double ArenaAlignmentBytes();

// glibc's threshold for mapping a block of its own, kept fixed: a block of this size or more is mapped
// when allocated and unmapped when freed, so that no freed long number stays resident. (glibc's own
// threshold grows with each large block freed, up to 32 MiB, and freed blocks below it stay in the
// heap: binomial(2·10^7, 10^7) peaked at 20.1 to 24.4 MiB as the order of its frees fell, 19.5 to
// 20.7 MiB with it fixed, 10^7! at 118.6 MiB rather than 108.4, in 1.01 of the time (a quarter
// second's jobs; 1.06 for √2 to 10^7 places), median of eleven pairs on a processor with AVX-512
// and the 52-bit multiply-add. On an earlier build and processor a fixed threshold of 1 MiB made
// √2 to 10^8 places with its check 1.3 times slower; malloc_trim as each arena goes made 10^7!
// 1.16 times slower.) The trim threshold stays at glibc's 128 KiB: the heap's free top above it
// goes back.
inline constexpr std::size_t kMmapThreshold = std::size_t{512} << 10;

// Makes every thread of the process allocate from one arena, with the mapping threshold above.
// glibc otherwise reserves 64 MiB of address space for each thread's own arena, which the memory
// refusal would have to count under an address-space limit (ulimit -v): 10^7! maps
// 259 MB for a peak of 185 MB resident with them, 193 MB with one, in the same time.
// Both front ends call it first thing.
void UseOneAllocatorArena();

// Gives the pages of the heap's freed blocks back to the system (glibc keeps them resident):
// once a computation is done, before its check takes memory of its own.
void GiveBackFreedMemory();

// Marks the whole huge pages inside a fresh buffer, before it is first touched, for
// transparent huge pages where the system has them; the rest keeps ordinary pages.
void AdviseHugePages(void* p, std::size_t bytes);
