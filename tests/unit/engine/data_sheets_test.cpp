/*
 * Checks how a code unit ties sheet names to scopes and how names and sheet numbers are then
 * resolved. A binding is first recorded in the unit with sheet -1. Once its scope is open,
 * CreateScopeDataSheets makes the sheet and stores its number in the binding, and only then can
 * the look-ups return it. The tests follow that order, mostly through Open, and compare the
 * results with the unit's scopeBindings table, where a binding's index is its position.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler.h"
#include "engine/data_sheets.h"
#include "engine/sheet_lookup.h"
#include "support/message_capture.h"

namespace {

class DataSheets : public RunningContext {
 protected:
  // Returns copies, so a result shows the moment of the call; call it again after anything that
  // may add or change a binding.
  std::vector<ScopeBinding> Bindings(const CodeUnit* unit) const {
    std::vector<ScopeBinding> bindings;
    for (uint32_t i = 0; i < unit->scopeBindings->count; ++i)
      bindings.push_back(*CoreTableAt<ScopeBinding>(unit->scopeBindings, i));
    return bindings;
  }
  std::string BindingName(const CodeUnit* unit, uint32_t i) const {
    return UnitPoolText(unit, CoreTableAt<ScopeBinding>(unit->scopeBindings, i)->nameOffset);
  }
  // The unit runs (its frame is current) with these scopes open, innermost
  // last, and their sheets made.
  void Open(CodeAssembler& code, std::initializer_list<int16_t> scopes) {
    code.Op(Instruction::CLEAR_STACK);
    ASSERT_EQ(PrepareProgram(context_, code.Unit()), 0);
    for (int16_t scope : scopes) {
      // Scope 0 is never pushed by this helper; the look-up test finds its sheet after
      // PrepareProgram without that.
      if (scope == 0) continue;
      ASSERT_EQ(AppendCORE_TABLE(code.Unit()->scopeStack, &scope, 1), 1);
    }
    ASSERT_EQ(CreateScopeDataSheets(code.Unit()), 1);
  }

  MessageCapture messages_;
};

TEST_F(DataSheets, BindingsAreCheckedEmittedAndKeptOncePerScope) {
  CodeAssembler code;
  CodeUnit* unit = code.Unit();
  EXPECT_EQ(AddSheetBinding(unit, "R", 0, true), 1);
  uint32_t once = unit->code->count;
  // Three 16-bit words, 6 bytes. The repeated name adds the same again, making 12, and the call
  // with false as its last argument adds a binding but no code.
  EXPECT_EQ(once, 2u + 2u + 2u);  // CONSTANT_STRING "R" SET_CURRENTDS
  EXPECT_EQ(AddSheetBinding(unit, "r", 0, true), 1);  // the same name again: its code, no second binding
  EXPECT_EQ(unit->code->count, 2 * once);
  EXPECT_EQ(AddSheetBinding(unit, "R", 2, false), 1);
  EXPECT_EQ(unit->code->count, 2 * once);
  ASSERT_EQ(Bindings(unit).size(), 2u);
  EXPECT_EQ(Bindings(unit)[1].scope, 2);
  EXPECT_EQ(Bindings(unit)[1].sheet, -1);
  EXPECT_EQ(BindingName(unit, 1), "R");

  // With type checking on, a name already bound in its scope is refused with -12, where before it
  // was quietly accepted.
  unit->typeCheck = 1;
  EXPECT_EQ(AddSheetBinding(unit, "R", 2, false), 0);
  EXPECT_EQ(AddSheetBinding(unit, "", 5, false), 0);
  ASSERT_EQ(messages_.Count(), 2u);
  EXPECT_EQ(messages_.Messages()[0].number, -12);
  EXPECT_EQ(messages_.Messages()[0].argument, "R");
  EXPECT_EQ(messages_.Messages()[1].number, kDsBadSheetName);
  EXPECT_EQ(Bindings(unit).size(), 2u);
}

TEST_F(DataSheets, OnlyNestedScopesWithoutABindingGetATemporarySheet) {
  CodeAssembler code;
  CodeUnit* unit = code.Unit();
  code.Binding("R", 4);
  // Of the four calls only the first for scope 3 adds something: scope 0 never gets a temporary
  // sheet here, scope 4 already has "R", and the repeat finds the binding just made. All four
  // still return 1.
  EXPECT_EQ(EnsureScopeTempBinding(unit, 0), 1);
  EXPECT_EQ(EnsureScopeTempBinding(unit, 4), 1);
  EXPECT_EQ(EnsureScopeTempBinding(unit, 3), 1);
  EXPECT_EQ(EnsureScopeTempBinding(unit, 3), 1);
  ASSERT_EQ(Bindings(unit).size(), 2u);
  EXPECT_EQ(Bindings(unit)[1].scope, 3);
  EXPECT_EQ(BindingName(unit, 1), kScopeTempSheetName);
  EXPECT_EQ(unit->code->count, 0u);
}

TEST_F(DataSheets, LookUpGoesFromTheInnermostOpenScopeOut) {
  CodeAssembler code;
  CodeUnit* unit = code.Unit();
  code.Binding("R", 0);
  code.Binding("R", 2);
  code.Binding("Q", 5);
  Open(code, {0, 2});
  int binding = 0, sheet = 0, scope = -9;
  // "R" is bound at index 0 for scope 0 and at index 1 for scope 2. With both open the inner one
  // wins, and "r" matches it because case is ignored.
  EXPECT_EQ(FindSheetBindingInScopes(unit, "r", &binding, &sheet, &scope), 1);
  EXPECT_EQ(binding, 1);
  EXPECT_EQ(scope, 2);
  EXPECT_GE(sheet, kDsFirstSecondSheet);
  EXPECT_EQ(FindSheetBindingInScopes(unit, "Q", &binding, &sheet, &scope), 0);  // scope 5 is not open
  EXPECT_EQ(binding, -1);
  EXPECT_EQ(sheet, -5);

  // A scope-0 sheet that was removed no longer counts; its index is still told.
  int32_t r = CoreTableAt<ScopeBinding>(unit->scopeBindings, 0)->sheet;
  ASSERT_EQ(DsRemoveDataSheet(r, 0), 0);
  // Reset so that the 0 expected below must have been written by the call.
  binding = -1;
  EXPECT_EQ(FindSheetBinding(unit, 0, "R", &binding, &sheet), 0);
  EXPECT_EQ(binding, 0);

  int found = 0;
  // The result is 0 for both names, so the difference lies in found: a sheet number when the name
  // is a bound sheet, -5 when nothing has it.
  EXPECT_EQ(FindColumnVariable("R", &found), 0);
  EXPECT_GE(found, kDsFirstSecondSheet);
  EXPECT_EQ(FindColumnVariable("nosuch", &found), 0);
  EXPECT_EQ(found, -5);
}

// Three runs: the first makes the sheet, the second keeps it, and the third has to notice that the
// number stored in the binding no longer names a sheet.
TEST_F(DataSheets, AScopeZeroSheetRemovedBetweenRunsIsMadeAnew) {
  CodeAssembler code;
  code.Binding("R", 0);
  code.Op(Instruction::CLEAR_STACK);
  EXPECT_EQ(Execute(code), 1);
  int32_t first = CoreTableAt<ScopeBinding>(code.Unit()->scopeBindings, 0)->sheet;
  ASSERT_GT(first, 0);
  EXPECT_EQ(Execute(code), 1);  // still there: kept
  EXPECT_EQ(CoreTableAt<ScopeBinding>(code.Unit()->scopeBindings, 0)->sheet, first);
  ASSERT_EQ(DsRemoveDataSheet(first, 0), 0);
  EXPECT_EQ(Execute(code), 1);
  int32_t again = CoreTableAt<ScopeBinding>(code.Unit()->scopeBindings, 0)->sheet;
  // The new number is not compared with the old one; what counts is that the sheet exists and that
  // the main data set finds it under its name.
  EXPECT_TRUE(DsSheetExists(again));
  EXPECT_EQ(DsFindSheetByName(context_->dataSet, "R"), again);
  EXPECT_EQ(messages_.Count(), 0u);
}

TEST_F(DataSheets, LocalTemporarySheetIsMadeAtOnceWhenUnbound) {
  CodeAssembler code;
  CodeUnit* unit = code.Unit();
  code.Binding(kScopeTempSheetName, 2);
  Open(code, {0, 2});
  int16_t sheet = 0;
  // Scope 2 has a temporary binding, so its sheet is handed out and nothing is added.
  EXPECT_EQ(GetLocalTempSheet(unit, &sheet, 2), 1);
  EXPECT_EQ(sheet, CoreTableAt<ScopeBinding>(unit->scopeBindings, 0)->sheet);
  // Scope 7 has no binding, so a sheet is made at once and recorded under scope 1, not 7. The
  // later request for scope 9 ends at the same binding and adds none.
  EXPECT_EQ(GetLocalTempSheet(unit, &sheet, 7), 1);
  ASSERT_EQ(Bindings(unit).size(), 2u);
  EXPECT_EQ(Bindings(unit)[1].scope, 1);
  EXPECT_EQ(Bindings(unit)[1].sheet, sheet);
  EXPECT_GE(sheet, kDsFirstSecondSheet);
  int16_t again = 0;
  EXPECT_EQ(GetLocalTempSheet(unit, &again, 9), 1);  // scope 1's binding serves
  EXPECT_EQ(again, sheet);
  EXPECT_EQ(Bindings(unit).size(), 2u);
  DsRemoveDataSheet(sheet, 0);
}

TEST_F(DataSheets, ScopedSheetsMustBelongToAnOpenScope) {
  CodeAssembler code;
  CodeUnit* unit = code.Unit();
  code.Binding("R", 3);
  Open(code, {0});
  int binding = 0, scope = 0;
  // The context's own sheet is accepted without any binding, which is told by index -1 and scope
  // 0.
  EXPECT_EQ(FindScopedDataSheet(unit, sheet_, &binding, &scope), 1);
  EXPECT_EQ(binding, -1);
  EXPECT_EQ(scope, 0);
  EXPECT_EQ(FindScopedDataSheet(unit, 8100, &binding, &scope), 0);
  int16_t loose = 0;
  // This sheet exists but no binding of the unit names it, so existing alone does not make it a
  // scoped sheet.
  ASSERT_EQ(DsNewDataSheet(context_->secondDataSet, nullptr, &loose, -1), 0);
  EXPECT_EQ(FindScopedDataSheet(unit, loose, &binding, &scope), 0);
  int16_t id = 3;
  ASSERT_EQ(AppendCORE_TABLE(unit->scopeStack, &id, 1), 1);
  ASSERT_EQ(CreateScopeDataSheets(unit), 1);
  int32_t made = CoreTableAt<ScopeBinding>(unit->scopeBindings, 0)->sheet;
  EXPECT_EQ(FindScopedDataSheet(unit, made, &binding, &scope), 1);
  EXPECT_EQ(binding, 0);
  EXPECT_EQ(scope, 3);
  // After this the unit no longer recognises the sheet, so the test removes it through the number
  // it saved.
  ForgetSheetBindings(unit);
  EXPECT_EQ(FindScopedDataSheet(unit, made, &binding, &scope), 0);
  DsRemoveDataSheet(made, 0);
  DsRemoveDataSheet(loose, 0);
}

TEST_F(DataSheets, SheetsByNameAskTheRunningUnitFirst) {
  CodeAssembler code;
  code.Binding("S", 1);
  Open(code, {0, 1});
  int32_t scoped = CoreTableAt<ScopeBinding>(code.Unit()->scopeBindings, 0)->sheet;
  ASSERT_GE(scoped, kDsFirstSecondSheet);
  struct Case {
    std::string name;
    int flags;
    int32_t sheet;
  };
  // The flags choose where to search: with kLookUpVariables the unit's bindings come before the
  // data set, so "S" gives the scoped sheet, while kLookUpDataSet alone gives the context's sheet.
  // The last two rows mark the length limit: 259 characters are still looked up and not found, 260
  // are refused with -5.
  const Case cases[] = {
      {"S", kLookUpVariables | kLookUpDataSet, scoped},
      {"s", kLookUpDataSet, sheet_},
      {"\\\\S", kLookUpDataSet, sheet_},
      {"nosuch", kLookUpVariables, kDsNoSuchSheet},
      {"nosuch", kLookUpVariables | kLookUpDataSet, kDsNoSuchSheet},
      {std::string(259, 'a'), kLookUpDataSet, kDsNoSuchSheet},
      {std::string(260, 'a'), kLookUpDataSet, -5},
  };
  // Prints the length of the name, which is what tells the two long cases apart.
  for (const Case& c : cases) EXPECT_EQ(LookUpDataSheet(c.name.c_str(), c.flags), c.sheet) << c.name.size();
  EXPECT_EQ(FindDataSheetByName("S"), scoped);
}

}  // namespace
