/*
 * Checks how user function keys are ordered, and the look-up, counting and word classification
 * that rest on that order. The fixture makes a keyed table and installs it as the context's
 * userFunctions, so calls that take no table, such as CountUserFunctions, read what Insert put
 * there. A NameCompares object sets exact or folded name compares for its scope, and that setting
 * decides which entries match.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/code_unit.h"
#include "engine/token.h"
#include "engine/user_functions.h"
#include "engine/word_tables.h"
#include "engine_support.h"

namespace {

// A keyed table of user functions current for the test, freed at its end.
class FunctionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(UtlNewKeyedTable(&table_, UserFunctionKeyOf, CompareUserFunctionKeys, kUserFunctionTableSize), 0);
    position_.Context().userFunctions = table_;
  }
  void TearDown() override {
    // Units leave the table before they are freed, and the table goes last, so it never holds a
    // pointer to freed memory.
    for (CodeUnit* unit : units_) {
      UtlKeyedTableRemove(table_, unit);
      FreeFunctionDesc(&unit);
    }
    UtlDestroyKeyedTable(&table_);
  }
  CodeUnit* Insert(const char* name, const char* letters) {
    CodeUnit* unit = AllocCodeUnit();
    // Name and letters are set before the insert because the table takes its key from the unit.
    unit->name = name;
    unit->parameterLetters = letters;
    units_.push_back(unit);
    EXPECT_EQ(UtlKeyedTableInsert(table_, unit, nullptr), 0) << name;
    return unit;
  }
  CodeUnit* Lookup(const char* name, const char* letters) {
    UserFunctionKey key{name, letters};
    void* found = nullptr;
    UtlKeyedTableLookup(table_, &key, &found);
    return static_cast<CodeUnit*>(found);
  }

  CurrentPosition position_{1, 0};
  UtlKeyedTable* table_ = nullptr;
  std::vector<CodeUnit*> units_;
};

TEST(UserFunctionKeys, CompareNamesThenLetters) {
  NameCompares folded(false);
  UserFunctionKey f{"Fit", "F"}, fit{"fit", "F"}, fitLong{"fit", "l"}, fitNone{"fit", ""}, g{"g", ""};
  // The result is 0 when the first key sorts before the second, 1 when they are equal and 2 when
  // it sorts after, so 0 does not mean equal.
  EXPECT_EQ(CompareUserFunctionKeys(&f, &fit, false), 1);
  EXPECT_EQ(CompareUserFunctionKeys(&fit, &fitLong, false), 0);  // 'F' before 'l'
  EXPECT_EQ(CompareUserFunctionKeys(&fitLong, &fit, false), 2);
  EXPECT_EQ(CompareUserFunctionKeys(&fitLong, &fit, true), 1);  // names only
  EXPECT_EQ(CompareUserFunctionKeys(&fitNone, &fit, false), 0);  // no letters sort first
  EXPECT_EQ(CompareUserFunctionKeys(&g, &fit, true), 2);
  NameCompares exact(true);
  EXPECT_EQ(CompareUserFunctionKeys(&f, &fit, false), 0);  // "F" before "f"
}

TEST_F(FunctionTable, FindsEntriesWhateverCompareWasInForce) {
  CodeUnit* upper;
  CodeUnit* lower;
  {
    NameCompares exact(true);
    upper = Insert("Foo", "l");
    lower = Insert("foo", "l");  // a different function while compares are exact
  }
  NameCompares folded(false);
  // Folded, "FOO" equals both stored names, so the test asks just for some entry, not a particular
  // one.
  EXPECT_NE(Lookup("FOO", "l"), nullptr);
  EXPECT_EQ(Lookup("foo", "f"), nullptr);
  EXPECT_EQ(CountUserFunctions("FOO"), 2);
  {
    NameCompares exact(true);
    EXPECT_EQ(Lookup("Foo", "l"), upper);
    EXPECT_EQ(Lookup("foo", "l"), lower);
    EXPECT_EQ(Lookup("FOO", "l"), nullptr);
    EXPECT_EQ(CountUserFunctions("Foo"), 1);
  }
}

TEST_F(FunctionTable, FindByNameGivesEveryFormInKeyOrder) {
  NameCompares folded(false);
  CodeUnit* fitLong = Insert("fit", "l");
  CodeUnit* fitFloat = Insert("Fit", "F");
  Insert("other", "");
  std::vector<CodeUnit*> found;
  // The result is 1 although two forms match: it tells that something was found, and the vector
  // carries the forms. 'F' sorts before 'l', so the unit inserted second comes out first.
  ASSERT_EQ(FindUserFunction("FIT", &found), 1);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], fitFloat);
  EXPECT_EQ(found[1], fitLong);
  EXPECT_EQ(CountUserFunctions("nothing"), 0);

  Token token;
  EXPECT_EQ(ClassifyUserFunctionWord("fit", &token), 1);
  EXPECT_EQ(token.kind, kTokUserFunction);
  EXPECT_EQ(ClassifyUserFunctionWord("nothing", &token), 0);
}

}  // namespace
