// Render jobs: every object drawn onto the job's surface, which stands in
// for the sheet surface only during the pass; synchronous jobs for a
// document that serves another program; a job cancelled before it ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sheet_fixture.h"

namespace {

using sheet_test::ViewFixture;

// A target whose device places are far from any window's.
class FarSurface : public CQkDrawingSurface {
 public:
  // The points are converted in place. The shift of 5000 shows which surface was asked: a window
  // place converted through this one would come out 5000 too far on both axes.
  int LogicalToDevice(POINT* points, int count) override {
    for (int i = 0; i < count; ++i) points[i] = {points[i].x + 5000, points[i].y + 5000};
    return 1;
  }
};

TEST(RenderJobs, AJobDrawsEveryObjectOntoItsSurfaceAndGivesTheSheetSurfaceBack) {
  ViewFixture f;
  f.Attach();
  auto* a = f.Add("a");
  f.Add("b");
  f.Pump();
  // Whatever the pump logged is dropped here, so that the log holds the job's own calls alone.
  f.log.clear();
  UtlRef<CQkDrawingSurface> job(new FarSurface);
  std::vector<CQkDrawingSurface*> seen;
  std::vector<int> pending;
  a->onPaint = [&] {
    seen.push_back(f.Controller()->GetSheetSurface());
    pending.push_back(f.Controller()->IsRenderJobPending());
  };
  // RenderToSurface returns only when the job is done, so both lists are already filled when it
  // comes back and no pump is needed in between.
  f.Controller()->RenderToSurface(job.get());
  EXPECT_EQ(f.log, (std::vector<std::string>{"contents a", "paint a", "contents b", "paint b"}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], job.get());
  EXPECT_EQ(pending[0], 1);  // a deferred call, waited for
  EXPECT_NE(f.Controller()->GetSheetSurface(), job.get());
  EXPECT_EQ(f.Controller()->IsRenderJobPending(), 0);
  EXPECT_EQ(f.Controller()->GetOutputKind(), kQkOutputExact);  // restored
}

TEST(RenderJobs, AServingDocumentsJobRunsAtOnce) {
  ViewFixture f;
  UtlRef<CQkDocument> document(new CQkDocument);
  // Server mode is what makes the job run directly; in the test above the same query answers 1
  // during the paint.
  document->serverMode = 1;
  f.sheet->SetDocument(document.get());
  f.Attach();
  auto* a = f.Add("a");
  f.Pump();
  // Starting at -1 tells a paint that never happened from one that saw no pending job.
  int pending = -1;
  a->onPaint = [&] { pending = f.Controller()->IsRenderJobPending(); };
  UtlRef<CQkDrawingSurface> job(new FarSurface);
  f.Controller()->RenderToSurface(job.get());
  EXPECT_EQ(pending, 0);
}

TEST(RenderJobs, InvalidationsDuringAJobLandInTheWindowsPlaces) {
  QkRect rect{100, 100, 200, 200};
  RECT expected{};
  {
    // A first fixture, without a job, finds where the window puts this rectangle. The second
    // invalidates the same rectangle from inside a paint, when the 5000 shift would show if the
    // job's surface were used for the conversion.
    ViewFixture plain;
    plain.Attach();
    plain.Pump();
    QkInvalidateSheetRect(plain.Controller(), 0, &rect);
    ASSERT_TRUE(plain.Controller()->GetRegionBox(0, &expected));
  }
  ViewFixture f;
  f.Attach();
  auto* a = f.Add("a");
  f.Pump();
  a->onPaint = [&] { QkInvalidateSheetRect(f.Controller(), 0, &rect); };
  UtlRef<CQkDrawingSurface> job(new FarSurface);
  f.Controller()->RenderToSurface(job.get());
  RECT box{};
  ASSERT_TRUE(f.Controller()->GetRegionBox(0, &box));
  EXPECT_EQ(box.left, expected.left);
  EXPECT_EQ(box.top, expected.top);
  EXPECT_EQ(box.right, expected.right);
  EXPECT_EQ(box.bottom, expected.bottom);
}

CQkGraphSheetController* g_cancelling = nullptr;

// The hook has no argument, so the controller comes through the global. Clearing it makes the
// cancel happen once, however often the wait polls.
int16_t CancelOnFirstPoll() {
  if (g_cancelling) g_cancelling->CancelRenderJob();
  g_cancelling = nullptr;
  return 0;
}

TEST(RenderJobs, AJobCancelledBeforeItRanEndsTheWait) {
  ViewFixture f;
  f.Attach();
  f.Add("a");
  f.Pump();
  f.log.clear();
  g_cancelling = f.Controller();
  // The hook is needed only while RenderToSurface waits, and it would stay installed for later
  // tests if the previous one were not put back.
  UtlPendingInputHook previous = UtlSetPendingInputHook(CancelOnFirstPoll);
  UtlRef<CQkDrawingSurface> job(new FarSurface);
  f.Controller()->RenderToSurface(job.get());
  UtlSetPendingInputHook(previous);
  EXPECT_TRUE(f.log.empty());
  EXPECT_EQ(f.Controller()->IsRenderJobPending(), 0);
  // Nothing of the cancelled job is left to run later.
  f.Pump();
  EXPECT_TRUE(f.log.empty());
}

TEST(RenderJobs, NothingRendersWithoutASurface) {
  ViewFixture f;
  f.Attach();
  f.Add("a");
  f.Pump();
  f.log.clear();
  f.Controller()->RenderToSurface(nullptr);
  EXPECT_TRUE(f.log.empty());
}

}  // namespace

namespace {

// Drawers invalidate once per object during a job, so invalidations are
// merged in batches: many of them must still make exactly their union.
TEST(RenderJobs, ManyInvalidationsMakeTheUnionOfTheirRectangles) {
  const std::vector<QkRect> rects = {{0, 0, 5, 5},     {20, 0, 25, 5},   {40, 40, 45, 45}, {60, 10, 65, 15},
                                     {10, 70, 15, 75}, {80, 80, 85, 85}, {30, 90, 35, 95}};
  RECT expected{0, 0, 0, 0};
  for (const QkRect& r : rects) {
    // Each rectangle gets a fixture of its own, so its box is measured without any merging.
    ViewFixture one;
    one.Attach();
    one.Pump();
    QkInvalidateSheetRect(one.Controller(), 1, &r);
    RECT box{0, 0, 0, 0};
    ASSERT_EQ(one.Controller()->GetRegionBox(1, &box), 1);
    // The first box replaces the empty start value; a union with (0, 0, 0, 0) would stretch the
    // result to the origin.
    if (expected.right == expected.left) expected = box;
    expected = {std::min(expected.left, box.left), std::min(expected.top, box.top),
                std::max(expected.right, box.right), std::max(expected.bottom, box.bottom)};
  }
  ViewFixture f;
  f.Add("A", {0, 0, 100, 100});
  f.Attach();
  f.Pump();
  f.log.clear();
  for (const QkRect& r : rects) QkInvalidateSheetRect(f.Controller(), 1, &r);
  RECT box{0, 0, 0, 0};
  ASSERT_EQ(f.Controller()->GetRegionBox(1, &box), 1);
  EXPECT_EQ(std::vector<int>({box.left, box.top, box.right, box.bottom}),
            std::vector<int>({expected.left, expected.top, expected.right, expected.bottom}));
  f.Pump();
  EXPECT_NE(std::find(f.log.begin(), f.log.end(), "paint A"), f.log.end());
  EXPECT_EQ(f.Controller()->GetRegionBox(1, &box), 0);  // the pass took it all
}

}  // namespace
