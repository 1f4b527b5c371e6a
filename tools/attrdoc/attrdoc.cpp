// attrdoc: writes docs/attributes.md from the attribute catalogue.
//
//   attrdoc               the page on standard output
//   attrdoc --check FILE  exit 0 when FILE is the page, else 1 with a note
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "qkcmd.h"

namespace {

// A table cell: pipes escaped, in a code span when asked.
std::string Cell(const std::string& text, bool code = false) {
  // Escaping comes before the code span is added, so a|b with code set becomes `a\|b` and the
  // table row keeps its columns.
  std::string out;
  for (char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  // An empty text stays empty, because two backticks with nothing between them would show as
  // characters in the cell.
  if (code && !out.empty()) out = "`" + out + "`";
  return out;
}

// The value is narrowed to float before formatting, so the page shows a float's digits and not the
// longer tail of a double.
std::string Number(double value) {
  std::string text = CmdFormatFloat(static_cast<float>(value));
  return text;
}

// Chooses the wording by value type: coded types add ", code N" after the number, Spacing and
// Point show both stored numbers, and types without a case of their own take their text from a
// record.
std::string DefaultOf(const CmdAttributeRow& row) {
  switch (row.type) {
    case CmdValueType::None:
      return "";
    case CmdValueType::Text:
      return "\"" + std::string(row.defaultText) + "\"";
    case CmdValueType::GraphValue:
    case CmdValueType::Units:
    case CmdValueType::CountCode:
    case CmdValueType::Decimals:
      return Number(row.defaultValue) + ", code " + std::to_string(row.defaultCode);
    case CmdValueType::Spacing:
      return Number(row.defaultValue) + ", " + Number(row.defaultSecond) + ", code " + std::to_string(row.defaultCode);
    case CmdValueType::Point:
      return Number(row.defaultValue) + ", " + Number(row.defaultSecond);
    case CmdValueType::Colors:
      return "all black";
    case CmdValueType::Faces:
      return "four empty names";
    default: {
      // A newly built record for the id writes its own text, so this wording comes from the same
      // code that writes attribute values.
      CQkAttrValue record(row.id);
      return record.WriteText();
    }
  }
}

// Each name is added with a blank after it and the last blank is removed, so required and synonym
// together give "required synonym" and no flags give an empty cell.
std::string Flags(uint8_t flags) {
  std::string out;
  if (flags & kCmdAttrRequired) out += "required ";
  if (flags & kCmdAttrSynonym) out += "synonym ";
  if (flags & kCmdAttrNoLongerUsed) out += "no longer used ";
  if (!out.empty()) out.pop_back();
  return out;
}

// Builds the whole page in memory, so that main prints and compares the same bytes. The output
// must depend on the catalogue alone; anything that varied from run to run would make --check
// fail.
std::string Page() {
  std::ostringstream out;
  out << "# Attribute catalogue\n\n"
         "Made by `tools/attrdoc` from `platform/qkcmd/attribute_catalogue.inc` and\n"
         "`platform/qkcmd/attribute_texts.inc`; a test fails when this page is stale\n"
         "(`build/bin/attrdoc > docs/attributes.md` renews it).\n\n"
         "Every attribute, parameter and page section of the command model has one\n"
         "row. Kinds: an *attribute* is held by objects; a *parameter* is taken by\n"
         "commands and held by no object (the target's `Name`, and the older command\n"
         "set's parameters, typed as their conversions read them); a *group* is a\n"
         "section of a property page and stands for its members. Keywords are what\n"
         "`Set` commands and the information model call the ids; they compare without\n"
         "regard to case.\n\n"
         "Text forms: numbers in the C locale, floats as the shortest text that reads\n"
         "back; enumerations as the texts of their table (any integer reads as\n"
         "itself; values without a text are written as numbers); colours with\n"
         "negative values as `Transparent`; coded values as the code's text, or the\n"
         "number when the code is 0; points as `x, y` (read `{x, y}`, `*` for a\n"
         "component that is not set). Texts with a blank, comma, `=`, brace or\n"
         "parenthesis are quoted in command texts.\n\n"
         "Stream forms after the 16-bit id: int16 as 4 bytes sign-extended (the low\n"
         "16 bits kept on loading); int32 and float as 4 bytes; float and code as the\n"
         "16-bit code, then the float; count and code as the code, then the count in\n"
         "4 bytes; decimals and code as their 4 bytes; two floats and code as the\n"
         "code, then both floats; a point as its two floats; units as the float,\n"
         "then the unit code; a text as an archive string; 16 colours as 64 bytes;\n"
         "four face names as four archive strings.\n\n";
  out << "## Ids\n\n"
         "| Id | Keyword | Kind | Type | Form | Table | Default | Range | Flags | Members | Meaning |\n"
         "|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (int i = 0; i < CmdGetAttributeCount(); ++i) {
    // The row is used without a null test, so each index below the count must have a row.
    const CmdAttributeRow& row = *CmdGetAttributeRow(i);
    std::string range = row.hasRange ? Number(row.low) + " to " + Number(row.high) : "";
    // Groups leave Type and Form blank, since they stand for their members and hold no value.
    // Keyword and range go in without Cell, so they must not contain a pipe.
    out << "| " << row.id << " | " << row.keyword << " | " << CmdAttrKindName(row.kind) << " | "
        << (row.kind == CmdAttrKind::Group ? "" : CmdValueTypeName(row.type)) << " | "
        << (row.kind == CmdAttrKind::Group ? "" : CmdTextFormName(row.form)) << " | " << CmdTextTableName(row.table)
        << " | " << Cell(DefaultOf(row), true) << " | " << range << " | " << Flags(row.flags) << " | " << row.members
        << " | " << Cell(row.meaning) << " |\n";
  }
  out << "\n## Text tables\n\n"
         "A *synonym* text is read but never written: its value has a text of its\n"
         "own. A table with a value set is offered by that name to the information\n"
         "model.\n\n"
         "| Table | Value set | Value | Text | Synonym |\n|---|---|---|---|---|\n";
  // Tables are numbered from 1, so the loop includes the count itself; starting at 0 would miss
  // the last table.
  for (int t = 1; t <= CmdGetTextTableCount(); ++t) {
    const CmdTableText* texts = nullptr;
    int n = CmdGetTableTexts(t, &texts);
    for (int k = 0; k < n; ++k)
      out << "| " << CmdTextTableName(t) << " | " << CmdTextTableValueSet(t) << " | " << texts[k].value << " | "
          << Cell(texts[k].text, true) << " | " << (texts[k].synonym ? "yes" : "") << " |\n";
  }
  return out.str();
}

}  // namespace

// Ends with 0 for a printed or matching page, 1 for a stale one and 2 for wrong arguments, so a
// calling test can tell a stale page from a bad call.
int main(int argc, char** argv) {
  std::string page = Page();
  if (argc == 1) {
    std::fwrite(page.data(), 1, page.size(), stdout);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) {
    // Opened as binary so that line ends are compared as they are stored, byte for byte.
    std::ifstream in(argv[2], std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading through stream buffer iterators leaves the stream's state alone, so in is false here
    // when the file could not be opened. That case is reported like a stale page.
    if (in && file == page) return 0;
    std::fprintf(stderr, "%s is stale: run attrdoc > %s\n", argv[2], argv[2]);
    return 1;
  }
  std::fprintf(stderr, "usage: attrdoc [--check FILE]\n");
  return 2;
}
