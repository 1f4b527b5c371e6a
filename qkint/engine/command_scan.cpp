/*
 * Turns command texts into tokens, tokens into strings, and token positions back into script
 * positions. SCANSTRING walks a text once and records each token as a pair of pointers into it, so
 * the text has to outlive the matrix. BASESUBSTR copies one such pair out and decodes its escapes;
 * GetScanToken builds on that and either strips the quotes or replaces "*name" by a variable's
 * value. LINECOLVALUES takes a pointer into the text and finds its line and column from a matrix
 * split at line ends.
 */
#include "engine/command_scan.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/call_frame.h"
#include "engine/code_unit.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "engine/value_text.h"
#include "qkutl.h"

namespace {

// The table holds addresses, not indexes, so it must be linked again whenever the cells move or
// cols changes. Cells and cols must already be set.
void LinkRows(CHARPMAT* matrix, int32_t rows) {
  for (int32_t i = 0; i < rows; ++i) matrix->row[i] = matrix->cells + size_t(i) * size_t(matrix->cols);
}

// Bytes of n pointers, or 0 when that does not fit the allocator's 32 bits.
uint32_t PointerBytes(uint64_t n) {
  uint64_t bytes = n * sizeof(void*);
  return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

void ReportNoMemory() { UtlReportMessage(20046, "", kUtlNoPosition, kUtlNoPosition); }

// What each character is in one scan's sets, looked up once per character.
class CharacterClasses {
 public:
  // A character can carry several marks at once: in kBlockCommandSets "=" is both a separator and
  // a token of its own.
  explicit CharacterClasses(const ScanSets& sets) {
    Mark(sets.separators, kSeparator);
    Mark(sets.standalone, kStandalone);
    Mark(sets.kept, kKept);
    Mark(sets.closers, kCloser);
    // The first place of a character counts, as a search of the set would find it.
    for (int i = static_cast<int>(std::strlen(sets.openers)); i-- > 0;)
      opener_[static_cast<unsigned char>(sets.openers[i])] = static_cast<uint8_t>(i + 1);
  }
  bool Separator(char c) const { return Has(c, kSeparator); }
  bool Standalone(char c) const { return Has(c, kStandalone); }
  bool Kept(char c) const { return Has(c, kKept); }
  bool Closer(char c) const { return Has(c, kCloser); }
  int Opener(char c) const { return opener_[static_cast<unsigned char>(c)]; }  // 1-based, 0 none

 private:
  static constexpr uint8_t kSeparator = 1, kStandalone = 2, kKept = 4, kCloser = 8;
  // The index goes through unsigned char because a plain char above 127 may be negative and would
  // land before the table.
  void Mark(const char* set, uint8_t bit) {
    for (; *set; ++set) flags_[static_cast<unsigned char>(*set)] |= bit;
  }
  bool Has(char c, uint8_t bit) const { return (flags_[static_cast<unsigned char>(c)] & bit) != 0; }
  uint8_t flags_[256] = {};
  uint8_t opener_[256] = {};
};

// The terminator also gives -1, which keeps ReadTextEscape from reading digits past the end of the
// text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The token list being built in the matrix's cells, two per token; k is
// the index of the last token started. The rows are linked once, at the
// end, so growing touches the cells alone.
class TokenRows {
 public:
  TokenRows(CHARPMAT* matrix, int32_t step)
      : matrix_(matrix), capacity_(matrix->rows), step_(step < 1 ? 1 : step) {}
  // Grows by the larger of the capacity and the step: 10 goes to 20 and 40, while a reused matrix
  // of 1 row with step 50 goes to 51. The matrix gets the new block at once, so a later failure
  // frees the right one; its row table stays stale until Finish. New cells need no clearing, since
  // both of a token's cells are written here.
  bool Start(const char* at) {
    if (k_ + 1 >= capacity_) {
      int32_t capacity = capacity_ + (capacity_ > step_ ? capacity_ : step_);
      uint32_t bytes = PointerBytes(uint64_t(capacity) * 2);
      void* cells = matrix_->cells;
      if (!bytes || UtlReallocByRef(&cells, bytes)) {
        ReportNoMemory();
        return false;
      }
      matrix_->cells = static_cast<const char**>(cells);
      capacity_ = capacity;
    }
    ++k_;
    matrix_->cells[2 * size_t(k_)] = at;
    matrix_->cells[2 * size_t(k_) + 1] = nullptr;
    return true;
  }
  void End(const char* at) { matrix_->cells[2 * size_t(k_) + 1] = at; }
  bool Single(const char* at) {
    if (!Start(at)) return false;
    End(at);
    return true;
  }
  int32_t Count() const { return k_ + 1; }
  // Cuts the matrix to the tokens and links its rows; false after 20046.
  bool Finish() {
    // Needs at least one token, which SCANSTRING checks first. Failing to shrink the cells is
    // harmless because the larger block still holds every token, but the row table may have to
    // grow, so its failure ends the scan.
    int32_t rows = Count();
    void* cells = matrix_->cells;
    if (UtlReallocByRef(&cells, PointerBytes(uint64_t(rows) * 2)) == 0) matrix_->cells = static_cast<const char**>(cells);
    void* table = matrix_->row;
    if (UtlReallocByRef(&table, PointerBytes(uint64_t(rows)))) {
      ReportNoMemory();
      return false;
    }
    matrix_->row = static_cast<const char***>(table);
    matrix_->rows = rows;
    LinkRows(matrix_, rows);
    return true;
  }

 private:
  CHARPMAT* matrix_;
  int32_t capacity_;
  int32_t step_;
  int32_t k_ = -1;
};

// True when the character before token i is a double quote that is not the
// previous token's own.
bool QuotedBefore(const CHARPMAT* matrix, int32_t i) {
  const char* first = matrix->row[i][0];
  if (!matrix->text || first <= matrix->text || first[-1] != '"') return false;
  return i == 0 || !matrix->row[i - 1][1] || matrix->row[i - 1][1] < first - 1;
}

}  // namespace

// ---------------------------------------------------------------- matrices

CHARPMAT* NewCHARPMAT(int32_t rows, int32_t cols) {
  if (rows < 1) rows = 1;
  if (cols < 1) cols = 1;
  // The header is zeroed so that the failure branch sees null for whatever was not allocated. The
  // row table needs no zeroing, as LinkRows fills it completely.
  auto* matrix = static_cast<CHARPMAT*>(UtlAllocZeroed(sizeof(CHARPMAT)));
  uint32_t rowBytes = PointerBytes(uint64_t(rows));
  uint32_t cellBytes = PointerBytes(uint64_t(rows) * uint64_t(cols));
  if (matrix && rowBytes && cellBytes) {
    matrix->row = static_cast<const char***>(UtlAlloc(rowBytes));
    matrix->cells = matrix->row ? static_cast<const char**>(UtlAllocZeroed(cellBytes)) : nullptr;
  }
  if (!matrix || !matrix->cells) {
    DELETECHARPMAT(matrix);
    ReportNoMemory();
    return nullptr;
  }
  matrix->rows = rows;
  matrix->cols = cols;
  LinkRows(matrix, rows);
  return matrix;
}

int ResizeCHARPMAT(CHARPMAT* matrix, int32_t rows, int32_t cols) {
  if (rows < 1) rows = 1;
  if (cols < 1) cols = 1;
  uint32_t rowBytes = PointerBytes(uint64_t(rows));
  uint32_t cellBytes = PointerBytes(uint64_t(rows) * uint64_t(cols));
  if (!rowBytes || !cellBytes) {
    ReportNoMemory();
    return 1;
  }
  if (cols != matrix->cols) {
    // The cells move to their new places in a new block.
    auto* cells = static_cast<const char**>(UtlAllocZeroed(cellBytes));
    if (!cells) {
      ReportNoMemory();
      return 1;
    }
    // The old cells are read through the old row table, so they can be freed only after this copy.
    // Cells outside the kept rows and columns are null from the zeroed block.
    int32_t keepRows = rows < matrix->rows ? rows : matrix->rows;
    int32_t keepCols = cols < matrix->cols ? cols : matrix->cols;
    for (int32_t i = 0; i < keepRows; ++i)
      std::memcpy(cells + size_t(i) * size_t(cols), matrix->row[i], size_t(keepCols) * sizeof(void*));
    UtlFree(matrix->cells);
    matrix->cells = cells;
    matrix->cols = cols;
  } else {
    void* cells = matrix->cells;
    if (UtlReallocByRef(&cells, cellBytes)) {
      ReportNoMemory();
      return 1;
    }
    matrix->cells = static_cast<const char**>(cells);
    // Reallocation does not clear what it adds, and callers count on new cells being null.
    if (rows > matrix->rows)
      std::memset(matrix->cells + size_t(matrix->rows) * size_t(cols), 0,
                  size_t(rows - matrix->rows) * size_t(cols) * sizeof(void*));
  }
  void* table = matrix->row;
  if (UtlReallocByRef(&table, rowBytes)) {
    // The rows that both sizes have stay usable on the moved cells.
    if (rows < matrix->rows) matrix->rows = rows;
    LinkRows(matrix, matrix->rows);
    ReportNoMemory();
    return 1;
  }
  matrix->row = static_cast<const char***>(table);
  matrix->rows = rows;
  LinkRows(matrix, rows);
  return 0;
}

void DELETECHARPMAT(CHARPMAT* matrix) {
  if (!matrix) return;
  UtlFree(matrix->cells);
  UtlFree(matrix->row);
  UtlFree(matrix);
}

// ---------------------------------------------------------------- scanning

int ReadTextEscape(const char* escape, const char** end, bool report) {
  *end = escape;
  // A character that is no escape is its own last character, so a caller can set its pointer to
  // *end in either case and step on by one.
  if (escape[0] != '\\') return static_cast<unsigned char>(escape[0]);
  switch (escape[1]) {
    case '"':
    case '\\':
      *end = escape + 1;
      return static_cast<unsigned char>(escape[1]);
    case 'a': *end = escape + 1; return 7;
    case 'b': *end = escape + 1; return 8;
    case 'f': *end = escape + 1; return 12;
    case 'n': *end = escape + 1; return 10;
    case 'r': *end = escape + 1; return 13;
    case 't': *end = escape + 1; return 9;
    case 'v': *end = escape + 1; return 11;
    // Takes at most two digits: "\x41" gives 65 with *end on the 1, and "\x414" leaves the last 4
    // as text. A value of 0 is never returned, since it would end the string being built.
    case 'x': {
      int value = 0;
      int digits = 0;
      while (digits < 2 && HexValue(escape[2 + digits]) >= 0) value = value * 16 + HexValue(escape[2 + digits++]);
      *end = escape + 1 + digits;
      if (value >= 1) return value;
      if (report) UtlReportMessage(49, std::string_view(escape, size_t(2 + digits)));
      return 'x';
    }
    default:
      // Unknown escapes keep their backslash, as string literals do, so
      // "C:\data" keeps its d.
      return '\\';
  }
}

// One pass with a small state: the open group, whether a token is open, and whether the place is
// inside double quotes. With kBlockCommandSets, "a={b c}" gives four tokens: "a", "=", "{" and "b
// c"; the closing brace is neither kept nor standalone and only ends the last one.
CHARPMAT* SCANSTRING(CHARPMAT* matrix, const char* text, const ScanSets& sets, int32_t step, int* error,
                     int* message) {
  *message = 0;
  // Frees a matrix the caller passed in as well, so after any error the caller must drop its
  // pointer to it.
  auto fail = [&](int code, int number) -> CHARPMAT* {
    DELETECHARPMAT(matrix);
    *error = code;
    *message = number;
    return nullptr;
  };
  if (!text || !*text) return fail(kScanNoToken, 61);
  // Closers are looked up by the opener's place, so equal lengths keep that index in range.
  if (std::strlen(sets.openers) != std::strlen(sets.closers)) return fail(kScanGroupMismatch, 58);
  if (matrix) {
    // The resize has already reported 20046; message 0 keeps ScanStringReport from reporting a
    // second time.
    if (matrix->cols != 2 && ResizeCHARPMAT(matrix, matrix->rows, 2)) return fail(kScanNoMemory, 0);
    for (int32_t i = 0; i < matrix->rows; ++i) matrix->row[i][1] = nullptr;
  } else if (!(matrix = NewCHARPMAT(step, 2))) {
    *error = kScanNoMemory;
    return nullptr;
  }
  matrix->text = text;

  CharacterClasses classes(sets);
  TokenRows tokens(matrix, step);
  const char* p = text;
  const char* previous = text;
  bool inToken = false;
  bool inQuotes = false;
  // The 1-based place of the open group's opener, 0 outside groups. Groups do not nest: inside
  // one, only its own closer counts, and separators and other openers are plain text.
  int group = 0;
  for (;; previous = p, ++p) {
    char c = *p;
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (inQuotes && c == '\\') {
      const char* end = p;
      c = static_cast<char>(ReadTextEscape(p, &end, false));
      p = end;
      // An escaped quote neither flips the quotes nor closes a group: the
      // character after it is examined in its place.
      if (c == '"' && end[0] == '"') c = *++p;
    }
    if (c == 0) break;

    bool grown = true;
    if (group != 0) {
      // Tested before the openers because a double quote can be both, and the second one must
      // close the group. For "{}" the token starts after the brace and ends on it, which is the
      // empty token, last one before first.
      if (c == sets.closers[group - 1]) {
        if (classes.Kept(c)) {
          tokens.End(p);
        } else {
          tokens.End(previous);
          if (classes.Standalone(c)) grown = tokens.Single(p);
        }
        group = 0;
        inToken = false;
      }
    } else if (int opener = classes.Opener(c)) {
      // An opener also ends a token it touches, so "a{b}" splits without a separator.
      if (inToken) tokens.End(previous);
      if (classes.Kept(c))
        grown = tokens.Start(p);
      else if (classes.Standalone(c))
        grown = tokens.Single(p) && tokens.Start(p + 1);
      else
        grown = tokens.Start(p + 1);
      group = opener;
      inToken = true;
    } else if (classes.Separator(c)) {
      if (inToken) tokens.End(previous);
      inToken = false;
      if (classes.Standalone(c)) grown = tokens.Single(p);
    } else if (classes.Closer(c)) {
      return fail(kScanStrayCloser, 60);
    } else if (!inToken) {
      grown = tokens.Start(p);
      inToken = true;
    }
    if (!grown) return fail(kScanNoMemory, 0);

    // Jumps to the closing quote so that separators between are not seen: with kSpecificationSets,
    // "a b",c gives two tokens, the first with its quotes still on.
    if (sets.quote != 0 && c == sets.quote) {
      if (p[1] == sets.quote) {
        ++p;
      } else {
        const char* close = std::strchr(p + 1, sets.quote);
        if (!close) return fail(kScanNotClosed, 59);
        p = close;
      }
      // The closing quote was passed over unexamined; it still ends the
      // quoted part.
      if (sets.quote == '"') inQuotes = !inQuotes;
    }
  }
  // The open group is tested first, since its token has a start but no end yet.
  if (group != 0) return fail(kScanNotClosed, 59);
  if (tokens.Count() == 0) return fail(kScanNoToken, 61);
  // Here p is on the terminator, so the last token ends one before it.
  if (inToken) tokens.End(p - 1);
  if (!tokens.Finish()) return fail(kScanNoMemory, 0);
  *error = 0;
  return matrix;
}

CHARPMAT* ScanStringReport(CHARPMAT* matrix, const char* text, const ScanSets& sets, int32_t step, int* error,
                           int line, int column) {
  int message = 0;
  CHARPMAT* result = SCANSTRING(matrix, text, sets, step, error, &message);
  if (message != 0) UtlReportMessage(message, text ? text : "", line, column);
  return result;
}

// ---------------------------------------------------------------- tokens

char* BASESUBSTR(int32_t i, const CHARPMAT* matrix, int* error) {
  if (!matrix || matrix->cols != 2 || i < 0 || i >= matrix->rows) {
    *error = kSubstrBadIndex;
    return nullptr;
  }
  const char* first = matrix->row[i][0];
  const char* last = matrix->row[i][1];
  // An end one before the start is a valid empty token; anything earlier, or an end never set, is
  // refused.
  if (!first || !last || last < first - 1) {
    *error = kSubstrBadToken;
    return nullptr;
  }
  // Decoding never lengthens the text, so the token's own length plus the terminator is enough;
  // "ab" gets 4 bytes, an empty token 2.
  auto* out = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(last - first + 3)));
  if (!out) {
    *error = kSubstrNoMemory;
    return nullptr;
  }
  bool inside = *first == '"' || QuotedBefore(matrix, i);
  size_t n = 0;
  for (const char* q = first; q <= last && *q; ++q) {
    char c = *q;
    if (inside && c == '\\') {
      const char* end = q;
      c = static_cast<char>(ReadTextEscape(q, &end, true));
      // An escape may reach past the token's last character; the cap keeps the loop within the
      // token.
      q = end < last ? end : last;
    }
    out[n++] = c;
    // Looks one character ahead, so the state is already right when the next character is
    // examined.
    if (q[1] == '"') inside = !inside;
  }
  out[n] = '\0';
  return out;
}

