// The delimited-text reader: one row per line, fields between delimiters.
// The file is read three times: up to the first data row (names and type
// guesses), to its end (the row count, so columns are made at their final
// length), and for the data, a buffer of records at a time.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "commands/import.h"
#include "commands/text_readers.h"
#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkutl.h"

// The record is a run of 32-bit units: a float takes one, a text kDsTextCellSize / 4, a skipped
// column none. The same type list must therefore lay out the records here and in
// FillDelimitedLine.
int FillDelimitedRecord(const ColumnTypeList* types, const TextFields& fields, uint32_t* record) {
  for (int16_t k = 0; k < types->count; ++k) {
    char type = types->types[k];
    if (type == '*') continue;
    std::string_view field = fields.Field(k);
    if (type == 'F') {
      ParseFloatField(reinterpret_cast<float*>(record), field);
      record += 1;
      continue;
    }
    if (!field.empty() && field.front() == '"') field.remove_prefix(1);
    // Emptiness is tested again because a field of one lone quote is already used up by the step
    // before.
    if (!field.empty() && field.back() == '"') field.remove_suffix(1);
    PutRecordText(record, field);
    record += kDsTextCellSize / 4;
  }
  return 0;
}

// Splits and converts in one pass, without the field table that FillDelimitedRecord needs. With
// merge, a run of delimiters counts as one; without it, each ends a field, so "a,,b" has two
// fields or three. Gives 59 for a quote that does not close.
int FillDelimitedLine(std::string_view line, const DelimiterSet& delimiters, bool merge, const ColumnTypeList* types,
                      uint32_t* record) {
  const char* p = line.data();
  const char* end = p + line.size();
  auto delimiter = [&](const char* c) { return delimiters.in[static_cast<unsigned char>(*c)]; };
  // A space or tab that is itself a delimiter is no blank, or a tab-separated line would lose its
  // empty fields.
  auto blank = [&](const char* c) { return (*c == ' ' || *c == '\t') && !delimiter(c); };
  // Where the field that starts at q ends, as the split finds it; null for
  // a double quote that does not close.
  auto fieldEnd = [&](const char* q) -> const char* {
    // Without merge, quotes do not protect a delimiter.
    if (!merge) {
      while (q < end && !delimiter(q)) ++q;
      return q;
    }
    for (;;) {
      while (q < end && !delimiters.stops[static_cast<unsigned char>(*q)]) ++q;
      if (q == end || delimiter(q)) return q;
      // Scanning goes on behind the closing quote, so with comma delimiters "a,b"c stays one
      // field.
      const auto* close = static_cast<const char*>(std::memchr(q + 1, '"', size_t(end - q - 1)));
      if (!close) return nullptr;
      q = close + 1;
    }
  };
  bool exists = true;  // the line has a field k
  for (int16_t k = 0; k < types->count; ++k) {
    char type = types->types[k];
    if (merge) {
      while (p < end && delimiter(p)) ++p;
      // Delimiters at the end of a line open no further field under merge.
      exists = p < end;
    }
    const char* start = p;
    const char* stop = nullptr;
    if (exists && type == 'F') {
      // A number that ends at a delimiter, blanks after it allowed, is the
      // whole field; anything else is read as the field it is part of.
      const char* q = start;
      while (q < end && blank(q)) ++q;
      const char* first = q < end && (*q == '+' || *q == '-') ? q + 1 : q;
      float value = 0;
      // A digit or point must come first, since from_chars would also take words such as "inf" and
      // "nan"; those go to ParseFloatField.
      if (first < end && ((*first >= '0' && *first <= '9') || *first == '.')) {
        // from_chars accepts a minus but no leading plus, so the plus is stepped over.
        auto [after, error] = fast_float::from_chars(*q == '+' ? q + 1 : q, end, value);
        while (after < end && blank(after)) ++after;
        // "12 ,5" is accepted as 12, with stop at the comma. "12abc" leaves stop null, and the
        // whole field is read again from its start.
        if (error == std::errc() && (after == end || delimiter(after)) && std::isfinite(value)) stop = after;
      }
      if (stop) {
        std::memcpy(record, &value, sizeof value);
      } else {
        if (!(stop = fieldEnd(start))) return 59;
        ParseFloatField(reinterpret_cast<float*>(record), {start, size_t(stop - start)});
      }
      record += 1;
    } else if (!exists) {
      // A field the line lacks still fills its place, so later columns keep their offsets and no
      // data of an earlier buffer shows through.
      if (type == 'F') ParseFloatField(reinterpret_cast<float*>(record++), {});
      if (type != 'F' && type != '*') PutRecordText(record, {}), record += kDsTextCellSize / 4;
      continue;
    } else {
      if (!(stop = fieldEnd(start))) return 59;
      if (type != '*') {
        std::string_view field(start, size_t(stop - start));
        if (!field.empty() && field.front() == '"') field.remove_prefix(1);
        if (!field.empty() && field.back() == '"') field.remove_suffix(1);
        PutRecordText(record, field);
        record += kDsTextCellSize / 4;
      }
    }
    if (merge) {
      p = stop;
    } else {
      // A delimiter promises another field, even an empty one: "1," has two fields, "1" has one.
      exists = stop < end;
      p = stop < end ? stop + 1 : stop;
    }
  }
  // The fields past the last one read must still split.
  if (merge && exists && std::memchr(p, '"', size_t(end - p))) {
    // An unclosed quote is the one thing that can make the split fail, so a remainder without
    // quotes is not walked.
    while (p < end) {
      while (p < end && delimiter(p)) ++p;
      if (p < end && !(p = fieldEnd(p))) return 59;
    }
  }
  return 0;
}

