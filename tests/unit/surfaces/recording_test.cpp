/*
 * Checks the two surfaces that turn drawing calls into records. CQkRecordingSurface appends them
 * to a queue for someone else to replay; CQkBatchedSurface keeps its own queue and replays it onto
 * its target once a limit is reached. ScriptedTarget writes the calls it gets into a log as text,
 * so a test can tell what reached the target at once, what came with a replay, and in which order.
 * UtlFailAllocationAt and RaisingQueue make single steps fail, to show which state survives.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "qkdisplay.h"
#include "scripted_target.h"

namespace {

using Calls = std::vector<std::string>;

// Replays what a list holds onto a fresh log.
Calls Replayed(CQkRenderQueue* list) {
  // A log of its own, so the fixture's log keeps showing what reached the real target.
  Calls log;
  UtlRef<ScriptedTarget> onto(new ScriptedTarget(&log, 1));
  // Without the stop, WaitNext would wait at the last item for a producer that has finished.
  list->Stop();
  // WaitNext moves the position on, so the loop needs no step; an empty list gives null at once.
  // The cast relies on the list holding nothing but draw records.
  for (QueuePosition at = list->WaitHead(); at;)
    static_cast<CQkDrawRecord*>(list->WaitNext(&at))->Replay(onto.get());
  return log;
}

// A queue whose Put raises what the test asks for.
class RaisingQueue : public CQkRenderQueue {
 public:
  // When Put raises, the item has not been queued. BadAlloc and Archive are absorbed by the
  // recording surface, while Other passes through to the caller.
  enum class Raise { Nothing, BadAlloc, Archive, Other } raise = Raise::Nothing;
  void Put(CQkObject* item) override {
    switch (raise) {
      case Raise::Nothing: return CQkRenderQueue::Put(item);
      case Raise::BadAlloc: throw std::bad_alloc();
      case Raise::Archive: throw CArchiveException();
      case Raise::Other: throw std::runtime_error("other");
    }
  }
};

class RecordingSurface : public ::testing::Test {
 protected:
  // The order of the members matters: the target needs the log, and the surface needs the target
  // and the list. Destruction runs backwards, so the surface goes first.
  Calls log;
  UtlRef<ScriptedTarget> target{new ScriptedTarget(&log, 1)};
  UtlRef<CQkRenderQueue> list{new CQkRenderQueue};
  UtlRef<CQkRecordingSurface> surface{new CQkRecordingSurface(target.get(), list.get())};
};

TEST_F(RecordingSurface, RecordsEveryCallInOrderAndDrawsNothing) {
  UtlRef<CQkGdiFont> font(new CQkGdiFont);
  int16_t width = 3;
  QkRect r{1, 2, 3, 4};
  POINT p[3] = {{0, 0}, {9, 0}, {0, 9}};
  surface->SetLineWidth(&width);
  surface->IntersectClipRect(&r);
  // MoveTo makes no record of its own. The record of the LineTo after it carries both ends and
  // replays as MoveTo and LineTo.
  surface->MoveTo(&p[1]);
  surface->LineTo(&p[2]);
  surface->SelectFont(font.get());
  surface->DrawText("hi", nullptr, 1);
  surface->BeginPolyPolygon();
  // Both parts end up in one record. Its text gives 3 + 2 = 5 points, the five pairs, and last the
  // number of parts, 2.
  surface->AddPolyPolygonPart(p, 3);
  surface->AddPolyPolygonPart(p, 2);
  surface->EndPolyPolygon();
  surface->SetRasterOp(R2_XORPEN);
  surface->DrawRectangle(&r);
  EXPECT_TRUE(log.empty());
  Calls expected = {"t1 SetLineWidth 3", "t1 IntersectClipRect 1 2 3 4", "t1 MoveTo 1 9 0", "t1 LineTo 1 0 9",
                    "t1 SelectFont object", "t1 DrawText hi null 1", "t1 DrawPolyPolygon 5 0 0 9 0 0 9 0 0 9 0 2",
                    "t1 SetRasterOp 7", "t1 DrawRectangle 1 2 3 4"};
  EXPECT_EQ(Replayed(list.get()), expected);
}

TEST_F(RecordingSurface, ATextColourAndItsEndAreRecordedAsGiven) {
  QkColorIndex blue = 9;
  surface->SetTextColor(&blue);
  // Changed before the replay, so the 9 expected below can only come from a copy in the record.
  blue = 4;  // the record keeps the value it was given
  surface->DrawText("t", nullptr, 0);
  surface->SetTextColor(nullptr);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Replayed(list.get()), (Calls{"t1 SetTextColor 9", "t1 DrawText t null 0", "t1 SetTextColor none"}));
}

TEST_F(RecordingSurface, WithoutAListNothingIsRecordedButItsStateMoves) {
  // Made without a list. Setting calls still answer 1, and the raster op and current point are
  // kept, but the font is not: GetFont below finds none.
  UtlRef<CQkRecordingSurface> bare(new CQkRecordingSurface(target.get()));
  UtlRef<CQkGdiFont> font(new CQkGdiFont);
  QkRect r{1, 2, 3, 4};
  QkColorIndex colour = 2;
  POINT a{5, 6}, b{7, 8};
  bare->DrawRectangle(&r);
  EXPECT_EQ(bare->SetLineColor(&colour), 1);
  // SetRasterOp answers with the previous value, so these two calls show the starting value and
  // then the 10 just set.
  EXPECT_EQ(bare->SetRasterOp(10), R2_COPYPEN);
  EXPECT_EQ(bare->SetRasterOp(7), 10);
  EXPECT_EQ(bare->SelectFont(font.get()), 1);
  CQkGdiFont* holder = nullptr;
  EXPECT_EQ(bare->GetFont(&holder), 0);
  bare->MoveTo(&a);
  bare->LineTo(&b);
  // Attached now: the next line starts where LineTo left the point.
  bare->SetList(list.get());
  bare->LineTo(&a);
  Calls expected = {"t1 MoveTo 1 7 8", "t1 LineTo 1 5 6"};
  EXPECT_EQ(Replayed(list.get()), expected);
}

TEST_F(RecordingSurface, AttachingAListEmptiesAndRestartsIt) {
  UtlRef<CQkRenderQueue> other(new CQkRenderQueue);
  UtlRef<CQkDrawRecord> record(new CQkSaveClipRecord);
  // The list is given an item and stopped first, so that the reset done by SetList can be seen.
  other->Put(record.get());
  other->Stop();
  surface->SetList(other.get());
  EXPECT_EQ(other->GetCount(), 0);
  EXPECT_EQ(other->IsStopped(), 0);
  EXPECT_EQ(list->ReferenceCount(), 1);  // the surface let go of the first list
  // One reference is the test's and the other the surface's.
  EXPECT_EQ(other->ReferenceCount(), 2);
}

TEST_F(RecordingSurface, ACallWhoseRecordCannotBeMadeIsLostAndReports0) {
  UtlRef<CQkGdiFont> kept(new CQkGdiFont), other(new CQkGdiFont);
  surface->SelectFont(kept.get());
  QkColorIndex colour = 4;
  POINT to{3, 3};
  // Makes the next allocation fail, which is the record itself; it is set again before each call
  // that is to lose its record.
  UtlFailAllocationAt(1);
  EXPECT_EQ(surface->SetLineColor(&colour), 0);
  UtlFailAllocationAt(1);
  EXPECT_EQ(surface->SelectFont(other.get()), 0);
  UtlFailAllocationAt(1);
  EXPECT_EQ(surface->SetRasterOp(10), R2_COPYPEN);
  UtlFailAllocationAt(1);
  // The record is lost, but the current point still moves to 3, 3, and the next line starts there.
  surface->LineTo(&to);
  UtlFailAllocationAt(0);
  EXPECT_EQ(surface->SetRasterOp(7), 10);  // kept although its record was lost
  CQkGdiFont* holder = nullptr;
  EXPECT_EQ(surface->GetFont(&holder), 1);
  // Unlike the raster op, a font whose record was lost does not replace the one selected before.
  EXPECT_EQ(holder, kept.get());
  QkHandOut<CQkGdiFont>(&holder, nullptr);
  POINT next{4, 4};
  surface->LineTo(&next);  // from where the lost line ended
  Calls expected = {"t1 SelectFont object", "t1 SetRasterOp 7", "t1 MoveTo 1 3 3", "t1 LineTo 1 4 4"};
  EXPECT_EQ(Replayed(list.get()), expected);
}

TEST(RecordingSurfaceErrors, OnlyTheClassLibrarysExceptionsAreAbsorbed) {
  UtlRef<RaisingQueue> list(new RaisingQueue);
  UtlRef<CQkRecordingSurface> surface(new CQkRecordingSurface(nullptr, list.get()));
  int16_t width = 1;
  list->raise = RaisingQueue::Raise::BadAlloc;
  EXPECT_EQ(surface->SetLineWidth(&width), 0);
  list->raise = RaisingQueue::Raise::Archive;
  EXPECT_EQ(surface->SaveClip(), 0);
  list->raise = RaisingQueue::Raise::Other;
  EXPECT_THROW(surface->SaveClip(), std::runtime_error);
  list->raise = RaisingQueue::Raise::Nothing;
  EXPECT_EQ(surface->SaveClip(), 1);
  // The failed calls left no trace and the surface still works, so the list holds just the last
  // record.
  EXPECT_EQ(list->GetCount(), 1);
}

TEST(RecordingSurfaceErrors, APolyPolygonThatCannotBeAppendedStaysPending) {
  UtlRef<RaisingQueue> list(new RaisingQueue);
  UtlRef<CQkRecordingSurface> surface(new CQkRecordingSurface(nullptr, list.get()));
  POINT p[3] = {{0, 0}, {4, 0}, {0, 4}};
  surface->AddPolyPolygonPart(p, 3);
  list->raise = RaisingQueue::Raise::BadAlloc;
  // The record is complete but Put raises, so the surface must hold on to it; the next
  // EndPolyPolygon appends it.
  surface->EndPolyPolygon();
  list->raise = RaisingQueue::Raise::Nothing;
  EXPECT_EQ(list->GetCount(), 0);
  surface->EndPolyPolygon();
  EXPECT_EQ(list->GetCount(), 1);
  surface->EndPolyPolygon();  // nothing pending any more
  EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(RecordingSurface, APolyPolygonThatCannotBeMadeLeavesNonePending) {
  POINT p[3] = {{0, 0}, {4, 0}, {0, 4}};
  for (int at : {1, 2, 3, 4, 5}) {  // the record, then each array and its elements
    // Whichever of the five allocations fails, no half-made record may stay pending, so
    // EndPolyPolygon finds nothing to append.
    UtlFailAllocationAt(at);
    surface->AddPolyPolygonPart(p, 3);
    UtlFailAllocationAt(0);
    surface->EndPolyPolygon();
    EXPECT_EQ(list->GetCount(), 0) << at;
  }
  // A part that cannot be appended leaves the pending one as it was.
  surface->AddPolyPolygonPart(p, 3);
  UtlFailAllocationAt(1);
  surface->AddPolyPolygonPart(p, 2);
  UtlFailAllocationAt(0);
  surface->AddPolyPolygonPart(p, 0);  // ignored
  surface->EndPolyPolygon();
  // The first part alone: three points, then a part count of 1.
  EXPECT_EQ(Replayed(list.get()), Calls{"t1 DrawPolyPolygon 3 0 0 4 0 0 4 1"});
}

TEST_F(RecordingSurface, DeviceContextsNestAndGoBackAtTheLastRelease) {
  HDC dc = surface->GetHDC();
  // The second request is answered with the handle already held, so the target is asked just once.
  EXPECT_EQ(surface->GetHDC(), dc);
  EXPECT_EQ(log, Calls{"t1 GetHDC"});
  // A foreign handle is refused and does not count: the two releases after it both succeed, and
  // only the second reaches the target.
  EXPECT_EQ(surface->ReleaseHDC(static_cast<HDC>(1)), 0);
  EXPECT_EQ(surface->ReleaseHDC(dc), 1);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(surface->ReleaseHDC(dc), 1);
  EXPECT_EQ(log, (Calls{"t1 GetHDC", "t1 ReleaseHDC"}));
  // Nothing held: a release changes nothing.
  EXPECT_EQ(surface->ReleaseHDC(0), 0);
  // Destroyed while held, it hands the device context back.
  surface->GetHDC();
  log.clear();
  surface = UtlRef<CQkRecordingSurface>();
  EXPECT_EQ(log, Calls{"t1 ReleaseHDC"});
  // The destructor also stops the list, so a consumer can tell that no more records will come.
  EXPECT_EQ(list->IsStopped(), 1);
}

TEST_F(RecordingSurface, TextIsMeasuredOnTheTargetWithTheCurrentFont) {
  UtlRef<CQkGdiFont> mine(new CQkGdiFont), theirs(new CQkGdiFont);
  // Names for the log, so that it shows which font was selected and not merely that one was.
  target->names = {{mine.get(), "mine"}, {theirs.get(), "theirs"}};
  // Gives the target a font of its own, which the measurement has to replace and then put back.
  QkHandOut(&target->font, theirs.get());
  surface->SelectFont(mine.get());
  SIZE size{};
  EXPECT_EQ(surface->GetTextExtent("ab", &size, 1), 1);
  EXPECT_EQ(size.cx, 10);
  // The font is changed inside the GetHDC and ReleaseHDC pair, and the target's own font is back
  // before the release.
  Calls expected = {"t1 GetHDC", "t1 GetFont", "t1 SelectFont mine", "t1 GetTextExtent ab 1",
                    "t1 SelectFont theirs", "t1 ReleaseHDC"};
  EXPECT_EQ(log, expected);
  // The target's failure is the caller's answer; its font still goes back.
  log.clear();
  // Makes the target's measurement fail. The fifth call in the log, index 4, must still put the
  // font back, and the caller's points stay at 7.
  target->answers["GetTextBounds"] = 0;
  POINT first{7, 7}, second{7, 7};
  EXPECT_EQ(surface->GetTextBounds("ab", &first, &second, 0), 0);
  EXPECT_EQ(first.x, 7);
  EXPECT_EQ(log[4], "t1 SelectFont theirs");
  // More than two would mean that the exchange of fonts leaked a reference.
  EXPECT_EQ(theirs->ReferenceCount(), 2);  // ours and the target's
  // A target without a font measures nothing.
  log.clear();
  QkHandOut<CQkGdiFont>(&target->font, nullptr);
  EXPECT_EQ(surface->GetTextExtent("ab", &size, 0), 0);
  // Without a font the call gives up before measuring, but still returns the device context.
  EXPECT_EQ(log, (Calls{"t1 GetHDC", "t1 GetFont", "t1 ReleaseHDC"}));
  UtlRef<CQkRecordingSurface> alone(new CQkRecordingSurface(nullptr, list.get()));
  EXPECT_EQ(alone->GetTextExtent("ab", &size, 0), 0);
}

TEST_F(RecordingSurface, AnsweredHereWithoutRecording) {
  QkRect r{9, 9, 9, 9};
  EXPECT_EQ(surface->SetClipRect(r), 1);
  EXPECT_EQ(surface->GetClipRect(&r), 1);
  // The rectangle comes back as it was, although GetClipRect answered 1.
  EXPECT_EQ(r.x0, 9);
  EXPECT_EQ(surface->ColorIndexToRGB(3), 0u);
  EXPECT_EQ(surface->SetOutputKind(4), 0);
  EXPECT_EQ(surface->GetTargetSurface(), target.get());
  // The test's reference and the surface's: GetTargetSurface adds none for the caller.
  EXPECT_EQ(target->ReferenceCount(), 2);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list->GetCount(), 1);  // the output kind's record
}

// The hook of the consumer below: the producer goes away while it waits.
UtlRef<CQkRecordingSurface>* g_producer = nullptr;
// The hook takes no argument, so it reaches the fixture's surface through the global pointer.
int16_t DestroyProducer() {
  *g_producer = UtlRef<CQkRecordingSurface>();
  return 0;
}

TEST_F(RecordingSurface, DestroyingItReleasesAConsumerWaitingAtTheEnd) {
  QkRect r{1, 2, 3, 4};
  surface->DrawRectangle(&r);
  g_producer = &surface;
  UtlPendingInputHook previous = UtlSetPendingInputHook(&DestroyProducer);
  QueuePosition at = list->WaitHead();
  // The rectangle is the last item, so WaitNext polls and the hook destroys the surface. The
  // destructor's Stop ends the wait: the item is still returned, and the position becomes null.
  EXPECT_NE(list->WaitNext(&at), nullptr);
  UtlSetPendingInputHook(previous);
  EXPECT_EQ(at, nullptr);
  EXPECT_FALSE(surface);
}

// ---------------------------------------------------------------- batched

class BatchedSurface : public ::testing::Test {
 protected:
  void TearDown() override {
    // Pending breaks and failing allocations are global, so neither may reach the next test.
    UtlPollUserBreak();
    UtlFailAllocationAt(0);
  }
  // A call that checks the limit flushes once the queue holds at least this many records; some
  // calls only add a record and leave the check to a later one.
  UtlRef<CQkBatchedSurface> Make(int16_t limit) {
    return UtlRef<CQkBatchedSurface>(new CQkBatchedSurface(target.get(), limit));
  }
  // The calls the target got that drew or set something.
  Calls Drawn() const {
    Calls out;
    // Filters by name: questions such as GetHDC or GetFont and the release of the device context
    // are dropped. IsPrinting passes.
    for (const std::string& c : log)
      if (c.find("Get") == std::string::npos && c.find("ReleaseHDC") == std::string::npos) out.push_back(c);
    return out;
  }
  Calls log;
  UtlRef<ScriptedTarget> target{new ScriptedTarget(&log, 1)};
  QkRect r{1, 2, 3, 4};
};

// The state a flush sets on the target before its records, here with the values of a new surface.
// The order is fixed, and the tests replace entries by index: 0 is the raster op, 1 the line
// colour, 2 the line width and 9 the font.
const Calls kStart = {"t1 SetRasterOp 13",       "t1 SetLineColor 0",         "t1 SetLineWidth 1",
                      "t1 SetLineStyle 1",       "t1 SetFillColor 0",         "t1 SetFillPattern 0",
                      "t1 SetPatternColor 0",    "t1 SetPatternLineStyle 0", "t1 SetPatternLineWidth 0",
                      "t1 SelectFont null"};

// The first list is taken by value, so kStart itself stays unchanged.
Calls Plus(Calls a, const Calls& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(BatchedSurface, ABreakDuringTheDestructorsFlushStaysPending) {
  // Three records are far below 100, so nothing is drawn until the destructor flushes.
  auto batch = Make(100);
  for (int i = 0; i < 3; ++i) batch->DrawRectangle(&r);
  UtlRequestUserBreak();
  batch = UtlRef<CQkBatchedSurface>();
  EXPECT_EQ(Drawn(), Plus(kStart, {"t1 DrawRectangle 1 2 3 4", "t1 DrawRectangle 1 2 3 4",
                                   "t1 DrawRectangle 1 2 3 4"}));
  // An exception leaving a destructor would end the program, so the break is left pending for a
  // later poll to find.
  EXPECT_TRUE(UtlPollUserBreak());
}

TEST_F(BatchedSurface, ABreakAfterAFlushDuringDrawingReachesTheCaller) {
  auto batch = Make(3);
  batch->DrawRectangle(&r);
  batch->DrawRectangle(&r);
  UtlRequestUserBreak();
  // The third rectangle reaches the limit. The batch is drawn in full and the list emptied before
  // the exception leaves, and the throw uses the break up.
  EXPECT_THROW(batch->DrawRectangle(&r), CQkUserBreak);
  EXPECT_EQ(Drawn().size(), kStart.size() + 3);
  EXPECT_EQ(batch->GetList()->GetCount(), 0);
  EXPECT_FALSE(UtlPollUserBreak());
}

TEST_F(BatchedSurface, EachBatchStartsFromTheStateItsCallsSaw) {
  auto batch = Make(2);
  QkColorIndex colour = 5;
  batch->SetLineColor(&colour);
  batch->SetRasterOp(10);
  // The colour record makes one, which is below 2; the raster op makes two but does not check; the
  // rectangle makes three, checks and flushes.
  batch->DrawRectangle(&r);
  log.clear();
  batch->DrawRectangle(&r);
  EXPECT_TRUE(log.empty());
  batch->DrawRectangle(&r);
  Calls expected = kStart;
  // The next batch starts from the values in force when its first call was made, no longer from
  // those of a new surface.
  expected[0] = "t1 SetRasterOp 10";
  expected[1] = "t1 SetLineColor 5";
  EXPECT_EQ(Drawn(), Plus(expected, {"t1 DrawRectangle 1 2 3 4", "t1 DrawRectangle 1 2 3 4"}));
}

TEST_F(BatchedSurface, LimitZeroFlushesAtEveryCheck) {
  auto batch = Make(0);
  int16_t width = 4;
  EXPECT_EQ(batch->SetLineWidth(&width), 1);
  // The batch's start still has width 1, because the new width is itself a record in that batch.
  EXPECT_EQ(Drawn(), Plus(kStart, {"t1 SetLineWidth 4"}));
  log.clear();
  batch->BeginPolyPolygon();  // no check
  batch->SetRasterOp(7);      // no check
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(batch->SaveClip(), 1);
  Calls expected = kStart;
  // Width 4 has now become part of the start, while raster op 7 still comes as a record, since it
  // was set inside this batch.
  expected[2] = "t1 SetLineWidth 4";
  EXPECT_EQ(Drawn(), Plus(expected, {"t1 SetRasterOp 7", "t1 SaveClip"}));
}

TEST_F(BatchedSurface, LostRecordsStillSetTheirStateButAClipSkipsTheCheck) {
  auto batch = Make(0);
  UtlRef<CQkGdiFont> font(new CQkGdiFont);
  target->names = {{font.get(), "font"}};
  QkColorIndex colour = 6;
  UtlFailAllocationAt(1);
  // The clip's record is lost and the call returns without a check; with limit 0 a check would
  // have filled the log.
  EXPECT_EQ(batch->IntersectClipRect(&r), 0);
  EXPECT_TRUE(log.empty());
  UtlFailAllocationAt(1);
  EXPECT_EQ(batch->SelectFont(font.get()), 0);
  UtlFailAllocationAt(1);
  EXPECT_EQ(batch->SetLineColor(&colour), 0);  // checked: the empty batch flushes
  UtlFailAllocationAt(0);
  log.clear();
  batch->DrawRectangle(&r);
  // Colour and font answered 0, yet both are in the next start. A replay therefore still draws
  // with the state the caller set.
  Calls expected = kStart;
  expected[1] = "t1 SetLineColor 6";
  expected[9] = "t1 SelectFont font";
  EXPECT_EQ(Drawn(), Plus(expected, {"t1 DrawRectangle 1 2 3 4"}));
}

TEST_F(BatchedSurface, OutputKindsTextAndRecordsWaitForTheNextCheck) {
  auto batch = Make(1);
  EXPECT_EQ(batch->SetOutputKind(4), 0);
  EXPECT_EQ(batch->SetOutputKind(5), 4);
  POINT at{1, 1};
  batch->DrawText("a", &at, 2);
  UtlRef<CQkDrawRecord> line(new CQkLineToRecord({1, 1}, {2, 2}));
  // Four records wait by now although the limit is 1, because none of the calls that made them
  // checks it.
  EXPECT_TRUE(log.empty());
  batch->DrawRecord(line.get());  // replayed onto the batch: MoveTo, then a checked LineTo
  EXPECT_EQ(Drawn(), Plus(kStart, {"t1 SetOutputKind 4", "t1 SetOutputKind 5", "t1 DrawText a 1 1 1 2",
                                   "t1 MoveTo 1 1 1", "t1 LineTo 1 2 2"}));
  log.clear();
  batch->DrawPlainText("b", &at);
  // The output kind is not part of the start state, so the second batch does not set it again.
  // Plain text is recorded as DrawText with flag 0, and this call does check.
  EXPECT_EQ(Drawn(), Plus(kStart, {"t1 DrawText b 1 1 1 0"}));
  EXPECT_EQ(batch->ReservedOperation1(nullptr, nullptr), 0);
  EXPECT_EQ(batch->ReservedOperation2(nullptr, nullptr), 0);
}

TEST_F(BatchedSurface, TheBatchEndsWithTheTargetsClipAndStartsTheNextFromIt) {
  UtlRef<CQkGdiObject> clip(new CQkGdiObject), saved(new CQkGdiObject);
  // Hands out real region objects, so that references taken by the batch can be counted. The raw
  // pointers own nothing; the two locals above keep the regions alive.
  struct ClipTarget : ScriptedTarget {
    using ScriptedTarget::ScriptedTarget;
    CQkGdiObject* clip = nullptr;
    CQkGdiObject* saved = nullptr;
    int GetClipRegion(CQkGdiObject** holder) override {
      QkHandOut(holder, clip);
      return 1;
    }
    int GetSavedClipRegion(CQkGdiObject** holder) override {
      QkHandOut(holder, saved);
      return 1;
    }
  };
  UtlRef<ClipTarget> clipping(new ClipTarget(&log, 1));
  clipping->clip = clip.get();
  clipping->saved = saved.get();
  clipping->names = {{clip.get(), "clip"}, {saved.get(), "saved"}};
  UtlRef<CQkBatchedSurface> batch(new CQkBatchedSurface(clipping.get(), 1));
  batch->DrawRectangle(&r);
  // The test's reference and the one the batch took from the target after its flush.
  EXPECT_EQ(clip->ReferenceCount(), 2);
  log.clear();
  batch->DrawRectangle(&r);
  // The regions follow the ten state calls and come before the records, the saved one ahead of the
  // selected one.
  EXPECT_EQ(Drawn(), Plus(kStart, {"t1 SetSavedClipRegion saved", "t1 SelectClipRegion clip",
                                   "t1 DrawRectangle 1 2 3 4"}));
  batch = UtlRef<CQkBatchedSurface>();
  EXPECT_EQ(clip->ReferenceCount(), 1);
  EXPECT_EQ(saved->ReferenceCount(), 1);
}

TEST_F(BatchedSurface, WithoutATargetTheRecordsStay) {
  UtlRef<CQkBatchedSurface> batch(new CQkBatchedSurface(nullptr, 1));
  batch->DrawRectangle(&r);
  batch->DrawRectangle(&r);
  // The limit of 1 was reached twice, but without a target there is nothing to replay onto, so
  // both records are kept.
  EXPECT_EQ(batch->GetList()->GetCount(), 2);
  EXPECT_EQ(batch->GetHDC(), 0);
  EXPECT_EQ(batch->IsPrinting(), 0);
}

TEST_F(BatchedSurface, WithoutAQueueItRecordsNothing) {
  {
    UtlFailAllocationAt(2);  // the surface is made, its queue is not
    auto batch = Make(1);
    UtlFailAllocationAt(0);
    EXPECT_EQ(batch->GetList(), nullptr);
    batch->DrawRectangle(&r);
    // The call still reports success although nothing was recorded.
    EXPECT_EQ(batch->SaveClip(), 1);
    EXPECT_EQ(batch->IsPrinting(), 1);  // the target's answer
  }
  // Looked at after the block, so this also shows that the destructor sent nothing to the target.
  EXPECT_EQ(Drawn(), Calls{"t1 IsPrinting"});
}

}  // namespace
