// The transforms' arena on huge pages where the system gives them.
#pragma once

#include "ComputeContext.h"

// Memory for the engine's transform arena: aligned to 2 MiB and, on Linux, marked for transparent
// huge pages (madvise), so that gigabytes of residues take few page faults and few TLB entries
// (√2 to 10^9 places: 5-9% faster). Where the system declines, ordinary pages serve.
const engine::ArenaMemory& LargePageArena();
