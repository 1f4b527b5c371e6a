// The attribute catalogue: the rows of attribute_catalogue.inc and the text
// tables of attribute_texts.inc, looked up by id, keyword and value set.
//
// Stream forms of the value types (little-endian, after the 16-bit id):
//
//   Int16       4 bytes: the value sign-extended; loading keeps the low 16 bits
//   Int32       4 bytes
//   Float       4 bytes
//   GraphValue  16-bit code, then the 4-byte float             (6 bytes)
//   CountCode   16-bit code, then the count as 4 bytes          (6 bytes)
//   Decimals    16-bit count, then 16-bit code, its 4 bytes     (4 bytes)
//   Spacing     16-bit code, then the two floats               (10 bytes)
//   Point       the two floats                                  (8 bytes)
//   Units       the float, then the 16-bit unit code            (6 bytes)
//   Text        an archive string
//   Colors      16 colours of 4 bytes                          (64 bytes)
//   Faces       four archive strings
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "catalogue_internal.h"
#include "qkcmd.h"

namespace {

// ---------------------------------------------------------------- text tables

enum TableId : int {
  // Zero means no table. A catalogue row that names None as its table pastes to this value, and
  // the lookups below treat 0 as not found.
  kTableNone = 0,
// attribute_texts.inc is included three times with other macros: here for the numbers, then for
// the texts, then for the names. All three follow the file's order, so numbers and entries stay in
// step.
#define QK_TABLE(name, valueSet) kTable##name,
#define QK_TEXT(name, value, text, synonym)
#include "attribute_texts.inc"
#undef QK_TABLE
#undef QK_TEXT
  // One past the last table, and so also the size of arrays indexed by table number.
  kTableEnd
};

struct TextRow {
  int table;
  CmdTableText text;
};

// One flat list for all tables; each row carries its table number, and TableTexts sorts them out.
const TextRow kTexts[] = {
#define QK_TABLE(name, valueSet)
#define QK_TEXT(name, value, text, synonym) {kTable##name, {value, text, synonym != 0}},
#include "attribute_texts.inc"
#undef QK_TABLE
#undef QK_TEXT
};

struct TableInfo {
  const char* name;
  const char* valueSet;
};

// The blank first entry stands for kTableNone, so that kTables[t] is the table numbered t.
const TableInfo kTables[] = {
    {"", ""},
#define QK_TABLE(name, valueSet) {#name, valueSet},
#define QK_TEXT(name, value, text, synonym)
#include "attribute_texts.inc"
#undef QK_TABLE
#undef QK_TEXT
};

// The texts of each table, in the order the file gives them.
struct TableTexts {
  std::vector<CmdTableText> texts[kTableEnd];
  TableTexts() {
    // Appending keeps the file's order within each table.
    for (const TextRow& row : kTexts) texts[row.table].push_back(row.text);
  }
};

const TableTexts& Texts() {
  // Built at the first call and constant afterwards, which is why CmdGetTableTexts can hand out
  // pointers into the lists.
  static const TableTexts texts;
  return texts;
}

// ---------------------------------------------------------------- rows

#define ATTR CmdAttrKind::Attribute
// These short names serve only the rows of attribute_catalogue.inc. They are undefined right after
// it, because words like TEXT or POINT would otherwise be replaced in the code that follows.
#define PARAM CmdAttrKind::Parameter
#define GROUP CmdAttrKind::Group
#define I16 CmdValueType::Int16
#define I32 CmdValueType::Int32
#define F32 CmdValueType::Float
#define GV CmdValueType::GraphValue
#define CC CmdValueType::CountCode
#define DEC CmdValueType::Decimals
#define SPC CmdValueType::Spacing
#define PT CmdValueType::Point
#define TXT CmdValueType::Text
#define UNITS CmdValueType::Units
#define COLORS CmdValueType::Colors
#define FACES CmdValueType::Faces
#define NONE CmdValueType::None
#define NUM CmdTextForm::Number
#define ENUM CmdTextForm::Enumeration
#define COLOR CmdTextForm::Color
#define TEXT CmdTextForm::Text
#define POINT CmdTextForm::Point
#define CODED CmdTextForm::Coded
#define RECORD CmdTextForm::Record
#define REQ kCmdAttrRequired
#define SYN kCmdAttrSynonym
#define OLD kCmdAttrNoLongerUsed
// default: value, second value, code, text
#define D(a) a, 0, 0, ""
// Every default form expands to the same four initialisers: DC(1.5, 2) gives 1.5, 0, 2, "" and
// DP(3, 4) gives 3, 4, 0, "". Inside QK_ATTR each form counts as one argument, since its commas
// appear only on expansion.
#define DC(a, code) a, 0, code, ""
#define DP(x, y) x, y, 0, ""
#define DS(a, b, code) a, b, code, ""
#define DT(text) 0, 0, 0, text
// Three initialisers, the flag first: R(0, 5) gives true, 0, 5, and NR fills the same places for a
// row without a range.
#define R(low, high) true, low, high
#define NR false, 0, 0

// The initialisers are positional, so their order has to match the fields of CmdAttributeRow.
const CmdAttributeRow kRows[] = {
#define QK_ATTR(id, keyword, kind, type, form, table, def, range, flags, members, meaning) \
  {id, keyword, kind, type, form, kTable##table, def, range, flags, members, meaning},
#include "attribute_catalogue.inc"
#undef QK_ATTR
};

#undef ATTR
#undef PARAM
#undef GROUP
#undef I16
#undef I32
#undef F32
#undef GV
#undef CC
#undef DEC
#undef SPC
#undef PT
#undef TXT
#undef UNITS
#undef COLORS
#undef FACES
#undef NONE
#undef NUM
#undef ENUM
#undef COLOR
#undef TEXT
#undef POINT
#undef CODED
#undef RECORD
#undef REQ
#undef SYN
#undef OLD
#undef D
#undef DC
#undef DP
#undef DS
#undef DT
#undef R
#undef NR

constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

// Equal neighbours fail too, so a duplicate id sends CmdFindAttribute to its linear search, which
// returns the first such row.
bool RowsSorted() {
  for (int i = 1; i < kRowCount; ++i)
    if (kRows[i - 1].id >= kRows[i].id) return false;
  return true;
}

struct KeywordIndex {
  std::map<std::string, const CmdAttributeRow*> byKeyword;
  KeywordIndex() {
    // emplace does not overwrite: when two keywords fold to the same text, the earlier row keeps
    // it. The pointers stay good because kRows is static.
    for (const CmdAttributeRow& row : kRows) byKeyword.emplace(CmdFoldCase(row.keyword), &row);
  }
};

const KeywordIndex& Keywords() {
  static const KeywordIndex index;
  return index;
}

void ExpandInto(uint16_t id, std::vector<uint16_t>* out, int depth) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  // The depth limit ends groups that contain each other: the first group has depth 0, and nesting
  // is followed through depth 8.
  if (!row || row->kind != CmdAttrKind::Group || depth > 8) return;
  const char* p = row->members;
  while (*p) {
    char* end = nullptr;
    long member = std::strtol(p, &end, 10);
    // strtol skips leading blanks and leaves end at p when no number follows. This ends the loop
    // on trailing blanks or on other text instead of spinning.
    if (end == p) break;
    p = end;
    const CmdAttributeRow* m = CmdFindAttribute(static_cast<uint16_t>(member));
    if (m && m->kind == CmdAttrKind::Group)
      ExpandInto(m->id, out, depth + 1);
    else if (std::find(out->begin(), out->end(), member) == out->end())
      out->push_back(static_cast<uint16_t>(member));
  }
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

std::string CmdFoldCase(std::string_view text) {
  std::string folded(text);
  // Only A to Z change, whatever the locale; bytes beyond ASCII stay as they are.
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// Folds like CmdFoldCase but character by character, without building two strings. The two must
// agree, or keyword and value set lookups would differ.
bool CmdEqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

// ---------------------------------------------------------------- rows

int CmdGetAttributeCount() { return kRowCount; }

const CmdAttributeRow* CmdGetAttributeRow(int index) {
  return index >= 0 && index < kRowCount ? &kRows[index] : nullptr;
}

const CmdAttributeRow* CmdFindAttribute(uint16_t id) {
  // The order is checked once, at the first call, and decides between the two searches for good.
  static const bool sorted = RowsSorted();
  if (sorted) {
    const CmdAttributeRow* end = kRows + kRowCount;
    const CmdAttributeRow* row =
        std::lower_bound(kRows, end, id, [](const CmdAttributeRow& r, uint16_t v) { return r.id < v; });
    // lower_bound gives the first row not below the id, which need not be the id: with rows 10 and
    // 20, asking for 15 lands on 20 and must yield null.
    return row != end && row->id == id ? row : nullptr;
  }
  for (const CmdAttributeRow& row : kRows)
    if (row.id == id) return &row;
  return nullptr;
}

const CmdAttributeRow* CmdFindAttributeByKeyword(std::string_view keyword) {
  const auto& index = Keywords().byKeyword;
  auto it = index.find(CmdFoldCase(keyword));
  return it == index.end() ? nullptr : it->second;
}

std::vector<uint16_t> CmdExpandGroup(uint16_t id) {
  std::vector<uint16_t> members;
  // An id that is unknown or no group leaves the list empty.
  ExpandInto(id, &members, 0);
  return members;
}

int CmdStreamSize(CmdValueType type) {
  switch (type) {
    case CmdValueType::Int16:
    case CmdValueType::Int32:
    case CmdValueType::Float:
    case CmdValueType::Decimals:
      return 4;
    case CmdValueType::GraphValue:
    case CmdValueType::CountCode:
    case CmdValueType::Units:
      return 6;
    case CmdValueType::Spacing:
      return 10;
    case CmdValueType::Point:
      return 8;
    case CmdValueType::Colors:
      return 64;
    case CmdValueType::Text:
    case CmdValueType::Faces:
      // The length depends on the strings, so -1 has to be handled before the result is used as a
      // byte count.
      return -1;
    case CmdValueType::None:
      return 0;
  }
  return 0;
}

const char* CmdValueTypeName(CmdValueType type) {
  switch (type) {
    case CmdValueType::Int16: return "int16";
    case CmdValueType::Int32: return "int32";
    case CmdValueType::Float: return "float";
    case CmdValueType::GraphValue: return "float and code";
    case CmdValueType::CountCode: return "count and code";
    case CmdValueType::Decimals: return "decimals and code";
    case CmdValueType::Spacing: return "two floats and code";
    case CmdValueType::Point: return "point";
    case CmdValueType::Text: return "text";
    case CmdValueType::Units: return "units";
    case CmdValueType::Colors: return "16 colours";
    case CmdValueType::Faces: return "4 face names";
    case CmdValueType::None: return "none";
  }
  // Only a value outside the enumerators gets here; the result is still a valid string, not null.
  return "";
}

const char* CmdTextFormName(CmdTextForm form) {
  switch (form) {
    case CmdTextForm::Number: return "number";
    case CmdTextForm::Enumeration: return "enumeration";
    case CmdTextForm::Color: return "colour";
    case CmdTextForm::Text: return "text";
    case CmdTextForm::Point: return "point";
    case CmdTextForm::Coded: return "coded";
    case CmdTextForm::Record: return "record";
  }
  return "";
}

const char* CmdAttrKindName(CmdAttrKind kind) {
  switch (kind) {
    case CmdAttrKind::Attribute: return "attribute";
    case CmdAttrKind::Parameter: return "parameter";
    case CmdAttrKind::Group: return "group";
  }
  return "";
}

// ---------------------------------------------------------------- tables

int CmdGetTextTableCount() { return kTableEnd - 1; }

// Table 0 is refused along with numbers out of range, and both give an empty string.
const char* CmdTextTableName(int table) { return table > 0 && table < kTableEnd ? kTables[table].name : ""; }

const char* CmdTextTableValueSet(int table) {
  return table > 0 && table < kTableEnd ? kTables[table].valueSet : "";
}

int CmdGetTableTexts(int table, const CmdTableText** texts) {
  if (table <= 0 || table >= kTableEnd) {
    // Clears the caller's pointer, so that no earlier table's list is mistaken for this one.
    if (texts) *texts = nullptr;
    return 0;
  }
  const std::vector<CmdTableText>& list = Texts().texts[table];
  // The array belongs to the static tables and must not be freed. It has no end mark; the returned
  // count is its only limit.
  if (texts) *texts = list.data();
  return static_cast<int>(list.size());
}

int CmdFindTextTable(std::string_view valueSet) {
  // An empty name would otherwise match the first table that has no value set.
  if (valueSet.empty()) return 0;
  for (int t = 1; t < kTableEnd; ++t)
    if (CmdEqualsFolded(kTables[t].valueSet, valueSet)) return t;
  return 0;
}

// Needs a table called Colors in attribute_texts.inc; renaming it there stops this from compiling.
int CmdColorTable() { return kTableColors; }
