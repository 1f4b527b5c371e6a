// TRANSPOSEBLOCK's worker: each selected row of the source columns becomes a
// destination column, one destination row per source column. Every check
// runs before a destination column is made, so a refused block writes
// nothing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "commands/block_commands.h"
#include "commands/command_framework.h"
#include "engine/context.h"
#include "engine/range_lists.h"
#include "qkint.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr int kTypesDiffer = 179;
constexpr int kTooLarge = 203;
constexpr int32_t kMaxWords = 32767;

// A W x m block of cells turned into m x W: texts cell by cell, floats as a
// matrix.
bool TransposeStringCells(const unsigned char* in, unsigned char* out, int32_t rows, int32_t cols) {
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c)
      std::memcpy(out + (size_t(c) * rows + r) * kDsTextCellSize, in + (size_t(r) * cols + c) * kDsTextCellSize,
                  kDsTextCellSize);
  return true;
}

bool TransposeBlockBuffer(char type, const unsigned char* in, unsigned char* out, int32_t rows, int32_t cols) {
  if (type == 'S') return TransposeStringCells(in, out, rows, cols);
  FLOATMAT* matrix = NewFLOATMAT(rows, cols);
  if (!matrix) return false;
  std::memcpy(matrix->Values(), in, size_t(rows) * cols * 4);
  FLOATMAT* turned = TransposeFLOATMAT(matrix);
  FreeFLOATMAT(&matrix);
  if (!turned) return false;
  std::memcpy(out, turned->Values(), size_t(rows) * cols * 4);
  FreeFLOATMAT(&turned);
  return true;
}

}  // namespace

void TransposeBlockData(const ColumnRefList* refs, ColRowRangeList* ranges, int16_t sheet, int16_t startColumn,
                        int32_t startRow, int16_t overwrite) {
  if (!refs || !ranges || refs->count == 0) return;
  std::vector<COL*> sources;
  char type = 0;
  int32_t longest = 0;
  for (int16_t i = 0; i < refs->count; ++i) {
    char t = 0;
    if (DsGetColumnType(refs->sheets[i], refs->columns[i], &t) != 0) continue;
    if (!type) type = t;
    if (t != type) return ReportWorkError(kTypesDiffer);
    COL* column = DsGetColumn(refs->sheets[i], refs->columns[i]);
    sources.push_back(column);
    if (column) longest = std::max(longest, column->length);
  }
  if (sources.empty()) return;
  const int32_t m = int32_t(sources.size());
  // A bound below 1 is the end of the longest source column.
  int32_t widest = 0;
  for (int32_t k = 0; k < ranges->count; ++k) {
    int32_t& first = ranges->firstRows[k];
    int32_t& last = ranges->lastRows[k];
    if (first < 1) first = longest;
    if (last < 1) last = longest;
    if (first > last) std::swap(first, last);
    if (first > longest) continue;
    last = std::min(last, longest);
    widest = std::max(widest, last - first + 1);
  }
  const int32_t n = CountRowsInRanges(ranges);
  if (n > kMaxWords || int64_t{startColumn} + n - 1 > kMaxWords) return ReportWorkError(kTooLarge);
  const int32_t w = int32_t(DsElementSize(type) / 4);
  InterpContext* context = CurrentContext();
  const int64_t limit = context && context->sizeLimit ? context->sizeLimit : kDefaultSizeLimit;
  if (int64_t{widest} * m * w > std::min<int64_t>(kMaxWords, limit)) return ReportWorkError(kTooLarge);
  int32_t rows = 0;
  for (int32_t c = startColumn; c < startColumn + n; ++c) {
    char t = 0;
    if (DsGetColumnType(sheet, c, &t) == 0 && t != type && DsGetColumnLength(sheet, c) > 0)
      return ReportWorkError(kTypesDiffer);
    rows = std::max(rows, DsGetColumnLength(sheet, c));
  }
  if (startRow < 1) startRow = rows + 1;
  const int32_t e = startRow + m - 1;

  // The destination columns, each with room for the m rows.
  std::vector<COL*> targets;
  auto release = [&] {
    for (COL*& column : targets) DsReleaseObject(&column);
  };
  for (int32_t c = startColumn; c < startColumn + n; ++c) {
    int code = DsCreateColumn(sheet, c, type);
    COL* held = code ? nullptr : DsGetColumn(sheet, c);
    COL* column = nullptr;
    if (code == 0 && !held) {
      column = DsNewVector(e, type);  // a new column has exactly the block's rows
      if (!column) code = kDsOutOfMemory;
    } else if (code == 0) {
      column = DsCopyColumn(held);
      if (!column) code = kDsOutOfMemory;
      else if (!overwrite) code = DsShiftRows(column, startRow, m);
      else if (column->length < e) code = DsSetColumnLength(column, e, 1);
    }
    if (column) targets.push_back(column);
    if (code) {
      release();
      return ReportWorkError(code == kDsOutOfMemory ? 20046 : code);
    }
  }

  // Range by range: the source rows into a W x m buffer, turned, written.
  const size_t cell = DsElementSize(type);
  std::vector<unsigned char> buffer(size_t(std::max(widest, 1)) * m * cell);
  std::vector<unsigned char> turned(buffer.size());
  std::vector<std::vector<unsigned char>> cells(static_cast<size_t>(m));
  for (int32_t i = 0; i < m; ++i)
    if (!ReadColumnCells(sources[size_t(i)], &cells[size_t(i)])) {
      release();
      return ReportWorkError(75, "data corrupted");
    }
  int32_t next = 0;
  for (int32_t k = 0; k < ranges->count; ++k) {
    const int32_t first = ranges->firstRows[k], last = ranges->lastRows[k];
    const int32_t width = last - first + 1;
    const int32_t read = first > longest ? 0 : width;
    // Unread float cells are missing (all-ones bytes), unread texts empty.
    std::fill(buffer.begin(), buffer.end(), type == 'S' ? 0x00 : 0xFF);
    for (int32_t r = 0; r < read; ++r)
      for (int32_t i = 0; i < m; ++i) {
        const int32_t row = first + r;
        const COL* source = sources[size_t(i)];
        if (source && row <= source->length)
          std::memcpy(&buffer[(size_t(r) * m + i) * cell], &cells[size_t(i)][size_t(row - 1) * cell], cell);
      }
    if (read > 0 && !TransposeBlockBuffer(type, buffer.data(), turned.data(), read, m)) {
      release();
      return ReportWorkError(20046);
    }
    for (int32_t r = 0; r < width; ++r, ++next) {
      // Row r of the turned block: the m cells of source row first + r.
      std::vector<unsigned char> column(size_t(m) * cell, type == 'S' ? 0x00 : 0xFF);
      for (int32_t i = 0; r < read && i < m; ++i)
        std::memcpy(&column[size_t(i) * cell], &turned[(size_t(i) * read + r) * cell], cell);
      if (!WriteColumnCells(targets[size_t(next)], startRow - 1, column.data(), m)) {
        release();
        return ReportWorkError(75, "data corrupted");
      }
    }
  }
  for (int32_t j = 0; j < n; ++j)
    if (int code = DsStoreColumn(sheet, startColumn + j, targets[size_t(j)])) {
      release();
      return ReportWorkError(code);
    }
  release();
}
