// What the data system's files share: column storage, sheets and text cells.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qkdsys.h"

inline constexpr int32_t kDsMaxColumns = 32767;

// ---------------------------------------------------------------- column storage
// A block is a header and its cells. Blocks are shared between stores (a
// store copied on write shares the blocks it did not write) and a store is
// shared between columns (a copy shares it until either side writes).
struct alignas(16) DsBlock {
  uint32_t refs;
  uint32_t bytes;  // cells it has room for, in bytes
};

struct DsStore {
  uint32_t refs;
  uint32_t count;     // blocks in use
  uint32_t capacity;  // slots in blocks
  DsBlock** blocks;
};

inline unsigned char* DsBlockCells(DsBlock* block) { return reinterpret_cast<unsigned char*>(block + 1); }
inline uint32_t DsCellSize(char type) { return type == 'S' ? kDsTextCellSize : 4; }
inline bool DsIsColumnType(char type) { return type == 'F' || type == 'S'; }
uint32_t DsCellsPerBlock(char type);
// The fill byte of new cells: missing floats are FF bytes, empty texts 00.
inline unsigned char DsVectorFill(char type) { return type == 'F' ? 0xFF : 0x00; }

// A column of the length and type with every byte of its cells set to fill
// (left as the blocks held them without setCells).
COL* DsMakeColumn(int32_t length, char type, unsigned char fill, bool setCells = true);
// Lengthens (new cells set to fill unless setCells is false) or shortens; 0,
// or kDsOutOfMemory with the column unchanged.
int DsResizeColumn(COL* column, int32_t length, unsigned char fill, bool setCells = true);
// Frees the blocks kept for reuse.
void DsFreeKeptBlocks();
// The cell of a 0-based row, writable; null when memory is short.
unsigned char* DsWritableCell(COL* column, int32_t row);
// True when the test hook makes this call of the operation fail.
bool DsFaultDue(DsFault operation);

// ---------------------------------------------------------------- text
// The installed name compare.
int DsCompareNames(const char* first, const char* second);
// How many leading bytes of text fit in a text cell: at most 31, never
// splitting a UTF-8 character.
size_t DsTextCutLength(const char* text);
// Writes text into a 32-byte cell: cut as above, NUL-padded.
void DsPutTextCell(unsigned char* cell, const char* text);

// ---------------------------------------------------------------- sheets
struct DsNameIndex;

struct DsColumnEntry {
  COL* values;  // null while the column holds no values
  char name[kDsNameSize];  // set through DsNameSlot on sheets in a data set
  char type;
  uint8_t format[4];  // display format: width, justification, format type, precision
  bool exists;
  char description[kDsDescriptionSize];
};

struct DsSheet {
  int16_t number;
  uint16_t dataSet;
  char name[kDsNameSize];
  int32_t count;     // column slots
  int32_t capacity;  // slots allocated
  DsColumnEntry* columns;  // slot c is columns[c - 1]
  DsNameIndex* names;      // null until a look-up by name builds it
  int16_t currentColumn;   // the current cell, (1, 1) for a new sheet
  int32_t currentRow;
  DsDisplayFormat floatDefault;  // formats new columns take; the system's when the sheet was made
  DsDisplayFormat textDefault;
};

inline constexpr uint16_t kDsMainSet = 1;
inline constexpr uint16_t kDsSecondSet = 2;

DsSheet* DsFindSheet(int32_t number);
// The slot of an existing column, or null with kDsNoSuchSheet or
// kDsNoSuchColumn in *code.
DsColumnEntry* DsExistingSlot(int32_t sheet, int32_t column, int* code);
// The slot takes the sheet's default format of its type.
void DsGiveDefaultFormat(const DsSheet* sheet, DsColumnEntry* slot);
// A sheet that belongs to no data set yet; null when memory is short.
DsSheet* DsNewDetachedSheet();
// Releases the columns and frees the sheet (which must be detached).
void DsFreeDetachedSheet(DsSheet* sheet);
// Makes the sheet hold count slots (new slots hold no column); 0 or a code.
int DsSetSlotCount(DsSheet* sheet, int32_t count);
// The main data set's sheet of that name, or null.
DsSheet* DsFindSheetNamed(uint16_t dataSet, const char* name);
// Gives the detached sheet a number in the data set and makes it current.
int DsAttachSheet(DsSheet* sheet, uint16_t dataSet, int16_t* number);
// Moves the detached sheet's name and columns into target and frees the rest.
void DsReplaceSheetContents(DsSheet* target, DsSheet* source);
bool DsIsDataSet(uint16_t dataSet);

// ---------------------------------------------------------------- name index
// A sheet's column names hashed to their places. Entries are checked
// against the slots when looked up, so a name cleared or overwritten leaves
// only a harmless stale entry; a name given without DsNameSlot, or slots
// that move, need DsForgetNameIndex.
void DsNameSlot(DsSheet* sheet, int32_t column, const char* name);
// Frees the index; the next look-up builds it again.
void DsForgetNameIndex(DsSheet* sheet);
// The lowest place other than except whose name compares equal to name
// (only places that hold a column when existingOnly); 0 when none.
int32_t DsPlaceNamed(DsSheet* sheet, const char* name, int32_t except, bool existingOnly);
// Appends the source's cells after the destination's last row; 0, or
// kDsOutOfMemory with the destination unchanged. The two must differ.
int DsAppendCells(COL* destination, const COL* source);
