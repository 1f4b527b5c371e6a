/*
 * Checks how single floats become text and how sheets are renamed. The format tests run a table of
 * values, or one value, through DsFormatValue and compare both the status and the text. The rename
 * test works on two sheets of one data set and looks them up by name and by number after each
 * group of changes.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "dsys_fixture.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

struct FormatCase {
  float value;
  int precision;
  char type;
  const char* text;
};

// Cast to char so that the setting can stand in the type field; with it 2.5 at precision 0 still
// shows as "2.5", so the precision is not applied.
constexpr char kAsIs = static_cast<char>(kDsKeepSetting);
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every format type, with the signs, rounding and digit counts that tell
// them apart.
constexpr FormatCase kFormats[] = {
    {1.25f, 2, 'D', "1.25"},          {2.5f, 2, 'D', "2.50"},
    {-1234.5f, 2, 'D', "-1234.50"},   {1234.5f, 2, 'S', "1.23E+03"},
    {0.000012345f, 0, 'S', "1E-05"},  {-1234.5f, 2, '$', "-$1,234.50"},
    {1234567.0f, 0, '$', "$1,234,567"}, {12.0f, 1, '$', "$12.0"},
    {-1234.5f, 2, 'F', "(1,234.50)"}, {999.0f, 0, 'F', "999"},
    {1000.0f, 1, 'F', "1,000.0"},     {0.000012345f, 3, 'M', "1.23E-05"},
    {1234.5f, 0, 'M', "1E+03"},       {1234.5f, 7, 'M', "1234.5"},
    {0.1f, 2, 'C', "0.1"},            {123456789.0f, 2, 'C', "1.234568E+08"},
    {2.5f, 0, kAsIs, "2.5"},          {kInf, 2, 'D', "Inf"},
    {-kInf, 2, '$', "-Inf"},          {kInf, 3, 'M', "Inf"},
};

TEST_F(DsTest, FormatValueWritesEachFormatType) {
  for (const FormatCase& c : kFormats) {
    char text[80] = "?";
    EXPECT_EQ(DsFormatValue(c.value, c.precision, c.type, text, sizeof text), 0) << c.type << " " << c.text;
    EXPECT_STREQ(text, c.text) << c.type;
  }
}

TEST_F(DsTest, FormatValueWritesMissingAsAPeriodInEveryType) {
  float missing = 0;
  UtlMissingFloat(&missing);
  for (char type : {'D', 'S', '$', 'F', 'M', 'C', kAsIs})
    for (int precision : {0, 3, 7}) {
      char text[80] = "?";
      EXPECT_EQ(DsFormatValue(missing, precision, type, text, sizeof text), 0);
      EXPECT_STREQ(text, ".") << type << precision;
    }
}

// A number shows the same whatever locale the host set.
TEST_F(DsTest, FormatValueIgnoresTheLocale) {
  // Copied into a string because the pointer setlocale returns may be overwritten by the next
  // call.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // Both locales write a decimal comma, which would show up in the texts. A failed setlocale
  // changes nothing, so skipping here leaves nothing to restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8")) GTEST_SKIP();
  char text[80];
  EXPECT_EQ(DsFormatValue(-1234.5f, 2, '$', text, sizeof text), 0);
  EXPECT_STREQ(text, "-$1,234.50");
  EXPECT_EQ(DsFormatValue(1234.5f, 2, 'S', text, sizeof text), 0);
  EXPECT_STREQ(text, "1.23E+03");
  std::setlocale(LC_ALL, old.c_str());
}

TEST_F(DsTest, FormatValueRefusesTextsThatDoNotFit) {
  char text[8] = "?";
  // The full text "-$1,234,567.00" has 14 characters and the buffer 8 bytes; the result is an
  // empty string, not a cut number.
  EXPECT_EQ(DsFormatValue(-1234567.0f, 2, '$', text, sizeof text), kDsBadArgument);
  EXPECT_STREQ(text, "");
  // "-Inf" has four characters, so a size of 4 leaves no room for the terminator.
  EXPECT_EQ(DsFormatValue(-kInf, 2, 'D', text, 4), kDsBadArgument);
  EXPECT_STREQ(text, "");
}

TEST_F(DsTest, RenameSheetKeepsNamesUnique) {
  int16_t first = NewSheet("First");
  int16_t second = NewSheet("Second");
  EXPECT_EQ(DsRenameSheet(first, "Other", 1), 0);
  EXPECT_EQ(DsFindSheetByName(main_, "other"), first);
  EXPECT_EQ(DsFindSheetByName(main_, "First"), kDsNoSuchSheet);
  // The search for a name in use ignores case, so it has to pass over the sheet being renamed.
  EXPECT_EQ(DsRenameSheet(first, "OTHER", 1), 0) << "its own name in other letters";
  char name[40];
  ASSERT_EQ(DsSheetNameByNumber(first, name), 0);
  EXPECT_STREQ(name, "OTHER");

  EXPECT_EQ(DsRenameSheet(second, "other", 1), kDsSheetNameInUse);
  EXPECT_EQ(DsRenameSheet(second, "", 1), kDsBadSheetName);
  EXPECT_EQ(DsRenameSheet(second, std::string(32, 'n').c_str(), 1), kDsSheetNameTooLong);
  EXPECT_EQ(DsRenameSheet(999, "Free", 1), kDsNoSuchSheet);
  // After four refused renames the second sheet must still carry its first name.
  ASSERT_EQ(DsSheetNameByNumber(second, name), 0);
  EXPECT_STREQ(name, "Second");
}

}  // namespace
