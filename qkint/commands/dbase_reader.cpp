// IMPORT's own dBASE III reader: the table read record by record, each live
// record filled into the record buffer by the column types of its fields,
// and the buffer written to the sheet's columns a block at a time.
#include "commands/dbase_reader.h"

#include <cmath>
#include <cstring>

#include "commands/import.h"
#include "commands/text_readers.h"
#include "dbase_table.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

// Both ends are 1-based and included; the range is empty when first is greater than last.
struct FieldRange {
  int first, last;
};

// Turns the packed argument into indexes of the field table: 0x00050002 gives fields 2 to 5, and 0
// gives the whole table. A first field past the end of the table is not pulled back, so the range
// can come out empty.
FieldRange RangeOf(const DBaseFile* file, int32_t fields) {
  int first = fields & 0xFFFF;
  int last = (fields >> 16) & 0xFFFF;
  if (first < 1) first = 1;
  if (last == 0 || last > file->fieldCount) last = file->fieldCount;
  return {first, last};
}

// Quotes inside the name are dropped, because the entry is joined with others into one text and a
// stray quote would end it early.
std::string Quoted(std::string_view name) {
  std::string entry = "\"";
  for (char c : name)
    if (c != '"') entry += c;
  return entry + "\"";
}

// Copies the float's bits into the 32-bit unit and moves the caller's pointer on, so calls in a
// row fill neighbouring units.
void PutFloat(uint32_t*& record, float value) {
  std::memcpy(record, &value, sizeof value);
  ++record;
}

void PutMissing(uint32_t*& record) {
  float missing;
  UtlMissingFloat(&missing);
  PutFloat(record, missing);
}

// The current record's fields into the record buffer.
void FillDBaseRecord(const DBaseFile* file, FieldRange range, uint32_t* record) {
  DBaseValue value;
  for (int f = range.first; f <= range.last; ++f) {
    GetDBaseField(file, 1, f, &value);
    // The units written here must match the columns DBaseColumnTypes lists: one text cell for 'C',
    // one float for 'N' and 'L', three floats for 'D', nothing for other types. A difference would
    // shift the later fields into the wrong columns.
    switch (value.type) {
      case 'C':
        PutRecordText(record, value.text);
        record += kDsTextCellSize / 4;
        break;
      case 'N':
      case 'L': {
        const float number = static_cast<float>(value.number);
        // Tested after the narrowing to float, so a number beyond the float range, such as 1e39,
        // is stored as missing too.
        if (value.missing || !std::isfinite(number)) PutMissing(record);
        else PutFloat(record, number);
        break;
      }
      case 'D': {
        int parts[3] = {};
        // A failed parse clears all three parts, so a half-read date is not stored; the loop below
        // turns each zero into a missing value.
        if (ParseDateYYYYMMDD(value.text.c_str(), &parts[0], &parts[1], &parts[2]) != 0) parts[0] = parts[1] = parts[2] = 0;
        for (int part : parts) {
          if (part == 0) PutMissing(record);
          else PutFloat(record, static_cast<float>(part));
        }
        break;
      }
      default: break;
    }
  }
}

// Reads up to wanted records, leaving out deleted ones, into the buffer:
// the records stored. *ended is set at the end of the file.
int32_t ReadDBaseRecords(DBaseFile* file, FieldRange range, int32_t recordUnits, int32_t wanted, int32_t* read,
                         uint32_t* buffer, bool* ended) {
  int32_t stored = 0;
  while (stored < wanted && *read > 0) {
    if (ReadDBaseRecord(file) != 0) {
      *ended = true;
      break;
    }
    // Holds the records still to be taken from the file, deleted ones included. With wanted 3,
    // *read 5 and the second record deleted, four records are read, three are stored and *read
    // ends at 1.
    --*read;
    if (DBaseRecordDeleted(file)) continue;
    FillDBaseRecord(file, range, buffer + static_cast<size_t>(stored) * static_cast<size_t>(recordUnits));
    ++stored;
  }
  return stored;
}

}  // namespace

