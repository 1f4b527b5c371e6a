/*
 * Checks how values become device points, how they are rounded and limited, and how state fields
 * are set by name. The fixture lends the task a fresh work area for each test and puts the old one
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "qkgc.h"
#include "qkutl.h"

namespace {

class GcMapping : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = UtlGetTaskData()->pSharedContext;
    UtlGetTaskData()->pSharedContext = &work_;
    QkGcResetState();
  }
  void TearDown() override { UtlGetTaskData()->pSharedContext = previous_; }
  NumericsWork work_{};
  NumericsWork* previous_ = nullptr;
};

TEST_F(GcMapping, LinearLogAndEqualEnds) {
  QkGcSetFrame(455, 455, 1820, 1365);
  QkGcSetLinearSystem("%g", 0, 10, 0, 2, 10, "%g", 0, 100, 0, 20, 100);
  POINT p{};
  ASSERT_EQ(QkGcMap(10, 100, &p), 1);
  EXPECT_EQ(p.x, 2275);
  EXPECT_EQ(p.y, 1820);
  EXPECT_EQ(QkGcMap(1.0e30f, 5, &p), 0);

  QkGcSetFrame(0, 0, 1000, 500);
  // 10 lies halfway between 1 and 100 on a log axis, 1 of 2 decades, so it lands at 500 of 1000.
  QkGcSetAxisSystem(0, 1, "%g", 1, 100, 1, 0, 100);
  ASSERT_EQ(QkGcMap(10, 0, &p), 1);
  EXPECT_EQ(p.x, 500);
  EXPECT_EQ(QkGcMap(0, 0, &p), 0);  // no log of 0
  // Equal ends would divide by zero; the value 7 goes to the frame's origin instead.
  QkGcSetAxisSystem(0, 0, "%g", 3, 3, 3, 1, 3);
  ASSERT_EQ(QkGcMap(7, 0, &p), 1);
  EXPECT_EQ(p.x, 0);
}

TEST_F(GcMapping, RoundsHalfAwayAndSaturates) {
  struct Case {
    double value;
    int16_t want;
  };
  // The range is symmetric, so even -32768 moves up to -32767.
  const Case cases[] = {{0.5, 1}, {-0.5, -1}, {1.49, 1}, {1e9, 32767}, {-1e9, -32767}, {-32768, -32767}};
  for (const Case& c : cases) EXPECT_EQ(QkGcSaturate(c.value), c.want) << c.value;
}

TEST_F(GcMapping, StateFieldsByName) {
  EXPECT_EQ(QkGcSetStateField("majorTickLength", 50), 1);
  EXPECT_FLOAT_EQ(work_.majorTickLength, 50);
  EXPECT_EQ(QkGcSetStateField("minorDivisions", 4), 1);
  EXPECT_EQ(work_.minorDivisions, 4);
  EXPECT_EQ(QkGcSetStateField("noSuchField", 1), 0);
  QkGcSetOutputMode(1);
  EXPECT_EQ(work_.switchA, 0);
  EXPECT_EQ(work_.switchB, 1);
  QkGcSetOutputMode(2);
  EXPECT_EQ(work_.switchA, 1);
  EXPECT_EQ(work_.switchB, 0);
}

}  // namespace
