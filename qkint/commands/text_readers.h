// The delimited and fixed-format text readers' parts: lines read into the
// line buffer and split into fields, field values, the type list a format
// or a guess gives, and the records both readers gather before they write
// them to columns. ImportAsciiFile and ImportFasciiFile are in qkint.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "builtins/toolbox.h"
#include "commands/import.h"
#include "commands/text_file.h"

struct InterpContext;

// ---------------------------------------------------------------- lines
// The fields of a split line: spans [start, end) into the line buffer.
struct TextFields {
  int32_t count = 0;
  int32_t capacity = 0;
  const char** spans = nullptr;  // 2 per field
  std::string_view Field(int32_t i) const {
    return i < count ? std::string_view(spans[2 * i], size_t(spans[2 * i + 1] - spans[2 * i])) : std::string_view();
  }
};
void FreeTextFields(TextFields* fields);

// The delimiter characters of a reader: at most 9, "\t" standing for a tab;
// none given (or an empty text) are blank, comma and tab.
struct DelimiterSet {
  char text[10] = {};
  bool in[256] = {};
  bool stops[256] = {};  // the delimiters and the double quote
  bool inNumbers = false;  // a delimiter can stand inside a number (a digit, ".", "e", "+", "-")
};
DelimiterSet MakeDelimiterSet(const char* delimiters);

// Splits the line: with merge on, runs of delimiters count as one and a
// double quote runs to the next one, delimiters inside kept (59 when it has
// none); with merge off every delimiter ends a field and quotes are plain.
// 0, or the message number (20046 when the table cannot grow).
int SplitTextLine(std::string_view line, const DelimiterSet& delimiters, bool merge, TextFields* fields);

// The state of one file's line reads.
struct TextLineReader {
  TextFile* file = nullptr;
  char* buffer = nullptr;  // the line buffer
  uint32_t size = 0;
  DelimiterSet delimiters;
  bool merge = true;
  TextFields fields;
  int32_t rows = 0;     // lines read that count as rows
  int32_t lines = 0;    // lines read
  uint32_t length = 0;  // of the last line, without its line end
  int status = 0;
};

// Reads the next line that is not empty, counted as a row, its line end
// removed, split when asked (an empty line is one of no fields). 0 after a
// line, 2 after a last line without line end, 1 at the end of the file or
// with the status set: 208 for a read error or a line that does not fit the
// buffer, or the split's message.
int ReadTextLine(TextLineReader& reader, bool split);
// Drops the next line that is not empty: 1, 0 at the end of the file, -1
// after 208.
int SkipTextLine(TextLineReader& reader);

// What a text reader holds while it runs, given back however it ends: its
// pending status reported, the context's line buffer as it was, the caption
// cleared, the file closed (209 when that fails) and its lists freed.
class TextReaderRun {
 public:
  TextReaderRun(const char* path, char* buffer, uint16_t size);
  ~TextReaderRun();
  TextReaderRun(const TextReaderRun&) = delete;
  TextReaderRun& operator=(const TextReaderRun&) = delete;

  // Opens the file and shows the caption; false after -24 or 20046.
  bool Open(const char* caption);
  // Back to the first line, no rows read; false after 208.
  bool Rewind();
  // Drops rows until `rows` rows in all have been read: false at the end of
  // the file or after 208.
  bool SkipTo(int32_t rows);

  TextFile file;
  TextLineReader lines;
  int& status = lines.status;
  ColumnTypeList* candidate = nullptr;  // the guessed types of a names row
  ColumnTypeList* types = nullptr;
  char* typeText = nullptr;
  ImportFrame frame;

 private:
  std::string path_;
  InterpContext* context_ = nullptr;
  char* savedBuffer_ = nullptr;
  uint16_t savedSize_ = 0;
  bool captioned_ = false;
};

// ---------------------------------------------------------------- values
// The field as a float: blanks and tabs around it are skipped and the rest
// must be a decimal number ([+-] digits [. digits] [e [+-] digits], a digit
// before any exponent) within the float range; anything else is missing.
void ParseFloatField(float* value, std::string_view field);

// ---------------------------------------------------------------- formats and types
// Reads the next "%" conversion of the format from *position on: its
// letter, size letter ('l', 'h' or 0) and width (up to 8 digits before any
// ".", "l" or "h"); *position then follows the letter. 0 when there is no
// "%" or no conversion letter after it.
int ParseFormatConversion(const char** position, char* letter, char* size, int32_t* width);
// The field type of a conversion letter: 'F', '*' or 'S'.
char ConversionType(char letter);

// The type of every field of a row: '*' outside start..end column, else by
// the format's conversions, 'S' for all with allText, or guessed from the
// split line (a field that reads as a number or is the missing text, or
// that is empty, is 'F'). A field count of 0 takes the number of
// conversions, an end column of 0 the field count. Null with the status set
// (10307, 186, 192, 208, 20046).
ColumnTypeList* BuildTextColumnTypes(int32_t fieldCount, const char* format, int32_t startColumn, int32_t endColumn,
                                     int* status, bool allText, const TextFields* fields);
// 1 when the candidate row holds names: alone, when every field it imports
// is text (and the row is not to be taken as data alone); above another row,
// when some field is text in it and not in the row below.
int FirstRowHasNames(const ColumnTypeList* candidate, const ColumnTypeList* next, bool singleRowIsData);
// The record length of a fixed format: the sum of the widths.
int64_t SumColumnWidths(const ColumnTypeList* types);

// ---------------------------------------------------------------- records
// Import records: a field of type 'F' is one 4-byte word, any other 32
// bytes (8 words) of text and its NUL; '*' takes none.
// Fills the record from the split line's fields.
int FillDelimitedRecord(const ColumnTypeList* types, const TextFields& fields, uint32_t* record);
// The same from the line itself in one pass, as if it were split first
// (for delimiter sets that cannot stand inside a number): 0, or 59 for a
// double quote that does not close.
int FillDelimitedLine(std::string_view line, const DelimiterSet& delimiters, bool merge, const ColumnTypeList* types,
                      uint32_t* record);
// Reads lines into records until wanted are read or the file ends; the last
// ReadTextLine result.
int ReadDelimitedRecords(TextLineReader& reader, int32_t recordUnits, int32_t wanted, const ColumnTypeList* types,
                         int32_t* read, uint32_t* records);
// One field of a fixed record: at most the width, never past the record's
// end or a line end in it.
void ParseFixedField(char type, std::string_view field, uint32_t* record);
// Cuts the record text by the widths into the record: 0, or 192 for a
// field of width 0.
int ParseFixedRecord(std::string_view text, const ColumnTypeList* types, uint32_t* record);
// Reads records of recordLength bytes until wanted are read or the file
// ends (a last record cut short by the end counts): the status, 1 at the
// end of the file, 208 on a read error, or ParseFixedRecord's.
int ReadFixedRecords(TextFile& file, char* buffer, int32_t recordLength, int32_t recordUnits, int32_t wanted,
                     const ColumnTypeList* types, int32_t* read, uint32_t* records);

// A text put into a 32-byte record cell: cut to 31 bytes on a character
// boundary, NUL-padded.
void PutRecordText(uint32_t* cell, std::string_view text);
