// Lines of the text readers: read into the line buffer, empty ones passed
// over, split into fields.
#include <climits>
#include <cstring>

#include "commands/text_readers.h"
#include "engine/context.h"
#include "qkutl.h"

namespace {

bool AddField(TextFields* fields, const char* start, const char* end) {
  if (fields->count == fields->capacity) {
    // Stops the doubling early enough that the index 2 * count + 1 stays within 32 bits.
    if (fields->capacity >= INT32_MAX / 4) return false;
    int32_t capacity = fields->capacity ? fields->capacity * 2 : 64;
    auto* grown = static_cast<const char**>(UtlRealloc(fields->spans, uint32_t(capacity) * 2 * sizeof(char*)));
    // The old table is still in place and owned by fields, so FreeTextFields can free it.
    if (!grown) return false;
    fields->spans = grown;
    fields->capacity = capacity;
  }
  fields->spans[2 * fields->count] = start;
  fields->spans[2 * fields->count + 1] = end;
  ++fields->count;
  return true;
}

}  // namespace

void FreeTextFields(TextFields* fields) {
  UtlFree(fields->spans);
  *fields = TextFields();
}

DelimiterSet MakeDelimiterSet(const char* delimiters) {
  DelimiterSet set;
  if (!delimiters || !*delimiters) delimiters = " ,\t";
  size_t n = 0;
  for (const char* d = delimiters; *d && n < sizeof set.text - 1; ++d) {
    char c = *d;
    // A backslash followed by t, as two characters, is one tab and takes one of the nine places.
    if (c == '\\' && d[1] == 't') {
      c = '\t';
      ++d;
    }
    set.text[n++] = c;
    set.in[static_cast<unsigned char>(c)] = set.stops[static_cast<unsigned char>(c)] = true;
  }
  // The quote goes into stops but not into in: the merging split halts at it without ending the
  // field.
  set.stops[static_cast<unsigned char>('"')] = true;
  set.inNumbers = std::strpbrk(set.text, "0123456789.eE+-") != nullptr;
  return set;
}

// The spans point into the line itself and hold good only while its bytes stay unchanged. With
// comma as the delimiter, "a,,b," gives two fields with merge on and four with it off, the second
// and fourth empty.
int SplitTextLine(std::string_view line, const DelimiterSet& delimiters, bool merge, TextFields* fields) {
  fields->count = 0;
  const char* p = line.data();
  const char* end = p + line.size();
  auto delimiter = [&](const char* c) { return delimiters.in[static_cast<unsigned char>(*c)]; };
  if (!merge) {
    const char* start = p;
    for (; p < end; ++p) {
      if (!delimiter(p)) continue;
      if (!AddField(fields, start, p)) return 20046;
      start = p + 1;
    }
    // The rest after the last delimiter is a field even when empty, so an empty line gives one
    // field here and none with merge on.
    return AddField(fields, start, end) ? 0 : 20046;
  }
  for (;;) {
    while (p < end && delimiter(p)) ++p;
    if (p == end) return 0;
    const char* start = p;
    for (;;) {
      while (p < end && !delimiters.stops[static_cast<unsigned char>(*p)]) ++p;
      // Tested before the quote, so a double quote that was itself given as a delimiter ends the
      // field.
      if (p == end || delimiter(p)) break;
      // A double quote: the field runs on to the next one.
      const auto* close = static_cast<const char*>(std::memchr(p + 1, '"', size_t(end - p - 1)));
      if (!close) return 59;
      // The scan goes on after the closing quote: with blank as the delimiter, x"a b"y is a single
      // field, its quotes included.
      p = close + 1;
    }
    if (!AddField(fields, start, p)) return 20046;
  }
}

