#include "engine/spare_blocks.h"

#include <cstring>

#include "qkutl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr uint32_t kBuckets = 32;
constexpr uint32_t kPerBucket = 32;
constexpr uint32_t kLargestKept = 1024;

struct Bucket {
  void* blocks[kPerBucket];
  uint32_t sizes[kPerBucket];
  uint32_t count;
};

// Lives as long as the process: nothing needs to free what it keeps, and
// the leak checker finds it reachable. Kept blocks are poisoned for the
// address sanitizer, which still sees a use after the free.
Bucket g_buckets[kBuckets];

Bucket& BucketOf(uint32_t size) { return g_buckets[(size / 2) % kBuckets]; }

}  // namespace

void* TakeSpareBlock(uint32_t size) {
  if (size == 0 || size > kLargestKept || UtlAllocationFailuresArmed()) return nullptr;
  Bucket& bucket = BucketOf(size);
  for (uint32_t i = bucket.count; i-- > 0;) {
    if (bucket.sizes[i] != size) continue;
    void* block = bucket.blocks[i];
    --bucket.count;
    bucket.blocks[i] = bucket.blocks[bucket.count];
    bucket.sizes[i] = bucket.sizes[bucket.count];
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
    std::memset(block, 0, size);
    return block;
  }
  return nullptr;
}

bool KeepSpareBlock(void* block, uint32_t size) {
  if (!block || size == 0 || size > kLargestKept) return false;
  Bucket& bucket = BucketOf(size);
  if (bucket.count == kPerBucket) return false;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(block, size);
#endif
  bucket.blocks[bucket.count] = block;
  bucket.sizes[bucket.count] = size;
  ++bucket.count;
  return true;
}

void* AllocBlock(uint32_t size) {
  void* block = TakeSpareBlock(size);
  return block ? block : UtlAllocZeroed(size);
}

void FreeBlock(void* block, uint32_t size) {
  if (!KeepSpareBlock(block, size)) UtlFree(block);
}
