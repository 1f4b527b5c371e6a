// What every IMPORT reader shares: its record buffer, its result sheet with
// named columns made at their final length, and the frame that writes the
// records it gathers to those columns a block at a time.
#include <algorithm>
#include <cstring>
#include <string>

#include "builtins/row_blocks.h"
#include "commands/import.h"
#include "commands/text_readers.h"
#include "engine/context.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

constexpr int64_t kRecordBufferBytes = 64512;
constexpr int64_t kOpenEndedBytes = 16384;
constexpr uint32_t kReserveBytes = 2048;
constexpr int64_t kStepDown = 1024;

// The sheet a reader writes into: the named one emptied, else made.
int TakeReaderSheet(const char* sheetName, int* status) {
  // With no name there is nothing to empty, so a new sheet is made at once.
  if (!sheetName || !*sheetName) return CmdNewDataSheet(nullptr);
  int sheet = FindDataSheetByName(sheetName);
  // -9 is taken as "no such sheet" and leads to making one. Other negative results go back as
  // errors, which MakeImportDataSheet turns into its status.
  if (sheet == -9) return CreateCurrentDataSheet(sheetName);
  if (sheet < 0) return sheet;
  for (int32_t c = 1, n = DsGetColumnCount(sheet); c <= n; ++c) {
    if (!DsColumnExists(sheet, c)) continue;
    // Here the sheet number returned is valid although clearing failed, so the caller has to test
    // the status as well as the number.
    if (int code = DsClearColumn(sheet, c)) {
      *status = code;
      return sheet;
    }
  }
  // The reader's columns start at 1.
  if (int code = DsSetColumnCount(sheet, 0)) *status = code;
  return sheet;
}

// The names of the name text, quotes dropped.
struct Names {
  // Filled by SplitNames and released with FreeTextFields. count is kept separately so that
  // MakeImportDataSheet can lower it and ignore surplus names without touching the fields.
  TextFields fields;
  int32_t count = 0;
};

int SplitNames(const char* text, const char* separators, bool merge, Names* names) {
  DelimiterSet set = MakeDelimiterSet(separators);
  std::string_view line(text);
  // On a message the count stays 0, so none of the names is used.
  if (int message = SplitTextLine(line, set, merge, &names->fields)) return message;
  names->count = names->fields.count;
  return 0;
}

std::string NameOf(const Names& names, int32_t i) {
  std::string_view name = names.fields.Field(i);
  // One quote is dropped at each end. The second test for an empty name matters when the field is
  // a lone quote, which the first removal has already used up.
  if (!name.empty() && name.front() == '"') name.remove_prefix(1);
  if (!name.empty() && name.back() == '"') name.remove_suffix(1);
  return CutToCharacter(name, kDsNameSize - 1);
}

}  // namespace

// For the letters "FSF" the fields start at words 0, 1 and 9 and the record is 10 words, or 40
// bytes. 100 rows then need 4000 bytes; 5000 rows would need 200000, so the buffer is held to
// 64512 bytes and takes 1612 records at a time.
uint32_t* AllocImportBuffer(const char* types, int32_t* offsets, int32_t maxFields, int32_t rows,
                            int32_t* recordUnits, int32_t* records, uint32_t* bytes, int* status) {
  if (!types || !*types) {
    *status = 75;
    return nullptr;
  }
  // Taken before the buffer and given back after it, so that at least this much memory is left for
  // the work that follows.
  void* reserve = UtlAlloc(kReserveBytes);
  if (!reserve) return nullptr;
  int64_t record = 0;
  int32_t k = 0;
  for (const char* t = types; *t; ++t, ++k) {
    // Tested before offsets[k] is written, because the caller's array has just maxFields entries.
    if (k >= maxFields) {
      UtlFree(reserve);
      *status = 75;
      return nullptr;
    }
    offsets[k] = static_cast<int32_t>(record / 4);
    record += *t == 'F' ? 4 : kDsTextCellSize;
  }
  *recordUnits = static_cast<int32_t>(record / 4);
  // record is 64 bits wide, so the product with a large row count does not overflow before it is
  // capped.
  int64_t wanted = rows > 0 ? std::min(record * rows, kRecordBufferBytes) : kOpenEndedBytes;
  // A record longer than the usual buffer still gets a buffer of its own.
  wanted = std::max(wanted, record);
  void* buffer = nullptr;
  // A smaller buffer only means more and smaller blocks. The search gives up once the size would
  // no longer hold one record.
  for (; wanted >= record; wanted -= kStepDown)
    if ((buffer = UtlAlloc(static_cast<uint32_t>(wanted)))) break;
  UtlFree(reserve);
  if (!buffer) return nullptr;
  *records = static_cast<int32_t>(wanted / record);
  *bytes = static_cast<uint32_t>(wanted);
  return static_cast<uint32_t*>(buffer);
}

