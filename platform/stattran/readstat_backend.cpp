// SPSS, Stata and SAS files through ReadStat; the parser is picked by the
// file's first bytes, never by its name.
#include <readstat.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "stattran.h"
#include "table.h"

namespace stattran {
namespace {

enum class Parser { None, Sav, Por, Dta, Sas7bdat, Xport };

bool StartsWith(const unsigned char* head, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(head, magic, n) == 0;
}

bool Contains(const unsigned char* head, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i + n <= size; ++i)
    if (std::memcmp(head + i, text, n) == 0) return true;
  return false;
}

Parser Detect(int code, const unsigned char* head, size_t size) {
  static const unsigned char kSas7bdat[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                              0,    0xc2, 0xea, 0x81, 0x60, 0xb3, 0x14, 0x11, 0xcf, 0xbd, 0x92,
                                              0x08, 0x00, 0x09, 0xc7, 0x31, 0x8c, 0x18, 0x1f, 0x10, 0x11};
  switch (code) {
    case ST_SPSS:
      if (StartsWith(head, size, "$FL2", 4) || StartsWith(head, size, "$FL3", 4)) return Parser::Sav;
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
  for (const char* p = format ? format : ""; *p; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.') break;
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  return word;
}

bool IsDateFormat(Parser parser, const char* format) {
  const std::string word = FormatWord(format);
  if (parser == Parser::Sav || parser == Parser::Por)
    return word == "DATE" || word == "ADATE" || word == "EDATE" || word == "JDATE" || word == "SDATE";
  if (parser == Parser::Dta) {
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

struct Reader {
  Parser parser;
  Table* table;
};

int OnVariable(int, readstat_variable_t* variable, const char*, void* ctx) {
  auto* r = static_cast<Reader*>(ctx);
  Column c;
  c.name = readstat_variable_get_name(variable) ? readstat_variable_get_name(variable) : "";
  if (readstat_variable_get_type_class(variable) == READSTAT_TYPE_CLASS_STRING)
    c.type = ST_TEXT;
  else if (IsDateFormat(r->parser, readstat_variable_get_format(variable)))
    c.type = ST_DATE;
  r->table->columns.push_back(std::move(c));
  return READSTAT_HANDLER_OK;
}

int32_t ToDays(Parser parser, double value) {
  double days = value;
  // SPSS keeps seconds from 1582-10-14, 137775 days before 1960-01-01.
  if (parser == Parser::Sav || parser == Parser::Por) days = std::floor(value / 86400.0) - 137775.0;
  if (!std::isfinite(days) || std::fabs(days) > 1e8) return kInvalidDate;
  return static_cast<int32_t>(std::floor(days));
}

int OnValue(int row, readstat_variable_t* variable, readstat_value_t value, void* ctx) {
  auto* r = static_cast<Reader*>(ctx);
  const int index = readstat_variable_get_index(variable);
  if (row < 0 || index < 0 || index >= static_cast<int>(r->table->columns.size())) return READSTAT_HANDLER_ABORT;
  r->table->Grow(row);
  Column& c = r->table->columns[index];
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

int ReadStatOpen(int code, const char* path, const unsigned char* head, size_t headSize, Table* table) {
  const Parser parser = Detect(code, head, headSize);
  if (parser == Parser::None) return ST_WRONGTYPE;
  readstat_parser_t* p = readstat_parser_init();
  if (!p) return ST_CANNOTOPEN;
  readstat_set_variable_handler(p, OnVariable);
  readstat_set_value_handler(p, OnValue);
  Reader reader{parser, table};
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
