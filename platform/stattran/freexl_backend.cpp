// Excel workbooks (.xls) through FreeXL: the first worksheet's cells.
// Dates are dates; date-times and times stay numbers (days from
// 1899-12-30, as the workbook keeps them).
#include <freexl.h>

#include <cstdio>
#include <cstring>

#include "stattran.h"
#include "worksheet_grid.h"

namespace stattran {
namespace {

// A compound document, or a bare BIFF stream starting with its BOF record.
bool IsWorkbook(const unsigned char* head, size_t size) {
  static const unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (size >= 8 && std::memcmp(head, kCompound, 8) == 0) return true;
  return size >= 4 && head[0] == 0x09 && (head[1] == 0x00 || head[1] == 0x02 || head[1] == 0x04 || head[1] == 0x08);
}

// Text after the date is ignored, so date-times can be passed too. The numbers are not checked
// against the calendar.
bool ReadDate(const char* text, int* year, int* month, int* day) {
  return text && std::sscanf(text, "%4d-%2d-%2d", year, month, day) == 3;
}

// Seconds of a day from "HH:MM:SS".
bool ReadTime(const char* text, double* seconds) {
  int h = 0, m = 0, s = 0;
  // All three parts are required, and a failure leaves the seconds as they were. "01:30:00" gives
  // 5400.
  if (!text || std::sscanf(text, "%2d:%2d:%2d", &h, &m, &s) != 3) return false;
  *seconds = h * 3600.0 + m * 60.0 + s;
  return true;
}

}  // namespace

// Copies the filled cells of the first worksheet into the grid and returns 0, or a status when the
// workbook cannot be read. Cells without a usable value are left out, so the grid may have gaps.
// Once the book is open, each way out must close it.
int FreeXLOpen(const char* path, const unsigned char* head, size_t headSize, Grid* grid) {
  // The leading bytes are checked first, so other kinds of file are turned away without being
  // opened by FreeXL.
  if (!IsWorkbook(head, headSize)) return ST_WRONGTYPE;
  const void* book = nullptr;
  const int opened = freexl_open(path, &book);
  if (opened != FREEXL_OK) {
    // A handle may have been set although the open failed, and it still has to be closed.
    if (book) freexl_close(book);
    return opened == FREEXL_FILE_NOT_FOUND ? ST_CANNOTOPEN : ST_WRONGTYPE;
  }
  unsigned int rows = 0;
  unsigned short columns = 0;
  // The dimensions are those of the active worksheet, so the selection has to come first.
  if (freexl_select_active_worksheet(book, 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK) {
    freexl_close(book);
    return ST_WRONGTYPE;
  }
  // 1899-12-30, the day before the workbook's day 1 (its false 1900-02-29 counted).
  const int32_t dayZero = DaysFromCivil(1899, 12, 30);
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned short c = 0; c < columns; ++c) {
      FreeXL_CellValue value;
      // An unreadable cell is passed over without ending the import.
      if (freexl_get_cell_value(book, r, c, &value) != FREEXL_OK) continue;
      GridCell cell;
      cell.row = static_cast<int32_t>(r);
      cell.column = c;
      int year = 0, month = 0, day = 0;
      double seconds = 0;
      switch (value.type) {
        // Numbers leave the cell's type at its default; text and dates set their own.
        case FREEXL_CELL_INT: cell.number = value.value.int_value; break;
        case FREEXL_CELL_DOUBLE: cell.number = value.value.double_value; break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
          cell.type = ST_TEXT;
          // The text is copied, as FreeXL's own goes away when the book is closed.
          cell.text = value.value.text_value ? value.value.text_value : "";
          while (!cell.text.empty() && cell.text.back() == ' ') cell.text.pop_back();
          break;
        case FREEXL_CELL_DATE:
          // This continue belongs to the column loop, so a cell whose date cannot be read is
          // dropped whole.
          if (!ReadDate(value.value.text_value, &year, &month, &day)) continue;
          cell.type = ST_DATE;
          cell.date = DaysFromCivil(year, month, day);
          break;
        case FREEXL_CELL_DATETIME: {
          if (!ReadDate(value.value.text_value, &year, &month, &day)) continue;
          const char* time = std::strchr(value.value.text_value, ' ');
          // A missing or unreadable time counts as midnight.
          if (time && !ReadTime(time + 1, &seconds)) seconds = 0;
          // The subtraction turns the day count into the workbook's own: "1900-01-01 12:00:00" is
          // 2 days after day zero plus 43200 / 86400, so 2.5.
          cell.number = (DaysFromCivil(year, month, day) - dayZero) + seconds / 86400.0;
          break;
        }
        case FREEXL_CELL_TIME:
          if (!ReadTime(value.value.text_value, &seconds)) continue;
          // A time alone is a fraction of a day: "18:00:00" gives 0.75.
          cell.number = seconds / 86400.0;
          break;
        // Empty cells and other types add nothing to the grid.
        default: continue;
      }
      grid->cells.push_back(std::move(cell));
    }
  }
  freexl_close(book);
  return 0;
}

}  // namespace stattran
