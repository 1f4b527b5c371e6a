// Worksheet cells into variables and records.
#include "worksheet.h"

#include <algorithm>
#include <cstdio>

#include "stattran.h"

namespace stattran {
namespace {

// Turns loose worksheet cells into a table, in steps that build on each other. The grid is sorted
// in place first, since the row lookups and the choice of column types depend on that order. Then
// come the range, the name row and the list of data rows, and from these the columns with names
// and types. Storage is sized only once the types are known, and a last pass puts each cell into
// its record.
std::string ColumnLetters(int32_t column) {
  std::string letters;
  // Base 26 without a zero digit: column 25 gives "Z", and column 26 gives n = 27, "A" and then
  // another "A". The 64 bits keep the + 1 from overflowing.
  for (int64_t n = int64_t{column} + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

std::string CellText(const SheetCell& cell) {
  if (cell.type == ST_TEXT) return cell.text;
  char text[64];
  // %g keeps six significant digits and drops trailing zeros: 2020 becomes "2020", 1.50 becomes
  // "1.5".
  std::snprintf(text, sizeof text, "%g", cell.number);
  return text;
}

}  // namespace

void BuildWorksheetTable(SheetGrid& grid, const SheetOptions& options, Table* table) {
  table->worksheet = true;
  table->startRow = 0;
  table->namesFound = false;
  // In row and column order; of two cells in one place the later one stands.
  std::stable_sort(grid.cells.begin(), grid.cells.end(), [](const SheetCell& a, const SheetCell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  // Both stay -1 for a grid without cells, which leads to the early return below.
  int32_t usedRow = -1, usedColumn = -1;
  for (const SheetCell& c : grid.cells) {
    usedRow = std::max(usedRow, c.row);
    usedColumn = std::max(usedColumn, c.column);
  }
  const int32_t firstRow = std::max(options.firstRow, 0);
  const int32_t firstColumn = std::max(options.firstColumn, 0);
  // A negative end means the last used row, and an end past the used rows is cut back: 500 over a
  // last used row 9 gives 9.
  const int32_t lastRow = options.lastRow < 0 ? usedRow : std::min(options.lastRow, usedRow);
  const int32_t lastColumn = options.lastColumn < 0 ? usedColumn : std::min(options.lastColumn, usedColumn);
  if (lastColumn < 0) return;
  // The cells of a row, columns 0 .. lastColumn.
  auto rowCells = [&](int32_t row) {
    // These pointers lead into grid.cells, so the cells must not be moved or added to while a
    // result is in use.
    std::vector<const SheetCell*> cells(static_cast<size_t>(lastColumn) + 1, nullptr);
    auto at = std::lower_bound(grid.cells.begin(), grid.cells.end(), row,
                               [](const SheetCell& c, int32_t r) { return c.row < r; });
    for (; at != grid.cells.end() && at->row == row; ++at)
      if (at->column <= lastColumn) cells[at->column] = &*at;
    return cells;
  };
  int32_t nameRow = -1;
  // Mode 2 with a negative row falls through both branches and leaves the sheet without names.
  if (options.nameMode == 2 && options.nameRow >= 0) {
    nameRow = options.nameRow;
  } else if (options.nameMode == 0) {
    const auto candidate = rowCells(firstRow);
    const auto next = rowCells(firstRow + 1);
    // One column with text over a cell that is not text, or over an empty one, is enough to take
    // the row as names: "age" over 34 does it. Text over text in every column does not.
    bool anyText = false, textOverOther = false, allText = true;
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
      const bool text = candidate[c] && candidate[c]->type == ST_TEXT;
      anyText |= text;
      if (candidate[c] && !text) allText = false;
      if (text && !(next[c] && next[c]->type == ST_TEXT)) textOverOther = true;
    }
    // With no used row beneath there is nothing to compare with, so the row needs some text and no
    // cell of another type.
    const bool nextUsed = firstRow + 1 <= usedRow;
    if (nextUsed ? textOverOther : anyText && allText) nameRow = firstRow;
  }
  std::vector<int32_t> dataRows;
  for (int32_t r = firstRow; r <= lastRow; ++r)
    if (r != nameRow) dataRows.push_back(r);

  // The name row is looked up in the whole grid, so it may lie outside the range.
  const auto names = nameRow >= 0 ? rowCells(nameRow) : std::vector<const SheetCell*>();
  table->namesFound = nameRow >= 0;
  // Columns start at 0 even when firstColumn is greater, which keeps a variable's index equal to
  // its sheet column.
  table->columns.resize(static_cast<size_t>(lastColumn) + 1);
  for (int32_t c = 0; c <= lastColumn; ++c) {
    Column& column = table->columns[c];
    if (c < static_cast<int32_t>(names.size()) && names[c]) {
      column.name = CellText(*names[c]);
    } else {
      column.name = ColumnLetters(c);
      column.madeUp = true;
    }
  }
  // Each column's type is its first data cell's.
  std::vector<bool> typed(table->columns.size(), false);
  // The cells are sorted, so the first one met for a column is its topmost data cell.
  for (const SheetCell& cell : grid.cells) {
    if (cell.column > lastColumn || cell.row == nameRow || cell.row < firstRow || cell.row > lastRow) continue;
    if (typed[cell.column]) continue;
    typed[cell.column] = true;
    table->columns[cell.column].type = cell.type;
  }
  // Needs the types set above. Without data rows this is Grow(-1), which does nothing.
  table->Grow(static_cast<int64_t>(dataRows.size()) - 1);
  // All three vectors get full length, because a value may have another type than its column and
  // is stored by its own.
  for (Column& column : table->columns) {
    column.numbers.resize(dataRows.size(), 0.0);
    column.dates.resize(dataRows.size(), kInvalidDate);
    column.texts.resize(dataRows.size());
    // Cells that stay empty report the column's type.
    column.valueTypes.assign(dataRows.size(), static_cast<uint8_t>(column.type));
  }
  for (const SheetCell& cell : grid.cells) {
    if (cell.column > lastColumn || cell.row == nameRow || cell.row < firstRow || cell.row > lastRow) continue;
    // The record number is the row's place in dataRows: with range rows 0 to 3 and names in row 0,
    // sheet row 3 is record 2.
    const int64_t row = std::lower_bound(dataRows.begin(), dataRows.end(), cell.row) - dataRows.begin();
    Column& column = table->columns[cell.column];
    column.valueTypes[row] = static_cast<uint8_t>(cell.type);
    column.missing[row] = 0;
    if (cell.type == ST_TEXT) column.texts[row] = cell.text;
    else if (cell.type == ST_DATE) column.dates[row] = cell.date;
    else column.numbers[row] = cell.number;
  }
}

}  // namespace stattran
