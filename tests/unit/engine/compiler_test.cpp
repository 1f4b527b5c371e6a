/*
 * Checks what the compiler makes of a script text: its code bytes, its symbol and variable tables,
 * the messages of statements that fail, and what directives change. Tests go through the fixture's
 * Compile, which sets the TypeCheck default, returns null when the text is refused, and keeps the
 * program until TearDown; Run also prepares and runs it. The texts of one test share a context, so
 * globals and options made by one text are still there for the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assembler.h"
#include "engine/compiler.h"
#include "engine/strings.h"
#include "support/message_capture.h"

namespace {

std::string Hex(const CORE_TABLE* code) {
  // Gives two digits for each byte with a blank between, so a failed comparison can be read byte
  // by byte; a null table gives an empty text.
  std::string out;
  for (uint32_t i = 0; code && i < code->count; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", static_cast<const uint8_t*>(code->data)[i]);
    if (!out.empty()) out += ' ';
    out += byte;
  }
  return out;
}

// Compiles texts in the fixture's context with the TypeCheck default given;
// the programs go at the end.
class Compiler : public RunningContext {
 protected:
  void TearDown() override {
    // The programs go first, while the base fixture still has the context they are freed in. The
    // TypeCheck default is set without a context, so it is put back to keep it from reaching the
    // next test.
    for (CodeUnit*& program : programs_) FreeProgram(context_, &program);
    SetTypeCheckSetting(0);
    RunningContext::TearDown();
  }
  // The program, or null when the text did not compile.
  CodeUnit* Compile(const std::string& text, uint8_t mode = 0) {
    SetTypeCheckSetting(mode);
    CodeUnit* program = nullptr;
    CompileString(context_, text.c_str(), &program);
    // A null from a failed compile is kept in the list as well, so the list has one entry for each
    // call.
    programs_.push_back(program);
    ResetRunStop();
    return program;
  }
  // Compiles and runs the text; the messages are kept.
  int Run(const std::string& text) {
    CodeUnit* program = Compile(text);
    // Here -1 stands for a text that did not compile. A program that did compile stays in the list
    // after the run and is freed at the end of the test.
    if (!program) return -1;
    EXPECT_EQ(PrepareProgram(context_, program), 0);
    return RunProgram(context_);
  }

  MessageCapture messages_;
  std::vector<CodeUnit*> programs_;
};

// A result of 0 marks a text that must leave no symbol entry; entry and name are not read then.
struct CodeCase {
  uint8_t mode;
  const char* text;
  const char* code;
  SymbolEntry entry;     // of symbol 0; for kind 0x30 the second value is not compared
  const char* name;      // the called name of a 0x30 entry
  char result;
};

constexpr uint8_t kLate = kSymWord | kSymCount;
// kLate is the kind expected with TypeCheck off, where the result type stays 'U'. kFixed is
// expected with checking on, where the entry names the called function, such as "add", and the
// result type is known.
constexpr uint8_t kFixed = kSymName | kSymOpcode;

TEST_F(Compiler, CodeOfExpressions) {
  // The same kind of sum gives a late entry in mode 0 and a fixed one in mode 1, where a whole
  // number and a float add up to 'f'. The minus of "-1" is a call of "negate" and keeps the type
  // 'l'.
  const CodeCase cases[] = {
      {0, "1 + 2;", "01 00 01 00 00 00 01 00 02 00 00 00 E8 03 11 00", {kLate, 4, 2, 4, 0, {}}, nullptr, 'U'},
      {1, "1 + 2.0;", "01 00 01 00 00 00 02 00 00 00 00 40 E8 03 11 00", {kFixed, 4, 38, 0, 0, {}}, "add", 'f'},
      {1, "7.0 % 2.0;", "02 00 00 00 E0 40 02 00 00 00 00 40 E8 03 11 00", {kFixed, 4, 30, 0, 0, {}}, "mod", 'l'},
      // The letters of a variable-list call travel in the code.
      {1, "_ztest(1, 2.0);", "01 00 01 00 00 00 02 00 00 00 00 40 03 00 6C 66 00 E8 03 11 00",
       {kFixed, 2, 278, 0, 0, {}}, "_ztest", 'F'},
      {1, "getseconds();", "E8 03 11 00", {kFixed, 2, 379, 0, 0, {}}, "getseconds", 'f'},
      {2, "-1;", "01 00 01 00 00 00 E8 03 11 00", {kFixed, 5, 206, 0, 0, {}}, "negate", 'l'},
      {0, "x[2.5];", "20 4E 02 00 00 00 20 40 05 00 01 E8 03 11 00", {kLate, 7, 2, 0, 0, {}}, nullptr, 'U'},
      {0, "++x[1];", "20 4E 01 00 01 00 00 00 E8 03 11 00", {kLate, 7, 2, 10, 0, {}}, nullptr, 'U'},
      {0, "1;\n2;", "01 00 01 00 00 00 11 00 0F 00 02 00 01 00 02 00 00 00 11 00", {}, nullptr, 0},
      {0, "1, 2;", "01 00 01 00 00 00 10 00 01 00 02 00 00 00 11 00", {}, nullptr, 0},
      // A global declared again is retyped; a new one emits nothing.
      {0, "LONG a; FLOAT a;", "11 00 20 4E 18 00 66 11 00", {}, nullptr, 0},
      {0, ";", "11 00", {}, nullptr, 0},
  };
  for (const CodeCase& c : cases) {
    CodeUnit* program = Compile(c.text, c.mode);
    ASSERT_NE(program, nullptr) << c.text;
    EXPECT_EQ(Hex(program->code), c.code) << c.text;
    // Nothing reached the argument stack while compiling: no temporary was made.
    for (uint32_t i = 0; i < program->variables->count; ++i)
      EXPECT_NE(UnitVariable(program, i)->scope, kScopeTemporary) << c.text;
    // Such a text has no entry 0, so the case ends here once the table is known to be empty.
    if (!c.result) {
      EXPECT_EQ(program->symbols->count, 0u) << c.text;
      continue;
    }
    ASSERT_EQ(program->symbols->count, 1u) << c.text;
    const SymbolEntry& entry = *UnitSymbol(program, 0);
    EXPECT_EQ(entry.kind, c.entry.kind) << c.text;
    EXPECT_EQ(entry.table, c.entry.table) << c.text;
    EXPECT_EQ(entry.first, c.entry.first) << c.text;
    if (c.name)
      EXPECT_TRUE(SymbolNameEquals(program, entry, c.name)) << c.text;
    else
      EXPECT_EQ(entry.second, c.entry.second) << c.text;
    EXPECT_EQ(SymbolResultType(program, 0), c.result) << c.text;
  }
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(Compiler, OneCallOneSymbolEntry) {
  CodeUnit* program = Compile("LONG v = 0;\nv = v + 1;\nv = v + 1;");
  ASSERT_NE(program, nullptr);
  // Three assignments and two additions leave two entries, so calls that are alike share one.
  EXPECT_EQ(program->symbols->count, 2u);  // "=" and "+"
  EXPECT_EQ(program->variables->count, 1u);
}

// A column of -1 belongs to a message that has a line but no column, as 302 does.
struct Report {
  int number;
  int line;
  int column;
  std::string argument;
};

struct FailureCase {
  const char* text;
  std::vector<Report> reports;
};

TEST_F(Compiler, FailedStatementsAreShownAndCompilingGoesOn) {
  const FailureCase cases[] = {
      {"LONG a = 1;\nLONG b = (2;\nLONG c = 3;", {{130, 2, 12, ""}, {302, 2, -1, "LONG b = (2;"}}},
      {"x = 1 +;\ny = (;", {{145, 1, 8, ""}, {302, 1, -1, "x = 1 +;"}, {129, 2, 6, ";"}, {302, 2, -1, "y = (;"}}},
      {"x = \"a;b\" +;", {{145, 1, 12, ""}, {302, 1, -1, "x = \"a;b\" +;"}}},
      // A failed statement over several lines counts its lines once.
      {"LONG a = (1 +\n\n2;\nLONG b = (;", {{130, 3, 2, ""}, {302, 1, -1, "LONG a = (1 +\n\n2;"}, {129, 4, 11, ";"},
                                           {302, 4, -1, "LONG b = (;"}}},
      {"LONG a = 1", {{153, 1, 10, ""}, {302, 1, -1, "LONG a = 1"}}},
      {"a b;", {{129, 1, 3, "b"}, {302, 1, -1, "a b;"}}},
      {"}\nLONG a;\nLONG b = (;", {{516, 1, 1, ""}, {302, 1, -1, "}\nLONG a;"}, {129, 3, 11, ";"},
                                   {302, 3, -1, "LONG b = (;"}}},
      {"LONG a;\nLONG b;\na + b = 3;", {{149, 3, 7, ""}, {302, 3, -1, "a + b = 3;"}}},
      {"LONG a; -a = 1;", {{149, 1, 12, ""}, {302, 1, -1, "-a = 1;"}}},
      {"5++;", {{150, 1, 2, ""}, {302, 1, -1, "5++;"}}},
      {"LONG 3;", {{133, 1, 6, ""}, {302, 1, -1, "LONG 3;"}}},
      {"x = (LONG y);", {{132, 1, 12, ""}, {302, 1, -1, "x = (LONG y);"}}},
      {"x = abs;", {{76, 1, 7, ""}, {302, 1, -1, "x = abs;"}}},
      {"x = nosuch(1);", {{527, 1, 5, "nosuch"}, {302, 1, -1, "x = nosuch(1);"}}},
      {"x = @;", {{49, 1, 5, "@"}, {302, 1, -1, "x = @;"}}},
      // A "#" inside a line is no directive, and no statement either.
      {"\n1; # z;", {{302, 2, -1, "# z;"}}},
      {"if (1 x = 2;", {{519, 1, 8, "if"}, {302, 1, -1, "if (1 x = 2;"}}},
      {"#Nope x\nLONG a = (;", {{164, 1, -1, "Nope"}, {302, 1, -1, "#Nope x"}, {129, 2, 11, ";"},
                                {302, 2, -1, "LONG a = (;"}}},
      {"#include \"x.qvs\"; y\n", {{569, 1, -1, "x.qvs"},
                                   {302, 1, -1, "#include \"x.qvs\"; y"}}},
      // A directive's ";" ends its line without counting one.
      {"#IntegerDivide on;\nLONG a = (;", {{129, 2, 11, ";"}, {302, 2, -1, "LONG a = (;"}}},
      {"#ConvertLTOF; LONG a = (;", {{73, 1, 1, "Command: ConvertLTOF, Subcommand: "}, {129, 1, 25, ";"},
                                     {302, 1, -1, "LONG a = (;"}}},
      // Option and pragma words that are not known fail no statement.
      {"#pragma TypeCheck bogus\n#pragma Nope\n#IntegerDivide maybe",
       {{606, 1, 23, "bogus"}, {606, 2, 12, "Nope"}, {73, 3, 1, "Command: IntegerDivide, Subcommand: maybe"}}},
      {"#pragma TypeCheck on\nLONG a;\nLONG a;", {{156, 3, 6, "a"}, {302, 3, -1, "LONG a;"}}},
      {"#pragma TypeCheck on\nLONG s = \"x\";", {{142, 2, 8, ""}, {302, 2, -1, "LONG s = \"x\";"}}},
      {"#pragma TypeCheck on\nx + 1;", {{147, 2, 3, "x"}, {302, 2, -1, "x + 1;"}}},
  };
  for (const FailureCase& c : cases) {
    // Only the messages are cleared between cases. The context stays, so globals declared by
    // earlier texts still exist.
    messages_.Clear();
    EXPECT_EQ(Compile(c.text), nullptr) << c.text;
    std::vector<Report> got;
    for (const UtlMessage& m : messages_.Messages()) got.push_back({m.number, m.line, m.column, m.argument});
    // The loop below reads both lists with one index, so the test has to stop here when their
    // lengths differ.
    ASSERT_EQ(got.size(), c.reports.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].number, c.reports[i].number) << c.text << " #" << i;
      EXPECT_EQ(got[i].line, c.reports[i].line) << c.text << " #" << i;
      EXPECT_EQ(got[i].column, c.reports[i].column) << c.text << " #" << i;
      EXPECT_EQ(got[i].argument, c.reports[i].argument) << c.text << " #" << i;
    }
    SetTypeCheckSetting(0);
  }
  // The statement after a failed one was compiled: it made its global.
  EXPECT_GE(FindGlobalScalar("c"), 0);
}

TEST_F(Compiler, DeepNestingGivesOne586) {
  // A parser that went down one level for each parenthesis without a limit would run out of stack
  // here. The nesting has to be refused with a single message, and not one for each level, after
  // which the next statement is compiled and makes y.
  std::string text = "LONG x = " + std::string(100000, '(') + "1" + std::string(100000, ')') + ";\nLONG y = 2;";
  EXPECT_EQ(Compile(text), nullptr);
  ASSERT_EQ(messages_.Count(), 2u);
  EXPECT_EQ(messages_.Messages()[0].number, 586);
  EXPECT_EQ(messages_.Messages()[0].line, kUtlNoPosition);
  EXPECT_EQ(messages_.Messages()[1].number, 302);
  EXPECT_GE(FindGlobalScalar("y"), 0);
}

TEST_F(Compiler, OptionDirectives) {
  int16_t column = static_cast<int16_t>(DsAppendColumn(sheet_, 'F'));
  ASSERT_GT(column, 0);
  ASSERT_EQ(DsSetColumnName(sheet_, column, "Col"), 0);

  OutputCapture output;  // debug bit 8 prints the compile time
  ASSERT_NE(Compile("#IntegerDivide on\n#ConvertLTOF on\n#pragma Debug = 8"), nullptr);
  // The directive and the field have opposite senses: IntegerDivide on clears floatDivision, and
  // off sets it to 1.
  EXPECT_EQ(context_->floatDivision, 0);
  EXPECT_EQ(context_->convertLTOF, 1);
  EXPECT_EQ(context_->debugState, 8u);
  // The "=" used above is optional: "Debug 0" sets the value just as "Debug = 8" does.
  ASSERT_NE(Compile("#IntegerDivide off\n#ConvertLTOF off\n#pragma Debug 0"), nullptr);
  EXPECT_EQ(context_->floatDivision, 1);
  EXPECT_EQ(context_->convertLTOF, 0);
  EXPECT_EQ(context_->debugState, 0u);

  // The data system's names follow the switch.
  ASSERT_NE(Compile("#CaseSen on"), nullptr);
  EXPECT_TRUE(NameComparesAreExact());
  // 0 means that no column was found; it cannot be mistaken for one, as the number of a real
  // column is above 0.
  EXPECT_EQ(DsFindColumnByName(sheet_, "col"), 0);
  EXPECT_EQ(DsFindColumnByName(sheet_, "Col"), column);
  // The switch outlives the program that set it, so it has to be turned off again before the
  // look-up without case can work.
  ASSERT_NE(Compile("#pragma CaseSen off"), nullptr);
  EXPECT_FALSE(NameComparesAreExact());
  EXPECT_EQ(DsFindColumnByName(sheet_, "col"), column);

  // Without line numbers no LINE_NUMBER is emitted, and the line becomes -1.
  CodeUnit* program = Compile("#LineNums off\n1;\n2;");
  ASSERT_NE(program, nullptr);
  // The same two statements in CodeOfExpressions have the bytes 0F 00 02 00 between them; here
  // these are gone and the rest is equal.
  EXPECT_EQ(Hex(program->code), "01 00 01 00 00 00 11 00 01 00 02 00 00 00 11 00");
  EXPECT_EQ(context_->lineNumbers, 0);

  // The word "SCAL" gives mode 2, where "on" gives mode 1.
  ASSERT_NE(Compile("#pragma TypeCheck SCAL"), nullptr);
  EXPECT_EQ(TypeCheckSetting(), 2);
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(Compiler, TypeCheckHoldsForTheRestOfTheUnit) {
  CodeUnit* program = Compile("1 + 2;\n#pragma TypeCheck on\n1 + 2;");
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->typeCheck, 1);
  ASSERT_EQ(program->symbols->count, 2u);
  EXPECT_EQ(UnitSymbol(program, 0)->kind, kLate);
  EXPECT_EQ(UnitSymbol(program, 1)->kind, kFixed);
}

TEST_F(Compiler, ShowListsWhileCompiling) {
  // The rows depend on their order, as they share one context: g is declared in the fourth, so the
  // second still finds no globals and the last one lists it. Its value is shown as 0 and not 2
  // because the list is printed while compiling, before the assignment has run.
  struct Row {
    const char* text;
    const char* output;
  } rows[] = {
      {"#Show functions", "\n---------------No User Functions----------------\n"},
      {"#Show", "\n---------------No Local Scalar Data----------------\n"
                "---------------No Global Scalar Data----------------\n"},
      {"#Show alloc", "\n---------------No Local Scalar Data----------------\n"},
      {"LONG g = 2;\n#Show deb", "\n---------------Global Scalar Data----------------\nName: g, Type: l, Value: 0\n"},
      {"#Show all", "\n---------------No User Functions----------------\n"
                    "\n---------------No Local Scalar Data----------------\n"
                    "\n---------------Global Scalar Data----------------\nName: g, Type: l, Value: 0\n"
                    "\nDataSheet: S* (0 columns, 0 open, 0 active) Current(Col, Row): (1, 1)\n"
                    "------------------------------------------------------------------------------\n"
                    "  Default Values for DataSheet: F     12      2      R      D\n"
                    "------------------------------------------------------------------------------\n"
                    "  #            Name    Length  Type Width   Prec  Justif  Frmt  Desc\n"
                    "No active columns.\n\n"},
  };
  for (const Row& row : rows) {
    // A new capture for each row keeps the output of the row before out of the comparison.
    OutputCapture output;
    EXPECT_NE(Compile(row.text), nullptr) << row.text;
    EXPECT_EQ(output.Text(), row.output) << row.text;
  }
}

TEST_F(Compiler, ScriptsRun) {
  // Traced: b = 2 * 3 = 6, then a = 2 + 6 = 8, then f = 8 / 4 = 2. The statements depend on one
  // another, so a wrong order or a lost store would show in the values below.
  EXPECT_EQ(Run("LONG a = 2; LONG b; b = a * 3; a += b; FLOAT f = a / 4;"), 1);
  int32_t a = 0, b = 0;
  float f = 0;
  EXPECT_TRUE(GetGlobalLONG("a", &a) && GetGlobalLONG("b", &b) && GetGlobalFLOAT("f", &f));
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 6);
  EXPECT_EQ(f, 2.0f);
  // An empty statement and a comment compile to nothing.
  CodeUnit* empty = Compile("// nothing");
  ASSERT_NE(empty, nullptr);
  // A text without statements is still a program, with no code at all, while a lone ";" gives two
  // bytes.
  EXPECT_EQ(empty->code->count, 0u);
  EXPECT_EQ(messages_.Count(), 0u);
}

}  // namespace