// Reads up to the wanted number of rows. From ReadTextLine, 1 means no row was delivered, while 2
// still delivers one and then ends the reading.
int ReadDelimitedRecords(TextLineReader& reader, int32_t recordUnits, int32_t wanted, const ColumnTypeList* types,
                         int32_t* read, uint32_t* records) {
  *read = 0;
  int result = 0;
  // A number's own characters cannot end a field read in one pass.
  const bool onePass = !reader.delimiters.inNumbers;
  while (*read < wanted) {
    result = ReadTextLine(reader, !onePass);
    if (result == 1) break;
    // Widened before multiplying, so a large buffer cannot overflow 32 bits.
    uint32_t* record = records + size_t(*read) * size_t(recordUnits);
    if (!onePass) {
      FillDelimitedRecord(types, reader.fields, record);
    } else if (int status = FillDelimitedLine({reader.buffer, reader.length}, reader.delimiters, reader.merge, types,
                                              record)) {
      // The rows before the bad line stay counted in read, so the caller still writes them before
      // it stops.
      reader.status = status;
      return 1;
    }
    ++*read;
    if (result == 2) break;
  }
  return result;
}

// Gives -9 as long as no sheet exists. Once one has been made, a failure leaves its code in the
// run's status and the sheet number is returned, with the rows written so far.
int16_t ImportAsciiFile(const char* path, const char* sheetName, const char* columnNames, const char* format,
                        int16_t startColumn, int16_t endColumn, int32_t nameRow, int32_t startRow, int32_t endRow,
                        const char* delimiters, int16_t preview, char* buffer, uint16_t size, int16_t merge) {
  constexpr int16_t kNoSheet = -9;
  if (!buffer || size == 0) {
    UtlReportMessage(75, "ImportAsciiFile", GetCurrentLine(), kUtlNoPosition);
    return kNoSheet;
  }
  TextReaderRun run(path, buffer, size);
  TextLineReader& lines = run.lines;
  // An alias of the run's own field, so a code set here stays with the run on return.
  int& status = run.status;
  if (!run.Open("Importing ASCII file")) return kNoSheet;
  lines.delimiters = MakeDelimiterSet(delimiters);
  lines.merge = merge != 0;

  // Names: given, none, or a row of the file (found or guessed).
  bool singleRowIsData = nameRow == -2;
  if (singleRowIsData) nameRow = -1;
  bool automatic = false;
  bool haveNames = false;
  bool namesCoverAll = false;
  std::string nameText;
  int32_t candidateFields = 0;
  if (columnNames) {
    nameText = columnNames;
    haveNames = true;
  } else if (nameRow != 0) {
    automatic = nameRow < 0;
    if (automatic) nameRow = startRow > 0 ? startRow : 1;
    // Data begin after the names row: with a guessed row and start 5, row 5 is the candidate and
    // the start becomes 6. The test keeps the largest row number from overflowing.
    if (startRow <= nameRow) startRow = nameRow < INT32_MAX ? nameRow + 1 : INT32_MAX;
    if (run.SkipTo(nameRow - 1) && ReadTextLine(lines, true) != 1) {
      nameText.assign(buffer, lines.length);
      haveNames = namesCoverAll = true;
      candidateFields = lines.fields.count;
      int guess = 0;
      if (automatic)
        run.candidate = BuildTextColumnTypes(candidateFields, nullptr, std::max<int16_t>(startColumn, 1), endColumn,
                                             &guess, false, &lines.fields);
    }
    if (status) return kNoSheet;
  }
  startRow = std::max(startRow, 1);
  startColumn = std::max<int16_t>(startColumn, 1);

  // The first data row gives the file's field count.
  bool haveData = run.SkipTo(startRow - 1) && ReadTextLine(lines, true) != 1;
  if (status) return kNoSheet;
  if (!haveData && nameRow == 0 && !columnNames) {
    status = 10307;
    return kNoSheet;
  }
  int32_t fieldCount = haveData ? lines.fields.count : 0;
  if (automatic) {
    int guess = 0;
    ColumnTypeList* next =
        haveData ? BuildTextColumnTypes(fieldCount, nullptr, startColumn, endColumn, &guess, false, &lines.fields)
                 : nullptr;
    // The guess weighs the types of the candidate row against those of the row after it, which is
    // null when there is none.
    bool names = FirstRowHasNames(run.candidate, next, singleRowIsData);
    FreeColumnTypeList(next);
    if (!names) {
      // The candidate was data after all, so the start moves back to it and its text is dropped as
      // names.
      startRow = nameRow;
      fieldCount = preview ? std::max(fieldCount, candidateFields) : candidateFields;
      nameText.clear();
      haveNames = namesCoverAll = false;
    }
  }
  // A names row alone still says how many columns there are.
  if (!haveData && namesCoverAll) fieldCount = candidateFields;

  // The rows from the start row to the end row or the end of the file.
  int result = haveData ? 0 : 1;
  // Fields are split in this pass for a preview alone, where the widest row sets the field count;
  // otherwise it just counts lines.
  while (result == 0 && (endRow <= 0 || lines.rows < endRow)) {
    result = ReadTextLine(lines, preview != 0);
    if (result != 1 && preview) fieldCount = std::max(fieldCount, lines.fields.count);
  }
  if (status) return kNoSheet;
  int32_t last = endRow > 0 ? std::min(lines.rows, endRow) : lines.rows;
  // Start 3 in a file of 10 rows with no end row gives 8. Start 5 with end row 3 would give -1 and
  // is held at 0.
  int32_t rows = std::max(0, last - (startRow - 1));

  // The counting pass has used up the file and the buffer, so the first data row must be read
  // again for the type guess.
  if (!run.Rewind()) return kNoSheet;
  if (!run.SkipTo(startRow - 1)) return kNoSheet;
  if (endColumn == 0 || endColumn > fieldCount) endColumn = static_cast<int16_t>(std::min<int32_t>(fieldCount, INT16_MAX));
  const TextFields* guessRow = nullptr;
  if (!format && ReadTextLine(lines, true) != 1) guessRow = &lines.fields;
  if (status) return kNoSheet;
  run.types = BuildTextColumnTypes(fieldCount, format, startColumn, endColumn, &status, preview != 0, guessRow);
  if (!run.types) return kNoSheet;

  int sheet = -1;
  run.typeText = MakeImportDataSheet(sheetName, haveNames, namesCoverAll, true, fieldCount, rows, startColumn,
                                     endColumn, nameText.c_str(), lines.delimiters.text, run.types, &sheet, &status,
                                     lines.merge || !namesCoverAll);
  // The sheet may have been made before the failure, and its number is then still returned.
  if (!run.typeText) return sheet >= 0 ? static_cast<int16_t>(sheet) : kNoSheet;
  if (status || endColumn < startColumn) return static_cast<int16_t>(sheet);

  if ((status = OpenImportFrame(&run.frame, sheet, run.typeText, rows))) return static_cast<int16_t>(sheet);
  // The guess may have consumed the first data row, so the file is positioned once more.
  if (!run.Rewind() || !run.SkipTo(startRow - 1)) return static_cast<int16_t>(sheet);
  ImportFrame& frame = run.frame;
  for (int32_t done = 0; done < rows;) {
    int32_t read = 0;
    // With room for 400 records, 1000 rows are read as 400, 400 and 200.
    result = ReadDelimitedRecords(lines, frame.recordUnits, std::min(frame.perBuffer, rows - done), run.types, &read,
                                  frame.records);
    if (read == 0) break;
    if (WriteImportRecords(&frame, read) != 0) {
      status = -1;
      break;
    }
    done += read;
    if (status || result != 0) break;
    // Polled once per buffer, after writing, so a break keeps the rows already stored.
    if (UtlPollUserBreak()) {
      status = 20273;
      break;
    }
  }
  return static_cast<int16_t>(sheet);
}
