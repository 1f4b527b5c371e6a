// The entry points over the one open table.
#include "stattran.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "table.h"
#include "worksheet_grid.h"

namespace stattran {

// Keeps the one open file in a static State and serves it through C entry points. Opening clears
// the state and reads the file whole; a worksheet's cells wait in a Grid until ST_READDICT
// arranges them, so range and name-row options belong between those two calls. After that
// ST_INITREADONLY rewinds, ST_READRECORD steps, and ST_GETVARDATA gives pointers into the table,
// which end with the next open or close. Table::Grow and the date routines here also serve the
// back ends.
void Table::Grow(int64_t row) {
  // Rows already present are left alone, so a back end may call this for each value.
  if (row < rows) return;
  rows = row + 1;
  // Only the vector for the column's type grows, so the type has to be set before.
  for (Column& c : columns) {
    c.missing.resize(rows, 1);
    if (c.type == ST_TEXT)
      c.texts.resize(rows);
    else if (c.type == ST_DATE)
      c.dates.resize(rows, kInvalidDate);
    else
      c.numbers.resize(rows, 0.0);
  }
}

// Years are counted from March, which puts the leap day last, and in eras of 400 years or 146097
// days. For 1960-01-01: year 1959, era 4, yoe 359, doy 306, doe 131427; 584388 + 131427 - 719468 +
// 3653 = 0.
int32_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  // Division truncates toward zero, so negative years are shifted by 399 to round down: year -1
  // belongs to era -1.
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 3653;  // 3653 days from 1960 to 1970
}

