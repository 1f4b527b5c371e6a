/*
 * Runs a composite surface over up to three scripted targets and compares its answer and the
 * ordered log of target calls with what a rule for each operation predicts. Rows() holds the call
 * to make and the text a called target logs; Expect() works out the answer and the called targets
 * from the row's group. The table test crosses each row with the eight choices of present targets
 * and four sets of answers. The other tests pin what the table leaves open: held references,
 * converted points, outputs, fonts, commands, records and the rectangle copy.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qkdisplay.h"
#include "scripted_target.h"

namespace {

// The ways a composite can combine its targets. Expect() defines the first six; for Inherited the
// composite must behave like a bare CQkDrawingSurface and call no target.
enum class Group { AnySuccess, Broadcast, LastAnswer, FirstSuccess, FirstTarget, FirstNonNull, Inherited };

// The arguments every row passes, and what a target logs for them.
struct Given {
  QkRect rect{1, 2, 3, 4};
  // Six different coordinates, so that a swapped point or axis shows in the log.
  POINT points[3] = {{5, 6}, {7, 8}, {9, 10}};
  int16_t counts[2] = {2, 1};
  int16_t value = 5;
  float real = 1.5f;
  QkUnitsValue units{1.5f, 2};
  CQkFaceNames faces;
  CQkColors16 colours;
  UtlRef<CQkGdiObject> region{new CQkGdiObject};
  UtlRef<CQkObject> data{new CQkObject};
  UtlRef<CQkGdiFont> font{new CQkGdiFont};
  // Borrowed pointers, filled in by the table test for the slots in use; an absent target stays
  // null.
  CQkDrawingSurface* targets[3] = {};
  Given() {
    faces.names[0] = "Arial";
    colours.colors[0] = 255;
  }
  // The index of the target a surface is, 0 for none.
  long Place(CQkDrawingSurface* s) const {
    // The test for null comes first because absent slots are null too: without it a null surface
    // would match an empty slot and give its place instead of 0.
    for (int k = 0; k < 3; ++k)
      if (s && s == targets[k]) return k + 1;
    return 0;
  }
};

struct Row {
  const char* name;
  Group group;
  std::string args;  // as each called target logs them
  // The answer is widened to long so that one signature serves each operation. Rows for void
  // operations return 0 after the call.
  std::function<long(CQkDrawingSurface&, Given&)> run;
};

// Point arrays are logged as a count and then the coordinates, so a single point reads "1 5 6".
// The strings below are joined from these at start-up and must stay after them.
const std::string kRect = "1 2 3 4", kPoints = "3 5 6 7 8 9 10", kPoint = "1 5 6", kPoint2 = "1 7 8";
const std::string kSector = kRect + " " + kPoint + " " + kPoint2;
// All three points, then the number of polygons: the counts 2 and 1 add up to the 3.
const std::string kPoly = kPoints + " 2";

using S = CQkDrawingSurface;
using G = Given;

// A new operation of the composite is covered by adding one row with its group, its logged
// arguments and a call that takes its values from Given.
std::vector<Row> Rows() {
  const Group A = Group::AnySuccess, B = Group::Broadcast;
  return {
      {"SaveClip", A, "", [](S& s, G&) { return s.SaveClip(); }},
      {"RestoreClip", A, "", [](S& s, G&) { return s.RestoreClip(); }},
      {"IntersectClipRect", A, kRect, [](S& s, G& g) { return s.IntersectClipRect(&g.rect); }},
      {"IntersectClipRoundRect", A, kRect + " " + kPoint,
       [](S& s, G& g) { return s.IntersectClipRoundRect(&g.rect, g.points); }},
      {"IntersectClipPolygon", A, kPoints, [](S& s, G& g) { return s.IntersectClipPolygon(g.points, 3); }},
      {"IntersectClipPolyPolygon", A, kPoly,
       [](S& s, G& g) { return s.IntersectClipPolyPolygon(g.points, g.counts, 2); }},
      {"IntersectClipEllipse", A, kRect, [](S& s, G& g) { return s.IntersectClipEllipse(&g.rect); }},
      {"IntersectClipChord", A, kSector,
       [](S& s, G& g) { return s.IntersectClipChord(&g.rect, &g.points[0], &g.points[1]); }},
      {"IntersectClipPie", A, kSector,
       [](S& s, G& g) { return s.IntersectClipPie(&g.rect, &g.points[0], &g.points[1]); }},
      {"SelectClipRegion", A, "object", [](S& s, G& g) { return s.SelectClipRegion(g.region.get()); }},
      {"SetSavedClipRegion", A, "object", [](S& s, G& g) { return s.SetSavedClipRegion(g.region.get()); }},
      {"CallOnScreen", A, "data", [](S& s, G& g) { return s.CallOnScreen(nullptr, g.data.get()); }},
      {"SetClipRect", A, kRect, [](S& s, G& g) { return s.SetClipRect(g.rect); }},
      {"LogicalToDevice", A, kPoints,
       [](S& s, G& g) {
         // The conversion writes into its array, so it gets a copy and the shared points keep
         // their values.
         POINT p[3] = {g.points[0], g.points[1], g.points[2]};
         return s.LogicalToDevice(p, 3);
       }},
      {"DeviceToLogical", A, kPoints,
       [](S& s, G& g) {
         POINT p[3] = {g.points[0], g.points[1], g.points[2]};
         return s.DeviceToLogical(p, 3);
       }},
      {"IsRectVisible", A, kRect, [](S& s, G& g) { return s.IsRectVisible(&g.rect); }},
      {"SetLineWidth", A, "5", [](S& s, G& g) { return s.SetLineWidth(&g.value); }},
      {"SetLineColor", A, "5", [](S& s, G& g) { return s.SetLineColor(&g.value); }},
      {"SetLineStyle", A, "5", [](S& s, G& g) { return s.SetLineStyle(&g.value); }},
      {"SetFillColor", A, "5", [](S& s, G& g) { return s.SetFillColor(&g.value); }},
      {"SetFillPattern", A, "5", [](S& s, G& g) { return s.SetFillPattern(&g.value); }},
      {"SetPatternLineStyle", A, "5", [](S& s, G& g) { return s.SetPatternLineStyle(&g.value); }},
      {"SetPatternLineWidth", A, "5", [](S& s, G& g) { return s.SetPatternLineWidth(&g.value); }},
      {"SetPatternColor", A, "5", [](S& s, G& g) { return s.SetPatternColor(&g.value); }},
      {"SetTextColor", A, "5", [](S& s, G& g) { return s.SetTextColor(&g.value); }},
      {"SetUnits", A, "1.500000 2", [](S& s, G& g) { return s.SetUnits(&g.units); }},
      {"SetFaceNames", A, "Arial", [](S& s, G& g) { return s.SetFaceNames(&g.faces); }},
      {"SetCustomColors", A, "255", [](S& s, G& g) { return s.SetCustomColors(&g.colours); }},
      {"SetTextScale", A, "1.500000", [](S& s, G& g) { return s.SetTextScale(&g.real); }},
      {"SetScriptOffset", A, "1.500000", [](S& s, G& g) { return s.SetScriptOffset(&g.real); }},
      {"SetUnitLength", A, "1.500000", [](S& s, G& g) { return s.SetUnitLength(&g.real); }},
      {"SelectFont", A, "object", [](S& s, G& g) { return s.SelectFont(g.font.get()); }},
      {"GetFont", A, "",
       [](S& s, G&) {
         CQkGdiFont* holder = nullptr;
         int r = s.GetFont(&holder);
         // The font handed out carries a reference of its own; handing out null to the same holder
         // releases it.
         QkHandOut<CQkGdiFont>(&holder, nullptr);
         return r;
       }},
      {"SetOutlineFont", A, "object", [](S& s, G& g) { return s.SetOutlineFont(g.data.get()); }},
      {"GetOutlineFont", A, "",
       [](S& s, G&) {
         CQkObject* holder = nullptr;
         int r = s.GetOutlineFont(&holder);
         QkHandOut<CQkObject>(&holder, nullptr);
         return r;
       }},
      {"MoveTo", B, kPoint, [](S& s, G& g) { return s.MoveTo(g.points), 0L; }},
      {"LineTo", B, kPoint, [](S& s, G& g) { return s.LineTo(g.points), 0L; }},
      {"DrawRectangle", B, kRect, [](S& s, G& g) { return s.DrawRectangle(&g.rect), 0L; }},
      {"DrawRoundRect", B, kRect + " " + kPoint, [](S& s, G& g) { return s.DrawRoundRect(&g.rect, g.points), 0L; }},
      {"DrawArc", B, kSector, [](S& s, G& g) { return s.DrawArc(&g.rect, &g.points[0], &g.points[1]), 0L; }},
      {"DrawCircle", B, kPoint + " 1.500000", [](S& s, G& g) { return s.DrawCircle(g.points, g.real), 0L; }},
      {"DrawEllipse", B, kRect, [](S& s, G& g) { return s.DrawEllipse(&g.rect), 0L; }},
      {"DrawPolyline", B, kPoints, [](S& s, G& g) { return s.DrawPolyline(g.points, 3), 0L; }},
      {"DrawPolygon", B, kPoints, [](S& s, G& g) { return s.DrawPolygon(g.points, 3), 0L; }},
      {"DrawPolyPolygon", B, kPoly, [](S& s, G& g) { return s.DrawPolyPolygon(g.points, g.counts, 2), 0L; }},
      {"BeginPolyPolygon", B, "", [](S& s, G&) { return s.BeginPolyPolygon(), 0L; }},
      {"AddPolyPolygonPart", B, kPoints, [](S& s, G& g) { return s.AddPolyPolygonPart(g.points, 3), 0L; }},
      {"EndPolyPolygon", B, "", [](S& s, G&) { return s.EndPolyPolygon(), 0L; }},
      {"DrawChord", B, kSector, [](S& s, G& g) { return s.DrawChord(&g.rect, &g.points[0], &g.points[1]), 0L; }},
      {"DrawPie", B, kSector, [](S& s, G& g) { return s.DrawPie(&g.rect, &g.points[0], &g.points[1]), 0L; }},
      {"DrawText", B, "abc " + kPoint + " 1", [](S& s, G& g) { return s.DrawText("abc", g.points, 1), 0L; }},
      {"SetRasterOp", Group::LastAnswer, "7", [](S& s, G&) { return s.SetRasterOp(7); }},
      {"SetOutputKind", Group::LastAnswer, "3", [](S& s, G&) { return s.SetOutputKind(3); }},
      {"GetTextExtent", Group::FirstSuccess, "abc 0",
       [](S& s, G&) {
         SIZE size{};
         return s.GetTextExtent("abc", &size, 0);
       }},
      {"GetClipRect", Group::FirstTarget, "",
       [](S& s, G&) {
         QkRect r{};
         return s.GetClipRect(&r);
       }},
      {"GetTextBounds", Group::FirstTarget, "abc 0",
       [](S& s, G&) {
         POINT p[2] = {};
         return s.GetTextBounds("abc", &p[0], &p[1], 0);
       }},
      {"ColorIndexToRGB", Group::FirstTarget, "12", [](S& s, G&) { return long(s.ColorIndexToRGB(12)); }},
      {"GetTargetSurface", Group::FirstNonNull, "", [](S& s, G& g) { return g.Place(s.GetTargetSurface()); }},
      {"GetClipBounds", Group::Inherited, "",
       [](S& s, G&) {
         QkRect r{};
         return s.GetClipBounds(&r);
       }},
      {"GetClipRegion", Group::Inherited, "",
       [](S& s, G&) {
         CQkGdiObject* holder = nullptr;
         return s.GetClipRegion(&holder);
       }},
      {"GetSavedClipRegion", Group::Inherited, "",
       [](S& s, G&) {
         CQkGdiObject* holder = nullptr;
         return s.GetSavedClipRegion(&holder);
       }},
      {"GetHDC", Group::Inherited, "", [](S& s, G&) { return s.GetHDC() ? 1L : 0L; }},
      {"ReleaseHDC", Group::Inherited, "", [](S& s, G&) { return s.ReleaseHDC(0); }},
      {"IsPrinting", Group::Inherited, "", [](S& s, G&) { return s.IsPrinting(); }},
      {"SetSurfaceFlags", Group::Inherited, "", [](S& s, G&) { return long(s.SetSurfaceFlags(3)); }},
      {"GetSurfaceFlags", Group::Inherited, "", [](S& s, G&) { return long(s.GetSurfaceFlags()); }},
      {"DrawOleItem", Group::Inherited, "", [](S& s, G& g) { return s.DrawOleItem(nullptr, &g.rect, 1); }},
  };
}

// What the composite answers and which targets it calls, by the group's rule.
void Expect(const Row& row, const bool present[3], const long answers[3], long* answer,
            std::vector<int>* called) {
  *answer = 0;
  // Slots are visited in order, and that order is also the order expected in the log.
  for (int k = 0; k < 3; ++k) {
    if (!present[k]) continue;
    switch (row.group) {
      case Group::AnySuccess:
        called->push_back(k + 1);
        // Success does not end the round: later targets are still called. The result is 1 whatever
        // the targets returned, so the answers 3, 0, 5 give 1.
        if (answers[k]) *answer = 1;
        break;
      case Group::Broadcast:
        called->push_back(k + 1);
        break;
      case Group::LastAnswer:
        // A later zero replaces an earlier success: with all three present, the answers 0, 2, 0
        // give 0.
        called->push_back(k + 1);
        *answer = answers[k];
        break;
      case Group::FirstSuccess:
      case Group::FirstNonNull:
        // Once a target has answered, the ones after it must not be called. With answers 0, 2, 0
        // and all present, targets 1 and 2 are called and the third is left alone.
        if (*answer) break;
        called->push_back(k + 1);
        // FirstSuccess reduces the answer to 1, while FirstNonNull names the target by its place,
        // as Given::Place does: 2 in the example above.
        if (answers[k]) *answer = row.group == Group::FirstSuccess ? 1 : k + 1;
        break;
      case Group::FirstTarget:
        // Only slot 0 counts. If it is empty no other target stands in, so the answer stays 0 and
        // nothing is logged.
        if (k == 0) {
          called->push_back(1);
          *answer = answers[0];
        }
        break;
      case Group::Inherited:
        break;
    }
  }
}

// Each row runs 32 times, with a fresh log, arguments and targets every time, so no state carries
// over from one combination to the next.
TEST(CompositeSurface, EveryOperationFollowsItsGroup) {
  // No success, success only in the middle, success at both ends, and success everywhere. Values
  // above 1 tell an answer passed through from one reduced to 1.
  const long answerSets[][3] = {{0, 0, 0}, {0, 2, 0}, {3, 0, 5}, {1, 4, 1}};
  for (const Row& row : Rows()) {
    for (int mask = 0; mask < 8; ++mask) {
      for (const auto& answers : answerSets) {
        std::vector<std::string> log;
        Given given;
        bool present[3];
        // Declared after the log the targets write to, so they are released before it goes.
        UtlRef<ScriptedTarget> made[3];
        for (int k = 0; k < 3; ++k) {
          // Bit k stands for slot k: mask 5 gives a first and a third target with a gap between
          // them, mask 0 a composite without targets.
          present[k] = mask & (1 << k);
          if (!present[k]) continue;
          // Targets are numbered from 1, which gives the "t1" to "t3" that start their log lines.
          made[k] = UtlRef<ScriptedTarget>(new ScriptedTarget(&log, k + 1));
          made[k]->answer = answers[k];
          given.targets[k] = made[k].get();
        }
        UtlRef<CQkCompositeSurface> composite(
            new CQkCompositeSurface(given.targets[0], given.targets[1], given.targets[2]));
        long answer = row.run(*composite.get(), given);

        long expected = 0;
        std::vector<int> called;
        Expect(row, present, answers, &expected, &called);
        // The expected answer comes from a bare base surface put through the same call, so this
        // table need not repeat the base class's defaults.
        if (row.group == Group::Inherited) {
          CQkDrawingSurface plain;
          // The surface lives on the stack; this reference keeps its count above zero while the
          // row runs.
          plain.AddReference();
          expected = row.run(plain, given);
        }
        std::vector<std::string> calls;
        for (int k : called)
          calls.push_back("t" + std::to_string(k) + " " + row.name + (row.args.empty() ? "" : " " + row.args));
        std::string where = std::string(row.name) + " mask " + std::to_string(mask) + " answers " +
                            std::to_string(answers[0]) + std::to_string(answers[1]) + std::to_string(answers[2]);
        // The void operations have no answer to compare; their row's constant 0 says nothing, so
        // only the log below judges them.
        if (row.group != Group::Broadcast) {
          EXPECT_EQ(answer, expected) << where;
        }
        // Compares the whole log, so an extra call, a missing one, a changed argument or a wrong
        // order fails.
        EXPECT_EQ(log, calls) << where;
      }
    }
  }
}

// The composite adds one reference to each target and gives it back when it goes. The empty middle
// slot shows that a null target is accepted.
TEST(CompositeSurface, HoldsItsTargetsForItsLife) {
  std::vector<std::string> log;
  UtlRef<ScriptedTarget> first(new ScriptedTarget(&log, 1)), third(new ScriptedTarget(&log, 3));
  {
    UtlRef<CQkCompositeSurface> composite(new CQkCompositeSurface(first.get(), nullptr, third.get()));
    // One reference is the test's own, the other the composite's.
    EXPECT_EQ(first->ReferenceCount(), 2);
    EXPECT_EQ(third->ReferenceCount(), 2);
  }
  EXPECT_EQ(first->ReferenceCount(), 1);
  EXPECT_EQ(third->ReferenceCount(), 1);
}

TEST(CompositeSurface, EachTargetConvertsItsOwnCopyAndTheFirstSuccessIsKept) {
  std::vector<std::string> log;
  UtlRef<ScriptedTarget> t[3];
  for (int k = 0; k < 3; ++k) t[k] = UtlRef<ScriptedTarget>(new ScriptedTarget(&log, k + 1));
  t[0]->answer = 0;  // the second converts first (x + 2), the third after it (x + 3)
  UtlRef<CQkCompositeSurface> composite(new CQkCompositeSurface(t[0].get(), t[1].get(), t[2].get()));
  POINT p[2] = {{10, 20}, {30, 40}};
  EXPECT_EQ(composite->LogicalToDevice(p, 2), 1);
  // 10 + 2 from the second target. 13 would mean that the third target's result had replaced it,
  // 15 that both had worked on one array.
  EXPECT_EQ(p[0].x, 12);
  EXPECT_EQ(p[1].x, 32);
  EXPECT_EQ(p[1].y, 40);
  // Each target logs the original coordinates, which shows that no target saw another's
  // conversion.
  std::vector<std::string> calls = {"t1 LogicalToDevice 2 10 20 30 40", "t2 LogicalToDevice 2 10 20 30 40",
                                    "t3 LogicalToDevice 2 10 20 30 40"};
  EXPECT_EQ(log, calls);
  // When none converts, the caller's points stay as they were.
  for (auto& target : t) target->answer = 0;
  // The 12 left by the first conversion must survive, though each target was called again.
  EXPECT_EQ(composite->DeviceToLogical(p, 2), 0);
  EXPECT_EQ(p[0].x, 12);
}

TEST(CompositeSurface, OutputsComeFromTheTargetThatAnswered) {
  std::vector<std::string> log;
  UtlRef<ScriptedTarget> second(new ScriptedTarget(&log, 2)), third(new ScriptedTarget(&log, 3));
  second->answer = 7;
  UtlRef<CQkCompositeSurface> composite(new CQkCompositeSurface(nullptr, second.get(), third.get()));
  SIZE size{};
  // The target's answer of 7 counts as success and is reduced to 1; the same 7 comes back as the
  // height, which shows whose output was kept.
  EXPECT_EQ(composite->GetTextExtent("a", &size, 0), 1);
  EXPECT_EQ(size.cx, 20);
  EXPECT_EQ(size.cy, 7);
  // Without a first target the first-target operations leave their outputs.
  QkRect r{9, 9, 9, 9};
  POINT p[2] = {{9, 9}, {9, 9}};
  // The outputs start at 9, a value that would be lost if the composite cleared them before
  // finding slot 0 empty.
  EXPECT_EQ(composite->GetClipRect(&r), 0);
  EXPECT_EQ(composite->GetTextBounds("a", &p[0], &p[1], 0), 0);
  EXPECT_EQ(r.x0, 9);
  EXPECT_EQ(p[0].x, 9);
}

// The targets are asked in turn and each font handed out replaces the one before, so the last one
// stays in the holder. The reference counts show that the replaced font is neither leaked nor
// released twice.
TEST(CompositeSurface, GetFontHandsOutTheLastTargetsFontWithOneReference) {
  std::vector<std::string> log;
  UtlRef<ScriptedTarget> first(new ScriptedTarget(&log, 1)), third(new ScriptedTarget(&log, 3));
  UtlRef<CQkGdiFont> a(new CQkGdiFont), c(new CQkGdiFont);
  // Gives the target a reference of its own, which makes the count of each font 2 before the
  // composite is asked.
  QkHandOut(&first->font, a.get());
  QkHandOut(&third->font, c.get());
  UtlRef<CQkCompositeSurface> composite(new CQkCompositeSurface(first.get(), nullptr, third.get()));
  CQkGdiFont* holder = nullptr;
  EXPECT_EQ(composite->GetFont(&holder), 1);
  EXPECT_EQ(holder, c.get());
  EXPECT_EQ(c->ReferenceCount(), 3);  // ours, the third target's and the holder's
  EXPECT_EQ(a->ReferenceCount(), 2);  // the first target's hand-out was dropped again
  QkHandOut<CQkGdiFont>(&holder, nullptr);
}

// Neither call shows up under its own name: the targets log the plain operation that the command
// or the record stands for, first target first.
TEST(CompositeSurface, CommandsAndRecordsReachEveryTargetThroughTheComposite) {
  std::vector<std::string> log;
  UtlRef<ScriptedTarget> first(new ScriptedTarget(&log, 1)), second(new ScriptedTarget(&log, 2));
  UtlRef<CQkCompositeSurface> composite(new CQkCompositeSurface(first.get(), second.get(), nullptr));
  int16_t width = 6;
  // The command carries a pointer to its value, so width must outlive the call; the 6 turns up in
  // both targets' logs.
  QkCommandRecord command{0x5354, &width};
  EXPECT_EQ(composite->ExecuteCommand(&command), 1);
  UtlRef<CQkDrawRecord> record(new CQkDrawRectangleRecord(QkRect{1, 2, 3, 4}));
  composite->DrawRecord(record.get());
  std::vector<std::string> calls = {"t1 SetLineWidth 6", "t2 SetLineWidth 6", "t1 DrawRectangle 1 2 3 4",
                                    "t2 DrawRectangle 1 2 3 4"};
  EXPECT_EQ(log, calls);
}

TEST(CompositeSurface, CopyRectCopiesTheFourWords) {
  // Negative values and -32768, the lowest a 16-bit word holds, show that the signs survive the
  // copy.
  QkRect from{-1, 2, 30000, -32768}, to{};
  EXPECT_EQ(QkCopyRect(&to, &from), &to);
  EXPECT_EQ(to.x0, -1);
  EXPECT_EQ(to.y0, 2);
  EXPECT_EQ(to.x1, 30000);
  EXPECT_EQ(to.y1, -32768);
}

}  // namespace
