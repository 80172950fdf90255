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

// Makes every thread of the process allocate from one arena. glibc otherwise
// reserves 64 MiB of address space for each thread's own arena, which the memory
// refusal would have to count under an address-space limit (ulimit -v): 10^7! maps
// 259 MB for a peak of 185 MB resident with them, 193 MB with one, in the same time.
// (Its threshold for mapping a block grows with each large block freed, up to 32 MiB,
// and freed blocks below it stay in the heap, resident: a fixed threshold of 1 MiB held
// √2 to 10^8 places with its check at 226 MB in every run, where it peaked from 226 MB
// to 252 MB, but made that root 1.3 times slower, each large block faulted in afresh; and
// malloc_trim as each arena goes made 10^7! 1.16 times slower.)
// Both front ends call it first thing.
void UseOneAllocatorArena();

// Gives the pages of the heap's freed blocks back to the system (glibc keeps them resident):
// once a computation is done, before its check takes memory of its own.
void GiveBackFreedMemory();

// Marks the whole huge pages inside a fresh buffer, before it is first touched, for
// transparent huge pages where the system has them; the rest keeps ordinary pages.
void AdviseHugePages(void* p, std::size_t bytes);
