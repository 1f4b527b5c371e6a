// The fixed-format text reader: records of a fixed number of characters
// (the line end counts as one), cut into fields by the widths of a format.
// The file is read twice: the records are counted, then read a buffer at
// a time into columns made at their final length.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

#include "commands/import.h"
#include "commands/text_readers.h"
#include "engine/context.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Reads up to `records` records of `length` bytes a buffer at a time: the
// records met, a last one cut short by the end of the file included.
int64_t CountRecords(TextReaderRun& run, char* buffer, uint32_t size, int32_t length, int64_t records) {
  const uint32_t perRead = size / uint32_t(length) * uint32_t(length);
  int64_t counted = 0;
  while (counted < records) {
    uint32_t want = uint32_t(std::min<int64_t>(perRead / length, records - counted) * length);
    uint32_t got = 0;
    if (run.file.ReadBytes(buffer, want, &got) == TextFile::kError) {
      run.status = 208;
      return counted;
    }
    counted += got / uint32_t(length) + (got % uint32_t(length) ? 1 : 0);
    if (got < want) break;
  }
  return counted;
}

// The kept default text format comes back however the sheet's making ends.
class DefaultFormatHold {
 public:
  DefaultFormatHold(const DsDisplayFormat& format, int16_t columnCount) : kept_(format), columnCount_(columnCount) {
    DsDisplayFormat left = format;
    left.justification = 'L';
    DsSetDefaultFormat(left, columnCount);
  }
  ~DefaultFormatHold() { DsSetDefaultFormat(kept_, columnCount_); }
  DefaultFormatHold(const DefaultFormatHold&) = delete;
  DefaultFormatHold& operator=(const DefaultFormatHold&) = delete;

 private:
  DsDisplayFormat kept_;
  int16_t columnCount_;
};

}  // namespace

void ParseFixedField(char type, std::string_view field, uint32_t* record) {
  // The line end is never part of a value.
  field = field.substr(0, std::min(field.size(), field.find('\n')));
  if (type == 'F') {
    ParseFloatField(reinterpret_cast<float*>(record), field);
    return;
  }
  field = field.substr(0, CutLength(field, kDsTextCellSize - 1));
  while (!field.empty() && IsWhiteSpace(field.back())) field.remove_suffix(1);
  PutRecordText(record, field);
}

int ParseFixedRecord(std::string_view text, const ColumnTypeList* types, uint32_t* record) {
  size_t at = 0;
  for (int16_t k = 0; k < types->count; ++k) {
    char type = types->types[k];
    size_t width = size_t(types->widths[k] > 0 ? types->widths[k] : 0);
    if (width == 0) return 192;
    // Fields past the end of a record cut short are empty.
    std::string_view field = at < text.size() ? text.substr(at, width) : std::string_view();
    at += width;
    if (type == '*') continue;
    ParseFixedField(type, field, record);
    record += type == 'F' ? 1 : kDsTextCellSize / 4;
  }
  return 0;
}

int ReadFixedRecords(TextFile& file, char* buffer, int32_t recordLength, int32_t recordUnits, int32_t wanted,
                     const ColumnTypeList* types, int32_t* read, uint32_t* records) {
  *read = 0;
  while (*read < wanted) {
    uint32_t got = 0;
    if (file.ReadBytes(buffer, uint32_t(recordLength), &got) == TextFile::kError) return 208;
    if (got == 0) return 1;
    if (int status = ParseFixedRecord({buffer, got}, types, records + size_t(*read) * size_t(recordUnits)))
      return status;
    ++*read;
    if (got < uint32_t(recordLength)) return 1;  // a last record cut short by the end of the file
  }
  return 0;
}

