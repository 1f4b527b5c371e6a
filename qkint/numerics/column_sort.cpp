// Sorting columns by key columns. Each row becomes one record: a field per
// data column in list order, then a field per key column that is not also a
// data column, each as wide as a cell of its type:
//
//   | data 1 | data 2 | ... | data d | key not in data | ... |
//
// The records stream through the external merge sort a buffer of rows at a
// time, and come back in the order of the keys (rows of equal keys in the
// order the merge gives them); their data fields are written to the output
// columns.
#include "numerics/column_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "builtins/ext_sort.h"
#include "builtins/row_blocks.h"
#include "numerics/num_frame.h"
#include "qkdsys.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

constexpr int kSortFailed = 507;

struct SortFieldDescriptor {
  uint16_t offset;  // bytes into the record
  uint16_t column;  // in the combined list
  char type;
  char direction;   // keys: 'd' descending, any other letter ascending
};

// What the compare finds: the descriptors, data fields first. One column
// sort at a time.
struct ColumnSortState {
  const SortFieldDescriptor* fields = nullptr;
  int32_t dataFields = 0;
  int32_t totalFields = 0;
};
ColumnSortState g_columnSort;

// ---------------------------------------------------------------- keys

// A-Z folded to a-z, other bytes compared unsigned, up to the NUL.
int CompareTextCells(const unsigned char* a, const unsigned char* b) {
  for (uint32_t i = 0; i < kDsTextCellSize; ++i) {
    const int ca = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + ('a' - 'A') : a[i];
    const int cb = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + ('a' - 'A') : b[i];
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

// The missing value comes before every other value; any other pattern that
// is no number (Auto, Data) after it and before the numbers, so that every
// value has one place.
int FloatRank(uint32_t bits) {
  if (bits == kUtlMissingBits) return 0;
  return (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0 ? 1 : 2;
}

int CompareFloatCells(const unsigned char* a, const unsigned char* b) {
  float fa, fb;
  std::memcpy(&fa, a, 4);
  std::memcpy(&fb, b, 4);
  if (fa < fb) return -1;
  if (fa > fb) return 1;
  if (fa == fb) return 0;
  // One of them is no number.
  uint32_t ba, bb;
  std::memcpy(&ba, a, 4);
  std::memcpy(&bb, b, 4);
  const int ra = FloatRank(ba), rb = FloatRank(bb);
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

int SortKeyCompare(const void* const* first, const void* const* second) {
  const auto* p = static_cast<const unsigned char*>(*first);
  const auto* q = static_cast<const unsigned char*>(*second);
  for (int32_t k = g_columnSort.dataFields; k < g_columnSort.totalFields; ++k) {
    const SortFieldDescriptor& field = g_columnSort.fields[k];
    const unsigned char* a = p + field.offset;
    const unsigned char* b = q + field.offset;
    int result;
    if (field.type == 'L') {
      int32_t la, lb;
      std::memcpy(&la, a, 4);
      std::memcpy(&lb, b, 4);
      result = la < lb ? -1 : la > lb ? 1 : 0;
    } else if (field.type == 'S') {
      result = CompareTextCells(a, b);
    } else {
      result = CompareFloatCells(a, b);
    }
    if (field.direction == 'd') result = -result;
    if (result != 0) return result;
  }
  return 0;
}

// The same for the common sort by one float key.
int OneFloatKeyCompare(const void* const* first, const void* const* second) {
  const SortFieldDescriptor& field = g_columnSort.fields[g_columnSort.dataFields];
  const int result = CompareFloatCells(static_cast<const unsigned char*>(*first) + field.offset,
                                       static_cast<const unsigned char*>(*second) + field.offset);
  return field.direction == 'd' ? -result : result;
}

// The sort's resources, given back on every way out.
struct SortRun {
  ColumnList* combined = nullptr;
  void* buffer = nullptr;
  bool started = false;
  ~SortRun() {
    if (buffer) UtlFree(buffer);
    if (started) ExtSortEnd();  // its run files go with it
    DsFreeColumnList(&combined);
    g_columnSort = ColumnSortState{};
  }
};

// 20046 for no room, 507 for any other failure of the merge sort.
int SortStatus(int status) { return status == kExtSortNoMemory ? kCodeNoMemory : kSortFailed; }

}  // namespace

int SortCOLsByKeys(const ColumnList* data, const ColumnList* out, const ColumnList* keys, const char* directions) {
  if (!data || !out || !keys) return kCodeInternal;
  const int32_t d = data->count;
  const int32_t k = keys->count;
  SortRun run;
  std::vector<SortFieldDescriptor> fields;
  std::vector<int32_t> words;  // each combined column's field, in 4-byte words
  try {
    fields.resize(size_t(d + k));
    words.resize(size_t(d + k));
  } catch (const std::bad_alloc&) {
    return kCodeNoMemory;
  }
  run.combined = DsNewColumnList(d + k);
  if (!run.combined) return kCodeNoMemory;
  const int32_t rows = d > 0 && data->columns[0] ? data->columns[0]->length : 0;
  if (rows == 0 || out->count != d) return kCodeLengthsDiffer;
  uint32_t size = 0;
  auto addField = [&](COL* column) {
    words[size_t(run.combined->count)] = static_cast<int32_t>(size / 4);
    const SortFieldDescriptor field{static_cast<uint16_t>(size), static_cast<uint16_t>(run.combined->count),
                                    column->type, 'a'};
    size += DsElementSize(column->type);
    return DsAppendToColumnList(run.combined, column) == 0 ? field : SortFieldDescriptor{0, 0, 0, 0};
  };
  for (int32_t i = 0; i < d; ++i) {
    COL* column = data->columns[i];
    COL* target = out->columns[i];
    if (!column || column->length != rows || !target || target->length != rows) return kCodeLengthsDiffer;
    if (DsElementSize(column->type) == 0 || column->type != target->type) return kCodeInternal;
    fields[size_t(i)] = addField(column);
    if (fields[size_t(i)].type == 0) return kCodeNoMemory;
  }
  const size_t given = directions ? std::strlen(directions) : 0;
  for (int32_t j = 0; j < k; ++j) {
    COL* column = keys->columns[j];
    if (!column || column->length != rows) return kCodeLengthsDiffer;
    if (DsElementSize(column->type) == 0) return kCodeInternal;
    SortFieldDescriptor& field = fields[size_t(d + j)];
    const auto same = std::find(data->columns, data->columns + d, column);
    if (same != data->columns + d) {
      field = fields[size_t(same - data->columns)];
    } else {
      field = addField(column);
      if (field.type == 0) return kCodeNoMemory;
    }
    field.direction = size_t(j) < given ? directions[j] : 'a';
  }
  if (size > UINT16_MAX) return kCodeNoMemory;
  g_columnSort = {fields.data(), d, d + k};
  const bool oneFloat = k == 1 && fields[size_t(d)].type == 'F';
  if (ExtSortBegin(static_cast<uint16_t>(size), oneFloat ? OneFloatKeyCompare : SortKeyCompare) != 0)
    return kCodeNoMemory;
  run.started = true;
  int32_t made = 0;
  run.buffer = AllocLargestRecordBuffer(size, static_cast<uint32_t>(rows), 0, &made);
  if (!run.buffer) return kCodeNoMemory;
  auto* buffer = static_cast<uint32_t*>(run.buffer);
  const auto* bytes = static_cast<const unsigned char*>(run.buffer);
  const int32_t stride = static_cast<int32_t>(size / 4);
  for (int32_t first = 1; first <= rows;) {
    int32_t count = made;
    int32_t last = rows;
    // A block that cannot be read has been reported ("data corrupted").
    if (ReadBlockFromCOLs(buffer, run.combined, words.data(), stride, &count, &first, &last) != 0) return 0;
    for (int32_t r = 0; r < count; ++r)
      if (int status = ExtSortPut(bytes + size_t(r) * size)) return SortStatus(status);
  }
  for (int32_t first = 1; first <= rows;) {
    int32_t got = 0;
    for (; got < made && first + got <= rows; ++got) {
      int status = ExtSortGet(buffer + size_t(got) * stride);
      if (status == kExtSortEndOfData) break;
      if (status != 0) return SortStatus(status);
    }
    if (got == 0) return kSortFailed;  // fewer records came back than went in
    int32_t last = rows;
    if (WriteBlockToCOLs(buffer, out, words.data(), stride, got, &first, &last) != 0) return 0;
  }
  return 0;
}

int SortCOL(COL* column, const char* order) {
  ColumnList* list = DsNewColumnList(1);
  if (!list || DsAppendToColumnList(list, column) != 0) {
    DsFreeColumnList(&list);
    return kCodeNoMemory;
  }
  const int result = SortCOLsByKeys(list, list, list, order);
  DsFreeColumnList(&list);
  return result;
}
