#include "engine/spare_blocks.h"

#include <cstring>

#include "qkutl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint32_t kLargestKept = 1024;
constexpr uint32_t kPerSize = 64;
constexpr uint32_t kMostBytesKept = 1u << 20;

// One stack of kept blocks per size. It lives as long as the process:
// nothing needs to free what it keeps, and the leak checker finds it
// reachable. Kept blocks are poisoned for the address sanitizer, which
// still sees a use after the free.
struct Kept {
  void* blocks[kPerSize];
  uint32_t count;
};
Kept g_kept[kLargestKept];
uint32_t g_keptBytes = 0;

}  // namespace

void* TakeSpareBlock(uint32_t size) {
  if (size == 0 || size > kLargestKept) return nullptr;
  Kept& kept = g_kept[size - 1];
  if (kept.count == 0) return nullptr;
  void* block = kept.blocks[--kept.count];
  g_keptBytes -= size;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
  std::memset(block, 0, size);
  return block;
}

bool KeepSpareBlock(void* block, uint32_t size) {
  if (!block || size == 0 || size > kLargestKept) return false;
  Kept& kept = g_kept[size - 1];
  if (kept.count == kPerSize || g_keptBytes + size > kMostBytesKept) return false;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(block, size);
#endif
  kept.blocks[kept.count++] = block;
  g_keptBytes += size;
  return true;
}

void* AllocBlock(uint32_t size) {
  if (size == 0 || size > kLargestKept || g_kept[size - 1].count == 0) return UtlAllocZeroed(size);
  // A kept block counts as an allocation for the failure hooks, so that a
  // failure lands where it would without the keeping.
  if (UtlAllocationFails()) return nullptr;
  return TakeSpareBlock(size);
}

void FreeBlock(void* block, uint32_t size) {
  if (!KeepSpareBlock(block, size)) UtlFree(block);
}