int16_t ImportFasciiFile(const char* path, const char* sheetName, const char* columnNames, const char* format,
                         int32_t startRow, int32_t endRow, int16_t endColumn, int16_t preview) {
  constexpr int16_t kNoSheet = -1;
  InterpContext* context = CurrentContext();
  char* buffer = context ? static_cast<char*>(context->importBuffer) : nullptr;
  uint32_t size = context ? context->lineBufferSize : 0;
  if (!buffer || size == 0) {
    UtlReportMessage(75, "ImportFasciiFile", GetCurrentLine(), kUtlNoPosition);
    return kNoSheet;
  }
  DsDisplayFormat kept{};
  int16_t columnCount = 0;
  DsGetDefaultFormat('S', &kept, &columnCount);
  TextReaderRun run(path, buffer, static_cast<uint16_t>(size));
  int& status = run.status;
  if (!run.Open("Importing FASCII file")) return kNoSheet;

  // The record layout: from the format's widths, or text fields of the
  // default width over the first line's length.
  int64_t recordLength = 0;
  if (format) {
    run.types = BuildTextColumnTypes(endColumn > 0 ? endColumn : 0, format, 1, 0, &status, preview != 0, nullptr);
    if (!run.types) return kNoSheet;
    recordLength = SumColumnWidths(run.types);
  } else if (preview) {
    uint32_t n = 0;
    TextFile::Read read;
    while ((read = run.file.ReadLine(buffer, size, &n)) == TextFile::kLine && n == 1 && buffer[0] == '\n') {
    }
    if (read == TextFile::kError) {
      status = 208;
      return kNoSheet;
    }
    int32_t fieldCount = 0;
    if (read == TextFile::kLine && n > 0 && buffer[n - 1] == '\n') {
      fieldCount = int32_t(n - 1) / std::max<int32_t>(kept.width, 1) + 1;
      recordLength = n;
    } else {
      fieldCount = columnCount;
      recordLength = int64_t{fieldCount} * kept.width;
    }
    if (!run.Rewind()) return kNoSheet;
    if (endColumn > 0) fieldCount = endColumn;
    run.types = BuildTextColumnTypes(fieldCount, nullptr, 1, 0, &status, true, nullptr);
    if (!run.types) return kNoSheet;
  } else {
    status = 191;
    return kNoSheet;
  }
  if (recordLength <= 0) {
    status = 192;
    return kNoSheet;
  }
  // Every record is read into the line buffer.
  if (recordLength > int64_t{size}) {
    status = 208;
    return kNoSheet;
  }
  const auto length = static_cast<int32_t>(recordLength);

  startRow = std::max(startRow, 1);
  if (endRow > 0 && endRow < startRow) return kNoSheet;
  int64_t records = CountRecords(run, buffer, size, length, endRow > 0 ? endRow : INT64_MAX);
  if (status || !run.Rewind()) return kNoSheet;
  auto rows = static_cast<int32_t>(std::clamp<int64_t>(records - (startRow - 1), 0, INT32_MAX));

  int sheet = -1;
  {
    std::optional<DefaultFormatHold> left;
    if (!format) left.emplace(kept, columnCount);
    run.typeText = MakeImportDataSheet(sheetName, columnNames != nullptr, true, true, run.types->count, rows, 1, 0,
                                       columnNames, nullptr, run.types, &sheet, &status);
  }
  if (!run.typeText) return sheet >= 0 ? static_cast<int16_t>(sheet) : kNoSheet;
  if (status) return static_cast<int16_t>(sheet);

  if ((status = OpenImportFrame(&run.frame, sheet, run.typeText, rows))) return static_cast<int16_t>(sheet);
  // The records before the start row; the file may end among them.
  if (CountRecords(run, buffer, size, length, startRow - 1) < startRow - 1) return static_cast<int16_t>(sheet);
  ImportFrame& frame = run.frame;
  for (int32_t done = 0; done < rows && status == 0;) {
    if (UtlPollUserBreak()) {
      status = 20273;
      break;
    }
    int32_t read = 0;
    status = ReadFixedRecords(run.file, buffer, length, frame.recordUnits, std::min(frame.perBuffer, rows - done),
                              run.types, &read, frame.records);
    if (read > 0 && WriteImportRecords(&frame, read) != 0) status = -1;
    done += read;
    bool ended = status == 1;
    if (ended) status = 0;
    if (read == 0 || ended) break;
  }
  return static_cast<int16_t>(sheet);
}
