// Other programs' data files through the data-translation library: the
// library describes the variables and hands over their values record by
// record; each value goes into the record buffer by its column letter.
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/import.h"
#include "commands/text_readers.h"
#include "engine/context.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkutl.h"
#include "stattran.h"

namespace {

// One translated import at a time, across all tasks.
std::atomic<int16_t> g_translating{0};

// Worksheets get a cell range and a name row set in the library before the dictionary is read; for
// the other codes the caller skips records itself and takes the names from the file.
bool IsWorksheetCode(int code) { return code == 0 || code == 1 || code == 7 || code == 11 || code == 15; }

// Looks the code up backwards through ImportTypeToTranslatorCode. When several type words share a
// code the first in the table is given, and a code with no word gives "" so that messages can
// still be formatted.
const char* TypeWord(int code) {
  for (int type = 0; kImportFileTypes[type]; ++type)
    if (ImportTypeToTranslatorCode(type) == code) return kImportFileTypes[type];
  return "";
}

// Copies the bit pattern into one 4-byte unit and moves the caller's pointer on, so successive Put
// calls lay the fields end to end.
void PutFloat(uint32_t*& record, float value) {
  std::memcpy(record, &value, sizeof value);
  ++record;
}

void PutMissing(uint32_t*& record, int n = 1) {
  for (int i = 0; i < n; ++i) {
    float missing;
    UtlMissingFloat(&missing);
    PutFloat(record, missing);
  }
}

// A text cell takes kDsTextCellSize bytes whatever the text's length, so the pointer moves on by
// that many bytes counted in 4-byte units.
void PutText(uint32_t*& record, std::string_view text) {
  PutRecordText(record, text);
  record += kDsTextCellSize / 4;
}

// A name-text entry: quoted, so a comma in a label stays in its name; a
// double quote inside is dropped.
std::string QuotedEntry(std::string_view name) {
  std::string entry = "\"";
  for (char c : name)
    if (c != '"') entry += c;
  return entry + "\"";
}

}  // namespace

// Turns the letters into column types, a 'd' becoming three float columns for year, month and day:
// "fsd" gives F, S, F, F, F. Room is asked for as if every letter were a date, up to the cap, and
// the loop stops once fewer than three places are left. A very wide file can therefore give a
// short list, which CoversLotusTypes detects. The caller frees the list with FreeColumnTypeList.
ColumnTypeList* LotusTypesToColumnTypes(const char* letters) {
  const size_t n = letters ? std::strlen(letters) : 0;
  ColumnTypeList* list = NewColumnTypeList(static_cast<int32_t>(std::min<size_t>(n * 3, INT16_MAX - 10)));
  if (!list) return nullptr;
  for (size_t i = 0; i < n && list->count + 3 <= list->capacity; ++i) {
    const int parts = letters[i] == 'd' ? 3 : 1;
    for (int k = 0; k < parts; ++k) {
      list->types[list->count] = letters[i] == 's' ? 'S' : 'F';
      list->widths[list->count++] = 0;
    }
  }
  return list;
}

// Counts the columns the letters need by the same rule as LotusTypesToColumnTypes, three for a 'd'
// and one otherwise. The two must change together.
bool CoversLotusTypes(const ColumnTypeList* types, const char* letters) {
  size_t entries = 0;
  for (const char* c = letters; c && *c; ++c) entries += *c == 'd' ? 3 : 1;
  return types && static_cast<size_t>(types->count) == entries;
}

