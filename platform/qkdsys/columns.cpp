// Columns and their blocks. A copy shares its original's store; the first
// write to either side gives that side a store of its own (a table of the
// same blocks) and then a private copy of the one block it writes.
//
// Freed blocks of the full size are kept, up to kKeptBytesLimit, and handed
// out again before new memory is asked for: a column made while another of
// its size goes (c = a + b, run again and again) then reuses pages that are
// already mapped instead of faulting in fresh ones. A kept block counts as an
// allocation for the failure hooks, and under AddressSanitizer its cells are
// poisoned until it is handed out.
#include <algorithm>
#include <cstring>

#include "dsys_internal.h"
#include "qkutl.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KEPT_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define KEPT_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define KEPT_POISON(address, size) ((void)(address), (void)(size))
#define KEPT_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

uint32_t g_blockBytes = kDsDefaultBlockBytes;
int64_t g_liveColumns = 0;  // the block size may change only while this is 0
int32_t g_faultAfter[7] = {-1, -1, -1, -1, -1, -1, -1};  // calls to let pass before one fails; -1 none
int64_t g_lockedBlocks = 0;

constexpr uint64_t kKeptBytesLimit = uint64_t{64} << 20;
// Kept blocks, each linked to the next through its first cell.
DsBlock* g_kept = nullptr;
uint64_t g_keptBytes = 0;

DsBlock*& KeptLink(DsBlock* block) { return *reinterpret_cast<DsBlock**>(DsBlockCells(block)); }

DsBlock* TakeKeptBlock() {
  DsBlock* block = g_kept;
  KEPT_UNPOISON(block, sizeof(DsBlock) + g_blockBytes);
  g_kept = KeptLink(block);
  g_keptBytes -= block->bytes;
  return block;
}

void FreeKeptBlocks() {
  while (g_kept) UtlFree(TakeKeptBlock());
}

DsBlock* NewBlock(uint32_t bytes) {
  DsBlock* block = nullptr;
  if (g_kept && bytes == g_blockBytes) {
    if (UtlAllocationFails()) return nullptr;
    block = TakeKeptBlock();
  } else {
    block = static_cast<DsBlock*>(UtlAlloc(sizeof(DsBlock) + bytes));
    if (!block) return nullptr;
  }
  block->refs = 1;
  block->bytes = bytes;
  return block;
}

void DropBlock(DsBlock* block) {
  if (--block->refs != 0) return;
  if (block->bytes != g_blockBytes || g_keptBytes + block->bytes > kKeptBytesLimit) {
    UtlFree(block);
    return;
  }
  const uint32_t bytes = block->bytes;
  KeptLink(block) = g_kept;
  g_kept = block;
  g_keptBytes += bytes;
  // The link stays readable; the header and the other cells do not.
  KEPT_POISON(block, sizeof(DsBlock));
  KEPT_POISON(DsBlockCells(block) + sizeof(DsBlock*), bytes - sizeof(DsBlock*));
}

DsStore* NewStore() {
  auto* store = static_cast<DsStore*>(UtlAllocZeroed(sizeof(DsStore)));
  if (store) store->refs = 1;
  return store;
}

void DropStore(DsStore* store) {
  if (!store || --store->refs > 0) return;
  for (uint32_t i = 0; i < store->count; ++i) DropBlock(store->blocks[i]);
  UtlFree(store->blocks);
  UtlFree(store);
}

uint32_t BlocksFor(int64_t length, uint32_t perBlock) {
  return length <= 0 ? 0 : static_cast<uint32_t>((length - 1) / perBlock + 1);
}

int ReserveSlots(DsStore* store, uint32_t needed) {
  if (needed <= store->capacity) return 0;
  uint64_t capacity = std::max<uint64_t>({needed, uint64_t{store->capacity} + store->capacity / 2, 4});
  uint64_t bytes = capacity * sizeof(DsBlock*);
  if (bytes > UINT32_MAX) return kDsOutOfMemory;
  auto* grown = static_cast<DsBlock**>(UtlRealloc(store->blocks, static_cast<uint32_t>(bytes)));
  if (!grown) return kDsOutOfMemory;
  store->blocks = grown;
  store->capacity = static_cast<uint32_t>(capacity);
  return 0;
}

