/*
 * Holds the one task data record and allocates through its function pointers; UtlTaskAlloc throws
 * bad_alloc instead of returning null, also for sizes beyond 32 bits.
 */
#include <new>

#include "qkutl.h"

namespace {
QkTaskData g_taskData{nullptr, nullptr, &UtlAlloc, &UtlFree, &UtlRealloc};
}  // namespace

QkTaskData* UtlGetTaskData() { return &g_taskData; }

void* UtlTaskAlloc(size_t size) {
  void* block = size <= UINT32_MAX ? g_taskData.pfnAlloc(static_cast<uint32_t>(size)) : nullptr;
  if (!block) throw std::bad_alloc();
  return block;
}

void UtlTaskFree(void* block) {
  if (block) g_taskData.pfnFree(block);
}
