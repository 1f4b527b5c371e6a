// Display lists and metafiles as they grow, the cost of character widths
// once a realised font has them, and drawing through batched and composite
// surfaces against drawing directly.
#include <benchmark/benchmark.h>

#include <QImage>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "qkdisplay.h"
#include "qkrecords.h"
#include "win/win.h"

namespace {

// A bitmap DC in pixels.
struct Bitmap {
  // SelectObject returns the object it replaces. It is kept so that the destructor can put it
  // back.
  Bitmap(int w, int h) {
    dc = CreateCompatibleDC(0);
    bm = CreateBitmap(w, h, 1, 24, nullptr);
    old = SelectObject(dc, bm);
  }
  // The order matters: a bitmap cannot be deleted while a DC has it selected, so the old object
  // goes back in and the DC goes away before the bitmap does.
  ~Bitmap() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bm);
  }
  // Reads the pixels' address through constBits, which does not detach a QImage, so no copy of the
  // image is timed.
  void Finish() { benchmark::DoNotOptimize(WinDeviceImage(dc)->constBits()); }
  HDC dc;
  HBITMAP bm;
  HGDIOBJ old;
};

// The braces are evaluated left to right, so x is drawn before y and a fixed seed gives the same
// points in each run. The limit of 759 leaves room for one step of Near: 759 + 40 = 799, the last
// pixel of an 800 pixel bitmap.
POINT RandomPoint(std::mt19937& random) {
  std::uniform_int_distribution<int> coordinate(0, 759);
  return {static_cast<int16_t>(coordinate(random)), static_cast<int16_t>(coordinate(random))};
}

// Short lines and small rectangles: the records' cost shows, not the fills'.
POINT Near(std::mt19937& random, POINT p) {
  std::uniform_int_distribution<int> step(0, 40);
  return {static_cast<int16_t>(p.x + step(random)), static_cast<int16_t>(p.y + step(random))};
}