// Gives the column a store that no other column shares.
int MakeStorePrivate(COL* column) {
  DsStore* store = column->store;
  if (!store) {
    column->store = NewStore();
    return column->store ? 0 : kDsOutOfMemory;
  }
  if (store->refs == 1) return 0;
  DsStore* copy = NewStore();
  if (!copy) return kDsOutOfMemory;
  if (store->count > 0 && ReserveSlots(copy, store->count) != 0) {
    UtlFree(copy);
    return kDsOutOfMemory;
  }
  for (uint32_t i = 0; i < store->count; ++i) {
    copy->blocks[i] = store->blocks[i];
    ++copy->blocks[i]->refs;
  }
  copy->count = store->count;
  --store->refs;
  column->store = copy;
  return 0;
}

// Block i of a private store: made private too, with room for at least bytes.
int MakeBlockPrivate(DsStore* store, uint32_t i, uint32_t bytes) {
  DsBlock* block = store->blocks[i];
  if (block->refs == 1) {
    if (block->bytes >= bytes) return 0;
    auto* grown = static_cast<DsBlock*>(UtlRealloc(block, sizeof(DsBlock) + bytes));
    if (!grown) return kDsOutOfMemory;
    grown->bytes = bytes;
    store->blocks[i] = grown;
    return 0;
  }
  DsBlock* copy = NewBlock(std::max(bytes, block->bytes));
  if (!copy) return kDsOutOfMemory;
  std::memcpy(DsBlockCells(copy), DsBlockCells(block), block->bytes);
  --block->refs;
  store->blocks[i] = copy;
  return 0;
}

int PrepareWrite(COL* column, uint32_t i) {
  int result = MakeStorePrivate(column);
  if (result != 0) return result;
  return MakeBlockPrivate(column->store, i, column->store->blocks[i]->bytes);
}

// The last block grows geometrically, so that a column lengthened one row at
// a time copies each block only a few times.
uint32_t LastBlockRoom(uint32_t current, uint32_t needed, uint32_t full) {
  return std::min(full, std::max(needed, current * 2));
}

bool ValidBlock(const COL* column, int32_t block) {
  return column && block >= 0 && static_cast<uint32_t>(block) < BlocksFor(column->length, DsCellsPerBlock(column->type));
}

}  // namespace

uint32_t DsCellsPerBlock(char type) { return g_blockBytes / DsCellSize(type); }

uint32_t DsGetMaxBlockBytes() { return g_blockBytes; }

int DsSetBlockBytes(uint32_t bytes) {
  if (g_liveColumns != 0 || bytes < kDsTextCellSize || bytes > kDsDefaultBlockBytes || bytes % kDsTextCellSize != 0)
    return kDsInternal;
  if (bytes != g_blockBytes) FreeKeptBlocks();
  g_blockBytes = bytes;
  return 0;
}

void DsFreeKeptBlocks() { FreeKeptBlocks(); }

int DsResizeColumn(COL* column, int32_t length, unsigned char fill, bool setCells) {
  const int32_t old = column->length;
  if (length == old) return 0;
  const uint32_t per = DsCellsPerBlock(column->type);
  const uint32_t cell = DsCellSize(column->type);
  const uint32_t count = BlocksFor(length, per);
  int result = MakeStorePrivate(column);
  if (result != 0) return result;
  DsStore* store = column->store;

  if (length < old) {
    for (uint32_t i = count; i < store->count; ++i) DropBlock(store->blocks[i]);
    store->count = count;
    column->length = length;
    return 0;
  }

  if ((result = ReserveSlots(store, count)) != 0) return result;
  const uint32_t oldCount = store->count;
  const uint32_t full = per * cell;
  if (oldCount > 0) {
    uint32_t i = oldCount - 1;
    uint32_t needed = static_cast<uint32_t>(std::min<int64_t>(per, int64_t{length} - int64_t{i} * per)) * cell;
    uint32_t room = i + 1 == count ? LastBlockRoom(store->blocks[i]->bytes, needed, full) : full;
    if ((result = MakeBlockPrivate(store, i, room)) != 0) return result;
  }
  for (uint32_t i = oldCount; i < count; ++i) {
    uint32_t cells = i + 1 == count ? static_cast<uint32_t>(int64_t{length} - int64_t{i} * per) : per;
    DsBlock* block = NewBlock(cells * cell);
    if (!block) {
      for (uint32_t k = oldCount; k < i; ++k) DropBlock(store->blocks[k]);
      store->count = oldCount;
      return kDsOutOfMemory;
    }
    store->blocks[i] = block;
    store->count = i + 1;
  }
  for (int64_t row = old; setCells && row < length;) {
    uint32_t i = static_cast<uint32_t>(row / per);
    int64_t blockEnd = std::min<int64_t>(int64_t{i + 1} * per, length);
    std::memset(DsBlockCells(store->blocks[i]) + (row - int64_t{i} * per) * cell, fill,
                static_cast<size_t>((blockEnd - row) * cell));
    row = blockEnd;
  }
  column->length = length;
  return 0;
}

