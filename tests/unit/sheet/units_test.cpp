/*
 * Checks the conversion of lengths between graph units and 16-bit sheet units, 455 to the inch, in
 * both directions. The units come from a units value, from an object's unit object, or are absent,
 * and then the number passes without scaling. Results toward graph units come back as a pointer to
 * one shared float, so a caller must use or copy each before converting again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sheet_fixture.h"
#include "support/message_capture.h"

namespace {

using sheet_test::Object;

TEST(SheetUnits, LengthsToSheetAddAHalfAndTruncate) {
  struct Case {
    float inches;
    int16_t sheet;
  };
  // Scaled values 455, 1.4, 1.5, -1.7, -227.5 and beyond the 16-bit range.
  const Case cases[] = {{1.0f, 455},         {1.4f / 455, 1},   {1.5f / 455, 2},       {-1.7f / 455, -1},
                        {-0.5f, -227},       {100.0f, 32767},   {-100.0f, -32768},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  const QkUnitsValue inches{0.0f, kQkUnitsInches};
  for (const Case& c : cases) EXPECT_EQ(QkUnitValueToSheet(inches, c.inches), c.sheet) << c.inches;
  // 36 points are half an inch, 227.5 sheet units; the added half gives 228, while the negative
  // half inch above ends at -227.
  EXPECT_EQ(QkUnitValueToSheet({0.0f, kQkUnitsPoints}, 36.0f), 228);
}

TEST(SheetUnits, AnObjectsUnitObjectIsReadAsAttribute1859) {
  UtlRef<Object> object(new Object("A"));
  EXPECT_EQ(QkLengthToSheet(object.get(), 2.7f), 2);  // no unit object: truncated
  EXPECT_EQ(*QkLengthFromSheet(object.get(), 455), 455.0f);
  object->units = UtlRef<CQkConverter>(new CQkUnitObject({0.0f, kQkUnitsCentimetres}));
  EXPECT_EQ(QkLengthToSheet(object.get(), 2.54f), 455);
  EXPECT_FLOAT_EQ(*QkLengthFromSheet(object.get(), 455), 2.54f);
  // A coordinate converter answers its unit object's units.
  UtlRef<CQkUnitObject> points(new CQkUnitObject({0.0f, kQkUnitsPoints}));
  UtlRef<CQkConverter> context(new CQkCoordConverter(points.get()));
  EXPECT_EQ(QkUnitLengthToSheet(context.get(), 72.0f), 455);
}

TEST(SheetUnits, ConversionsTowardGraphUnitsShareOneFloat) {
  const QkUnitsValue inches{0.0f, kQkUnitsInches};
  float* first = QkSheetToUnitValue(inches, 455);
  float kept = *first;
  float* second = QkUnitLengthFromSheet(nullptr, 3);
  EXPECT_EQ(first, second);
  EXPECT_FLOAT_EQ(kept, 1.0f);
  EXPECT_EQ(*first, 3.0f);
}

TEST(SheetUnits, ANullObjectIsReportedAndTheLengthPassesThrough) {
  MessageCapture messages;
  EXPECT_EQ(QkLengthToSheet(nullptr, -2.7f), -2);
  EXPECT_EQ(*QkLengthFromSheet(nullptr, 12), 12.0f);
  ASSERT_EQ(messages.Count(), 2u);
  for (const UtlMessage& m : messages.Messages()) EXPECT_EQ(m.number, 75);
  // The 16-bit limit holds without scaling too. This call stands after the count, which expects
  // one message from each of the two calls before it.
  EXPECT_EQ(QkLengthToSheet(nullptr, 1e9f), 32767);
}

}  // namespace
