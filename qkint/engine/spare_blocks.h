// Small blocks that the engine frees on its busiest paths (the tables, units
// and frames of user-function calls), kept for the next request of the same
// size instead of going back to the heap: blocks of up to 1 KB, at most 1 MB
// of them. The engine runs on one thread.
#pragma once

#include <cstdint>

// A zero-filled block of exactly that size that was kept, or null when none is.
void* TakeSpareBlock(uint32_t size);
// Keeps a block of that size (from UtlAlloc or a take); false when it is not
// kept and the caller frees it.
bool KeepSpareBlock(void* block, uint32_t size);

// UtlAllocZeroed with a kept block first (which the failure hooks count as
// an allocation); UtlFree that keeps the block.
void* AllocBlock(uint32_t size);
void FreeBlock(void* block, uint32_t size);