unsigned char* DsWritableCell(COL* column, int32_t row) {
  uint32_t per = DsCellsPerBlock(column->type);
  uint32_t i = static_cast<uint32_t>(row) / per;
  if (PrepareWrite(column, i) != 0) return nullptr;
  return DsBlockCells(column->store->blocks[i]) + (static_cast<uint32_t>(row) - i * per) * DsCellSize(column->type);
}

COL* DsMakeColumn(int32_t length, char type, unsigned char fill, bool setCells) {
  if (!DsIsColumnType(type) || length < 0) return nullptr;
  auto* column = static_cast<COL*>(UtlAlloc(sizeof(COL)));
  if (!column) return nullptr;
  *column = COL{0, type, 1, nullptr};
  ++g_liveColumns;
  if (DsResizeColumn(column, length, fill, setCells) != 0) DsFreeColumn(&column);
  return column;
}

COL* DsNewColumn(int32_t length, char type) { return DsMakeColumn(length, type, 0x00); }

COL* DsNewUnfilledColumn(int32_t length, char type) { return DsMakeColumn(length, type, 0x00, false); }

COL* DsNewVector(int32_t length, char type) { return DsMakeColumn(length, type, DsVectorFill(type)); }

void DsFreeColumn(COL** column) {
  if (!column || !*column) return;
  DropStore((*column)->store);
  UtlFree(*column);
  --g_liveColumns;
  *column = nullptr;
}

void DsReleaseObject(COL** column) {
  if (!column || !*column) return;
  if ((*column)->useCount > 1) {
    --(*column)->useCount;
    *column = nullptr;
    return;
  }
  DsFreeColumn(column);
}

COL* DsCopyColumn(const COL* column) {
  if (!column) return nullptr;
  auto* copy = static_cast<COL*>(UtlAlloc(sizeof(COL)));
  if (!copy) return nullptr;
  *copy = COL{column->length, column->type, 1, column->store};
  if (copy->store) ++copy->store->refs;
  ++g_liveColumns;
  return copy;
}

int DsUnshareColumn(COL** column, int /*mode*/) {
  if (!column || !*column) return kDsInternal;
  if ((*column)->useCount <= 1) return 0;
  COL* copy = DsCopyColumn(*column);
  if (!copy) return kDsOutOfMemory;
  --(*column)->useCount;
  *column = copy;
  return 0;
}

int DsSetColumnLength(COL* column, int32_t length, int /*mode*/) {
  if (!column) return kDsInternal;
  if (length < 0) return kDsBadArgument;
  return DsResizeColumn(column, length, DsVectorFill(column->type));
}

int32_t DsGetBlockCount(const COL* column) {
  return column ? static_cast<int32_t>(BlocksFor(column->length, DsCellsPerBlock(column->type))) : 0;
}

int32_t DsGetBlockLength(const COL* column, int32_t block) {
  if (!ValidBlock(column, block)) return 0;
  int64_t per = DsCellsPerBlock(column->type);
  return static_cast<int32_t>(std::min<int64_t>(per, column->length - block * per));
}

void* DsLockBlock(COL* column, int32_t block) {
  if (!ValidBlock(column, block) || DsFaultDue(DsFault::kLockBlock) ||
      PrepareWrite(column, static_cast<uint32_t>(block)) != 0)
    return nullptr;
  ++g_lockedBlocks;
  return DsBlockCells(column->store->blocks[block]);
}

const void* DsLockBlockForReading(const COL* column, int32_t block) {
  if (!ValidBlock(column, block) || DsFaultDue(DsFault::kLockBlock)) return nullptr;
  ++g_lockedBlocks;
  return DsBlockCells(column->store->blocks[block]);
}

// Blocks never move while a column lives, so a lock pins nothing; locks are
// only counted, for the tests.
void DsUnlockBlock(const COL* column, int32_t block) {
  if (ValidBlock(column, block)) --g_lockedBlocks;
}

int64_t DsLockedBlockCount() { return g_lockedBlocks; }