void CivilFromDays(int32_t days, int* year, int* month, int* day) {
  // Undoes the shifts of DaysFromCivil; 64 bits keep a day count near the int32_t limits from
  // overflowing.
  int64_t z = static_cast<int64_t>(days) - 3653 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
  // spill into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0. Day 306 gives (1530 + 2) / 153 = 10, which is January, and 306
  // - 306 + 1 = day 1.
  const int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

// A null text gives an empty string.
std::string TrimRight(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace stattran

namespace {

using stattran::Table;

struct State {
  std::unique_ptr<Table> table;
  std::unique_ptr<stattran::Grid> grid;  // a worksheet's cells until the range is known
  stattran::SheetOptions sheet;
  // The current record; -1 stands before the first.
  int64_t row = -1;
  bool selected = false;
};

// Built on first use and shared by every entry point, so one file is open at a time.
State& Current() {
  static State state;
  return state;
}

}  // namespace

extern "C" {

int ST_TYPESUPPORTED(int code) {
  return code == ST_SAS || code == ST_SPSS || code == ST_STATA || stattran::WorksheetTypeSupported(code);
}

int ST_OLENOINIT(void) { return 0; }

int ST_SETWKSUSENULLCOL(int) { return 0; }

int ST_OPENINPUTFILE(int code, const char* path) {
  State& s = Current();
  // Comes before the checks, so a failed open also drops the previous file and its worksheet
  // options.
  s = State{};
  if (!ST_TYPESUPPORTED(code)) return ST_UNSUPPORTED;
  if (!path) return ST_CANNOTOPEN;
  FILE* f = std::fopen(path, "rb");
  if (!f) return ST_CANNOTOPEN;
  unsigned char head[1024];
  // A short file just gives a smaller count, which the back ends test against.
  size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  auto table = std::make_unique<Table>();
  if (stattran::WorksheetTypeSupported(code)) {
    auto grid = std::make_unique<stattran::Grid>();
    int result = stattran::WorksheetOpen(code, path, head, got, grid.get());
    // The table is still empty here; ST_READDICT fills it from the grid.
    if (result == 0) s.table = std::move(table), s.grid = std::move(grid);
    return result;
  }
  int result = stattran::ReadStatOpen(code, path, head, got, table.get());
  // A table with its error set is kept too, for ST_READDICT to report.
  if (result == 0) s.table = std::move(table);
  return result;
}

// Only stores the range; it takes effect when ST_READDICT arranges the cells.
int ST_SETWKSRANGE(int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn) {
  stattran::SheetOptions& o = Current().sheet;
  o.firstRow = firstRow;
  o.firstColumn = firstColumn;
  o.lastRow = lastRow;
  o.lastColumn = lastColumn;
  return 0;
}

int ST_SETWKSNAMEROW(int mode, int32_t row) {
  Current().sheet.nameMode = mode;
  Current().sheet.nameRow = row;
  return 0;
}

int ST_SETWKSMINSTRWIDTH(int) { return 0; }

int ST_READDICT(void) {
  State& s = Current();
  // The grid is given up once arranged, so a second call only returns the column count, and later
  // option changes do nothing.
  if (s.grid && s.table) {
    stattran::ArrangeWorksheet(std::move(*s.grid), s.sheet, s.table.get());
    s.grid.reset();
  }
  const Table* t = s.table.get();
  if (!t || !t->error.empty()) return -1;
  return static_cast<int>(t->columns.size());
}

int ST_SELECTALLVARS(void) {
  Current().selected = true;
  return 0;
}

int ST_INITREADONLY(void) {
  Current().row = -1;
  return Current().table ? 0 : -1;
}

int ST_GETVARTYPE(int index) {
  const Table* t = Current().table.get();
  if (!t || index < 0 || index >= static_cast<int>(t->columns.size())) return 0;
  return t->columns[index].type;
}

int32_t ST_GETNCASES(void) {
  const Table* t = Current().table.get();
  if (!t) return 0;
  // Rows are counted in 64 bits; a larger count is held at INT32_MAX.
  return t->rows > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t->rows);
}

int ST_GETWKSNAMESTAT(void) {
  const Table* t = Current().table.get();
  return t && t->namesFound ? 0 : 1;
}

// Returns the name's full length even when it was cut: "income" into 4 bytes gives "inc" and 6. A
// null buffer just asks for the length.
int ST_COPYVARNAME(int index, char* buffer, size_t size) {
  const Table* t = Current().table.get();
  // Emptied first, so that a bad index leaves an empty string behind.
  if (buffer && size) *buffer = '\0';
  if (!t || index < 0 || index >= static_cast<int>(t->columns.size())) return -1;
  const std::string& name = t->columns[index].name;
  if (buffer && size) {
    size_t n = name.size() < size - 1 ? name.size() : size - 1;
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(name.size());
}

int ST_VARNAMEMADEUP(int index) {
  const Table* t = Current().table.get();
  if (!t || index < 0 || index >= static_cast<int>(t->columns.size())) return 0;
  return t->columns[index].madeUp ? 1 : 0;
}

int32_t ST_GETWKSSTARTROW(void) {
  const Table* t = Current().table.get();
  return t && t->worksheet ? t->startRow : -1;
}

// Returns 0 on a record, 1 after the last and -2 without a table. At the end the row does not
// move, so the last record stays readable.
int ST_READRECORD(void) {
  State& s = Current();
  if (!s.table) return -2;
  if (s.row + 1 >= s.table->rows) return 1;
  ++s.row;
  return 0;
}

int ST_GETVARDATA(int index, const void** data, int* type) {
  State& s = Current();
  const Table* t = s.table.get();
  if (!t || s.row < 0 || s.row >= t->rows || index < 0 || index >= static_cast<int>(t->columns.size())) return -1;
  const stattran::Column& c = t->columns[index];
  // In a worksheet a cell may differ in type from its column, and the pointer below must match the
  // type reported.
  const int own = c.valueTypes.empty() ? c.type : c.valueTypes[s.row];
  if (type) *type = own;
  if (data) {
    if (own == ST_TEXT)
      *data = c.texts[s.row].c_str();
    else if (own == ST_DATE)
      *data = &c.dates[s.row];
    else
      *data = &c.numbers[s.row];
  }
  // A missing value gets a pointer too; only this result tells it apart.
  return c.missing[s.row] ? 1 : 0;
}

int ST_IDATETOMDY(const void* date, int* month, int* day, int* year) {
  if (!date) return 1;
  int32_t days;
  // Copied because the caller's pointer need not be aligned for an int32_t.
  std::memcpy(&days, date, sizeof days);
  if (days == stattran::kInvalidDate) return 1;
  int y, m, d;
  stattran::CivilFromDays(days, &y, &m, &d);
  if (month) *month = m;
  if (day) *day = d;
  if (year) *year = y;
  return 0;
}

int ST_CLOSEFILES(void) {
  Current() = State{};
  return 0;
}

}  // extern "C"
