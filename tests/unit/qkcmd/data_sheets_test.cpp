// Data sheets by name: visible and invisible sheets, removal of only the
// invisible ones made here, and the comparison with the current sheet.
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using DataSheets = ModelTest;

int g_current = 0;

TEST_F(DataSheets, InvisibleSheetsComeAndGoByNumber) {
  int16_t visible = 0;
  ASSERT_EQ(CmdNewDataSheet("Results", 1, &visible), 0);
  EXPECT_GE(visible, 1);
  EXPECT_LT(visible, kDsFirstSecondSheet);
  int16_t again = 0;
  EXPECT_NE(CmdNewDataSheet("results", 1, &again), 0);  // names are unique in the main set
  EXPECT_EQ(again, 0);
  EXPECT_NE(CmdNewDataSheet("", 1, &again), 0);

  int hidden = CmdNewInvisibleSheet("__RES__");
  EXPECT_GE(hidden, kDsFirstSecondSheet);
  EXPECT_EQ(CmdNewInvisibleSheet("__res__"), 0);
  EXPECT_EQ(CmdNewInvisibleSheet("Results"), 0);  // a visible sheet's name is taken too
  EXPECT_EQ(CmdFindDataSheet("__RES__"), hidden);

  // A user's sheet is never removed this way.
  EXPECT_EQ(CmdRemoveInvisibleSheet(visible), 0);
  EXPECT_EQ(DsSheetExists(visible), 1);
  EXPECT_EQ(CmdRemoveInvisibleSheet(hidden), 1);
  EXPECT_EQ(CmdRemoveInvisibleSheet(hidden), 0);
  EXPECT_EQ(CmdFindDataSheet("__RES__"), 0);
}

TEST_F(DataSheets, TheCurrentSheetComesThroughTheHook) {
  int16_t sheet = 0;
  ASSERT_EQ(CmdNewDataSheet("Data", 1, &sheet), 0);
  EXPECT_EQ(CmdGetCurrentDataSheet(), 0);
  EXPECT_NE(CmdCompareWithCurrentSheet("Data"), 0);
  g_current = sheet;
  CmdEngineHooks hooks;
  hooks.fetchCurrentDataSheet = [] { return g_current; };
  CmdSetEngineHooks(hooks);
  EXPECT_EQ(CmdGetCurrentDataSheet(), sheet);
  EXPECT_EQ(CmdCompareWithCurrentSheet("data"), 0);
  EXPECT_NE(CmdCompareWithCurrentSheet("Other"), 0);
  g_current = -5;  // the engine's answer without a current sheet
  EXPECT_EQ(CmdGetCurrentDataSheet(), 0);
  CmdSetEngineHooks(CmdEngineHooks{});
}

}  // namespace
