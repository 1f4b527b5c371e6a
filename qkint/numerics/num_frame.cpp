/*
 * Records numerical events in the task's work record and wraps the host's allocator for the
 * numerical modules. An event updates the error word and takes the first free table entry; without
 * a work record it is dropped. Sizes are checked against 32 bits before they are narrowed for the
 * host calls.
 */
#include "numerics/num_frame.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "qkutl.h"

namespace {

// The product as a block size, or 0 when it overflows one.
bool BlockBytes(size_t count, size_t size, size_t* bytes) {
  // Dividing avoids an overflowing product: for size 8 the largest count accepted is 536870911. On
  // false *bytes stays unset.
  if (size != 0 && count > std::numeric_limits<uint32_t>::max() / size) return false;
  *bytes = count * size;
  return true;
}

// The name after the last ':' and then after the last '\'.
std::string_view BaseModuleName(std::string_view name) {
  // C:\lib\fit.c becomes \lib\fit.c here and fit.c in the next step.
  if (size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  if (size_t slash = name.rfind('\\'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name;
}

}  // namespace

NumericsWork* NumGetWork() { return UtlGetTaskData()->pSharedContext; }

void NumReportError(char kind, int16_t code, const char* module, int16_t line) {
  NumericsWork* work = NumGetWork();
  if (!work) return;
  switch (kind) {
    case 'W':
      // A warning marks only a zero word, so it cannot hide an earlier error's 1, whereas an error
      // does replace -1.
      if (work->errorWord == 0) work->errorWord = -1;
      break;
    case 'E':
      work->errorWord = 1;
      code = static_cast<int16_t>(code + 1000);
      break;
    case 'F':
      code = static_cast<int16_t>(code + 2000);
      work->errorWord = 1;
      break;
    case 'N':
      code = static_cast<int16_t>(code + 3000);
      work->errorWord = 1;
      break;
    default:
      break;
  }
  for (NumErrorEntry& entry : work->errorTable) {
    if (entry.code != 0) continue;
    entry.code = code;
    std::memset(entry.module, 0, sizeof entry.module);
    if (module) {
      std::string_view base = BaseModuleName(module);
      // Twelve characters at most, so the name always ends inside the field.
      std::memcpy(entry.module, base.data(), base.size() < 12 ? base.size() : 12);
    }
    entry.line = line;
    return;
  }
}

void* NumAllocZeroed(size_t count, size_t size) {
  size_t bytes;
  if (!BlockBytes(count, size, &bytes)) return nullptr;
  return UtlAllocZeroed(static_cast<uint32_t>(bytes));
}

void NumFree(void** block) {
  if (*block) UtlFree(*block);
  *block = nullptr;
}

void* NumResize(void* block, size_t bytes) {
  if (bytes > std::numeric_limits<uint32_t>::max()) return nullptr;
  return UtlRealloc(block, static_cast<uint32_t>(bytes));
}

void** NumAllocArraySet(size_t count, size_t n, size_t size) {
  size_t arrayBytes, tableBytes;
  // The largest count is refused first, because count + 1 for the terminator would wrap to 0.
  if (count == std::numeric_limits<size_t>::max() || !BlockBytes(count + 1, sizeof(void*), &tableBytes) ||
      !BlockBytes(n, size, &arrayBytes))
    return nullptr;
  auto** table = static_cast<void**>(UtlAlloc(static_cast<uint32_t>(tableBytes)));
  if (!table) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    table[i] = UtlAllocZeroed(static_cast<uint32_t>(arrayBytes));
    if (!table[i]) {
      // The slot that just failed holds null and so ends the table for the freeing loop, which
      // never reaches the unset slots after it.
      NumFreeArraySet(table);
      return nullptr;
    }
  }
  table[count] = nullptr;
  return table;
}

int NumFreeArraySet(void** table) {
  if (!table) return 0;
  for (void** p = table; *p; ++p) UtlFree(*p);
  UtlFree(table);
  return 0;
}
