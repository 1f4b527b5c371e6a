// SPSS, Stata and SAS files through ReadStat; the parser is picked by the
// file's first bytes, never by its name.
#include <fcntl.h>
#include <readstat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "stattran.h"
#include "table.h"

namespace stattran {
namespace {

// Picks a ReadStat parser from the file's first bytes and fills a Table through ReadStat's
// callbacks. The variable handler appends a column per variable, and the value handler then finds
// that column by index, so columns must be in place before the first value comes. Reader carries
// the parser kind along because names and dates are treated differently per format. Portable files
// alone go through PortableInput, which corrects the character table's bytes while ReadStat reads
// them.
enum class Parser { None, Sav, Por, Dta, Sas7bdat, Xport };

bool StartsWith(const unsigned char* head, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(head, magic, n) == 0;
}

// The test i + n <= size also covers a head shorter than the text: the loop then never runs, where
// size - n would wrap round.
bool Contains(const unsigned char* head, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i + n <= size; ++i)
    if (std::memcmp(head + i, text, n) == 0) return true;
  return false;
}

// The type code limits which signatures are tried, so a Stata file opened as SPSS gives None.
// ST_SAS covers two formats, told apart here.
Parser Detect(int code, const unsigned char* head, size_t size) {
  static const unsigned char kSas7bdat[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                              0,    0xc2, 0xea, 0x81, 0x60, 0xb3, 0x14, 0x11, 0xcf, 0xbd, 0x92,
                                              0x08, 0x00, 0x09, 0xc7, 0x31, 0x8c, 0x18, 0x1f, 0x10, 0x11};
  switch (code) {
    case ST_SPSS:
      if (StartsWith(head, size, "$FL2", 4) || StartsWith(head, size, "$FL3", 4)) return Parser::Sav;
      // The mark is searched for through the whole head, because a portable file begins with other
      // header text.
      if (Contains(head, size, "SPSSPORT")) return Parser::Por;
      return Parser::None;
    case ST_STATA:
      if (StartsWith(head, size, "<stata_dta>", 11)) return Parser::Dta;
      // Older releases: a version byte, then the byte order 1 or 2.
      if (size >= 4 && head[0] >= 104 && head[0] <= 115 && (head[1] == 1 || head[1] == 2)) return Parser::Dta;
      return Parser::None;
    case ST_SAS:
      if (size >= 32 && std::memcmp(head, kSas7bdat, 32) == 0) return Parser::Sas7bdat;
      if (StartsWith(head, size, "HEADER RECORD*******LIB", 23)) return Parser::Xport;
      return Parser::None;
    default:
      return Parser::None;
  }
}

// The format's name without its widths: "ADATE10" gives "ADATE".
std::string FormatWord(const char* format) {
  std::string word;
  // A null format is read as an empty one. The word ends at the first digit or dot, so "date9."
  // gives "DATE".
  for (const char* p = format ? format : ""; *p; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') break;
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  return word;
}

// SPSS and SAS words must match in full, which keeps "DATETIME20" out: its word is "DATETIME", and
// the value stays a number.
bool IsDateFormat(Parser parser, const char* format) {
  const std::string word = FormatWord(format);
  if (parser == Parser::Sav || parser == Parser::Por)
    return word == "DATE" || word == "ADATE" || word == "EDATE" || word == "JDATE" || word == "SDATE";
  if (parser == Parser::Dta) {
    // Stata formats are matched by prefix in their own case, since display codes may follow:
    // "%tdD_m_Y" is a date, while "%tc" counts milliseconds and stays a number.
    std::string f = format ? format : "";
    return f.rfind("%td", 0) == 0 || f.rfind("%d", 0) == 0 || f.rfind("%-td", 0) == 0;
  }
  static const char* const kSas[] = {"DATE",  "MMDDYY",  "DDMMYY",   "YYMMDD",  "E8601DA", "B8601DA", "WORDDATE",
                                     "WEEKDATE", "JULIAN", "MMDDYYN", "DDMMYYN", "YYMMDDN", "NLDATE", "EURDFDE",
                                     "MONYY",    "YYMON",  "DAY",     "DOWNAME", "MONNAME", "QTR",    "YEAR"};
  for (const char* name : kSas)
    if (word == name) return true;
  return false;
}

// Portable files through our own reads: PSPP fills the unused places of the
// character table with '0' and repeats some characters, and ReadStat lets a
// later place win, so the digits stop being digits. The table handed on keeps
// each byte at its first printable place (64 on) and fills the rest with
// bytes that are not used, so every character means what the writer meant.
class PortableInput {
 public:
  // Header and table sizes count data bytes only, without line ends.
  static constexpr size_t kHeader = 200, kTable = 256, kPrintable = 64;

  static int Open(const char* path, void* ctx) {
    auto* in = static_cast<PortableInput*>(ctx);
    in->fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in->fd_ < 0) return -1;
    // Prepare reads with pread, so the descriptor still stands at offset 0 when ReadStat gets it.
    in->Prepare();
    return in->fd_;
  }
  static int Close(void* ctx) {
    auto* in = static_cast<PortableInput*>(ctx);
    const int result = in->fd_ < 0 ? 0 : ::close(in->fd_);
    // Marks the descriptor as closed, so that a second call closes nothing and returns 0.
    in->fd_ = -1;
    return result;
  }
  static readstat_off_t Seek(readstat_off_t offset, readstat_io_flags_t whence, void* ctx) {
    const int how = whence == READSTAT_SEEK_SET ? SEEK_SET : whence == READSTAT_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return ::lseek(static_cast<PortableInput*>(ctx)->fd_, offset, how);
  }
  static ssize_t Read(void* buf, size_t nbyte, void* ctx) {
    auto* in = static_cast<PortableInput*>(ctx);
    // The position is taken before the read moves it, as it tells which file offsets the buffer
    // will hold.
    const off_t at = ::lseek(in->fd_, 0, SEEK_CUR);
    const ssize_t got = ::read(in->fd_, buf, nbyte);
    // End of file, errors and files without a worked-out table pass through unchanged.
    if (got <= 0 || at < 0 || !in->patched_) return got;
    auto* bytes = static_cast<unsigned char*>(buf);
    // Each table byte that falls inside this read is replaced, so the table may be split over
    // reads of whatever size. A table byte at offset 204 in a read that began at 200 goes to
    // bytes[4].
    for (size_t i = 0; i < kTable; ++i)
      if (in->offsets_[i] >= at && in->offsets_[i] < at + got) bytes[in->offsets_[i] - at] = in->table_[i];
    return got;
  }
  static readstat_error_t Update(long, readstat_progress_handler, void*, void*) { return READSTAT_OK; }

 private:
  // Finds the table's bytes past the header (line ends are not part of the
  // data) and works out the cleaned table.
  void Prepare() {
    // The header and table need 200 + 256 = 456 data bytes; the rest of the buffer leaves room for
    // line ends.
    unsigned char head[1024];
    ssize_t got = ::pread(fd_, head, sizeof head, 0);
    size_t data = 0;
    for (ssize_t i = 0; i < got && data < kHeader + kTable; ++i) {
      if (head[i] == '\n' || head[i] == '\r') continue;
      if (data >= kHeader) {
        // The raw offset is kept because line ends shift it: with lines of 80 characters ended by
        // two bytes, data byte 200 stands at offset 204.
        offsets_[data - kHeader] = i;
        table_[data - kHeader] = head[i];
      }
      ++data;
    }
    if (data < kHeader + kTable) return;  // too short: ReadStat says so itself
    // used goes by byte value, kept by place in the table.
    bool used[256] = {};
    bool kept[kTable] = {};
    // The first place wins: a byte found at places 70 and 200 stays at 70, and 200 gets a filler
    // below.
    for (size_t i = kPrintable; i < kTable; ++i)
      if (!used[table_[i]]) used[table_[i]] = kept[i] = true;
    // Line ends are not data in this format, so one used as a filler would not count as a table
    // place.
    used[static_cast<unsigned char>('\n')] = used[static_cast<unsigned char>('\r')] = true;
    // Only moves forward, since a value below 255 is handed out once at most.
    int spare = 0;
    for (size_t i = 0; i < kTable; ++i) {
      if (kept[i]) continue;
      while (spare < 255 && used[spare]) ++spare;
      table_[i] = static_cast<unsigned char>(spare);  // the last spare byte may repeat: it means nothing
      if (spare < 255) used[spare] = true;
    }
    // Stays false for a file that is too short, and Read then hands on the bytes as they are.
    patched_ = true;
  }

  int fd_ = -1;
  bool patched_ = false;
  // File offset of each table place, line ends included; table_ holds the byte to hand on for the
  // same place.
  off_t offsets_[kTable] = {};
  unsigned char table_[kTable] = {};
};

// The context ReadStat passes back to both handlers. It does not own the table.
struct Reader {
  Parser parser;
  Table* table;
};

// Every variable gets a column, none is skipped, because OnValue uses ReadStat's variable index as
// the column index.
int OnVariable(int, readstat_variable_t* variable, const char*, void* ctx) {
  auto* r = static_cast<Reader*>(ctx);
  Column c;
  c.name = readstat_variable_get_name(variable) ? readstat_variable_get_name(variable) : "";
  // A portable file holds names in capitals whatever case they were given.
  if (r->parser == Parser::Por)
    for (char& ch : c.name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // A string is text whatever its format. What is neither string nor date keeps the type Column
  // starts with, number.
  if (readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_STRING)
    c.type = ST_TEXT;
  else if (IsDateFormat(r->parser, readstat_variable_get_format(variable)))
    c.type = ST_DATE;
  r->table->columns.push_back(std::move(c));
  return READSTAT_HANDLER_OK;
}

// SAS and Stata dates already count days from 1960-01-01. For SPSS, 11903760000 seconds / 86400 =
// 137775, less 137775 gives day 0.
int32_t ToDays(Parser parser, double value) {
  double days = value;
  // SPSS keeps seconds from 1582-10-14, 137775 days before 1960-01-01.
  if (parser == Parser::Sav || parser == Parser::Por) days = std::floor(value / 86400.0) - 137775.0;
  // Must come before the cast, since converting a double that int32_t cannot hold is undefined.
  if (!std::isfinite(days) || std::fabs(days) > 1e8) return kInvalidDate;
  return static_cast<int32_t>(std::floor(days));
}

int OnValue(int row, readstat_variable_t* variable, readstat_value_t value, void* ctx) {
  auto* r = static_cast<Reader*>(ctx);
  const int index = readstat_variable_get_index(variable);
  if (row < 0 || index < 0 || index >= static_cast<int>(r->table->columns.size())) return READSTAT_HANDLER_ABORT;
  // Grows before the missing test, so that a record with nothing but missing values still counts
  // as a row.
  r->table->Grow(row);
  Column& c = r->table->columns[index];
  // Returning early is enough: Grow has already marked the new value missing.
  if (readstat_value_is_missing(value, variable)) return READSTAT_HANDLER_OK;
  if (c.type == ST_TEXT) {
    c.texts[row] = TrimRight(readstat_string_value(value));
  } else {
    const double number = readstat_double_value(value);
    if (std::isnan(number)) return READSTAT_HANDLER_OK;
    if (c.type == ST_DATE)
      c.dates[row] = ToDays(r->parser, number);
    else
      c.numbers[row] = number;
  }
  c.missing[row] = 0;
  return READSTAT_HANDLER_OK;
}

}  // namespace

// A return of 0 does not mean that the parse went well: a failure after opening leaves its message
// in table->error, and ST_READDICT answers -1 for it.
int ReadStatOpen(int code, const char* path, const unsigned char* head, size_t headSize, Table* table) {
  const Parser parser = Detect(code, head, headSize);
  if (parser == Parser::None) return ST_WRONGTYPE;
  readstat_parser_t* p = readstat_parser_init();
  if (!p) return ST_CANNOTOPEN;
  readstat_set_variable_handler(p, OnVariable);
  readstat_set_value_handler(p, OnValue);
  // The handlers get pointers to reader and portable, so both must live until the parse call has
  // returned.
  Reader reader{parser, table};
  PortableInput portable;
  // The handlers go in as a set, since all of them work on the descriptor in portable; the other
  // formats keep ReadStat's own input.
  if (parser == Parser::Por) {
    readstat_set_open_handler(p, PortableInput::Open);
    readstat_set_close_handler(p, PortableInput::Close);
    readstat_set_seek_handler(p, PortableInput::Seek);
    readstat_set_read_handler(p, PortableInput::Read);
    readstat_set_update_handler(p, PortableInput::Update);
    readstat_set_io_ctx(p, &portable);
  }
  readstat_error_t error = READSTAT_OK;
  switch (parser) {
    case Parser::Sav: error = readstat_parse_sav(p, path, &reader); break;
    case Parser::Por: error = readstat_parse_por(p, path, &reader); break;
    case Parser::Dta: error = readstat_parse_dta(p, path, &reader); break;
    case Parser::Sas7bdat: error = readstat_parse_sas7bdat(p, path, &reader); break;
    case Parser::Xport: error = readstat_parse_xport(p, path, &reader); break;
    case Parser::None: break;
  }
  readstat_parser_free(p);
  if (error == READSTAT_ERROR_OPEN) return ST_CANNOTOPEN;
  if (error != READSTAT_OK) table->error = readstat_error_message(error);
  return 0;
}

}  // namespace stattran