// Makes the columns in the order of the type entries and notes the letter of each in the text
// returned. OpenImportFrame lays out the record from that text, so letters and columns must stay
// in step.
char* MakeImportDataSheet(const char* sheetName, bool haveNames, bool namesCoverAll, bool typesCoverAll,
                          int32_t fieldCount, int32_t initialLength, int32_t startColumn, int32_t endColumn,
                          const char* nameText, const char* nameSeparators, const ColumnTypeList* types, int* sheet,
                          int* status, bool merge) {
  *sheet = TakeReaderSheet(sheetName, status);
  // There are two kinds of failure: a negative sheet number, which becomes the status, and a valid
  // sheet with the status already set.
  if (*sheet < 0 || *status) {
    if (*sheet < 0) *status = *sheet;
    if (sheetName && *sheetName) SetReaderMessageText(sheetName);
    return nullptr;
  }
  int32_t entries = types ? types->count : 0;
  auto* letters = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(std::max(fieldCount, entries)) + 2));
  if (!letters) {
    *status = 20046;
    return nullptr;
  }
  // An end column of 0 means the last field: start 3 of 10 fields gives 8 columns.
  int32_t imported = (endColumn ? endColumn : fieldCount) - startColumn + 1;
  Names names;
  if (haveNames && nameText && *nameText) {
    int message = SplitNames(nameText, nameSeparators, merge, &names);
    if (message == 20046) {
      *status = 20046;
      letters[0] = '\0';
      return letters;
    }
    // Not fatal: the message is reported and the columns are made without these names.
    if (message) UtlReportMessage(message, nameText, kUtlNoPosition, kUtlNoPosition);
    int32_t expected = namesCoverAll ? fieldCount : imported;
    // A wrong number of names is reported and the import goes on. Surplus names are ignored and
    // columns beyond the last name get none from here.
    if (names.count != expected) {
      UtlReportMessage(10185, "", kUtlNoPosition, kUtlNoPosition);
      names.count = std::min(names.count, std::max(expected, 0));
    }
  }
  int32_t made = 0;
  // name moves on with k, also past skipped entries, so names stay with their fields: for types F,
  // *, S and names A, B, C the second column made is called C.
  int32_t name = namesCoverAll ? startColumn - 1 : 0;
  // Entries before the start column are '*' when the types cover every field.
  for (int32_t k = typesCoverAll ? startColumn - 1 : 0; k < entries && *status == 0; ++k, ++name) {
    if (UtlPollUserBreak()) {
      *status = 20273;
      break;
    }
    char type = types->types[k];
    if (type == '*') continue;
    if (type != 'F' && type != 'S') {
      *status = kDsBadType;
      break;
    }
    letters[made++] = type;
    int column = DsAppendColumn(*sheet, type);
    if (column < 0) {
      *status = column;
      break;
    }
    if (name >= 0 && name < names.count) {
      std::string text = NameOf(names, name);
      if (!text.empty() && text != "*") {
        int code = DsSetColumnName(*sheet, column, text.c_str());
        // Code 45504 stops the import; any other refusal of a name is reported and the column goes
        // on without it.
        if (code == 45504) *status = code;
        else if (code) UtlReportMessage(10300, text, kUtlNoPosition, kUtlNoPosition);
        if (*status) break;
      }
    }
    // Only an import that does not know its rows grows its columns from one.
    COL* values = DsNewVector(initialLength < 0 ? 1 : initialLength, type);
    if (!values) {
      *status = 20046;
      break;
    }
    // The local hold on the vector is released whether or not it could be stored; a failure ends
    // the loop through the status.
    if (DsStoreColumn(*sheet, column, values) != 0) *status = 75;
    DsReleaseObject(&values);
  }
  // Every break ends up here, so the caller gets the letters of the columns made so far together
  // with the status.
  FreeTextFields(&names.fields);
  letters[made] = '\0';
  return letters;
}