// Times the whole life of a display list: making n records, queueing them, replaying them on the
// surface and emptying the queue for the next iteration. The generator is seeded anew inside the
// loop, so the iterations all draw the same picture.
void RecordReplay(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  Bitmap target(800, 800);
  CDC pair;
  pair.Attach(target.dc);
  UtlRef<CQkDCSurface> surface(new CQkDCSurface(&pair, nullptr, 0));
  UtlRef<CQkRenderQueue> queue(new CQkRenderQueue);
  for (auto _ : state) {
    std::mt19937 random(11);
    for (size_t i = 0; i < n; ++i) {
      POINT a = RandomPoint(random), b = Near(random, a);
      // This reference ends with each pass, while the records are replayed only after the loop.
      // The replay therefore relies on the queue keeping them alive.
      UtlRef<CQkDrawRecord> record;
      // Half of the records draw and half change a colour. Since i % 4 is fixed in each case, line
      // colours run through 2, 6, 10 and 14, and fill colours through 3, 7, 11 and 15.
      switch (i % 4) {
        case 0: record = UtlRef<CQkDrawRecord>(new CQkLineToRecord(a, b)); break;
        case 1: record = UtlRef<CQkDrawRecord>(new CQkDrawRectangleRecord(QkRect{a.x, a.y, b.x, b.y})); break;
        case 2: record = UtlRef<CQkDrawRecord>(new CQkSetLineColorRecord(static_cast<QkColorIndex>(i % 16))); break;
        default: record = UtlRef<CQkDrawRecord>(new CQkSetFillColorRecord(static_cast<QkColorIndex>(i % 16))); break;
      }
      queue->Put(record.get());
    }
    queue->Stop();
    // One thread fills the queue and then walks it, so nothing is added during the walk. WaitNext
    // moves the position on, and the loop ends when it becomes zero.
    for (QueuePosition at = queue->WaitHead(); at;)
      surface->DrawRecord(static_cast<CQkDrawRecord*>(queue->WaitNext(&at)));
    queue->Reset();
    target.Finish();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(RecordReplay)->Name("BM_RecordReplay")->RangeMultiplier(4)->Range(1024, 65536)->Complexity(benchmark::oN);

// The metafile is recorded once, before the timed loop, so only playing it and reading the image
// are measured.
void MetafilePlay(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0));
  HDC mf = CreateMetaFile(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
  SelectObject(mf, brush);
  std::mt19937 random(13);
  for (size_t i = 0; i < n; ++i) {
    POINT a = RandomPoint(random), b = Near(random, a);
    switch (i % 4) {
      case 0: MoveTo(mf, a.x, a.y); break;
      case 1: LineTo(mf, b.x, b.y); break;
      case 2: Rectangle(mf, a.x, a.y, b.x, b.y); break;
      default: SetBkColor(mf, RGB(i % 256, 0, 0)); break;
    }
  }
  // The brush has to leave the DC before it is deleted, and this must happen while the metafile DC
  // is still open, as CloseMetaFile ends it.
  SelectObject(mf, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
  HMETAFILE metafile = CloseMetaFile(mf);
  Bitmap target(800, 800);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PlayMetaFile(target.dc, metafile));
    target.Finish();
  }
  DeleteMetaFile(metafile);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(MetafilePlay)->Name("BM_MetafilePlay")->RangeMultiplier(4)->Range(1024, 65536)->Complexity(benchmark::oN);

// A negative height asks for a character height of 100 units instead of a cell height. The other
// fields stay zero, which leaves them at their defaults. The caller owns the font and deletes it.
HFONT Arial() {
  LOGFONT lf{};
  lf.lfHeight = -100;
  lf.lfWeight = FW_NORMAL;
  std::strcpy(lf.lfFaceName, "Arial");
  return CreateFontIndirect(&lf);
}

// The first call after the font was made and selected: the widths are
// worked out.
void CharWidthFirst(benchmark::State& state) {
  Bitmap target(8, 8);
  int widths[256];
  for (auto _ : state) {
    state.PauseTiming();
    // A new font for each iteration keeps widths worked out for an earlier one from being the
    // subject of the measurement. Making and selecting it stay outside the timing.
    HFONT font = Arial();
    SelectObject(target.dc, font);
    state.ResumeTiming();
    benchmark::DoNotOptimize(GetCharWidth(target.dc, 0, 255, widths));
    state.PauseTiming();
    // The stock font takes its place first, because a font still selected into a DC must not be
    // deleted.
    SelectObject(target.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    state.ResumeTiming();
  }
}
BENCHMARK(CharWidthFirst)->Name("BM_CharWidth/baseline_first_call");

// Every later call on the same realised font.
void CharWidthRepeated(benchmark::State& state) {
  Bitmap target(8, 8);
  HFONT font = Arial();
  SelectObject(target.dc, font);
  int widths[256];
  // This untimed call works the widths out, so the loop sees only repeated calls. Characters 0 to
  // 255 inclusive fill the 256 entries exactly.
  GetCharWidth(target.dc, 0, 255, widths);
  for (auto _ : state) benchmark::DoNotOptimize(GetCharWidth(target.dc, 0, 255, widths));
  SelectObject(target.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
}
BENCHMARK(CharWidthRepeated)->Name("BM_CharWidth/repeated");

// ---------------------------------------------------------------- batched and composite surfaces

constexpr int kCalls = 10000;

// A DC surface on its own bitmap.
struct BitmapSurface {
  BitmapSurface() : target(800, 800) {
    pair.Attach(target.dc);
    surface = UtlRef<CQkDCSurface>(new CQkDCSurface(&pair, nullptr, 0));
  }
  // Members are destroyed in reverse order, so the surface lets go before the pair it points to,
  // and the pair before the bitmap's DC. Keep the surface last.
  Bitmap target;
  CDC pair;
  UtlRef<CQkDCSurface> surface;
};

// The fixed seed gives the direct and the batched run the same 10000 rectangles, so their times
// differ only by the way they are drawn.
void Rectangles(CQkDrawingSurface* s) {
  std::mt19937 random(17);
  for (int i = 0; i < kCalls; ++i) {
    POINT a = RandomPoint(random), b = Near(random, a);
    QkRect r{a.x, a.y, b.x, b.y};
    s->DrawRectangle(&r);
  }
}

void RectanglesDirect(benchmark::State& state) {
  BitmapSurface on;
  for (auto _ : state) {
    Rectangles(on.surface.get());
    on.target.Finish();
  }
}
BENCHMARK(RectanglesDirect)->Name("BM_BatchedSurface/baseline_direct")->Unit(benchmark::kMillisecond);

void RectanglesBatched(benchmark::State& state) {
  BitmapSurface on;
  for (auto _ : state) {
    {
      // The batch is made and released within the timed iteration. Its release must come before
      // Finish, or rectangles still held back would be missing from the image.
      UtlRef<CQkBatchedSurface> batch(new CQkBatchedSurface(on.surface.get(), 64));
      Rectangles(batch.get());
    }  // the last batch is drawn here
    on.target.Finish();
  }
}
BENCHMARK(RectanglesBatched)->Name("BM_BatchedSurface/limit_64")->Unit(benchmark::kMillisecond);

void Polylines(CQkDrawingSurface* s) {
  std::mt19937 random(19);
  for (int i = 0; i < kCalls; ++i) {
    POINT p[4];
    p[0] = RandomPoint(random);
    // Each point starts from the one before it, so a polyline drifts right and down by at most 40
    // pixels a step.
    for (int k = 1; k < 4; ++k) p[k] = Near(random, p[k - 1]);
    s->DrawPolyline(p, 4);
  }
}

// The points are generated again for each of the three surfaces, whereas PolylinesComposite
// generates them once. That work is part of the difference between the two times.
void PolylinesThreePasses(benchmark::State& state) {
  BitmapSurface on[3];
  for (auto _ : state) {
    for (auto& b : on) {
      Polylines(b.surface.get());
      b.target.Finish();
    }
  }
}
BENCHMARK(PolylinesThreePasses)->Name("BM_CompositeFanOut/baseline_three_passes")->Unit(benchmark::kMillisecond);

void PolylinesComposite(benchmark::State& state) {
  BitmapSurface on[3];
  // Declared after the three surfaces, so the composite is released while they still exist.
  UtlRef<CQkCompositeSurface> composite(
      new CQkCompositeSurface(on[0].surface.get(), on[1].surface.get(), on[2].surface.get()));
  for (auto _ : state) {
    Polylines(composite.get());
    for (auto& b : on) b.target.Finish();
  }
}
BENCHMARK(PolylinesComposite)->Name("BM_CompositeFanOut/composite")->Unit(benchmark::kMillisecond);

}  // namespace
