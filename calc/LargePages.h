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
// when allocated and unmapped when freed, so that no freed long number stays resident. glibc's own
// threshold grows with each large block freed, up to 32 MiB, and freed blocks below it stay in the
// heap: binomial(2·10^7, 10^7) peaked at 20.4 to 22.9 MiB as the order of its frees fell, 19.1 to
// 19.9 MiB with it fixed; 10^7! at 118.6 MiB rather than 107.9, the fifth root of 7 to 10^7 places at
// 168.6 MiB rather than 154.3. A block mapped afresh is faulted in afresh: in 1.02 of the time for
// 10^7!, 1.05 for √2 to 10^7 places and 1.09 for that root; 1.17 for the cube root of 2 to 3·10^6
// places, whose Newton steps free and take blocks of a megabyte over and over (median of seven or nine
// pairs on a processor with AVX-512 and the 52-bit multiply-add; 128 KiB held a little less and took
// longer, 512 KiB held more than glibc's own threshold at 10^6!). The trim threshold stays at glibc's
// 128 KiB: the heap's free top above it goes back.
inline constexpr std::size_t kMmapThreshold = std::size_t{256} << 10;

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
