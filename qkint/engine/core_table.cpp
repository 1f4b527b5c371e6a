/*
 * Growable arrays of fixed-size elements, with 16-bit counts and a data block kept under 64 KB.
 * Appending goes through PutCORE_TABLE, which makes room through GrowCORE_TABLE and
 * ResizeCORE_TABLE before it copies. Popping only lowers the count and keeps the memory. Failures
 * are reported as a message here, so callers need only test for 0 or null.
 */
#include "engine/core_table.h"

#include <algorithm>
#include <cstring>

#include "engine/spare_blocks.h"
#include "qkutl.h"

namespace {

constexpr uint32_t kMaxBytes = 65536;  // the block stays below 64 KB
constexpr uint32_t kMaxElements = 0xFFFF;

// Growth refused for size since the program started; tables that could not be created are not
// counted.
uint32_t g_refusals = 0;

void InternalError(const char* text) { UtlReportMessage(75, text); }

void RefuseGrowth() {
  ++g_refusals;
  InternalError("CORE_TABLE too large");
}

}  // namespace

CORE_TABLE* NewCORE_TABLE(uint16_t capacity, uint16_t elementSize, uint16_t growStep, uint16_t headerSize) {
  // Calls make and free small tables all the time: their blocks are kept.
  auto* table = static_cast<CORE_TABLE*>(AllocBlock(std::max<uint32_t>(headerSize, sizeof(CORE_TABLE))));
  if (table) {
    // At most 65535 * 65535 = 4294836225, which fits 32 bits, so the size test sees the true
    // product.
    uint32_t bytes = uint32_t(capacity) * elementSize;
    void* data = nullptr;
    if (capacity != 0) {
      // Zero-filled so that elements never written read as zero.
      data = bytes < kMaxBytes ? AllocBlock(bytes) : nullptr;
    }
    // A capacity of 0 is valid: the table starts without data and gets its block at the first
    // growth.
    if (data || capacity == 0) {
      table->data = data;
      table->elementSize = elementSize;
      table->growStep = growStep;
      table->capacity = capacity;
      table->count = 0;
      return table;
    }
    UtlFree(table);
  }
  UtlReportMessage(20046, "");
  return nullptr;
}

// Elements are not looked at, so whatever they point to must be freed by the caller first.
void FreeCORE_TABLE(CORE_TABLE** table) {
  if (!table || !*table) return;
  FreeBlock((*table)->data, uint32_t((*table)->capacity) * (*table)->elementSize);
  FreeBlock(*table, sizeof(CORE_TABLE));
  *table = nullptr;
}

// Leaves the table as it was on failure. Shrinking cuts the count as well: 8 elements resized to 5
// leave 5.
int ResizeCORE_TABLE(CORE_TABLE* table, uint32_t capacity) {
  if (!table) {
    InternalError("NULL CORE_TABLE");
    return 0;
  }
  if (capacity == table->capacity) return 1;
  uint64_t bytes = uint64_t(table->elementSize) * capacity;
  if (capacity > kMaxElements || bytes >= kMaxBytes) {
    RefuseGrowth();
    return 0;
  }
  uint32_t oldBytes = uint32_t(table->elementSize) * table->capacity;
  void* data = UtlRealloc(table->data, static_cast<uint32_t>(bytes));
  if (!data && capacity != 0) {
    UtlReportMessage(20046, "");
    return 0;
  }
  // Keeps new elements reading as zero: 2-byte elements going from 5 to 16 have bytes 10 to 31
  // cleared.
  if (bytes > oldBytes) std::memset(static_cast<char*>(data) + oldBytes, 0, bytes - oldBytes);
  table->count = static_cast<uint16_t>(std::min<uint32_t>(table->count, capacity));
  table->capacity = static_cast<uint16_t>(capacity);
  table->data = data;
  return 1;
}

// Adds growStep beyond the need, so that appends don't resize every time: capacity 5 with step 10
// becomes 16 at the sixth element. The data may move, so element pointers taken earlier must be
// fetched again.
int GrowCORE_TABLE(CORE_TABLE* table, uint32_t index, uint32_t n) {
  if (!table) {
    InternalError("NULL CORE_TABLE");
    return 0;
  }
  uint64_t need = uint64_t(index) + n;
  if (need <= table->capacity) return 1;
  // Refused before the 16-bit capacity could wrap.
  uint64_t grown = need + table->growStep;
  if (grown > kMaxElements) {
    RefuseGrowth();
    return 0;
  }
  return ResizeCORE_TABLE(table, static_cast<uint32_t>(grown));
}

// The index may lie past the count; the elements skipped then become part of the table.
int PutCORE_TABLE(CORE_TABLE* table, const void* source, uint32_t index, uint32_t n) {
  if (!table) {
    InternalError("NULL CORE_TABLE");
    return 0;
  }
  if (!GrowCORE_TABLE(table, index, n)) return 0;
  if (n != 0) {
    std::memmove(static_cast<char*>(table->data) + size_t(index) * table->elementSize, source,
                 size_t(n) * table->elementSize);
  }
  // Overwriting never shrinks the table: with 8 elements, 2 put at index 3 leave 8, and 2 put at
  // index 7 make 9.
  table->count = static_cast<uint16_t>(std::max<uint32_t>(table->count, index + n));
  return 1;
}

int AppendCORE_TABLE(CORE_TABLE* table, const void* source, uint32_t n) {
  if (!table) {
    InternalError("NULL CORE_TABLE");
    return 0;
  }
  return PutCORE_TABLE(table, source, table->count, n);
}

int PopCORE_TABLE(CORE_TABLE* table, uint32_t n) {
  if (!table) {
    InternalError("NULL CORE_TABLE");
    return 0;
  }
  if (n > table->count) {
    InternalError("Attempting to pop more elements than in CORE_TABLE");
    return 0;
  }
  // The popped elements keep their old bytes until they are overwritten.
  table->count = static_cast<uint16_t>(table->count - n);
  return 1;
}

// A flat copy with the same capacity: pointers inside elements are shared with the source, and
// header bytes beyond CORE_TABLE are not copied.
CORE_TABLE* CloneCORE_TABLE(const CORE_TABLE* table, uint16_t headerSize) {
  if (!table) return nullptr;
  CORE_TABLE* copy = NewCORE_TABLE(table->capacity, table->elementSize, table->growStep, headerSize);
  if (!copy) return nullptr;
  if (table->count != 0)
    std::memcpy(copy->data, table->data, size_t(table->count) * table->elementSize);
  copy->count = table->count;
  return copy;
}

uint32_t CoreTableRefusals() { return g_refusals; }