int DsAppendCells(COL* destination, const COL* source) {
  const int32_t old = destination->length;
  const int64_t total = int64_t{old} + source->length;
  if (total > INT32_MAX) return kDsOutOfMemory;
  if (int code = DsResizeColumn(destination, static_cast<int32_t>(total), DsVectorFill(destination->type))) return code;
  // Whole runs of cells that lie in one block on both sides.
  const int64_t per = DsCellsPerBlock(source->type);
  const uint32_t cell = DsCellSize(source->type);
  for (int64_t row = 0; row < source->length;) {
    int64_t to = old + row;
    auto from = static_cast<uint32_t>(row / per);
    auto into = static_cast<uint32_t>(to / per);
    int64_t run = std::min({per - row % per, per - to % per, int64_t{source->length} - row});
    // The blocks from the old last one on are the destination's own after
    // the resize, so this cannot fail.
    PrepareWrite(destination, into);
    std::memcpy(DsBlockCells(destination->store->blocks[into]) + (to % per) * cell,
                DsBlockCells(source->store->blocks[from]) + (row % per) * cell, static_cast<size_t>(run * cell));
    row += run;
  }
  return 0;
}

uint64_t DsColumnStorageBytes(const COL* column) {
  if (!column) return 0;
  uint64_t bytes = sizeof(COL);
  if (const DsStore* store = column->store) {
    bytes += sizeof(DsStore) + uint64_t{store->capacity} * sizeof(DsBlock*);
    for (uint32_t i = 0; i < store->count; ++i) bytes += sizeof(DsBlock) + store->blocks[i]->bytes;
  }
  return bytes;
}

void DsFailAfter(DsFault operation, int32_t after) { g_faultAfter[static_cast<int>(operation)] = after < 0 ? -1 : after; }

bool DsFaultDue(DsFault operation) {
  int32_t& after = g_faultAfter[static_cast<int>(operation)];
  if (after < 0) return false;
  return after-- == 0;
}

int DsEditTextRows(COL* column, int32_t row, int32_t k, const char* text) {
  if (!column || column->type != 'S' || k == 0) return kDsBadArgument;
  const int32_t length = column->length;
  // Rows are moved one cell at a time: the lists this serves are short.
  auto move = [column](int32_t to, int32_t from) {
    unsigned char cell[kDsTextCellSize];
    std::memcpy(cell, DsWritableCell(column, from), kDsTextCellSize);
    std::memcpy(DsWritableCell(column, to), cell, kDsTextCellSize);
  };
  if (k < 0) {
    if (row < 1 || row > length) return kDsBadRow;
    const int32_t gone = std::min<int64_t>(-int64_t{k}, length - row + 1);
    // Every block is made the column's own before anything moves.
    for (int32_t r = 0; r < length; ++r)
      if (!DsWritableCell(column, r)) return kDsOutOfMemory;
    for (int32_t r = row - 1; r + gone < length; ++r) move(r, r + gone);
    return DsResizeColumn(column, length - gone, 0x00);
  }
  if (row < 0 || row > length || int64_t{length} + k > INT32_MAX) return kDsBadRow;
  if (int code = DsResizeColumn(column, length + k, 0x00)) return code;
  for (int32_t r = 0; r < length + k; ++r)
    if (!DsWritableCell(column, r)) {
      DsResizeColumn(column, length, 0x00);
      return kDsOutOfMemory;
    }
  for (int32_t r = length - 1; r >= row; --r) move(r + k, r);
  for (int32_t r = row; r < row + k; ++r) DsPutTextCell(DsWritableCell(column, r), text ? text : "");
  return 0;
}

// ---------------------------------------------------------------- trailing missing cells

int DsTrimMissings(COL* column) {
  if (!column || !DsIsColumnType(column->type)) return kDsInternal;
  const int64_t per = DsCellsPerBlock(column->type);
  const uint32_t cell = DsCellSize(column->type);
  const uint32_t missing = kUtlMissingBits;
  int32_t keep = column->length;
  // From the last cell back to the first one that holds a value.
  while (keep > 0) {
    const int64_t row = keep - 1;
    const unsigned char* at = DsBlockCells(column->store->blocks[row / per]) + (row % per) * cell;
    bool empty = column->type == 'S' ? at[0] == 0 : std::memcmp(at, &missing, 4) == 0;
    if (!empty) break;
    --keep;
  }
  return keep == column->length ? 0 : DsResizeColumn(column, keep, DsVectorFill(column->type));
}