char* GetScanToken(int32_t i, const CHARPMAT* matrix, int* flag) {
  int error = 0;
  char* token = BASESUBSTR(i, matrix, &error);
  if (!token) return nullptr;
  if (token[0] == '"') {
    const char* close = std::strchr(token + 1, '"');
    size_t length = close ? size_t(close - token - 1) : std::strlen(token + 1);
    std::memmove(token, token + 1, length);
    token[length] = '\0';
    return token;
  }
  // Only unquoted tokens get here, so a quoted "*name" stays literal. After an error the token is
  // still returned as written, and the flag is only ever set, so one flag can serve several
  // tokens.
  if (TESTFORINDIRECTION(&token, &error) == -1) {
    UtlReportMessage(error, token, kUtlNoPosition, kUtlNoPosition);
    if (flag) *flag = 1;
  }
  return token;
}

// ---------------------------------------------------------------- indirection

int ResolveIndirection(const char* text, std::string* value, size_t size, int* error) {
  value->clear();
  if (!text || text[0] != '*') return 1;
  // A unit that was copied but not prepared has no variables to read yet.
  CodeUnit* unit = CurrentUnit();
  if (unit && !unit->inUse) return 1;
  std::string current = text;
  std::vector<std::string> seen;
  // A text with a blank, comma, tab or period is taken as plain text even after a star, and ends
  // the chain as its value.
  while (current[0] == '*' && current.find_first_of(" ,\t.") == std::string::npos) {
    std::string next;
    int readError = 0;
    if (!FormatReferenceValue(&next, size, current.c_str(), &readError)) {
      if (readError == 0) break;
      value->clear();
      *error = readError;
      return -1;
    }
    // A chain that comes back to a name, or runs on too long, would never end.
    std::string name = current.substr(1);
    bool again = false;
    // "*a" holding "*b" holding "*a" stops when a comes up the second time. The depth limit allows
    // ten replacements and fails on the eleventh.
    for (const std::string& earlier : seen) again = again || NameCompare(earlier.c_str(), name.c_str()) == 0;
    if (again || seen.size() == size_t(kIndirectionDepth)) {
      value->clear();
      *error = 75;
      return -1;
    }
    seen.push_back(std::move(name));
    current = next;
    *value = std::move(next);
  }
  return 1;
}

