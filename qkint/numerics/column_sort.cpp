#include "numerics/column_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/strings.h"
#include "qkdsys.h"

namespace {

constexpr int kInternal = 75;
constexpr int kNoMemory = 20046;

}  // namespace

int SortCOL(COL* column, const char* order) {
  if (!column || column->type != 'S') return kInternal;
  const bool descending = order && order[0] == 'd';
  const int32_t blocks = DsGetBlockCount(column);
  try {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(column->length));
    for (int32_t b = 0; b < blocks; ++b) {
      const auto* cells = static_cast<const char*>(DsLockBlockForReading(column, b));
      if (!cells) return kInternal;
      for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k)
        texts.emplace_back(cells + size_t(k) * kTextCellSize, strnlen(cells + size_t(k) * kTextCellSize, kTextCellSize));
      DsUnlockBlock(column, b);
    }
    std::stable_sort(texts.begin(), texts.end(), [descending](const std::string& a, const std::string& b) {
      int compared = FoldedNameCompare(a.c_str(), b.c_str());
      return descending ? compared > 0 : compared < 0;
    });
    size_t next = 0;
    for (int32_t b = 0; b < blocks; ++b) {
      auto* cells = static_cast<char*>(DsLockBlock(column, b));
      if (!cells) return kInternal;
      for (int32_t k = 0; k < DsGetBlockLength(column, b); ++k) CopyToTextCell(cells + size_t(k) * kTextCellSize, texts[next++].c_str());
      DsUnlockBlock(column, b);
    }
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  }
  return 0;
}
