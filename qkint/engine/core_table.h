// The growable table: one block of at most 64 KB holding elements of one
// size, grown by a fixed step, with 16-bit count and capacity.
#pragma once

#include <cstdint>

struct CORE_TABLE {
  void* data;            // may be null while the capacity is 0
  uint16_t elementSize;  // bytes per element
  uint16_t growStep;     // elements added beyond the need on growth
  uint16_t count;        // elements in use
  uint16_t capacity;     // elements the block holds
};

// Creators pass the size of the record they want (it may embed the table first).
CORE_TABLE* NewCORE_TABLE(uint16_t capacity, uint16_t elementSize, uint16_t growStep,
                          uint16_t headerSize = sizeof(CORE_TABLE));
void FreeCORE_TABLE(CORE_TABLE** table);
int ResizeCORE_TABLE(CORE_TABLE* table, uint32_t capacity);
int GrowCORE_TABLE(CORE_TABLE* table, uint32_t index, uint32_t n);
int PutCORE_TABLE(CORE_TABLE* table, const void* source, uint32_t index, uint32_t n);
int AppendCORE_TABLE(CORE_TABLE* table, const void* source, uint32_t n);
int PopCORE_TABLE(CORE_TABLE* table, uint32_t n);
CORE_TABLE* CloneCORE_TABLE(const CORE_TABLE* table, uint16_t headerSize = sizeof(CORE_TABLE));
// How many times a table has refused to grow past its limit (each time
// reported as 75 "CORE_TABLE too large"); a compile compares it with the
// count it started at.
uint32_t CoreTableRefusals();

// Typed access to element i (no bounds check; callers keep i below capacity).
template <class T>
inline T* CoreTableAt(const CORE_TABLE* table, uint32_t i) {
  return static_cast<T*>(table->data) + i;
}

// Appends one element of the table's own size, in place while there is room.
template <class T>
inline int AppendOneCORE_TABLE(CORE_TABLE* table, const T& value) {
  if (table && table->count < table->capacity && table->elementSize == sizeof(T)) {
    CoreTableAt<T>(table, table->count++)[0] = value;
    return 1;
  }
  return AppendCORE_TABLE(table, &value, 1);
}
