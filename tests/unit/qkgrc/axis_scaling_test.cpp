/*
 * Checks how QkLinearAxisScaling turns a data range, margins and end codes into axis ends, ticks
 * and an interval, and how column specifications and pending numeric errors are handled. The
 * scaling function works on in-out arguments, so Scale first fills a Scaled with the stored values
 * and then hands out pointers into it. The later tests share a fixture that starts the utility
 * layer before the data layer and shuts them down in reverse order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qkdsys.h"
#include "qkgrc.h"
#include "qkcmd.h"
#include "qknum.h"
#include "qkutl.h"

namespace {

struct Scaled {
  float minimum, maximum, first, last, major;
};

// From the axis's constructor values, automatic codes unless given.
Scaled Scale(float lo, float hi, float minMargin, float maxMargin, int16_t minimumCode = 1, float storedMinimum = 0,
             int16_t majorCode = 1, int16_t mode = 0, float storedMajor = 1, int16_t count = 0) {
  // These are inputs as well as results: with minimumCode 0 the stored minimum survives, and with
  // majorCode 0 and mode 1 the stored interval does.
  Scaled s{storedMinimum, 11, 1, 10, storedMajor};
  int16_t firstCount = count;
  QkLinearAxisScaling(lo, hi, &s.minimum, &s.maximum, &s.first, &s.last, &s.major, &firstCount, 0, mode, 1,
                      minimumCode, 1, 1, 1, majorCode, 0, 0, minMargin, maxMargin);
  return s;
}

TEST(LinearAxisScaling, DataEndCodesNameTheDataMinimumAndMaximumAtEitherEnd) {
  // Code 2 is the data minimum and 3 the data maximum, whichever end
  // carries it (the contour plot's automatic ends become 2 and 3).
  struct Case {
    int16_t minimumCode, maximumCode;
    float minimum, maximum;
  } cases[] = {{2, 3, 1, 3}, {1, 1, 1, 3}, {2, 2, 0.5f, 1.5f}, {3, 3, 1.4f, 4.6f}, {3, 2, 1, 3}};
  // Equal codes leave a range of no width, which is widened: 2 and 2 give 1 at both ends and then
  // 0.5 to 1.5. Codes 3 and 2 still yield 1 and 3, the lower value first.
  for (const Case& c : cases) {
    float minimum = 0, maximum = 11, first = 1, last = 10, major = 1;
    int16_t firstCount = 0;
    QkLinearAxisScaling(1, 3, &minimum, &maximum, &first, &last, &major, &firstCount, 0, 0, 1, c.minimumCode,
                        c.maximumCode, 1, 1, 1, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(minimum, c.minimum) << c.minimumCode << " " << c.maximumCode;
    EXPECT_FLOAT_EQ(maximum, c.maximum) << c.minimumCode << " " << c.maximumCode;
  }
}

TEST(LinearAxisScaling, NiceIntervalsOutwardEndsInwardTicks) {
  struct Case {
    float lo, hi, minMargin, maxMargin;
    int16_t minimumCode;
    float storedMinimum;
    Scaled want;
  };
  // In the third row a tenth of 2397 is 239.7, so the range -236.7 to 2639.7 goes outward to -400
  // and 2800 in steps of 200, while the ticks stay inside the data at 200 and 2400. The fourth row
  // keeps its stored minimum -5, and the first tick is the next multiple of 2 above it, -4.
  const Case cases[] = {
      {1, 10, 0.1f, 0.1f, 1, 0, {0, 11, 1, 10, 1}},
      {0, 100, 0, 0, 1, 0, {0, 100, 0, 100, 10}},
      {3, 2400, 0.1f, 0.1f, 1, 0, {-400, 2800, 200, 2400, 200}},
      {1, 10, 0.1f, 0.1f, 0, -5, {-5, 12, -4, 10, 2}},
      {5, 5, 0.1f, 0.1f, 1, 0, {2, 8, 2.5f, 7.5f, 0.5f}},
      {0, 0, 0, 0, 1, 0, {-1, 1, -1, 1, 0.2f}},
  };
  for (const Case& c : cases) {
    Scaled s = Scale(c.lo, c.hi, c.minMargin, c.maxMargin, c.minimumCode, c.storedMinimum);
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    EXPECT_FLOAT_EQ(s.minimum, c.want.minimum);
    EXPECT_FLOAT_EQ(s.maximum, c.want.maximum);
    EXPECT_FLOAT_EQ(s.first, c.want.first);
    EXPECT_FLOAT_EQ(s.last, c.want.last);
    EXPECT_FLOAT_EQ(s.major, c.want.major);
  }
}

TEST(LinearAxisScaling, AZeroEndOrTickIsNeverNegativeZero) {
  Scaled s = Scale(0, 100, 0, 0);
  // EXPECT_FLOAT_EQ takes -0 and 0 as equal, so only the sign bit can tell them apart.
  EXPECT_FALSE(std::signbit(s.minimum));
  EXPECT_FALSE(std::signbit(s.first));
  Scaled mirrored = Scale(-100, 0, 0, 0);
  EXPECT_FALSE(std::signbit(mirrored.maximum));
  EXPECT_FALSE(std::signbit(mirrored.last));
}

TEST(LinearAxisScaling, GivenIntervalOrCount) {
  // A stored interval of 3 widens 1 to 10 out to the multiples 0 and 12, with ticks at the inner
  // multiples 3 and 9.
  Scaled given = Scale(1, 10, 0, 0, 1, 0, 0, 1, 3);
  EXPECT_FLOAT_EQ(given.major, 3);
  EXPECT_FLOAT_EQ(given.minimum, 0);
  EXPECT_FLOAT_EQ(given.maximum, 12);
  EXPECT_FLOAT_EQ(given.first, 3);
  EXPECT_FLOAT_EQ(given.last, 9);
  // Four intervals: the ends stay unrounded.
  Scaled counted = Scale(1, 10, 0, 0, 1, 0, 0, 0, 1, 4);
  EXPECT_FLOAT_EQ(counted.major, 2.25f);
  EXPECT_FLOAT_EQ(counted.minimum, 1);
  EXPECT_FLOAT_EQ(counted.maximum, 10);
}

class GrcWithData : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
  }
  void TearDown() override {
    DsExit();
    UtlExit();
  }
};

TEST_F(GrcWithData, ColumnSpecificationByNameOrNumber) {
  int16_t sheet = 0;
  ASSERT_EQ(CmdNewDataSheet("Data", 1, &sheet), 0);
  int a = DsAppendColumn(sheet, 'F'), b = DsAppendColumn(sheet, 'F');
  DsSetColumnName(sheet, a, "Time");
  DsSetColumnName(sheet, b, "Volt");
  int16_t s = 0, c = 0;
  // Only the first word counts and case is ignored, so "volt time" means Volt. A backslash
  // introduces a column number counted from 1. Result 1 means an unknown sheet and 2 an unknown
  // column.
  EXPECT_EQ(QkParseColumnSpec("data", "volt time", &s, &c), 0);
  EXPECT_EQ(s, sheet);
  EXPECT_EQ(c, b);
  EXPECT_EQ(QkParseColumnSpec("Data", "\\1", &s, &c), 0);
  EXPECT_EQ(c, a);
  EXPECT_EQ(QkParseColumnSpec("Nothing", "Time", &s, &c), 1);
  EXPECT_EQ(QkParseColumnSpec("Data", "Current", &s, &c), 2);
  EXPECT_EQ(QkParseColumnSpec("Data", "\\9", &s, &c), 2);
  EXPECT_EQ(QkParseColumnSpec("Data", "", &s, &c), 2);
}

std::vector<int> g_reported;

TEST_F(GrcWithData, PendingErrorsAreReportedOnceAndCleared) {
  NumericsWork work{};
  QkTaskData* task = UtlGetTaskData();
  NumericsWork* previous = task->pSharedContext;
  task->pSharedContext = &work;
  work.errorTable[0] = {1003, "spline", 10};
  work.errorTable[1] = {2001, "grid", 20};
  // The word is 1 although two entries wait, and both must be reported, so it does not act as
  // their count.
  work.errorWord = 1;
  g_reported.clear();
  UtlSinkBinding old = UtlSetMessageSink([](const UtlMessage& m, void*) { g_reported.push_back(m.number); }, nullptr);
  QkReportPendingErrors("");
  QkReportPendingErrors("");  // a second paint shows nothing again
  UtlSetMessageSink(old.sink, old.data);
  // The task must let go of work before this local goes out of scope.
  task->pSharedContext = previous;
  UtlResetRunStop();
  EXPECT_EQ(g_reported, (std::vector<int>{1003, 2001}));
  EXPECT_EQ(work.errorWord, 0);
  EXPECT_EQ(work.errorTable[0].code, 0);
}

}  // namespace
