/*
 * Wraps the C heap with failures that can be set off on demand, and converts floats to and from
 * bit patterns. The allocating calls first ask ShouldFail, which uses up two atomic counters: one
 * fails a single later attempt, the other a run of next attempts. Freeing is never counted.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "qkutl.h"

namespace {
std::atomic<int> g_failures{0};
std::atomic<int> g_failAt{0};

bool ShouldFail() {
  int k = g_failAt.load();
  while (k > 0) {
    // A failed exchange reloads k, so the loop retries with the current count. Set to 3, two calls
    // pass this counter and the third takes it from 1 to 0 and fails.
    if (g_failAt.compare_exchange_weak(k, k - 1)) {
      if (k == 1) return true;
      break;
    }
  }
  int n = g_failures.load();
  while (n > 0) {
    if (g_failures.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}
}  // namespace

void UtlFailNextAllocations(int n) { g_failures.store(n > 0 ? n : 0); }

void UtlFailAllocationAt(int k) { g_failAt.store(k > 0 ? k : 0); }

bool UtlAllocationFails() { return ShouldFail(); }

void* UtlAlloc(uint32_t size) {
  if (ShouldFail()) return nullptr;
  // Zero bytes become one, so a null result means failure.
  return std::malloc(size ? size : 1);
}

void* UtlAllocZeroed(uint32_t size) {
  if (ShouldFail()) return nullptr;
  return std::calloc(1, size ? size : 1);
}

void UtlFree(void* block) { std::free(block); }

void* UtlRealloc(void* block, uint32_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  if (ShouldFail()) return nullptr;
  return std::realloc(block, size);
}

int UtlReallocByRef(void** block, uint32_t size) {
  if (!block) return 75;
  if (size == 0) {
    std::free(*block);
    *block = nullptr;
    return 0;
  }
  void* grown = UtlRealloc(*block, size);
  // On failure the caller's pointer is unchanged and its old block is still valid.
  if (!grown) return 20046;
  *block = grown;
  return 0;
}

float* UtlMissingFloat(float* out) {
  std::memcpy(out, &kUtlMissingBits, sizeof(float));
  return out;
}

float UtlFloatFromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t UtlFloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

float UtlMissingValue() { return UtlFloatFromBits(kUtlMissingBits); }
float UtlAutoValue() { return UtlFloatFromBits(kUtlAutoBits); }
float UtlDataValue() { return UtlFloatFromBits(kUtlDataBits); }
// Compares bits, as a float comparison would call a NaN unequal to itself.
bool UtlIsMissing(float value) { return UtlFloatBits(value) == kUtlMissingBits; }
