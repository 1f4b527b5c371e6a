#include <gtest/gtest.h>

#include "assembler.h"
#include "engine/column_hooks.h"
#include "engine/data_sheets.h"
#include "qkdsys.h"
#include "support/message_capture.h"

namespace {

// A function f(c) running with its scope 1 open; S holds the float columns
// a and b.
class ScriptColumnNames : public RunningContext {
 protected:
  void SetUp() override {
    RunningContext::SetUp();
    for (const char* name : {"a", "b"}) ASSERT_EQ(DsSetColumnName(sheet_, DsAppendColumn(sheet_, 'F'), name), 0);
    ASSERT_EQ(AddParameterName(unit_, "c"), 1);
    code_.Variable(VariableRecord{});
    code_.Op(Instruction::CLEAR_STACK);
    ASSERT_EQ(PrepareProgram(context_, unit_), 0);
    int16_t scope = 1;
    ASSERT_EQ(AppendCORE_TABLE(unit_->scopeStack, &scope, 1), 1);
    ASSERT_EQ(CreateScopeDataSheets(unit_), 1);
  }
  VariableRecord* Parameter() { return UnitVariable(unit_, 0); }
  int Resolve(const char* name) { return ResolveScriptColumnName(unit_, int16_t(sheet_), name, &sheet, &column); }

  CodeAssembler code_{"f", "F"};
  CodeUnit* unit_ = code_.Unit();
  int16_t sheet = 0;
  int16_t column = 0;
};

TEST_F(ScriptColumnNames, AParameterBoundToAColumnStandsForThatColumn) {
  VariableRecord* c = Parameter();
  c->kindFlags = kVarColumnRef | kVarFlagNamed;
  c->type = 'F';
  c->scope = kScopeArgument;
  c->refFlags = kVarRefColumnOnly | kVarRefColumnNumber | kVarRefHasSheet | kVarRefSheetNumber;
  c->sheetPart = int16_t(sheet_);
  c->columnPart = 2;
  EXPECT_EQ(Resolve("c"), 1);
  EXPECT_EQ(sheet, sheet_);
  EXPECT_EQ(column, 2);
  // Other names are columns of the sheet.
  EXPECT_EQ(Resolve("a"), 1);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(Resolve("zz"), 0);
  EXPECT_EQ(column, -1);
}

TEST_F(ScriptColumnNames, AParameterHoldingAColumnIsStoredOnceInTheLocalSheet) {
  COL* object = DsNewColumn(3, 'F');  // the caller's use
  ASSERT_NE(object, nullptr);
  ++object->useCount;  // the parameter's own, which moves into the sheet
  VariableRecord* c = Parameter();
  c->kindFlags = kVarObject;
  c->type = 'F';
  c->scope = kScopeArgument;
  c->column = object;
  ASSERT_EQ(Resolve("c"), 1);
  int16_t local = sheet;
  EXPECT_GE(local, kDsFirstSecondSheet);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(DsGetColumn(local, 1), object);
  EXPECT_EQ(DsFindColumnByName(local, "c"), 1);
  EXPECT_EQ(VariableKind(*Parameter()), kVarColumnRef);
  // Later look-ups find the stored column; the local sheet is searched first.
  EXPECT_EQ(Resolve("c"), 1);
  EXPECT_EQ(ResolveScriptColumnName(unit_, local, "c", &sheet, &column), 1);
  EXPECT_EQ(sheet, local);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(DsGetColumnCount(local), 1);
  EXPECT_EQ(object->useCount, 2);
  DsReleaseObject(&object);
}

TEST_F(ScriptColumnNames, ParametersThatAreNoColumnsNameNothing) {
  VariableRecord* c = Parameter();
  c->kindFlags = kVarValue;
  c->type = 'f';
  c->scope = kScopeArgument;
  EXPECT_EQ(Resolve("c"), 0);
  MessageCapture messages;
  c->scope = 0;  // a parameter's record must be in the argument scope
  EXPECT_EQ(Resolve("c"), 0);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.Last().number, 75);
}

}  // namespace
