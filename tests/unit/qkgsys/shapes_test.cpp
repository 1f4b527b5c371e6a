/*
 * Checks coordinate conversion and hit testing: a converter that chains shifts, scalings and
 * logarithms and can be run backward, a rectangle, and a line segment with some reach around it.
 * Calls answer 1 or 0 and hand points back through pointers.
 */
#include <gtest/gtest.h>

#include "qkgsys.h"

namespace {

// For conversions that must succeed; it returns a value, so it can use EXPECT but not ASSERT.
QkPointValue Forward(const CQkCoordConverter& c, QkPointValue p) {
  QkPointValue out{};
  EXPECT_EQ(c.Forward(p, &out), 1);
  return out;
}

// Translate followed by Scale sends (0, 0) to (1, 2), because the scaling comes first. In the
// other order the shift is doubled as well, giving (2, 4).
TEST(CoordConverter, ALaterOperationAppliesFirst) {
  UtlRef<CQkCoordConverter> c(new CQkCoordConverter);
  c->Translate(1, 2);
  c->Scale(2, 2);
  QkPointValue p = Forward(*c.get(), {0, 0});
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, 2);
  QkPointValue back{};
  ASSERT_EQ(c->Backward(p, &back), 1);
  EXPECT_FLOAT_EQ(back.x, 0);
  EXPECT_FLOAT_EQ(back.y, 0);

  UtlRef<CQkCoordConverter> other(new CQkCoordConverter);
  other->Scale(2, 2);
  other->Translate(1, 2);
  p = Forward(*other.get(), {0, 0});
  EXPECT_FLOAT_EQ(p.x, 2);
  EXPECT_FLOAT_EQ(p.y, 4);
}

TEST(CoordConverter, LogAxisInnerConverterAndDuplicate) {
  UtlRef<CQkCoordConverter> inner(new CQkCoordConverter);
  inner->Translate(100, 0);
  UtlRef<CQkCoordConverter> c(new CQkCoordConverter);
  c->Scale(500, 1);
  c->SetLogType(0, 1);
  c->SetInner(inner.get());
  QkPointValue p = Forward(*c.get(), {10, 7});
  EXPECT_FLOAT_EQ(p.x, 600);  // log10(10)·500, then the inner's 100
  EXPECT_FLOAT_EQ(p.y, 7);
  QkPointValue out{};
  EXPECT_EQ(c->Forward({0, 7}, &out), 0);  // no log of 0

  UtlRef<CQkCmdObject> copy(c->Duplicate());
  auto* d = dynamic_cast<CQkCoordConverter*>(copy.get());
  ASSERT_NE(d, nullptr);
  // The copy shares the inner converter instead of duplicating it.
  EXPECT_EQ(d->GetInner(), inner.get());
  QkPointValue back{};
  // Backward undoes the steps in reverse: 600 - 100 = 500, 500 / 500 = 1, and 10 to the power 1 is
  // 10.
  ASSERT_EQ(d->Backward({600, 7}, &back), 1);
  EXPECT_NEAR(back.x, 10, 1e-4);
}

TEST(Outline, ContainsItsEdgesWithinTheTolerance) {
  // The corners are given high before low; corner 0 still comes out as the low one.
  CQkOutline o({10, 5}, {0, 0});
  EXPECT_EQ(o.Contains({10, 5}, 0), 1);
  EXPECT_EQ(o.Contains({10.01f, 5}, 0), 0);
  EXPECT_EQ(o.Contains({10.01f, 5}, 0.1f), 1);
  QkPointValue corners[4];
  o.GetCorners(corners);
  EXPECT_FLOAT_EQ(corners[0].x, 0);
  EXPECT_FLOAT_EQ(corners[2].x, 10);
  EXPECT_FLOAT_EQ(corners[2].y, 5);
}

TEST(SegmentHitShape, TouchesWithinReachAndWidensItsBox) {
  CQkSegmentHitShape s({0, 0}, {1000, 0});
  EXPECT_EQ(s.Touches({500, 100}), 1);
  EXPECT_EQ(s.Touches({500, 200}), 0);
  EXPECT_EQ(s.Touches({1100, 0}), 1);  // past the end, within reach
  QkPointValue low{}, high{};
  s.GetBox(&low, &high);
  EXPECT_FLOAT_EQ(low.x, -30);
  EXPECT_FLOAT_EQ(low.y, -30);
  EXPECT_FLOAT_EQ(high.x, 1030);
  EXPECT_FLOAT_EQ(high.y, 30);
}

}  // namespace