// A failure leaves in the frame whatever was already allocated, so the caller must run
// CloseImportFrame in either case.
int OpenImportFrame(ImportFrame* frame, int sheet, const char* typeText, int32_t rows) {
  frame->columns = DsCountImportColumns(sheet, typeText, 0);
  if (frame->columns == 0) return 75;
  frame->offsets = static_cast<int32_t*>(UtlAlloc(static_cast<uint32_t>(frame->columns) * sizeof(int32_t)));
  if (!frame->offsets) return 20046;
  frame->list = DsGetSheetColumnList(sheet);
  if (!frame->list) return 20046;
  // Offsets and list entries are matched by position, so their counts have to agree before
  // anything is written.
  if (frame->list->count != frame->columns) return 75;
  int status = 0;
  frame->records = AllocImportBuffer(typeText, frame->offsets, frame->columns, rows, &frame->recordUnits,
                                     &frame->perBuffer, &frame->bytes, &status);
  // AllocImportBuffer leaves the status at 0 when memory is short; that case becomes 20046 here.
  if (!frame->records) return status ? status : 20046;
  frame->nextRow = 1;
  return 0;
}

// With nextRow 1 and 1612 records, rows 1 to 1612 are written and nextRow becomes 1613. It moves
// on after a failed write too, so the caller should stop at -1.
int WriteImportRecords(ImportFrame* frame, int32_t count) {
  if (count <= 0) return 0;
  int32_t first = frame->nextRow;
  int32_t last = first + count - 1;
  int result = (frame->grow ? WriteBlockToCOLsGrowing : WriteBlockToCOLs)(frame->records, frame->list, frame->offsets,
                                                                           frame->recordUnits, count, &first, &last);
  frame->nextRow += count;
  return result == 0 ? 0 : -1;
}

// Also called for a frame that was never opened, whose pointers are still null. Resetting the
// frame keeps it from holding freed pointers.
void CloseImportFrame(ImportFrame* frame) {
  UtlFree(frame->offsets);
  UtlFree(frame->records);
  DsFreeColumnList(&frame->list);
  *frame = ImportFrame();
}

void ReportReaderStatus(int status) {
  // -1 stands for a failure that was reported where it happened, as by WriteImportRecords, and
  // must not be reported twice.
  if (status == 0 || status == -1) return;
  InterpContext* context = CurrentContext();
  UtlReportMessage(status, context ? context->messagePrefix : std::string(), GetCurrentLine(), kUtlNoPosition);
}

void SetReaderMessageText(const char* text) {
  if (InterpContext* context = CurrentContext()) SetMessagePrefix(context, text ? text : "");
}

int ParseDateYYYYMMDD(const char* text, int* year, int* month, int* day) {
  // A blank date is trimmed to nothing; its parts must not be read past its end.
  if (!text || strnlen(text, 8) < 8) return -1;
  int parts[3] = {};
  const int widths[3] = {4, 2, 2};
  // at runs on through all three parts: "20240315" gives 2024, 3 and 15. Characters after the
  // eighth are not looked at.
  for (int part = 0, at = 0; part < 3; ++part) {
    for (int k = 0; k < widths[part]; ++k, ++at) {
      if (text[at] < '0' || text[at] > '9') return -1;
      parts[part] = parts[part] * 10 + (text[at] - '0');
    }
  }
  *year = parts[0];
  *month = parts[1];
  *day = parts[2];
  // The parts have been stored by now even if a limit is exceeded, so callers must go by the
  // result.
  return *year > 2099 || *month > 12 || *day > 31 ? -1 : 0;
}