int ReadTextLine(TextLineReader& reader, bool split) {
  for (;;) {
    uint32_t n = 0;
    TextFile::Read read = reader.file->ReadLine(reader.buffer, reader.size, &n);
    if (read == TextFile::kEnd) return 1;
    if (read == TextFile::kError) {
      reader.status = 208;
      return 1;
    }
    // Empty lines count in lines but not in rows; both counts stop at their maximum instead of
    // overflowing.
    if (reader.lines < INT32_MAX) ++reader.lines;
    // Only a line with nothing before its line end is passed over: a last
    // line of one character without a line end is a row.
    if (n == 1 && reader.buffer[0] == '\n') continue;
    bool last = false;
    if (n > 0 && reader.buffer[n - 1] == '\n') {
      // The LF becomes the NUL, so the text and its length agree. ReadLine has already reduced a
      // CR LF to this one byte.
      reader.buffer[--n] = '\0';
    } else if (reader.file->AtEnd()) {
      last = true;
    } else {
      reader.status = 208;  // longer than the buffer, or unreadable beyond it
      return 1;
    }
    reader.length = n;
    // Clears the spans of the line before, which the buffer no longer holds, also when no split is
    // asked for.
    reader.fields.count = 0;
    if (split) {
      if (int message = SplitTextLine({reader.buffer, n}, reader.delimiters, reader.merge, &reader.fields)) {
        reader.status = message;
        return 1;
      }
    }
    // Counted after the split, so a line that fails to split is no row.
    if (reader.rows < INT32_MAX) ++reader.rows;
    return last ? 2 : 0;
  }
}

int SkipTextLine(TextLineReader& reader) {
  int result = ReadTextLine(reader, false);
  // ReadTextLine returns 1 both at the end of the file and on an error; only the status tells them
  // apart. A result of 2 is still a line dropped.
  if (reader.status) return -1;
  return result == 1 ? 0 : 1;
}

// The buffer is the caller's and is lent to the context for the length of the run, so it must
// outlive this object.
TextReaderRun::TextReaderRun(const char* path, char* buffer, uint16_t size)
    : path_(path ? path : ""), context_(CurrentContext()) {
  if (context_) {
    savedBuffer_ = context_->lineBuffer;
    savedSize_ = context_->lineBufferSize;
    context_->lineBuffer = buffer;
    context_->lineBufferSize = size;
  }
  // Points at this object's own member, which is one reason the class cannot be copied.
  lines.file = &file;
  lines.buffer = buffer;
  lines.size = size;
  SetReaderMessageText("");
}

TextReaderRun::~TextReaderRun() {
  ReportReaderStatus(status);
  if (context_) {
    context_->lineBuffer = savedBuffer_;
    context_->lineBufferSize = savedSize_;
  }
  if (captioned_) UtlSetProgressCaption(nullptr, "", 0);
  // A file that never opened closes with 0, so a failed Open brings no second message here.
  if (file.Close() != 0) UtlReportMessage(209, path_, GetCurrentLine(), kUtlNoPosition);
  FreeColumnTypeList(candidate);
  FreeColumnTypeList(types);
  UtlFree(typeText);
  CloseImportFrame(&frame);
  FreeTextFields(&lines.fields);
}

bool TextReaderRun::Open(const char* caption) {
  if (int code = file.Open(path_.c_str())) {
    UtlReportMessage(code, code == 20046 ? "" : path_, GetCurrentLine(), kUtlNoPosition);
    return false;
  }
  UtlSetProgressCaption(nullptr, caption, 1);
  captioned_ = true;
  return true;
}

bool TextReaderRun::Rewind() {
  // Zeroed because SkipTo counts from the first line. A status already set is not cleared by a
  // rewind.
  lines.rows = lines.lines = 0;
  if (file.Rewind()) return true;
  status = 208;
  return false;
}

// The target is a total, not a step: after 3 rows, SkipTo(5) drops 2, and a target already reached
// returns true without reading.
bool TextReaderRun::SkipTo(int32_t rows) {
  while (lines.rows < rows)
    if (SkipTextLine(lines) <= 0) return false;
  return true;
}
