// The old-format worksheet record reader (files whose BOF record gives
// version 1028 or 1030). It walks the records as they lie in the file and
// decodes the cell records; both the OLDLOTUS importer and the translation
// library's LOTUS back end read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Record data bytes the reader holds; a longer record is a read error.
inline constexpr int kWorksheetRecordArea = 2063;
// The largest sheet of these releases; a cell outside it is a read error.
inline constexpr int kWorksheetRows = 8192, kWorksheetColumns = 256;

struct WorksheetFile {
  int handle = -1;
  char mode = 'r';
  int16_t status = 0;
  uint32_t position = 0;  // where the current record begins in the area
  int32_t lastColumn = -1, lastRow = -1;  // the last cell passed
  uint16_t pending = 0;  // bytes of the next record's header held
  bool started = false;
  bool atEnd = false;  // the current record is EOF
  // The current record (opcode, length, data), then the next one's header.
  uint8_t area[4 + kWorksheetRecordArea + 4] = {};
};

// Opens path for reading (second path empty): the object, or null with
// *status -24 (cannot open), 217 (no path), 218 (no BOF of 1028 or 1030)
// or 208 (read error).
WorksheetFile* OpenWorksheetFile(const char* path, const char* secondPath, int* status);
// 0, or 25 when closing fails; the object is freed either way.
int CloseWorksheetFile(WorksheetFile* file);
// 0, -1 when the record now current is EOF, 208 on a short read or a
// record longer than the area.
int ReadWorksheetRecord(WorksheetFile* file);
// 0 at the next cell record, -1 at the end, 216 for a cell before the last
// one in row-major order, 208 (also for a cell outside the largest sheet).
int NextWorksheetCell(WorksheetFile* file);
// 0 at the first cell at or after (row, column), -1 when the file ends
// first (no error), else the status (208, 153 when the file holds no BOF
// record to start from, 216).
int SeekWorksheetCell(WorksheetFile* file, int row, int column, int* status);

// Whether the current cell record lies inside the largest sheet.
bool WorksheetCellInBounds(const WorksheetFile* file);
// The current record's opcode and, for a cell, its row and column.
int WorksheetOpcode(const WorksheetFile* file);
int WorksheetCellRow(const WorksheetFile* file);
int WorksheetCellColumn(const WorksheetFile* file);

struct WorksheetCell {
  char kind = ' ';  // i, d, s, g, t, f; ' ' for no cell
  int32_t integer = 0;
  double number = 0;
  char prefix = 0;   // a LABEL's prefix character
  std::string text;  // UTF-8, without the prefix
};
// Decodes the current record: 0, or 1 for a record that is no cell. A
// FORMULA followed by its STRING record moves on to that record.
int DecodeWorksheetCell(WorksheetFile* file, WorksheetCell* cell);

// The row of the file's last cell from (startRow, 0) on, startRow - 1 when
// there is none; -1 with *status on an error.
int FindLastWorksheetRow(WorksheetFile* file, int startRow, int* status);
// The largest column of the cells from (startRow, startColumn) through
// endRow, startColumn - 1 when there is none; -1 with *status on an error.
int FindLastWorksheetColumn(WorksheetFile* file, int startRow, int endRow, int startColumn, int* status);

// A worksheet text as UTF-8: kept when it is valid UTF-8, else read as
// Windows code page 1252.
std::string WorksheetTextAsUtf8(std::string_view text);
