// The transforms' arena on huge pages where the system gives them.
#pragma once

#include <cstddef>

#include "ComputeContext.h"

// Memory for the engine's transform arena: aligned to 2 MiB and, on Linux, marked for transparent
// huge pages (madvise), so that gigabytes of residues take few page faults and few TLB entries
// (√2 to 10^9 places: 5-9% faster). Where the system declines, ordinary pages serve.
// Its `advise` marks the engine's large buffers (decimal text, long numbers) for huge pages too.
const engine::ArenaMemory& LargePageArena();

// Makes every thread of the process allocate from one arena. glibc otherwise
// reserves 64 MiB of address space for each thread's own arena, which the memory
// refusal would have to count under an address-space limit (ulimit -v): 10^7! maps
// 259 MB for a peak of 185 MB resident with them, 193 MB with one, in the same time.
// Both front ends call it first thing.
void UseOneAllocatorArena();

// Marks the whole huge pages inside a fresh buffer, before it is first touched, for
// transparent huge pages where the system has them; the rest keeps ordinary pages.
void AdviseHugePages(void* p, std::size_t bytes);
