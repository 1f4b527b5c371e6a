/*
 * Checks what drawing surfaces answer and draw, from the base class whose operations mostly do
 * nothing up to the surface that draws on a device context. Most tests build a surface over a real
 * window, memory or printer DC, call it directly or through command records, and then read back
 * return values, clip boxes, pixels or traced calls. Several tests replace fields of the shared
 * task data, such as the allocation hooks or the current surface, and put them back before they
 * end, because later tests in the same process use the same data. The remaining tests cover the
 * plain geometry, polygon and unit functions with worked numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "qkcmd.h"
#include "qkgsys.h"
#include "qkrecords.h"
#include "support/message_capture.h"

namespace {

// A white window with a DC surface made for it.
class WindowSurface {
 public:
  // The surface is given the address of pair, so pair has to hold the window's DC first and must
  // stay where it is while the surface lives. The one reference taken here is the one the
  // destructor gives back.
  explicit WindowSurface(int w = 64, int h = 64) {
    window = CreateClientWindow(w, h);
    pair.Attach(GetDC(window));
    surface = new CQkDCSurface(&pair, nullptr, window);
    surface->AddReference();
  }
  ~WindowSurface() {
    // The surface goes first, while the window and the DC made from it still exist.
    surface->ReleaseReference();
    DestroyWindow(window);
  }
  HWND window;
  CDC pair;
  CQkDCSurface* surface;
};

// Adds one to the caller's counter when it is destroyed, which lets a test see the moment the last
// reference goes. The counter must outlive the object.
class Counted : public CQkObject {
 public:
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  ~Counted() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

// Calls the base class directly through a table of named lambdas. They capture by reference, so
// the operations work on the same r, p and v that are checked afterwards for being left alone.
TEST(DrawingSurface, EveryOperationHasItsDefault) {
  CQkDrawingSurface s;
  QkRect r{1, 2, 3, 4};
  POINT p[2] = {{1, 2}, {3, 4}};
  int16_t v = 5, counts[1] = {2};
  float f = 1;
  QkUnitsValue units{1, 0};
  CQkFaceNames faces;
  CQkColors16 colours;
  SIZE size{};
  const std::vector<std::pair<const char*, std::function<long()>>> zeros = {
      {"GetClipBounds", [&] { return s.GetClipBounds(&r); }},
      {"SaveClip", [&] { return s.SaveClip(); }},
      {"RestoreClip", [&] { return s.RestoreClip(); }},
      {"IntersectClipRect", [&] { return s.IntersectClipRect(&r); }},
      {"IntersectClipRoundRect", [&] { return s.IntersectClipRoundRect(&r, p); }},
      {"IntersectClipPolygon", [&] { return s.IntersectClipPolygon(p, 2); }},
      {"IntersectClipPolyPolygon", [&] { return s.IntersectClipPolyPolygon(p, counts, 1); }},
      {"IntersectClipEllipse", [&] { return s.IntersectClipEllipse(&r); }},
      {"IntersectClipChord", [&] { return s.IntersectClipChord(&r, &p[0], &p[1]); }},
      {"IntersectClipPie", [&] { return s.IntersectClipPie(&r, &p[0], &p[1]); }},
      {"SelectClipRegion", [&] { return s.SelectClipRegion(nullptr); }},
      {"SetSavedClipRegion", [&] { return s.SetSavedClipRegion(nullptr); }},
      {"CallOnScreen", [&] { return s.CallOnScreen([](CQkObject*) { FAIL(); }, nullptr); }},
      {"SetClipRect", [&] { return s.SetClipRect(r); }},
      {"GetClipRect", [&] { return s.GetClipRect(&r); }},
      {"SetRasterOp", [&] { return s.SetRasterOp(R2_XORPEN); }},
      {"LogicalToDevice", [&] { return s.LogicalToDevice(p, 2); }},
      {"DeviceToLogical", [&] { return s.DeviceToLogical(p, 2); }},
      {"IsRectVisible", [&] { return s.IsRectVisible(&r); }},
      {"DrawRecord", [&] { return s.DrawRecord(nullptr); }},
      {"SetLineWidth", [&] { return s.SetLineWidth(&v); }},
      {"SetLineColor", [&] { return s.SetLineColor(&v); }},
      {"SetLineStyle", [&] { return s.SetLineStyle(&v); }},
      {"SetFillColor", [&] { return s.SetFillColor(&v); }},
      {"SetFillPattern", [&] { return s.SetFillPattern(&v); }},
      {"SetPatternLineStyle", [&] { return s.SetPatternLineStyle(&v); }},
      {"SetPatternLineWidth", [&] { return s.SetPatternLineWidth(&v); }},
      {"SetPatternColor", [&] { return s.SetPatternColor(&v); }},
      {"SetUnits", [&] { return s.SetUnits(&units); }},
      {"SetFaceNames", [&] { return s.SetFaceNames(&faces); }},
      {"SetCustomColors", [&] { return s.SetCustomColors(&colours); }},
      {"SetTextScale", [&] { return s.SetTextScale(&f); }},
      {"SetScriptOffset", [&] { return s.SetScriptOffset(&f); }},
      {"SetUnitLength", [&] { return s.SetUnitLength(&f); }},
      {"GetTextExtent", [&] { return s.GetTextExtent("x", &size, 0); }},
      {"GetTextBounds", [&] { return s.GetTextBounds("x", &p[0], &p[1], 0); }},
      {"SelectFont", [&] { return s.SelectFont(nullptr); }},
      {"SetOutlineFont", [&] { return s.SetOutlineFont(nullptr); }},
      {"ColorIndexToRGB", [&] { return static_cast<long>(s.ColorIndexToRGB(12)); }},
      {"GetHDC", [&] { return static_cast<long>(s.GetHDC()); }},
      {"GetTargetSurface", [&] { return s.GetTargetSurface() ? 1L : 0L; }},
      {"DrawOleItem", [&] { return s.DrawOleItem(nullptr, &r, 1); }},
      {"SetTextColor", [&] { return s.SetTextColor(&v); }},
  };
  // The name is printed on failure, since the line number would be the same for the whole table.
  for (const auto& [name, call] : zeros) EXPECT_EQ(call(), 0) << name;
  // The calls that take r and p by pointer must not write to them: a default that filled in a zero
  // rectangle would show up here.
  EXPECT_EQ(r.x0, 1);
  EXPECT_EQ(p[0].x, 1);
  // These operations have defaults other than 0, so they stand outside the table.
  EXPECT_EQ(s.SetOutputKind(3), 3);
  EXPECT_EQ(s.IsPrinting(), 1);
  EXPECT_EQ(s.ReleaseHDC(0), 1);
  // Setting the flags answers with the previous ones: 0 at first, then 3 when 1 replaces it. The
  // getter in between shows that 3 was stored.
  EXPECT_EQ(s.SetSurfaceFlags(3), 0u);
  EXPECT_EQ(s.GetSurfaceFlags(), 3u);
  EXPECT_EQ(s.SetSurfaceFlags(1), 3u);
}

// Although it answers 0, the call releases what the holder points at and sets it to null. The
// holder has the only reference, so the object dies inside the call and a caller must not use an
// old copy of the pointer.
TEST(DrawingSurface, GetOutlineFontEmptiesTheHolder) {
  int destroyed = 0;
  CQkObject* holder = new Counted(&destroyed);
  holder->AddReference();
  CQkDrawingSurface s;
  EXPECT_EQ(s.GetOutlineFont(&holder), 0);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(destroyed, 1);
}

// Overrides a single operation. The result 7 differs from the default 0, and seen starts at a
// value that no test sends, so both show that the override really ran.
class LineColourProbe : public CQkDrawingSurface {
 public:
  int SetLineColor(const QkColorIndex* color) override {
    seen = *color;
    return 7;
  }
  int seen = -100;
};

// The probe declares no command map of its own, so the inherited map has to find the command and
// then make a virtual call for 7 to come back.
TEST(DrawingSurface, CommandsReachOverridesThroughTheMapChain) {
  LineColourProbe probe;
  int16_t value = 12;
  QkCommandRecord command{0x5352, &value};
  EXPECT_EQ(probe.ExecuteCommand(&command), 7);
  EXPECT_EQ(probe.seen, 12);
  // A command code that no map lists ends the search with 0.
  QkCommandRecord unknown{0x1234, &value};
  EXPECT_EQ(probe.ExecuteCommand(&unknown), 0);

  // The DC surface's own map has no entries and chains to the surface map.
  WindowSurface w;
  EXPECT_EQ(w.surface->GetCommandMap()->base, &CQkDrawingSurface::commandMap);
  // 2.54 centimetres are one inch, and 455 is the unit length expected for that inch. Both
  // commands answer 1 here, where the base class would give 0, so they reached the DC surface's
  // overrides through the chained map.
  float length = 2.54f;
  QkUnitsValue cm{1, kQkUnitsCentimetres};
  QkCommandRecord units{0x5563, &cm}, unitLength{0x524E, &length};
  EXPECT_EQ(w.surface->ExecuteCommand(&units), 1);
  EXPECT_EQ(w.surface->ExecuteCommand(&unitLength), 1);
  EXPECT_EQ(w.surface->UnitLength(), 455);
}

// The order matters: the pointer is null before the task starts, still null after the start, and
// set back to null by the idle call even though the test has just stored a surface there. That
// also keeps the task data from pointing at s once the test returns.
TEST(DrawingSurface, CurrentSurfaceStartsNullAndTheSlotKeepsItEmpty) {
  EXPECT_EQ(UtlGetTaskData()->pCurrentSurface, nullptr);
  UtlStartTask();
  EXPECT_EQ(UtlGetTaskData()->pCurrentSurface, nullptr);
  CQkDrawingSurface s;
  UtlGetTaskData()->pCurrentSurface = &s;
  UtlIdleTask();  // the holder's third operation writes its (empty) surface
  EXPECT_EQ(UtlGetTaskData()->pCurrentSurface, nullptr);
  UtlEndTask();
}

TEST(DrawingSurface, ObjectsUseTheTaskAllocationHooks) {
  // The counters are static because the hooks are plain function pointers, which only lambdas
  // without captures convert to.
  static int allocs = 0, frees = 0;
  QkTaskData* task = UtlGetTaskData();
  // A copy of the whole structure, written back at the end. The checks in between are the kind
  // that carry on after a failure, so the restore is still reached and the failing hook doesn't
  // stay behind for other tests.
  QkTaskData saved = *task;
  task->pfnAlloc = [](uint32_t n) { return ++allocs, UtlAlloc(n); };
  task->pfnFree = [](void* p) { ++frees, UtlFree(p); };
  auto* region = new CQkGdiObject(0);
  // Exactly one allocation: constructing the object asks the hook for nothing beyond the object's
  // own memory.
  EXPECT_EQ(allocs, 1);
  delete region;
  EXPECT_EQ(frees, 1);
  task->pfnAlloc = [](uint32_t) -> void* { return nullptr; };
  // When the hook answers null, the new expression throws and does not hand a null pointer to its
  // caller.
  EXPECT_THROW(new CQkGdiObject(0), std::bad_alloc);
  *task = saved;
}

// Right is meant with y growing upwards: from (0, 50) to (100, 50) it is the part with y below 50,
// and reversing the two points gives the other half. The polygon begins at the start point,
// follows the rectangle's corners and ends at the end point. A line that misses the rectangle,
// such as y = 200, gives no points, even though the rectangle lies wholly to its right.
TEST(ChordPolygon, IsTheRightOfTheDirectedLine) {
  struct Case {
    POINT start, end;
    std::vector<POINT> polygon;
  } cases[] = {
      {{0, 50}, {100, 50}, {{0, 50}, {0, 0}, {100, 0}, {100, 50}}},
      {{0, 0}, {100, 100}, {{0, 0}, {100, 0}, {100, 100}}},
      {{50, 0}, {50, 100}, {{50, 0}, {100, 0}, {100, 100}, {50, 100}}},
      {{0, 200}, {100, 200}, {}},
      {{100, 50}, {0, 50}, {{100, 50}, {100, 100}, {0, 100}, {0, 50}}},
  };
  const QkRect rect{0, 0, 100, 100};
  for (const Case& c : cases) {
    // The function gets no size for the buffer, so the caller must provide room; the cases here
    // need at most four points.
    POINT out[8];
    int n = QkChordPolygon(rect, c.start, c.end, out);
    // Stops the test on a wrong count, because the loop below uses n to index the expected
    // polygon.
    ASSERT_EQ(n, static_cast<int>(c.polygon.size())) << c.start.x << "," << c.start.y;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out[i].x, c.polygon[i].x);
      EXPECT_EQ(out[i].y, c.polygon[i].y);
    }
  }
}

// With a null pair the operations that would touch the DC answer 0.
TEST(DCSurface, WithoutADCEverythingFailsQuietly) {
  CQkDCSurface s(nullptr, nullptr, 0);
  QkRect r{0, 0, 10, 10};
  int16_t v = 3;
  EXPECT_EQ(s.GetHDC(), 0);
  EXPECT_EQ(s.IsPrinting(), 0);
  EXPECT_EQ(s.IntersectClipRect(&r), 0);
  EXPECT_EQ(s.SetLineWidth(&v), 0);
  EXPECT_EQ(s.SetFillColor(&v), 0);
  EXPECT_EQ(s.SetRasterOp(R2_XORPEN), 0);
  EXPECT_EQ(s.SelectClipRegion(nullptr), 0);
  // Returns nothing to compare; the check is that drawing without a DC comes back at all.
  s.DrawRectangle(&r);
  // These keep values for others and need no DC.
  float scale = 2;
  EXPECT_EQ(s.SetTextScale(&scale), 1);
  EXPECT_EQ(s.SetClipRect(r), 1);
  // Index 9 is blue even here, so the standard colours do not come from the device.
  EXPECT_EQ(s.ColorIndexToRGB(9), RGB(0, 0, 255));
}

// Both overrides fill their tables with one colour. After the DC is released the lookups give the
// ordinary colours again, and a new override must show its own green, not the black of the table
// that was dropped.
TEST(DCSurface, ReleasedColourTablesAreNotReused) {
  WindowSurface w;
  EXPECT_EQ(w.surface->OverrideTableColors(1, RGB(0, 0, 0)), 1);
  EXPECT_EQ(w.surface->OverrideStandardColors(1, RGB(1, 1, 1)), 1);
  w.surface->ReleaseDC();
  // The second release finds nothing left to release and must do no harm.
  w.surface->ReleaseDC();
  EXPECT_FALSE(w.surface->HasDC());
  EXPECT_EQ(w.surface->ColorIndexToRGB(120), RGB(0x80, 0xFF, 0));
  EXPECT_EQ(w.surface->ColorIndexToRGB(12), RGB(0xFF, 0, 0));
  EXPECT_EQ(w.surface->OverrideTableColors(1, RGB(0, 255, 0)), 1);
  EXPECT_EQ(w.surface->ColorIndexToRGB(120), RGB(0, 255, 0));
  // Turning it on twice refills the same table.
  w.surface->OverrideTableColors(1, RGB(1, 2, 3));
  EXPECT_EQ(w.surface->ColorIndexToRGB(50), RGB(1, 2, 3));
}

// Indexes 16 to 31 are the custom colours, so entry 15 of the record is read back as index 16 + 15
// = 31. Until a record is set they are black.
TEST(DCSurface, CustomColoursStartBlackAndFollowTheirRecord) {
  WindowSurface w;
  EXPECT_EQ(w.surface->ColorIndexToRGB(16), RGB(0, 0, 0));
  CQkColors16 colours;
  colours.colors[15] = RGB(9, 8, 7);
  w.surface->SetCustomColors(&colours);
  EXPECT_EQ(w.surface->ColorIndexToRGB(31), RGB(9, 8, 7));
}

// With output kind 3 the clip is not put into the DC, so the intersection answers 0, yet the
// surface still keeps a region that can be asked for.
TEST(DCSurface, ClipRegionsAreKeptWhereNotSelected) {
  WindowSurface w;
  int kind = 3;
  w.surface->SetOutputKind(kind);
  QkRect r{0, 0, 10, 10};
  EXPECT_EQ(w.surface->IntersectClipRect(&r), 0);
  CQkGdiObject* region = nullptr;
  EXPECT_EQ(w.surface->GetClipRegion(&region), 1);
  ASSERT_NE(region, nullptr);
  EXPECT_NE(region->handle, 0);
  // GetClipRegion hands out a reference of its own, which the caller has to give back.
  region->ReleaseReference();
}

TEST(DCSurface, SaveAndRestoreClip) {
  WindowSurface w(100, 100);
  // In MM_TEXT a logical unit is a pixel and y runs down, so both rectangles lie inside the 100 by
  // 100 window and the clip box comes back in the numbers that went in.
  SetMapMode(w.pair.m_hDC, MM_TEXT);
  QkRect small{0, 0, 10, 10}, other{50, 50, 60, 60};
  ASSERT_EQ(w.surface->IntersectClipRect(&small), 1);
  EXPECT_EQ(w.surface->SaveClip(), 1);
  // The two rectangles do not overlap, so intersecting them leaves an empty clip; only a true
  // restore can bring back the box that ends at 10.
  w.surface->IntersectClipRect(&other);
  RECT box{};
  EXPECT_EQ(GetClipBox(w.pair.m_hDC, &box), NULLREGION);
  EXPECT_EQ(w.surface->RestoreClip(), 1);
  EXPECT_EQ(GetClipBox(w.pair.m_hDC, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
}

// On a window the callback runs once. On a printer the call still answers 1 but leaves the
// callback out, so the result doesn't tell a caller whether it ran.
TEST(DCSurface, CallOnScreenSkipsPrinters) {
  static int calls = 0;
  auto count = [](CQkObject*) { ++calls; };
  WindowSurface w;
  EXPECT_EQ(w.surface->CallOnScreen(count, nullptr), 1);
  EXPECT_EQ(calls, 1);
  HDC page = CreatePrinterPageDC(100, 100, 300);
  CDC printer;
  printer.Attach(page);
  printer.m_bPrinting = 1;
  {
    // The inner block ends the surface before the page DC it draws on is deleted.
    CQkDCSurface s(&printer, nullptr, 0);
    EXPECT_EQ(s.CallOnScreen(count, nullptr), 1);
    EXPECT_EQ(s.IsPrinting(), 1);
  }
  EXPECT_EQ(calls, 1);
  DeleteDC(page);
}

// The black pixels of a 32x32 monochrome bitmap after draw, with the line
// colour and a width of 6.
std::vector<bool> BlackPixelsOnMono(int16_t color, const std::function<void(CQkDCSurface&)>& draw) {
  // The bitmap has to be selected before anything is drawn, as a new memory DC starts with a
  // bitmap of one pixel. It is deselected again before both are deleted.
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(32, 32, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  PatBlt(mem, 0, 0, 32, 32, PATCOPY);  // the white stock brush
  CDC pair;
  pair.Attach(mem);
  {
    CQkDCSurface s(&pair, nullptr, 0);
    int16_t width = 6;
    s.SetLineColor(&color);
    s.SetLineWidth(&width);
    draw(s);
  }
  std::vector<bool> black;
  // Row by row, so pixel (x, y) is entry y * 32 + x and two results can be compared as whole
  // vectors.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) black.push_back(GetPixel(mem, x, y) == 0);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  return black;
}

// Draws each shape in colour 0 and then in other colours. On one bit per pixel the results must
// match pixel for pixel, both for a plain line and for a dashed arc.
TEST(DCSurface, LinesOnTwoColourDevicesAreBlack) {
  const std::pair<const char*, std::function<void(CQkDCSurface&)>> draws[] = {
      {"line",
       [](CQkDCSurface& s) {
         POINT a{2, 16}, b{30, 16};
         s.MoveTo(&a);
         s.LineTo(&b);
       }},
      {"dashed arc of the surface's own dashes",
       [](CQkDCSurface& s) {
         int16_t dashed = 2;
         s.SetOutputKind(4);
         s.SetLineStyle(&dashed);
         QkRect r{4, 4, 28, 28};
         POINT from{28, 16}, to{4, 16};
         s.DrawArc(&r, &from, &to);
       }},
  };
  for (const auto& [what, draw] : draws) {
    SCOPED_TRACE(what);
    const std::vector<bool> black = BlackPixelsOnMono(0, draw);
    // More than 60 of the 1024 pixels must be black, otherwise two blank bitmaps would pass the
    // comparison that follows.
    EXPECT_GT(std::count(black.begin(), black.end(), true), 60);
    for (int16_t color : {15, 12, 9}) EXPECT_EQ(BlackPixelsOnMono(color, draw), black) << "line colour " << color;
  }
}

// The box runs from the smallest to the largest coordinates, with nothing added at the right and
// bottom: x from -2 to 4 and y from -1 to 7.
TEST(PolyPolygonRecord, BoundsAndFailedArrays) {
  POINT pts[3] = {{3, 7}, {-2, 5}, {4, -1}};
  int16_t counts[1] = {3};
  auto* record = new CQkPolyPolygonRecord(pts, counts, 1);
  record->AddReference();
  RECT b{};
  EXPECT_EQ(record->GetBounds(&b), 1);
  EXPECT_EQ(b.left, -2);
  EXPECT_EQ(b.top, -1);
  EXPECT_EQ(b.right, 4);
  EXPECT_EQ(b.bottom, 7);
  record->ReleaseReference();

  // No points means no bounds, answered with 0. No reference was taken on this record, so it is
  // deleted directly.
  auto* empty = new CQkPolyPolygonRecord(nullptr, nullptr, 0);
  EXPECT_EQ(empty->GetBounds(&b), 0);
  delete empty;
  // The record itself is made, its arrays are not.
  static int calls = 0;
  QkTaskData saved = *UtlGetTaskData();
  // Lets the first allocation through, which is the record object, and refuses the ones after it.
  // The constructor must cope with that and not throw.
  UtlGetTaskData()->pfnAlloc = [](uint32_t n) { return ++calls == 1 ? UtlAlloc(n) : nullptr; };
  auto* failed = new CQkPolyPolygonRecord(pts, counts, 1);
  *UtlGetTaskData() = saved;
  RECT untouched{9, 9, 9, 9};
  // A record without its arrays answers 0 and leaves the caller's box as it was.
  EXPECT_EQ(failed->GetBounds(&untouched), 0);
  EXPECT_EQ(untouched.left, 9);
  delete failed;
}

TEST(PolyPolygon, AddingPartsUnderMemoryShortageDropsThePending) {
  WindowSurface w;
  std::vector<std::string> trace;
  // The sink is a plain function without captures, so the vector travels through the data pointer.
  // It is taken out again before the lines are read and before the vector goes away.
  WinSetTraceSink([](const char* line, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(line); },
                  &trace);
  WinTraceDC(w.pair.m_hDC, true);
  POINT part[3] = {{0, 0}, {100, 0}, {0, 100}};
  w.surface->AddPolyPolygonPart(part, 3);
  // The first part is already pending when adding the second one fails. The whole figure is then
  // given up, so ending it must draw nothing, not even the part that was stored.
  UtlFailNextAllocations(1);
  w.surface->AddPolyPolygonPart(part, 3);
  UtlFailNextAllocations(0);
  w.surface->EndPolyPolygon();
  WinSetTraceSink(nullptr, nullptr);
  for (const std::string& line : trace) EXPECT_EQ(line.find("PolyPolygon"), std::string::npos) << line;
}

// The arrays and the count are passed by address because the function may replace them. Having no
// polygons at all counts as success, while polygons that end up with nothing inside the box give
// 0.
TEST(ResolvePolyPolygon, KeepsTheArrayRules) {
  POINT* pts = nullptr;
  int16_t* counts = nullptr;
  int16_t n = 0;
  EXPECT_EQ(QkResolvePolyPolygon(&pts, &counts, &n, 0, 0, 10, 10), 1);

  // The arrays come from the task allocator, since the function may free them and put others in
  // their place.
  auto make = [&](std::vector<POINT> p, std::vector<int16_t> c) {
    pts = static_cast<POINT*>(UtlTaskAlloc(sizeof(POINT) * p.size()));
    counts = static_cast<int16_t*>(UtlTaskAlloc(sizeof(int16_t) * c.size()));
    std::copy(p.begin(), p.end(), pts);
    std::copy(c.begin(), c.end(), counts);
    n = static_cast<int16_t>(c.size());
  };
  make({{100, 100}, {200, 100}, {200, 200}}, {3});
  EXPECT_EQ(QkResolvePolyPolygon(&pts, &counts, &n, 0, 0, 50, 50), 0);
  // Nothing to draw: what the caller still holds (the arrays, or null once
  // they were freed) is the caller's to free.
  UtlTaskFree(pts);
  UtlTaskFree(counts);

  // The rectangle reaches from x = -50 to 50 and must be cut to 0 to 40; the triangle lies inside
  // already. Both polygons remain, in arrays that the caller frees as before.
  make({{-50, 10}, {50, 10}, {50, 40}, {-50, 40}, {0, 0}, {30, 0}, {0, 30}}, {4, 3});
  ASSERT_EQ(QkResolvePolyPolygon(&pts, &counts, &n, 0, 0, 40, 50), 1);
  ASSERT_EQ(n, 2);
  int total = counts[0] + counts[1];
  for (int i = 0; i < total; ++i) {
    EXPECT_GE(pts[i].x, 0);
    EXPECT_LE(pts[i].x, 40);
  }
  UtlTaskFree(pts);
  UtlTaskFree(counts);
}

// Each case is checked in both directions: 254 mm are 10 inches, and 36 points are half an inch at
// 72 to the inch.
TEST(Units, ConvertToAndFromInches) {
  struct Case {
    int16_t code;
    float length, inches;
  } cases[] = {{kQkUnitsInches, 2, 2}, {kQkUnitsCentimetres, 2.54f, 1}, {kQkUnitsMillimetres, 254, 10},
               {kQkUnitsPoints, 36, 0.5f}};
  for (const Case& c : cases) {
    QkUnitsValue u{1, c.code};
    EXPECT_FLOAT_EQ(QkUnitsToInches(u, c.length), c.inches);
    EXPECT_FLOAT_EQ(QkUnitsFromInches(u, c.inches), c.length);
  }
}

}  // namespace
