// From a worksheet's cells to the table the entry points walk.
#include "worksheet_grid.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "stattran.h"
#include "worksheet_file.h"

namespace stattran {
namespace {

// Reads old-format worksheet records into an unordered grid of cells, then turns that grid into a
// table of columns. WorksheetOpen takes the type code and OldWorksheetOpen checks the first six
// bytes, decodes the records and stores the cells. ArrangeWorksheet runs afterwards, when the
// options are known: it indexes the cells by row and column, settles the name row, and gives each
// sheet column a slot for every data row. Rows and columns count from zero. A reading failure
// travels as text in the grid's error and is copied to the table's.
std::string ColumnLetters(int32_t column) {
  std::string letters;
  // Letters count from 1 with no zero digit, hence the n - 1 in both places. Column 25 gives Z;
  // column 27 starts with n = 28, yields B, then n = 1 yields A in front: AB.
  for (int32_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

using Row = std::map<int32_t, const GridCell*>;

// A row of names: some text cell stands over a value that is no text; with
// no row after it, every cell of the row is text.
bool LooksLikeNames(const Row* names, const Row* next, int32_t first, int32_t last) {
  if (!names) return false;
  auto textAt = [&](const Row* row, int32_t c) {
    if (!row) return false;
    auto it = row->find(c);
    return it != row->end() && it->second->type == ST_TEXT;
  };
  bool anyText = false, allText = true;
  for (int32_t c = first; c <= last; ++c) {
    const bool text = textAt(names, c);
    // textAt is also false for an empty place, so text above a gap settles it just as text above a
    // number does.
    if (next && text && !textAt(next, c)) return true;
    if (names->count(c)) {
      anyText |= text;
      allText &= text;
    }
  }
  // A blank row below arrives here as a null next, so it is judged like a range of one row.
  return !next && anyText && allText;
}

bool IsCellRecord(int opcode) { return opcode == 13 || opcode == 14 || opcode == 15 || opcode == 16; }

}  // namespace

// The grid is taken by value because it is sorted here and the row map points into its cells.
// Those pointers last for this call, so cells must not be resized once the map is built.
void ArrangeWorksheet(Grid grid, const SheetOptions& o, Table* table) {
  table->worksheet = true;
  table->error = grid.error;
  // The last cell given for a place wins.
  std::stable_sort(grid.cells.begin(), grid.cells.end(), [](const GridCell& a, const GridCell& b) {
    // Cells for the same place compare equal, so the stable sort keeps their reading order and the
    // map assignment below lets the later one overwrite.
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  std::map<int32_t, Row> rows;
  // With no cells these stay at -1, which leaves the row loop nothing to do.
  int32_t maxRow = -1, maxColumn = -1;
  for (const GridCell& cell : grid.cells) {
    rows[cell.row][cell.column] = &cell;
    maxRow = std::max(maxRow, cell.row);
    maxColumn = std::max(maxColumn, cell.column);
  }
  const int32_t firstRow = std::max(o.firstRow, 0), firstColumn = std::max(o.firstColumn, 0);
  // Rows past the last cell hold nothing to deliver; columns stop at the
  // largest sheet's.
  const int32_t lastRow = o.lastRow < 0 ? maxRow : std::min(o.lastRow, maxRow);
  const int32_t lastColumn = std::min(o.lastColumn < 0 ? maxColumn : o.lastColumn, kWorksheetColumns - 1);
  auto rowAt = [&](int32_t r) -> const Row* {
    auto it = rows.find(r);
    return it == rows.end() ? nullptr : &it->second;
  };

  int32_t nameRow = -1;
  if (o.nameMode == 2) {
    // The given row is used even outside the range; a negative one means no names.
    nameRow = o.nameRow;
  } else if (o.nameMode == 0 && firstRow <= lastRow) {
    const Row* next = firstRow + 1 <= lastRow ? rowAt(firstRow + 1) : nullptr;
    if (LooksLikeNames(rowAt(firstRow), next, firstColumn, lastColumn)) nameRow = firstRow;
  }
  table->namesFound = nameRow >= 0;
  std::vector<int32_t> dataRows;
  // The name row is left out of the data. Rows 0 to 3 with names in row 0 give data rows 1, 2, 3
  // and a start row of 1.
  for (int32_t r = firstRow; r <= lastRow; ++r)
    if (r != nameRow) dataRows.push_back(r);
  table->startRow = dataRows.empty() ? firstRow : dataRows.front();

  const Row* typeRow = dataRows.empty() ? nullptr : rowAt(dataRows.front());
  const Row* names = nameRow >= 0 ? rowAt(nameRow) : nullptr;
  // A variable's index is its column: the reader asks for the range's own.
  for (int32_t c = 0; c <= lastColumn; ++c) {
    Column column;
    if (typeRow) {
      auto it = typeRow->find(c);
      if (it != typeRow->end()) column.type = it->second->type;
    }
    auto named = names ? names->find(c) : Row::const_iterator();
    // A number, a date or an empty text in the name row does not name a column; the letters do.
    if (names && named != names->end() && named->second->type == ST_TEXT && !named->second->text.empty()) {
      column.name = named->second->text;
    } else {
      column.name = ColumnLetters(c);
      column.madeUp = true;
    }
    const size_t n = dataRows.size();
    column.numbers.assign(n, 0.0);
    column.dates.assign(n, kInvalidDate);
    column.texts.assign(n, std::string());
    // The five vectors run in parallel, index k meaning the same data row in each. A slot stays
    // missing, with the column's type, until a cell is found for it.
    column.missing.assign(n, 1);
    column.valueTypes.assign(n, static_cast<uint8_t>(column.type));
    for (size_t k = 0; k < n; ++k) {
      const Row* row = rowAt(dataRows[k]);
      if (!row) continue;
      auto it = row->find(c);
      if (it == row->end()) continue;
      const GridCell& cell = *it->second;
      column.missing[k] = 0;
      column.valueTypes[k] = static_cast<uint8_t>(cell.type);
      if (cell.type == ST_TEXT) column.texts[k] = cell.text;
      else if (cell.type == ST_DATE) column.dates[k] = cell.date;
      else column.numbers[k] = cell.number;
    }
    table->columns.push_back(std::move(column));
  }
  table->rows = static_cast<int64_t>(dataRows.size());
}

int OldWorksheetOpen(const char* path, const unsigned char* head, size_t headSize, Grid* grid) {
  if (headSize < 6 || head[0] != 0 || head[1] != 0 || head[2] != 2 || head[3] != 0) return ST_WRONGTYPE;
  // The version is little-endian: bytes 4 and 4 give 1028, 6 and 4 give 1030.
  const int version = head[4] | (head[5] << 8);
  if (version != 1028 && version != 1030) return ST_WRONGTYPE;
  int status = 0;
  WorksheetFile* file = OpenWorksheetFile(path, nullptr, &status);
  if (!file) {
    // Only this status is returned as a failure to open. Any other leaves an empty grid with its
    // reason and returns 0.
    if (status == -24) return ST_CANNOTOPEN;
    grid->error = "not a worksheet";
    return 0;
  }
  int r;
  while ((r = ReadWorksheetRecord(file)) == 0) {
    // A text formula's cell moves on to its STRING record: the place is the
    // formula's.
    GridCell g;
    g.row = WorksheetCellRow(file);
    g.column = WorksheetCellColumn(file);
    if (IsCellRecord(WorksheetOpcode(file)) && !WorksheetCellInBounds(file)) {
      // Any value but 0 and -1 serves to end the loop as a read error; the cells gathered so far
      // are kept.
      r = 208;
      break;
    }
    WorksheetCell cell;
    // A record that does not decode to a cell is passed over without an error.
    if (DecodeWorksheetCell(file, &cell) != 0) continue;
    switch (cell.kind) {
      case 'i': g.number = cell.integer; break;
      case 'd': case 'f': g.number = cell.number; break;
      case 's': case 'g':
        g.type = ST_TEXT;
        g.text = cell.text;
        break;
      default: {
        // Text that fails the test below still makes a date cell, holding kInvalidDate.
        g.type = ST_DATE;
        int y = 0, m = 0, d = 0;
        // The date formula's text is YYYYMMDD.
        if (std::sscanf(cell.text.c_str(), "%4d%2d%2d", &y, &m, &d) == 3 && y <= 2099 && m >= 1 && m <= 12 &&
            d >= 1 && d <= 31)
          g.date = DaysFromCivil(y, m, d);
      }
    }
    grid->cells.push_back(std::move(g));
  }
  if (r != -1) grid->error = "read error";
  CloseWorksheetFile(file);
  return 0;
}

}  // namespace stattran

namespace stattran {

int WorksheetTypeSupported(int code) { return code == ST_LOTUS; }

int WorksheetOpen(int code, const char* path, const unsigned char* head, size_t headSize, Grid* grid) {
  if (code != ST_LOTUS) return ST_UNSUPPORTED;
  return OldWorksheetOpen(path, head, headSize, grid);
}

}  // namespace stattran
