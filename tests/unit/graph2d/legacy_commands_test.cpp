// The older command set's descriptors and value conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "legacy_commands.h"
#include "qkcmd.h"

namespace {

using Conversion = int16_t (*)(uint16_t, uint16_t, std::string*);

// Checks the routines that rewrite an older command's parameter text for an attribute, and the
// tables that say which parameter feeds which attribute. A ConversionCase holds one call: the
// routine, its two ids, the text going in, and the result and text expected back. The
// parameterized test runs these cases one by one. The remaining tests walk the command descriptors
// by index and check their parameter lists, their map entries and the order of entries that share
// an attribute. That order depends on the conversions, because a routine returning 0 leaves
// standing what an earlier entry wrote.
struct ConversionCase {
  const char* routine;
  Conversion conversion;
  // The older parameter the text comes from, then the attribute it is meant for. One parameter can
  // feed several attributes: 3095 is tried with 1325, 1142 and 1144.
  uint16_t legacyId, attributeId;
  const char* text;
  // 1 when the text is to be used, even if it did not change, as with "1.5" in QkLegacySkipAuto.
  // In the cases with 0 the text comes back as it went in.
  int16_t result;
  const char* becomes;  // the text after the call
};

// Names the case in test lists, instead of its bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.routine << " \"" << c.text << "\""; }

// GoogleTest runs the two static functions once around the whole set of cases, not around each
// one, so the conversions share a single UtlInit and UtlExit.
class LegacyConversions : public testing::TestWithParam<ConversionCase> {
 protected:
  static void SetUpTestSuite() { UtlInit(); }
  static void TearDownTestSuite() { UtlExit(); }
};

TEST_P(LegacyConversions, TurnTheOlderTextIntoTheAttributesText) {
  const ConversionCase& c = GetParam();
  // The routine rewrites the string in place, so it gets its own copy of the case's text.
  std::string text = c.text;
  EXPECT_EQ(c.conversion(c.legacyId, c.attributeId, &text), c.result) << c.routine << " " << c.text;
  // Checked for a result of 0 as well, since a routine that declines must not have altered the
  // text.
  EXPECT_EQ(text, c.becomes) << c.routine << " " << c.text;
}

// Takes the routine's name twice, once as text for failure messages and once as the function to
// call, so the two cannot drift apart. The other arguments fill the remaining fields in their
// declared order.
#define QK_CASE(routine, ...) ConversionCase{#routine, routine, __VA_ARGS__}

// Many cases sit on either side of a limit. Colour 15 is the last with a name, and 16 and -1 turn
// transparent; pattern 16 still has a text, and 17 is empty like 0; a step of 0.005 is raised to
// 0.01, while 0.01 itself stays. Text that is not a number, such as "red" or "x", is declined by
// the routines that need one.
INSTANTIATE_TEST_SUITE_P(
    Routines, LegacyConversions,
    testing::Values(
        // Colours 0 to 15 in the target's own colour text, others transparent.
        QK_CASE(QkLegacyColorIndex, 3095, 1325, "15", 1, "Bright White"),
        QK_CASE(QkLegacyColorIndex, 3095, 1142, "0", 1, "Black"),
        QK_CASE(QkLegacyColorIndex, 3095, 1142, "16", 1, "Transparent"),
        QK_CASE(QkLegacyColorIndex, 3095, 1325, "-1", 1, "Transparent"),
        QK_CASE(QkLegacyColorIndex, 3095, 1325, "red", 0, "red"),
        QK_CASE(QkLegacyFillPattern, 3095, 1144, "0", 1, "Empty"),
        QK_CASE(QkLegacyFillPattern, 3095, 1144, "17", 1, "Empty"),
        QK_CASE(QkLegacyFillPattern, 3095, 1144, "16", 1, ":::"),
        QK_CASE(QkLegacyFillPattern, 3095, 1144, "1", 1, "X X"),
        QK_CASE(QkLegacyFillPattern, 3095, 1144, "11", 1, "\\\\ "),
        QK_CASE(QkLegacyMinimumStep, 3160, 1081, "0.005", 1, "0.01"),
        QK_CASE(QkLegacyMinimumStep, 3160, 1081, "0.01", 1, "0.01"),
        QK_CASE(QkLegacyMinimumStep, 3160, 1081, "0.5", 1, "0.5"),
        QK_CASE(QkLegacyMinimumStep, 3160, 1081, "x", 0, "x"),
        QK_CASE(QkLegacySkipAuto, 3114, 1341, "@Auto", 0, "@Auto"),
        QK_CASE(QkLegacySkipAuto, 3114, 1341, "1.5", 1, "1.5"),
        QK_CASE(QkLegacyNoTicksToSolid, 3031, 1048, "No ticks", 1, "Solid"),
        QK_CASE(QkLegacyNoTicksToSolid, 3031, 1048, "With ticks", 1, "None"),
        QK_CASE(QkLegacyWithTicksOrNone, 3031, 1110, "With ticks", 1, "With ticks"),
        QK_CASE(QkLegacyWithTicksOrNone, 3031, 1110, "No ticks", 1, "None"),
        QK_CASE(QkLegacyZeroToYes, 3033, 1183, "0", 1, "Yes"),
        QK_CASE(QkLegacyZeroToYes, 3033, 1183, "2", 1, "No"),
        QK_CASE(QkLegacyRightUpper, 1692, 1270, "4", 1, "Right/Upper"),
        QK_CASE(QkLegacyOneOrThreeToYes, 3051, 1219, "3", 1, "Yes"),
        QK_CASE(QkLegacyOneOrThreeToYes, 3051, 1219, "2", 1, "No"),
        QK_CASE(QkLegacyTwoOrThreeToYes, 3051, 1219, "2", 1, "Yes"),
        QK_CASE(QkLegacyTwoOrThreeToYes, 3051, 1219, "1", 1, "No"),
        QK_CASE(QkLegacyNumberFormat, 3104, 1220, "1", 1, "Scientific"),
        QK_CASE(QkLegacyNumberFormat, 3104, 1220, "2", 1, "Mixed"),
        QK_CASE(QkLegacyNumberFormat, 3104, 1220, "3", 1, "Auto"),
        QK_CASE(QkLegacyNumberFormat, 3104, 1220, "7", 1, "Decimal"),
        // 0 leaves the number format that the entry before it wrote.
        QK_CASE(QkLegacyColumnOrNone, 3108, 1220, "0", 0, "0"),
        QK_CASE(QkLegacyColumnOrNone, 3108, 1220, "1", 1, "Column"),
        QK_CASE(QkLegacyColumnOrNone, 3108, 1220, "5", 1, "None"),
        QK_CASE(QkLegacyOneToAuto, 3003, 1383, "1", 1, "Auto"),
        QK_CASE(QkLegacyOneToAuto, 3003, 1383, "2", 0, "2"),
        QK_CASE(QkLegacySkipNumber, 3016, 1024, "Number", 0, "Number"),
        QK_CASE(QkLegacySkipNumber, 3016, 1024, "Auto", 1, "Auto"),
        QK_CASE(QkLegacySkipZero, 1240, 1243, "0", 0, "0"),
        QK_CASE(QkLegacySkipZero, 1240, 1243, "3", 1, "3"),
        QK_CASE(QkLegacyGroupedBars, 1032, 1032, "Drawn in Groups", 1, "Grouped"),
        QK_CASE(QkLegacyGroupedBars, 1032, 1032, "Stacked", 1, "Stacked"),
        QK_CASE(QkLegacyEmptyPatterns, 3019, 1144, "-1", 1, "Empty"),
        QK_CASE(QkLegacyEmptyPatterns, 3019, 1144, "10", 1, "Empty"),
        QK_CASE(QkLegacyEmptyPatterns, 3019, 1144, "3", 1, "3"),
        QK_CASE(QkLegacyEmptyPatterns, 3019, 1144, "Solid", 1, "Solid"),
        QK_CASE(QkLegacySolidOrTransparent, 3038, 1142, "Solid", 0, "Solid"),
        QK_CASE(QkLegacySolidOrTransparent, 3038, 1142, "Hollow", 1, "Transparent"),
        QK_CASE(QkLegacyFillOrEmpty, 3038, 1144, "Fill", 0, "Fill"),
        QK_CASE(QkLegacyFillOrEmpty, 3038, 1144, "None", 1, "Empty"),
        QK_CASE(QkLegacyYesOrTransparent, 1106, 1044, "Yes", 0, "Yes"),
        QK_CASE(QkLegacyYesOrTransparent, 1106, 1044, "No", 1, "Transparent"),
        QK_CASE(QkLegacyYesToBrightWhite, 1357, 1142, "Yes", 1, "Bright White"),
        QK_CASE(QkLegacyYesToBrightWhite, 1357, 1142, "No", 1, "Transparent"),
        QK_CASE(QkLegacyYesOrOneToSolid, 1108, 1047, "1", 1, "Solid"),
        QK_CASE(QkLegacyYesOrOneToSolid, 1108, 1047, "No", 1, "None"),
        QK_CASE(QkLegacyYesOrNone, 3032, 1236, "Yes", 0, "Yes"),
        QK_CASE(QkLegacyYesOrNone, 3032, 1236, "No", 1, "None"),
        QK_CASE(QkLegacyAlwaysYes, 1207, 1875, "No", 1, "Yes"),
        QK_CASE(QkLegacyNonEmptyToYes, 1366, 1365, "", 1, "No"),
        QK_CASE(QkLegacyNonEmptyToYes, 1366, 1365, "fit.txt", 1, "Yes"),
        QK_CASE(QkLegacyAutoOrData, 1283, 1283, "@Auto", 1, "Auto"),
        QK_CASE(QkLegacyAutoOrData, 1283, 1283, "@Data", 1, "Data"),
        QK_CASE(QkLegacyAutoOrData, 1283, 1283, "12", 0, "12"),
        QK_CASE(QkLegacyAutoToAuto, 1284, 1286, "@Auto", 1, "Auto"),
        QK_CASE(QkLegacyAutoToAuto, 1284, 1286, "20", 1, "20"),
        QK_CASE(QkLegacyDataGrid, 1284, 1288, "20", 1, "DataGrid "),
        QK_CASE(QkLegacyReformat, 1858, 1179, "7", 1, "7"),
        QK_CASE(QkLegacyIndexToText, 3020, 1325, "15", 1, "Bright White")));

// The ids of a command's parameter list without the ending 0.
std::vector<uint16_t> Parameters(const QkLegacyCommand& c) {
  // The count includes the ending 0, so a list of 1165, 1371 and 0 has count 3 and yields two ids.
  // It must be at least 1 for the range to be valid.
  return std::vector<uint16_t>(c.parameters.ids, c.parameters.ids + c.parameters.count - 1);
}

// Walks every descriptor and checks its tables against each other, so an entry that names a
// parameter its command does not have, or an attribute that cannot be found, fails with the
// command's name.
TEST(LegacyCommands, ThirtyFiveCommandsWhoseMapsReadOnlyTheirOwnParameters) {
  ASSERT_EQ(QkLegacyCommandCount(), 35);
  // A set, so that two commands sharing a name would leave fewer than 35 in it at the end.
  std::set<std::string> names;
  for (int i = 0; i < QkLegacyCommandCount(); ++i) {
    const QkLegacyCommand& c = QkGetLegacyCommand(i);
    names.insert(c.name);
    // The shortest list is the selector 1165 and the ending 0. Stopping here on anything shorter
    // keeps the index count - 1 below from going out of range.
    ASSERT_GE(c.parameters.count, 2) << c.name;
    EXPECT_EQ(c.parameters.ids[c.parameters.count - 1], 0) << c.name;
    EXPECT_EQ(c.parameters.ids[0], 1165) << c.name;
    std::vector<uint16_t> ids = Parameters(c);
    const QKPARAMMAP_ENTRY* entries = c.map.entries;
    // Unlike the parameter count, entryCount leaves out the ending entry, so reading at this index
    // is meant and the loop below stops before it.
    EXPECT_EQ(entries[c.map.entryCount].legacyId, 0) << c.name;  // the ending entry
    for (int k = 0; k < c.map.entryCount; ++k) {
      EXPECT_NE(std::find(ids.begin(), ids.end(), entries[k].legacyId), ids.end()) << c.name << " " << entries[k].legacyId;
      EXPECT_NE(CmdFindAttribute(entries[k].attributeId), nullptr) << c.name << " " << entries[k].attributeId;
    }
    // Zero means the map names no target parameter; any other value has to be in the command's own
    // list.
    if (c.map.targetParameter) {
      EXPECT_NE(std::find(ids.begin(), ids.end(), c.map.targetParameter), ids.end()) << c.name;
    }
    // Zero again means none. A parent parameter has a fixed place, directly after 1165.
    if (c.map.parentParameter) {
      EXPECT_EQ(ids[1], c.map.parentParameter) << c.name;
    }
  }
  EXPECT_EQ(names.size(), 35u);
  EXPECT_STREQ(QkGetLegacyCommand(0).name, "Set2DAxesGridSpecs");
  // With the first name, this pins both ends of the table, 34 being the last index of 35 commands.
  EXPECT_STREQ(QkGetLegacyCommand(34).name, "SetRefLineItemSpecs");
}

// Which parameters of each list no entry reads: the selectors and the few
// the older set kept for nothing.
TEST(LegacyCommands, OnlyTheSelectorsAndTheUnusedParametersGoUnmapped) {
  // Covers a selection of the commands. The sets are compared whole, so the test fails both when a
  // listed parameter gains an entry and when another one loses its own.
  const struct {
    const char* command;
    std::set<uint16_t> unmapped;
  } cases[] = {
      {"Set2DAxesGridSpecs", {1165}},      {"Set2DAxesSpecs", {1165, 1371}},
      {"Set2DXAxisTicksSpecs", {1165}},    {"SetBarPlotAtt", {1165, 1340, 1699}},
      {"SetByBarPlotAtt", {1165, 1340, 3020}}, {"SetCFUserOtherInfo", {1165, 1340, 1080}},
      {"SetCommentPlotAtt", {1165, 1340, 3096, 1715, 1472, 1382, 1070}},
      {"SetContourPlotAtt", {1165, 1340, 3054}}, {"SetCurveFitOtherInfo", {1165, 1340, 1080}},
      {"SetGriddedContourOtherInfo", {1165, 1340, 1464}},
      {"SetIrrContourOtherInfo", {1165, 1340, 1485, 1506, 1464}},
      {"SetRefLineItemSpecs", {1165, 1360, 1309}}, {"SetLinePlotAtt", {1165, 1340}},
      {"SetByAreaPlotAtt", {1165, 1340}},
  };
  for (const auto& expected : cases) {
    // Stays null if no command has the expected name, and the assertion after the search then
    // stops the test before the pointer is used.
    const QkLegacyCommand* command = nullptr;
    for (int i = 0; i < QkLegacyCommandCount(); ++i)
      if (std::string(QkGetLegacyCommand(i).name) == expected.command) command = &QkGetLegacyCommand(i);
    ASSERT_NE(command, nullptr) << expected.command;
    std::set<uint16_t> unmapped;
    for (uint16_t id : Parameters(*command)) {
      bool mapped = false;
      // Only the entries count as mapping. A parameter that the map names just as its target or
      // parent still ends up in the unmapped set, which is how the selectors get there.
      for (int k = 0; k < command->map.entryCount; ++k) mapped = mapped || command->map.entries[k].legacyId == id;
      if (!mapped) unmapped.insert(id);
    }
    EXPECT_EQ(unmapped, expected.unmapped) << expected.command;
  }
}

// Where two entries write one attribute, the number format comes before the
// column choice, and the value before its mode.
TEST(LegacyCommands, TheEntryThatMayStepBackComesSecond) {
  // True only if the command exists, has entries for both parameters, and the first comes earlier.
  // With a = 4 and b = 5 it holds; a missing second leaves b at -1, which is never above a, and a
  // missing first fails a >= 0.
  auto order = [](const char* name, uint16_t first, uint16_t second) {
    for (int i = 0; i < QkLegacyCommandCount(); ++i) {
      const QkLegacyCommand& c = QkGetLegacyCommand(i);
      if (std::string(c.name) != name) continue;
      int a = -1, b = -1;
      for (int k = 0; k < c.map.entryCount; ++k) {
        // Keeps the first position found, because a parameter may have several entries for
        // different attributes.
        if (a < 0 && c.map.entries[k].legacyId == first) a = k;
        if (b < 0 && c.map.entries[k].legacyId == second) b = k;
      }
      return a >= 0 && b > a;
    }
    return false;
  };
  // Both 3104 and 3108 write attribute 1220. With 3104 at "1" and 3108 at "0", the format gives
  // Scientific and the column choice declines, so Scientific stays; with 3108 at "1", Column
  // replaces it. In the opposite order the format, which returns 1 for each value tried above,
  // would overwrite Column.
  EXPECT_TRUE(order("Set2DAxesLabelsSpecs", 3104, 3108));
  EXPECT_TRUE(order("Set2DAxesLabelsSpecs", 3124, 3128));
  EXPECT_TRUE(order("Set2DAxesLabelsSpecs", 3083, 3087));
  // The value 3017 goes first and the mode 3016 second. The mode "Number" is declined and leaves
  // the value in place, while "Auto" is written over it.
  EXPECT_TRUE(order("Set2DXAxisTicksSpecs", 3017, 3016));
  EXPECT_TRUE(order("Set2DRtYAxisTicksSpecs", 3015, 3014));
}

}  // namespace
