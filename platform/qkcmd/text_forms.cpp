// Text forms of attribute values: numbers in the C locale, enumerations,
// colours, codes, points and texts, read from and written to records.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "catalogue_internal.h"
#include "qkcmd.h"

namespace {

// ---------------------------------------------------------------- numbers

bool ParseLong(std::string_view text, long long* value) {
  text = CmdTrim(text);
  // std::from_chars takes a minus sign but no plus, so one leading plus is dropped first.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // The number must use up the whole text: "12" passes, while "12a" stops at the letter and fails,
  // as does a number too large for long long.
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseInt16(std::string_view text, int16_t* value) {
  long long v = 0;
  // The range is checked before the cast, so 40000 is refused instead of wrapping to -25536, and a
  // refusal leaves *value as it was.
  if (!ParseLong(text, &v) || v < -32768 || v > 32767) return false;
  *value = static_cast<int16_t>(v);
  return true;
}

bool ParseInt32(std::string_view text, int32_t* value) {
  long long v = 0;
  if (!ParseLong(text, &v) || v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool ParseFloat(std::string_view text, float* value) {
  text = CmdTrim(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  float v = 0;
  // std::from_chars ignores the process locale, so the decimal sign is a point everywhere.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Out of range and not-a-number texts are no values.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// A point component: "*" or a value beyond the not-set mark is not set.
bool ParseComponent(std::string_view text, float* value) {
  text = CmdTrim(text);
  if (text == "*") {
    *value = FLT_MAX;
    return true;
  }
  if (!ParseFloat(text, value)) return false;
  // Every not-set number is folded to FLT_MAX, the same value that "*" stores.
  if (*value > kCmdNotSetAbove) *value = FLT_MAX;
  return true;
}

// The counterpart of ParseComponent: what is written as "*" here is read back there as not set.
std::string FormatComponent(float value) { return value > kCmdNotSetAbove ? "*" : CmdFormatFloat(value); }

// "{a, b}" or "a, b".
bool ParsePair(std::string_view text, float* a, float* b) {
  text = CmdTrim(text);
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = CmdTrim(text.substr(1, text.size() - 2));
  // The split is at the first comma. "1, 2, 3" leaves "2, 3" for the second component, which
  // ParseFloat refuses. The first may already be stored by then, so callers pass locals and copy
  // them only on success.
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  return ParseComponent(text.substr(0, comma), a) && ParseComponent(text.substr(comma + 1), b);
}

// ---------------------------------------------------------------- tables

// The value of a text in the table, synonyms included.
bool FindText(int table, std::string_view text, int32_t* value) {
  const CmdTableText* texts = nullptr;
  int n = CmdGetTableTexts(table, &texts);
  std::string_view wanted = CmdTrim(text);
  // The first match in table order wins; without one, *value keeps what it had.
  for (int i = 0; i < n; ++i)
    if (CmdEqualsFolded(CmdTrim(texts[i].text), wanted)) {
      *value = texts[i].value;
      return true;
    }
  return false;
}

// The text written for a value, or null.
const char* TextOf(int table, int32_t value) {
  const CmdTableText* texts = nullptr;
  int n = CmdGetTableTexts(table, &texts);
  // Synonyms are skipped, so a value that can be read from several texts is written with its main
  // one.
  for (int i = 0; i < n; ++i)
    if (!texts[i].synonym && texts[i].value == value) return texts[i].text;
  return nullptr;
}

bool ReadEnumeration(int table, std::string_view text, int16_t* value) {
  int32_t v = 0;
  if (FindText(table, text, &v)) {
    *value = static_cast<int16_t>(v);
    return true;
  }
  // A text the table lacks may still be a plain number, which is how WriteEnumeration writes a
  // value that has no text.
  return ParseInt16(text, value);
}

std::string WriteEnumeration(int table, bool colour, int16_t value) {
  // This comes before the table lookup, so -1 and -3 are both written as "Transparent" and the
  // exact negative number is not kept.
  if (colour && value < 0) return "Transparent";
  if (const char* text = TextOf(table, value)) return text;
  return std::to_string(value);
}

// A code text sets the code and keeps the number.
bool ReadCode(int table, std::string_view text, int16_t* code) {
  int32_t v = 0;
  // Table 0 means the attribute has no table. Failing here is no error yet: ReadText goes on to
  // try the text as a number.
  if (!table || !FindText(table, text, &v)) return false;
  *code = static_cast<int16_t>(v);
  return true;
}

const char* CodeText(int table, int16_t code) { return table ? TextOf(table, code) : nullptr; }

bool ReadRecord(CQkAttrValue& record, std::string_view text) {
  text = CmdTrim(text);
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
  std::vector<CmdToken> tokens;
  if (CmdSplitCommandText(text.substr(1, text.size() - 2), &tokens) != 0) return false;
  if (record.GetKind() == CQkAttrValue::kColors) {
    if (tokens.size() != 16) return false;
    // The colours are gathered in a local, so a bad tenth entry leaves the record with all its old
    // colours.
    CQkColors16 colours;
    for (size_t i = 0; i < 16; ++i) {
      long long v = 0;
      // Colours go up to 0xFFFFFFFF, beyond what int32_t holds, hence the parse as long long.
      if (!ParseLong(tokens[i].text, &v) || v < 0 || v > 0xFFFFFFFFll) return false;
      colours.colors[i] = static_cast<COLORREF>(v);
    }
    record.Colors() = colours;
    return true;
  }
  if (tokens.size() != 4) return false;
  // The count was checked above and unquoting cannot refuse a name, so the four names can be
  // stored directly.
  for (size_t i = 0; i < 4; ++i) record.Faces().names[i] = CmdUnquote(tokens[i].text);
  return true;
}

std::string WriteRecord(CQkAttrValue& record) {
  std::string out = "{";
  if (record.GetKind() == CQkAttrValue::kColors) {
    for (int i = 0; i < 16; ++i) out += (i ? ", " : "") + std::to_string(record.Colors().colors[i]);
  } else {
    // Names are quoted where needed, so a comma inside one is not taken for a separator when the
    // record is read back.
    for (int i = 0; i < 4; ++i) out += (i ? ", " : "") + CmdQuoteValueText(record.Faces().names[i]);
  }
  return out + "}";
}

}  // namespace

// ---------------------------------------------------------------- exported helpers

std::string CmdFormatFloat(float value) {
  char buffer[32];
  // Without a precision, std::to_chars gives the shortest text that reads back as the same float:
  // 0.1f becomes "0.1".
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string CmdQuoteValueText(std::string_view text) {
  // An empty text is quoted too, as it would otherwise leave nothing to read between two
  // separators.
  bool needs = text.empty() || text.find_first_of(" ,={}()\"\t\n") != std::string_view::npos;
  if (!needs) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    // An inner quote is doubled, so a"b is written as "a""b"; CmdUnquote reverses this.
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The result is a view into the caller's characters and must not outlive them. A text of blanks
// alone gives an empty view.
std::string_view CmdTrim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::string CmdUnquote(std::string_view text) {
  std::string_view t = CmdTrim(text);
  // A text without enclosing quotes comes back untrimmed, with its outer blanks.
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return std::string(text);
  std::string out;
  t = t.substr(1, t.size() - 2);
  for (size_t i = 0; i < t.size(); ++i) {
    out += t[i];
    // Skips the second quote of a doubled pair, whose first was just added.
    if (t[i] == '"' && i + 1 < t.size() && t[i + 1] == '"') ++i;
  }
  return out;
}

// ---------------------------------------------------------------- records

int CQkAttrValue::ReadText(std::string_view input) {
  const CmdAttributeRow* row = CmdFindAttribute(id_);
  // This string owns the characters that text points into, so it has to live until the end of the
  // method.
  std::string unquoted = CmdUnquote(input);
  std::string_view text = unquoted;
  int table = row ? row->table : 0;
  // The row's form counts only if its type matches the kind held here; otherwise a short or other
  // value is handled as a plain number.
  CmdTextForm form = row && CmdKindOfType(row->type) == GetKind() ? row->form : CmdTextForm::Number;
  switch (GetKind()) {
    case kShort: {
      int16_t v = 0;
      bool ok = form == CmdTextForm::Enumeration || form == CmdTextForm::Color || table
                    ? ReadEnumeration(table, text, &v)
                    : ParseInt16(text, &v);
      if (!ok) return 0;
      Short() = v;
      return 1;
    }
    case kLong: {
      int32_t v = 0;
      if (!ParseInt32(text, &v)) return 0;
      Long() = v;
      return 1;
    }
    case kFloat: {
      float v = 0;
      if (!ParseFloat(text, &v)) return 0;
      Float() = v;
      return 1;
    }
    case kFloatCode: {
      int16_t code = 0;
      if (ReadCode(table, text, &code)) {
        FloatCode().code = code;
        return 1;
      }
      float v = 0;
      if (!ParseFloat(text, &v)) return 0;
      // A plain number resets the code to 0. WriteText looks at the code first, so an old code
      // with a text would hide the new number.
      FloatCode() = {v, 0};
      return 1;
    }
    case kCountCode: {
      int16_t code = 0;
      if (ReadCode(table, text, &code)) {
        CountCode().code = code;
        return 1;
      }
      int16_t v = 0;
      if (!ParseInt16(text, &v)) return 0;
      CountCode() = {v, 0};
      return 1;
    }
    case kSpacing: {
      int16_t code = 0;
      // The order is code text, then pair, then single number. A single number such as "12" sets
      // first and clears the code but leaves second alone.
      if (ReadCode(table, text, &code)) {
        Spacing().code = code;
        return 1;
      }
      float a = 0, b = 0;
      if (ParsePair(text, &a, &b)) {
        Spacing() = {a, b, 0};
        return 1;
      }
      if (!ParseFloat(text, &a)) return 0;
      Spacing().first = a;
      Spacing().code = 0;
      return 1;
    }
    case kPoint: {
      float x = 0, y = 0;
      if (!ParsePair(text, &x, &y)) return 0;
      Point() = {x, y};
      return 1;
    }
    case kText:
      Text() = unquoted;
      return 1;
    case kColors:
    case kFaces:
      // The raw input is passed on, since ReadRecord unquotes each name by itself.
      return ReadRecord(*this, input) ? 1 : 0;
  }
  return 0;
}

std::string CQkAttrValue::WriteText() const {
  // The accessors are called on a non-const object, so const is cast away; the code below only
  // reads through them.
  auto& self = const_cast<CQkAttrValue&>(*this);
  const CmdAttributeRow* row = CmdFindAttribute(id_);
  int table = row ? row->table : 0;
  CmdTextForm form = row && CmdKindOfType(row->type) == GetKind() ? row->form : CmdTextForm::Number;
  switch (GetKind()) {
    case kShort:
      if (form == CmdTextForm::Enumeration || form == CmdTextForm::Color)
        return WriteEnumeration(table, form == CmdTextForm::Color, self.Short());
      return std::to_string(self.Short());
    case kLong:
      return std::to_string(self.Long());
    case kFloat:
      return CmdFormatFloat(self.Float());
    case kFloatCode:
      // The number is written only when the code has no text, so a value with a named code shows
      // that name alone.
      if (const char* text = CodeText(table, self.FloatCode().code)) return text;
      return CmdFormatFloat(self.FloatCode().value);
    case kCountCode:
      if (const char* text = CodeText(table, self.CountCode().code)) return text;
      return std::to_string(self.CountCode().count);
    case kSpacing:
      if (const char* text = CodeText(table, self.Spacing().code)) return text;
      return FormatComponent(self.Spacing().first) + ", " + FormatComponent(self.Spacing().second);
    case kPoint:
      return FormatComponent(self.Point().x) + ", " + FormatComponent(self.Point().y);
    case kText:
      return self.Text();
    case kColors:
    case kFaces:
      return WriteRecord(self);
  }
  return "";
}