ColumnTypeList* DBaseColumnTypes(const DBaseFile* file, std::string* nameText, int32_t fields, int* status) {
  const FieldRange range = RangeOf(file, fields);
  // Room for three columns a field, the most that one field (a date) gives, because add writes
  // without checking the size.
  ColumnTypeList* list = NewColumnTypeList(std::max(range.last - range.first + 1, 0) * 3);
  if (!list) {
    *status = 20046;
    return nullptr;
  }
  nameText->clear();
  auto add = [&](char type, const std::string& name) {
    list->types[list->count] = type;
    list->widths[list->count++] = 0;
    if (!nameText->empty()) *nameText += ',';
    *nameText += Quoted(name);
  };
  for (int f = range.first; f <= range.last; ++f) {
    const DBaseField& field = file->fields[f];
    const std::string name = DBaseTextToUtf8(field.name, std::strlen(field.name));
    switch (field.type) {
      case 'C': add('S', name); break;
      case 'N':
      case 'L': add('F', name); break;
      case 'D':
        add('F', name + "_YR");
        add('F', name + "_MO");
        add('F', name + "_DY");
        break;
      default: break;
    }
  }
  return list;
}

int ImportDBaseFile(const char* path, const char* sheetName, int32_t fields, int32_t firstRecord, int32_t lastRecord) {
  DBaseFile file;
  if (!OpenDBaseFile(&file, path, "")) {
    UtlReportMessage(-24, path ? path : "", GetCurrentLine(), kUtlNoPosition);
    return -1;
  }
  SetReaderMessageText("");
  UtlSetProgressCaption(nullptr, "Importing dBASE file", 1);
  int status = 0;
  int sheet = -1;
  char* typeText = nullptr;
  std::string nameText;
  ImportFrame frame;
  ColumnTypeList* types = DBaseColumnTypes(&file, &nameText, fields, &status);
  // Wrapped in a lambda so that each early return still reaches the status report and the release
  // calls below.
  [&] {
    if (!types) return;
    const int64_t count = file.records;
    const int64_t first = std::max<int64_t>(firstRecord, 1);
    // In a table of 100 records, first 11 and last 0 give last 100 and so 90 rows.
    const int64_t last = lastRecord >= 1 && lastRecord <= count ? lastRecord : count;
    const int64_t rows = last - first + 1;
    if (rows < 1) return;
    // Deleted records count here as well, because firstRecord is a position in the file.
    for (int64_t skip = 1; skip < first; ++skip)
      if (ReadDBaseRecord(&file) != 0) return;
    typeText = MakeImportDataSheet(sheetName, true, false, false, types->count, static_cast<int32_t>(rows), 1, 0,
                                   nameText.c_str(), ",", types, &sheet, &status);
    if (!typeText || status) return;
    if ((status = OpenImportFrame(&frame, sheet, typeText, static_cast<int32_t>(rows)))) return;
    const FieldRange range = RangeOf(&file, fields);
    int32_t left = static_cast<int32_t>(rows);
    bool ended = false;
    while (left > 0 && !ended) {
      if (UtlPollUserBreak()) {
        // Only the loop is left, so the columns are still cut to the rows written so far.
        status = 20273;
        break;
      }
      const int32_t got = ReadDBaseRecords(&file, range, frame.recordUnits, frame.perBuffer, &left, frame.records, &ended);
      if (WriteImportRecords(&frame, got) != 0) {
        status = -1;
        return;
      }
    }
    // Deleted records and a file that ends early leave the columns shorter.
    const int32_t written = frame.nextRow - 1;
    // With 90 rows made and 4 records deleted, nextRow ends at 87 and the columns are cut from 90
    // rows to 86.
    for (int16_t c = 0; c < frame.list->count; ++c)
      if (COL* column = frame.list->columns[c]; column && column->length > written)
        if (int code = DsSetColumnLength(column, written, 1)) status = code;
  }();
  ReportReaderStatus(status);
  UtlSetProgressCaption(nullptr, "", 0);
  CloseImportFrame(&frame);
  UtlFree(typeText);
  FreeColumnTypeList(types);
  CloseDBaseFile(&file);
  // Once the sheet is made its number is returned even if a later step set the status.
  return sheet;
}