std::string MakeLetterColumnNames(int32_t count) {
  std::string text;
  for (int32_t i = 0; i < count; ++i) {
    if (i) text += ',';
    std::string letters;
    // Letters are made from the last to the first in a base 26 without a zero, hence the n - 1.
    // Column 26 gives Z; column 27 gives A with n becoming 26 / 26 = 1, then another A, so AA.
    for (int32_t n = i + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    text += letters;
  }
  return text;
}

// Gives one letter per variable from startColumn to endColumn, both counted from 0 and both
// included. The string is the caller's to free with UtlFree; null comes with a status. The letters
// fix the layout of every record, so they have to be known before the sheet is made.
char* TranslatedColumnTypes(int32_t startColumn, int32_t endColumn, int* status, int16_t preview) {
  const int32_t n = endColumn - startColumn + 1;
  auto* letters = static_cast<char*>(UtlAlloc(static_cast<size_t>(std::max(n, 0)) + 1));
  if (!letters) {
    *status = 20046;
    return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) {
    // In a preview every variable is text, so its type is not asked for.
    if (preview) {
      letters[i] = 's';
      continue;
    }
    switch (ST_GETVARTYPE(startColumn + i)) {
      case ST_NUMBER: letters[i] = 'f'; break;
      case ST_TEXT: letters[i] = 's'; break;
      case ST_DATE: letters[i] = 'd'; break;
      default:
        UtlFree(letters);
        *status = 208;
        return nullptr;
    }
  }
  letters[std::max(n, 0)] = '\0';
  return letters;
}

// Fills nameText with comma-separated entries, one for each sheet column, so a date variable needs
// three to stay in step with LotusTypesToColumnTypes. Without names in the file the text stays
// empty, except in a preview, which makes letter names and turns haveNames on.
void BuildTranslatedColumnNames(bool* haveNames, std::string* nameText, int32_t startColumn, int32_t endColumn,
                                int* status, int16_t preview, int32_t variables) {
  nameText->clear();
  if (!*haveNames) {
    if (preview) {
      *nameText = MakeLetterColumnNames(variables);
      *haveNames = true;
    }
    return;
  }
  char name[512];
  for (int32_t v = startColumn; v <= endColumn; ++v) {
    // With Preview a date is one text column and so one name.
    const bool date = !preview && ST_GETVARTYPE(v) == ST_DATE;
    const int length = ST_COPYVARNAME(v, name, sizeof name);
    if (length > static_cast<int>(sizeof name) - 1) {
      UtlReportMessage(75, "Import name buffer overflow\n", GetCurrentLine(), kUtlNoPosition);
      return;
    }
    std::string entry;
    // A name the library cannot give, or made up itself, is passed on as "*" instead of being
    // quoted as a real label.
    if (length < 0 || ST_VARNAMEMADEUP(v)) {
      entry = "*";
    } else {
      std::string base = CutToCharacter(name, kDsNameSize - 1);
      for (size_t i = 1; i < base.size(); ++i)
        if (base[i] == ' ') base[i] = '_';
      entry = date ? QuotedEntry(base + "_YR") + "," + QuotedEntry(base + "_MO") + "," + QuotedEntry(base + "_DY")
                   : QuotedEntry(base);
    }
    if (date && entry == "*") entry = "*,*,*";
    if (!nameText->empty()) *nameText += ',';
    *nameText += entry;
  }
  (void)status;
}

// Stores a date by its column letter.
void StoreTranslatedDate(uint32_t*& record, int32_t* fields, char letter, bool missing, int month, int day,
                         int year) {
  // The column's letter decides the layout, not the type of this value, because the record's width
  // was fixed from the letters. fields goes up by the number of columns filled, which the caller
  // checks at the end of the record.
  switch (letter) {
    case 'f':
      if (missing) PutMissing(record);
      else PutFloat(record, static_cast<float>((year * 100.0 + month) * 100.0 + day));
      *fields += 1;
      break;
    case 's':
      PutText(record, missing ? std::string("M\\M\\M") : fmt::format("{}\\{}\\{}", month, day, year));
      *fields += 1;
      break;
    default:
      if (missing) {
        PutMissing(record, 3);
      } else {
        PutFloat(record, static_cast<float>(year));
        PutFloat(record, static_cast<float>(month));
        PutFloat(record, static_cast<float>(day));
      }
      *fields += 3;
  }
}

// Reads the records from firstRow on (rows of them, or to the end when
// rows is -1) into the sheet's columns.
void ReadTranslatedRecords(ImportFrame* frame, int32_t startColumn, int32_t endColumn, int32_t firstRow, int32_t rows,
                           const char* letters, int32_t fieldsPerRecord, int* status) {
  // Passes over records before the first wanted one. A file that ends during this is no error and
  // gives no rows; only -2 sets a status.
  for (int32_t skipped = 0; skipped < firstRow; ++skipped) {
    int got = ST_READRECORD();
    if (got == -2) *status = 208;
    if (got != 0) return;
  }
  int32_t held = 0, done = 0;
  // Writes the held records and empties the buffer. With nothing held it does nothing, so the last
  // call is harmless when the final record has just filled the buffer.
  auto flush = [&] {
    if (held && WriteImportRecords(frame, held) != 0) *status = -1;
    done += held;
    held = 0;
  };
  // Records written and records still in the buffer both count towards rows, so the limit holds
  // across flushes; rows of 0 reads nothing.
  while (rows < 0 || done + held < rows) {
    // A break leaves the loop but not the function, so complete records already held are still
    // written by the last flush.
    if (UtlPollUserBreak()) {
      *status = 20273;
      break;
    }
    const int got = ST_READRECORD();
    if (got != 0) {
      if (got == -2) *status = 208;
      break;
    }
    uint32_t* record = frame->records + static_cast<size_t>(held) * static_cast<size_t>(frame->recordUnits);
    int32_t fields = 0;
    for (int32_t v = startColumn; v <= endColumn; ++v) {
      const char letter = letters[v - startColumn];
      const void* data = nullptr;
      int type = 0;
      const int result = ST_GETVARDATA(v, &data, &type);
      if (result < 0) {
        *status = 208;
        break;
      }
      const bool missing = result == 1;
      // A date value goes this way even in a column that is not 'd', and a missing value in a 'd'
      // column does too, so that all three of its parts are filled.
      if (type == ST_DATE || (missing && letter == 'd')) {
        int month = 0, day = 0, year = 0;
        const bool invalid = missing || ST_IDATETOMDY(data, &month, &day, &year) != 0;
        // Years below 100 are taken as 19xx: 87 becomes 1987 and 5 becomes 1905.
        if (!invalid && year < 100) year += 1900;
        // In a text column a missing date is an empty cell, while a date that cannot be converted
        // is written as M\M\M.
        if (missing && letter == 's') PutText(record, ""), ++fields;
        else StoreTranslatedDate(record, &fields, letter, invalid, month, day, year);
        continue;
      }
      // A value that is no date in a date column still has to fill three cells, or every later
      // field of the record would shift.
      if (letter == 'd') {
        PutMissing(record, 3);
        fields += 3;
        continue;
      }
      ++fields;
      if (letter == 'f') {
        // Text or a missing value in a number column becomes NAN here and is stored as missing by
        // the test below, as is anything not finite once narrowed to float.
        const double value = type == ST_NUMBER && !missing ? *static_cast<const double*>(data) : NAN;
        const float f = static_cast<float>(value);
        if (std::isfinite(f)) PutFloat(record, f);
        else PutMissing(record);
      } else if (missing) {
        PutText(record, "");
      } else if (type == ST_TEXT) {
        PutText(record, static_cast<const char*>(data));
      } else {
        const double value = *static_cast<const double*>(data);
        char text[64] = "";
        // %g keeps six significant digits, and the loop below raises the exponent's letter:
        // 1234567 becomes 1.23457E+06. A value that is not finite leaves the text empty.
        if (std::isfinite(value)) std::snprintf(text, sizeof text, "%-g", value);
        for (char* c = text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        PutText(record, text);
      }
    }
    // A value that could not be read leaves its record short. Leaving before held is raised drops
    // that record, and the last flush still writes the whole ones before it.
    if (*status == 208 && fields != fieldsPerRecord) break;
    if (fields != fieldsPerRecord) *status = 208;
    // The buffer has room for perBuffer records, so it must be emptied before the next record's
    // address is worked out from held.
    if (++held == frame->perBuffer) flush();
    if (*status == -1) return;
  }
  flush();
}

// Runs a whole import: claims the library, opens the file, reads its dictionary, makes the sheet
// and copies the records. It returns the sheet's number, or -1 when none was made; a sheet already
// made is returned even if reading it failed later, with the reason reported.
int ImportTranslatedFile(int code, const char* path, const char* sheetName, int32_t nameRow, int16_t startColumn,
                         int16_t endColumn, int32_t startRow, int32_t endRow, int16_t preview, char* buffer,
                         uint16_t size) {
  const int line = GetCurrentLine();
  const int column = ImportCommandColumn();
  if (!ST_TYPESUPPORTED(code)) {
    UtlReportMessage(346, fmt::format("ERROR: The file type {} is not supported.", TypeWord(code)), line, column);
    return -1;
  }
  // The exchange writes the current value into idle when it fails, so idle is a local used once.
  // This return must not clear the flag, which belongs to the other import.
  int16_t idle = 0;
  if (!g_translating.compare_exchange_strong(idle, 1)) {
    UtlReportMessage(346,
                     fmt::format("Only one data file may be imported at a time, so {} cannot be imported until the "
                                 "other importing task has been completed.\n",
                                 path),
                     line, column);
    return -1;
  }
  InterpContext* context = CurrentContext();
  // The context's line buffer is replaced by the caller's for the length of the import and put
  // back in the clean-up below.
  char* savedBuffer = context ? context->lineBuffer : nullptr;
  const uint16_t savedSize = context ? context->lineBufferSize : 0;
  if (context && buffer) {
    context->lineBuffer = buffer;
    context->lineBufferSize = size;
  }
  SetReaderMessageText(path);
  int status = 0;
  int sheet = -1;
  bool captioned = false;
  char* letters = nullptr;
  char* typeText = nullptr;
  ColumnTypeList* types = nullptr;
  ImportFrame frame;

  // The work sits in a lambda so that each return in it still reaches the clean-up after it. What
  // has to be released is therefore declared outside.
  [&] {
    const bool worksheet = IsWorksheetCode(code);
    const bool endGiven = endRow > 0;
    // When names and data are both said to start in row 1, the data starts in row 2. Rows and
    // columns are then counted from 0, with -1 for an end not given.
    if (nameRow == 1 && startRow == 1) startRow = 2;
    int32_t first = std::max(startRow - 1, 0);
    int32_t firstColumn = std::max(startColumn - 1, 0);
    int32_t lastRow = endGiven ? endRow - 1 : -1;
    int32_t lastColumn = endColumn > 0 ? endColumn - 1 : -1;
    ST_OLENOINIT();
    ST_SETWKSUSENULLCOL(1);
    // The cases with a message of their own leave status at 0, so ReportReaderStatus is not given
    // a second reason to report.
    switch (ST_OPENINPUTFILE(code, path)) {
      case 0: break;
      case ST_INUSE:
        UtlReportMessage(346,
                         fmt::format("The file {} cannot be opened for reading. It may be being used by another "
                                     "task or application.\n",
                                     path),
                         line, column);
        return;
      case ST_WRONGTYPE:
        UtlReportMessage(346, fmt::format("ERROR: The file \"{}\" cannot be read as a file of type {}.", path,
                                          TypeWord(code)),
                         line, column);
        return;
      case ST_UNSUPPORTED:
        UtlReportMessage(346, fmt::format("ERROR: The file type {} is not supported.", TypeWord(code)), line, column);
        return;
      default:
        status = -24;
        return;
    }
    UtlSetProgressCaption(nullptr, fmt::format("Importing file {}", path).c_str(), 1);
    captioned = true;
    if (preview) nameRow = 0;
    if (worksheet) {
      ST_SETWKSRANGE(first, firstColumn, lastRow, lastColumn);
      if (nameRow > 0) ST_SETWKSNAMEROW(2, nameRow - 1);
      else if (nameRow == 0) ST_SETWKSNAMEROW(1, 0);
      else ST_SETWKSNAMEROW(0, first);
    }
    ST_SETWKSMINSTRWIDTH(32);
    const int variables = ST_READDICT();
    if (variables < 0) {
      UtlReportMessage(75, "read error", line, kUtlNoPosition);
      return;
    }
    if (variables == 0) {
      status = 10307;
      return;
    }
    // An end column not given or beyond the file means the last variable. With 5 variables and
    // columns 3 to 9, firstColumn is 2 and lastColumn 4; a start column of 6 gives 5 against 4 and
    // ends with 10307.
    if (lastColumn < 0 || lastColumn >= variables) lastColumn = variables - 1;
    if (firstColumn > lastColumn) {
      status = 10307;
      return;
    }
    ST_SELECTALLVARS();
    ST_INITREADONLY();
    if (!(letters = TranslatedColumnTypes(firstColumn, lastColumn, &status, preview))) return;
    if (!(types = LotusTypesToColumnTypes(letters))) {
      status = 20046;
      return;
    }
    if (!CoversLotusTypes(types, letters)) {
      status = 75;
      return;
    }
    // Worksheets are cut to the range by the library; other files skip the
    // records before the start row here.
    const int32_t skip = worksheet ? 0 : first;
    // Rows 5 to 10 give first 4 and lastRow 9, so 6 rows; an end before the start gives 0. A
    // worksheet with no end has an unknown length, marked -1, and is read until its records run
    // out.
    int32_t rows;
    if (endGiven) rows = std::max(lastRow - first + 1, 0);
    else if (worksheet) rows = -1;
    else rows = std::max(ST_GETNCASES() - first, 0);
    bool haveNames = !worksheet || (ST_GETWKSNAMESTAT() == 0 && nameRow != 0 && !preview);
    std::string nameText;
    BuildTranslatedColumnNames(&haveNames, &nameText, firstColumn, lastColumn, &status, preview,
                               lastColumn - firstColumn + 1);
    typeText = MakeImportDataSheet(sheetName, haveNames, false, false, types->count, rows < 0 ? 1 : rows, 1, 0,
                                   nameText.c_str(), nullptr, types, &sheet, &status);
    if (!typeText || status) return;
    if ((status = OpenImportFrame(&frame, sheet, typeText, rows))) return;
    // A worksheet read to its end starts with columns of one value.
    frame.grow = rows < 0;
    // A worksheet's records begin at its first data row (ST_GETWKSSTARTROW).
    ReadTranslatedRecords(&frame, firstColumn, lastColumn, skip, rows, letters, types->count, &status);
  }();

  ReportReaderStatus(status);
  if (captioned) UtlSetProgressCaption(nullptr, "", 0);
  if (context && buffer) {
    context->lineBuffer = savedBuffer;
    context->lineBufferSize = savedSize;
  }
  CloseImportFrame(&frame);
  UtlFree(typeText);
  UtlFree(letters);
  FreeColumnTypeList(types);
  ST_CLOSEFILES();
  // Released last, after the library's files are closed, because another task may start its import
  // as soon as this is 0.
  g_translating.store(0);
  return sheet;
}
