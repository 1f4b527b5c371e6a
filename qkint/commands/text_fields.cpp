// Field values and field types of the text readers: numbers read from
// fields, format conversions, the type list of a row and the names-row guess.
#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/text_readers.h"
#include "engine/strings.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The two arrays run in parallel under one count. A full list refuses the entry and stays as it
// was, so the list never grows past the capacity it was made with.
bool AddType(ColumnTypeList* list, char type, int16_t width) {
  if (list->count >= list->capacity) return false;
  list->types[list->count] = type;
  list->widths[list->count] = width;
  ++list->count;
  return true;
}

// The conversion every field of a one-conversion format takes.
struct Conversion {
  char letter = 0;
  int32_t width = 0;
};

}  // namespace

void ParseFloatField(float* value, std::string_view field) {
  constexpr uint32_t kMissing = kUtlMissingBits;
  // Stored first, so each early return below leaves the field missing; copying the bits keeps the
  // pattern exact.
  std::memcpy(value, &kMissing, sizeof kMissing);
  const char* p = field.data();
  const char* end = p + field.size();
  while (p < end && IsBlank(*p)) ++p;
  // fast_float reads a "-" but no "+"; it also reads words such as "inf",
  // which are no numbers here, so a digit or a point must follow the sign.
  const char* number = p < end && *p == '+' ? p + 1 : p;
  const char* first = p < end && (*p == '+' || *p == '-') ? p + 1 : p;
  // An empty or all-blank field leaves here too. "+-5" is refused because the character after the
  // first sign is neither a digit nor a point; without this test "-5" would be read from it.
  if (first == end || !(IsDigit(*first) || *first == '.')) return;
  float read = 0;
  // The read stops at the first character that is not part of the number: "12 " then reaches the
  // end and counts, while "12 kg" does not and stays missing.
  auto [stop, error] = fast_float::from_chars(number, end, read);
  if (error != std::errc()) return;
  while (stop < end && IsBlank(*stop)) ++stop;
  // Beyond the float range there is no value to keep.
  if (stop == end && std::isfinite(read)) *value = read;
}

void PutRecordText(uint32_t* cell, std::string_view text) {
  size_t n = CutLength(text, kDsTextCellSize - 1);
  auto* bytes = reinterpret_cast<char*>(cell);
  // The data pointer of an empty view may be null, which memcpy must not be given.
  if (n > 0) std::memcpy(bytes, text.data(), n);
  std::memset(bytes + n, 0, kDsTextCellSize - n);
}

// For "%8.3lf" the width is 8, the point ends the width so the 3 is ignored, the size is 'l' and
// the letter 'f'. Characters that are neither listed letters nor used here are passed over.
// Without a "%" the position stays put; with one but no letter after it, the position moves to the
// end of the text.
int ParseFormatConversion(const char** position, char* letter, char* size, int32_t* width) {
  const char* p = std::strchr(*position, '%');
  *letter = *size = 0;
  *width = 0;
  if (!p) return 0;
  int digits = 0;
  bool widthRead = false;
  for (++p; *p; ++p) {
    char c = *p;
    if (std::strchr("dDoOxXiIuUefcsnp*", c)) {
      *letter = c;
      *position = p + 1;
      return 1;
    }
    if (c == '.' || c == 'l' || c == 'h') widthRead = true;
    if (c == 'l' || c == 'h') *size = c;
    // Eight digits at most keep the width below 100,000,000, so the int32_t cannot overflow.
    if (!widthRead && IsDigit(c) && digits < 8) {
      *width = *width * 10 + (c - '0');
      ++digits;
    }
  }
  *position = p;
  return 0;
}

// Letters such as 'd' and 'e' give 'S' as well: 'F' comes from f and F alone.
char ConversionType(char letter) {
  if (letter == 'f' || letter == 'F') return 'F';
  return letter == '*' ? '*' : 'S';
}