int TESTFORINDIRECTION(char** text, int* error) {
  std::string value;
  if (ResolveIndirection(*text, &value, 260, error) == -1) return -1;
  // An empty value leaves the text as it was, star included.
  if (value.empty()) return 1;
  char* copy = CopyText(value);
  if (!copy) {
    *error = 45504;
    return -1;
  }
  // Freed only once the copy exists, so on every error the caller still owns a valid text.
  UtlFree(*text);
  *text = copy;
  return 1;
}

int GetDataSheetByName(char** text, int* error) {
  // A chain that fails leaves the name as written; GetScanToken has
  // reported it when the name came through there.
  int indirection = 0;
  TESTFORINDIRECTION(text, &indirection);
  int sheet = FindOrLoadDataSheet(*text);
  if (sheet < 0) *error = sheet;
  return sheet;
}

// ---------------------------------------------------------------- positions

int LINECOLVALUES(const CHARPMAT* lines, const char* position, const char* textStart, int startColumn, int* line) {
  // Leaves *line untouched when it fails.
  if (!lines || lines->rows < 1 || !lines->row[0][0] || position < lines->row[0][0]) return -1;
  // The last line whose first character is at or before the position.
  int32_t low = 0;
  int32_t high = lines->rows - 1;
  while (low < high) {
    // Rounds up because low moves to mid itself: with low 0 and high 1, rounding down would give
    // mid 0 forever.
    int32_t mid = low + (high - low + 1) / 2;
    if (lines->row[mid][0] && lines->row[mid][0] <= position)
      low = mid;
    else
      high = mid - 1;
  }
  // Blank lines make no rows: the line ends between the rows count them.
  auto lineEnds = [](const char* from, const char* to) {
    return from < to ? static_cast<int>(std::count(from, to, '\n')) : 0;
  };
  int index = lineEnds(textStart, lines->row[0][0]);
  // Counts from just after one row's last character to the next row's first. For "a\n\nb" that
  // span holds two line ends, so b has index 2.
  for (int32_t j = 1; j <= low; ++j) index += lineEnds(lines->row[j - 1][1] + 1, lines->row[j][0]);
  *line += index;
  if (index > 0) return static_cast<int>(position - lines->row[low][0]) + 1;
  // A text whose place in the script is not known has no first-line column.
  if (startColumn < 0) return kUtlNoPosition;
  return startColumn + static_cast<int>(position - textStart);
}