// Settles the field count and the column range first, then assigns one type per field. The format
// "%5f%3s" with no field count and columns from 1 gives two fields, 'F' of width 5 and 'S' of
// width 3.
ColumnTypeList* BuildTextColumnTypes(int32_t fieldCount, const char* format, int32_t startColumn, int32_t endColumn,
                                     int* status, bool allText, const TextFields* fields) {
  float missing = 0;
  char missingText[kDsTextCellSize] = "";
  DsFormatValue(*UtlMissingFloat(&missing), 2, 'D', missingText, sizeof missingText);
  // Counts percent signs, not valid conversions; one that lacks a letter is found when it is
  // parsed.
  int32_t n = format ? int32_t(std::count(format, format + std::strlen(format), '%')) : 0;
  if (!format && fieldCount == 0) {
    *status = 10307;
    return nullptr;
  }
  if (fieldCount == 0) fieldCount = n;
  if (endColumn == 0) endColumn = fieldCount;
  endColumn = std::min(endColumn, fieldCount);
  if (format && n == 0 && !allText) {
    *status = 192;
    return nullptr;
  }
  // Several conversions must match the column range one to one, so columns 3 to 5 need three of
  // them. A single conversion serves the whole range.
  if (n > 1 && n != endColumn - startColumn + 1) {
    *status = 186;
    return nullptr;
  }
  DsDisplayFormat text{};
  DsGetDefaultFormat('S', &text, nullptr);
  Conversion single;
  const char* position = format;
  if (n == 1) {
    char size = 0;
    if (!ParseFormatConversion(&position, &single.letter, &size, &single.width)) {
      const char* percent = std::strchr(format, '%');
      // With no known letter found, the character right after the "%" stands in: "%g" gives 'g'
      // and so a text field. A "%" at the very end gives NUL and is refused below.
      single.letter = percent[1];
    }
    if (single.letter == 0) {
      *status = 192;
      return nullptr;
    }
  }
  // A type list holds 16-bit counts.
  if (fieldCount > INT16_MAX - 10) {
    *status = kDsTooManyColumns;
    return nullptr;
  }
  ColumnTypeList* list = NewColumnTypeList(fieldCount);
  if (!list) {
    *status = -1;  // reported
    return nullptr;
  }
  // From here on the list is owned, so a refusal has to free it before returning null.
  auto refuse = [&](int number) {
    FreeColumnTypeList(list);
    *status = number;
    return nullptr;
  };
  for (int32_t k = 1; k <= fieldCount; ++k) {
    char type = '*';
    int32_t width = 0;
    if (k >= startColumn && k <= endColumn) {
      if (n > 0) {
        Conversion next = single;
        char size = 0;
        // The position moves on for columns inside the range only; columns before the range use up
        // no conversion.
        if (n > 1 && !ParseFormatConversion(&position, &next.letter, &size, &next.width)) return refuse(192);
        type = ConversionType(next.letter);
        width = next.width;
        // A '*' survives allText, so a column the format skips stays skipped.
        if (allText && type != '*') type = 'S';
      } else if (allText) {
        type = 'S';
        width = text.width;
      } else {
        std::string_view field = fields ? fields->Field(k - 1) : std::string_view();
        float value = 0;
        ParseFloatField(&value, field);
        std::string_view bare = TrimBlanks(field);
        // The value alone cannot decide, since empty fields, the missing text and ordinary words
        // all come out missing. The first two still count as numbers.
        bool number = bare.empty() || !UtlIsMissing(value) || bare == missingText;
        type = number ? 'F' : 'S';
        width = 1;
      }
    }
    // Widths are 16-bit: a wider field is longer than any line buffer holds.
    if (width > INT16_MAX) return refuse(208);
    if (!AddType(list, type, static_cast<int16_t>(width))) return refuse(75);
  }
  return list;
}

// Types S F above F F give 1, because the first column turns from text to number; S S above S S
// gives 0, since nothing tells the rows apart.
int FirstRowHasNames(const ColumnTypeList* candidate, const ColumnTypeList* next, bool singleRowIsData) {
  if (!candidate || (singleRowIsData && !next)) return 0;
  if (!next) {
    bool text = false;
    for (int16_t k = 0; k < candidate->count; ++k) {
      if (candidate->types[k] == '*') continue;  // not imported
      if (candidate->types[k] != 'S') return 0;
      text = true;
    }
    // A row whose fields are all '*' has no text to take as names.
    return text ? 1 : 0;
  }
  // Rows of unequal length are compared over the columns they share.
  int16_t both = std::min(candidate->count, next->count);
  for (int16_t k = 0; k < both; ++k)
    if (candidate->types[k] == 'S' && next->types[k] != 'S') return 1;
  return 0;
}

int64_t SumColumnWidths(const ColumnTypeList* types) {
  int64_t sum = 0;
  // Skipped columns count too: "%5*%3f" makes a record of 8 bytes. A null list sums to 0.
  for (int16_t k = 0; types && k < types->count; ++k) sum += types->widths[k];
  return sum;
}
