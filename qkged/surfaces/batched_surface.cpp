// The batched surface: records pile up in its own queue until the limit, then
// the target is put back into the state the batch began with and the batch
// is replayed onto it.
#include <new>

#include "qkdisplay.h"

namespace {
// Holds just the terminating entry: this class adds no commands of its own, and its map links to
// the recording surface's.
const QKCMDMAP_ENTRY kNoEntries[] = {{0, 0, nullptr}};
constexpr int kUserBreak = 20273;
}  // namespace

const QKCMDMAP CQkBatchedSurface::commandMap = {&CQkRecordingSurface::commandMap, kNoEntries};

CQkBatchedSurface::CQkBatchedSurface(CQkDrawingSurface* target, int16_t limit)
    : CQkRecordingSurface(target), limit_(limit) {
  // Without a queue the surface records nothing.
  try {
    // A failed allocation does not fail the constructor. FlushCheck and GetHDC test for the
    // missing queue and then skip the flush.
    UtlRef<CQkRenderQueue> queue(new CQkRenderQueue);
    SetList(queue.get());
  } catch (const std::bad_alloc&) {
  } catch (const CArchiveException&) {
  }
}

CQkBatchedSurface::~CQkBatchedSurface() {
  if (list_) {
    // Stopping the queue makes FlushCheck flush a batch below the limit too, so the last few
    // records still reach the target.
    list_->Stop();
    // The break the poll would raise cannot leave a destructor: it stays
    // pending for the next poll.
    FlushCheck(false);
  }
  QkHandOut<CQkGdiObject>(&startClip_, nullptr);
  QkHandOut<CQkGdiObject>(&startSavedClip_, nullptr);
  QkHandOut<CQkGdiFont>(&startFont_, nullptr);
}

const QKCMDMAP* CQkBatchedSurface::GetCommandMap() const { return &commandMap; }

// ---------------------------------------------------------------- flushing

void CQkBatchedSurface::FlushCheck(bool poll) {
  if (!list_) return;
  int n = list_->GetCount();
  // With a limit of 50, 49 records wait and the 50th causes a flush; once the queue is stopped a
  // single record is enough. A limit of 0 or less flushes on each check.
  if (!(limit_ <= n || (list_->IsStopped() && n > 0))) return;
  Flush();
  // The break is polled after the flush has finished, so the error finds the batch drawn and the
  // start state already updated.
  if (poll && UtlPollUserBreak()) UtlErrorByCode(kUserBreak, -1, -1);
}

namespace {
// Ends a flush however it is left.
struct Flushing {
  Flushing(int16_t* flag, CQkDrawingSurface* surface, HDC dc) : flag(flag), surface(surface), dc(dc) {}
  // Runs on the early return and when a replay throws as well. The flag is cleared last, so it is
  // still set while the device context is released.
  ~Flushing() {
    surface->ReleaseHDC(dc);
    *flag = 0;
  }
  int16_t* flag;
  CQkDrawingSurface* surface;
  HDC dc;
};
}  // namespace

// The caller must have checked that there is a queue, as FlushCheck and GetHDC do.
void CQkBatchedSurface::Flush() {
  int n = list_->GetCount();
  // Must be set before GetHDC below, which would otherwise start another flush when it is the
  // first to open the device context.
  flushing_ = 1;
  Flushing flushing(&flushing_, this, GetHDC());
  // Without a target nothing is replayed and the records stay in the queue.
  if (!target_) return;
  CQkDrawingSurface* t = target_;
  // A shape recorded before the batch's first attribute change relies on what was set earlier, so
  // the target has to begin with those values and not with whatever it was left with.
  t->SetRasterOp(startRop_);
  t->SetLineColor(&lineColor_.start);
  t->SetLineWidth(&lineWidth_.start);
  t->SetLineStyle(&lineStyle_.start);
  t->SetFillColor(&fillColor_.start);
  t->SetFillPattern(&fillPattern_.start);
  t->SetPatternColor(&patternColor_.start);
  t->SetPatternLineStyle(&patternLineStyle_.start);
  t->SetPatternLineWidth(&patternLineWidth_.start);
  t->SelectFont(startFont_);
  // A region that is not known is skipped and the target keeps its own, whereas the font above is
  // selected even when null.
  if (startSavedClip_) t->SetSavedClipRegion(startSavedClip_);
  if (startClip_) t->SelectClipRegion(startClip_);

  list_->Stop();
  QueuePosition at = list_->WaitHead();
  // At most the records counted on entry are replayed; the end of the queue or a null record stops
  // the loop sooner.
  while (n > 0 && at) {
    auto* record = static_cast<CQkDrawRecord*>(list_->WaitNext(&at));
    if (!record) break;
    record->Replay(t);
    --n;
  }
  // The replayed records have to be gone before the next batch, or they would be drawn twice.
  list_->Reset();

  // What the next batch starts from.
  startRop_ = rop_;
  // If a batch starts with line colour 3 and changes it to 5, this replay began with 3 and the
  // next one begins with 5.
  for (Pair* p : {&lineColor_, &lineWidth_, &lineStyle_, &fillColor_, &fillPattern_, &patternColor_,
                  &patternLineStyle_, &patternLineWidth_})
    p->start = p->current;
  QkHandOut(&startFont_, font_);
  CQkGdiObject* region = nullptr;
  // The clip is read back from the target because the clip records take effect only during replay,
  // and this class keeps no running copy as it does for the attributes.
  t->GetSavedClipRegion(&region);
  QkHandOut(&startSavedClip_, region);
  // Gives up the local reference and sets the pointer to null before it is used for the second
  // region.
  QkHandOut<CQkGdiObject>(&region, nullptr);
  t->GetClipRegion(&region);
  QkHandOut(&startClip_, region);
  QkHandOut<CQkGdiObject>(&region, nullptr);
}

// ---------------------------------------------------------------- clip

int CQkBatchedSurface::AfterClip(int recorded) {
  // A call that was not recorded adds nothing to the queue, so no check is needed. Other results
  // are reduced to 1.
  if (!recorded) return 0;
  FlushCheck();
  return 1;
}

// The base call is the argument, so the record is in the queue before AfterClip counts it; the
// clip methods below work the same way.
int CQkBatchedSurface::SaveClip() { return AfterClip(CQkRecordingSurface::SaveClip()); }
int CQkBatchedSurface::RestoreClip() { return AfterClip(CQkRecordingSurface::RestoreClip()); }
int CQkBatchedSurface::IntersectClipRect(const QkRect* r) {
  return AfterClip(CQkRecordingSurface::IntersectClipRect(r));
}
int CQkBatchedSurface::IntersectClipRoundRect(const QkRect* r, const POINT* c) {
  return AfterClip(CQkRecordingSurface::IntersectClipRoundRect(r, c));
}
int CQkBatchedSurface::IntersectClipPolygon(const POINT* p, int n) {
  return AfterClip(CQkRecordingSurface::IntersectClipPolygon(p, n));
}
int CQkBatchedSurface::IntersectClipPolyPolygon(const POINT* p, const int16_t* c, int n) {
  return AfterClip(CQkRecordingSurface::IntersectClipPolyPolygon(p, c, n));
}
int CQkBatchedSurface::IntersectClipEllipse(const QkRect* r) {
  return AfterClip(CQkRecordingSurface::IntersectClipEllipse(r));
}
int CQkBatchedSurface::IntersectClipChord(const QkRect* r, const POINT* a, const POINT* b) {
  return AfterClip(CQkRecordingSurface::IntersectClipChord(r, a, b));
}
int CQkBatchedSurface::IntersectClipPie(const QkRect* r, const POINT* a, const POINT* b) {
  return AfterClip(CQkRecordingSurface::IntersectClipPie(r, a, b));
}
int CQkBatchedSurface::SelectClipRegion(CQkGdiObject* region) {
  return AfterClip(CQkRecordingSurface::SelectClipRegion(region));
}
int CQkBatchedSurface::SetSavedClipRegion(CQkGdiObject* region) {
  return AfterClip(CQkRecordingSurface::SetSavedClipRegion(region));
}
// Not a clip operation, but its result is handled the same way: 0 if not recorded, otherwise a
// check and 1.
int CQkBatchedSurface::CallOnScreen(QkScreenCallback callback, CQkObject* data) {
  return AfterClip(CQkRecordingSurface::CallOnScreen(callback, data));
}

// ---------------------------------------------------------------- drawing

void CQkBatchedSurface::LineTo(const POINT* p) {
  // Recording comes before the check here and in the drawing methods below, so the shape that
  // reaches the limit is flushed with its batch.
  CQkRecordingSurface::LineTo(p);
  FlushCheck();
}
void CQkBatchedSurface::DrawRectangle(const QkRect* r) {
  CQkRecordingSurface::DrawRectangle(r);
  FlushCheck();
}
void CQkBatchedSurface::DrawRoundRect(const QkRect* r, const POINT* c) {
  CQkRecordingSurface::DrawRoundRect(r, c);
  FlushCheck();
}
void CQkBatchedSurface::DrawArc(const QkRect* r, const POINT* a, const POINT* b) {
  CQkRecordingSurface::DrawArc(r, a, b);
  FlushCheck();
}
void CQkBatchedSurface::DrawCircle(const POINT* c, float radius) {
  CQkRecordingSurface::DrawCircle(c, radius);
  FlushCheck();
}
void CQkBatchedSurface::DrawEllipse(const QkRect* r) {
  CQkRecordingSurface::DrawEllipse(r);
  FlushCheck();
}
void CQkBatchedSurface::DrawPolyline(const POINT* p, int n) {
  CQkRecordingSurface::DrawPolyline(p, n);
  FlushCheck();
}
void CQkBatchedSurface::DrawPolygon(const POINT* p, int n) {
  CQkRecordingSurface::DrawPolygon(p, n);
  FlushCheck();
}
void CQkBatchedSurface::DrawPolyPolygon(const POINT* p, const int16_t* c, int n) {
  CQkRecordingSurface::DrawPolyPolygon(p, c, n);
  FlushCheck();
}
void CQkBatchedSurface::EndPolyPolygon() {
  CQkRecordingSurface::EndPolyPolygon();
  FlushCheck();
}
void CQkBatchedSurface::DrawChord(const QkRect* r, const POINT* a, const POINT* b) {
  CQkRecordingSurface::DrawChord(r, a, b);
  FlushCheck();
}
void CQkBatchedSurface::DrawPie(const QkRect* r, const POINT* a, const POINT* b) {
  CQkRecordingSurface::DrawPie(r, a, b);
  FlushCheck();
}

void CQkBatchedSurface::DrawPlainText(const std::string& text, const POINT* baseline) {
  // The qualified call goes straight to the base's recording, past any override of DrawText.
  CQkRecordingSurface::DrawText(text, baseline, 0);
  FlushCheck();
}

// Neither reserved operation records anything or checks for a flush.
int CQkBatchedSurface::ReservedOperation1(void*, void*) { return 0; }
int CQkBatchedSurface::ReservedOperation2(void*, void*) { return 0; }

// The record is replayed onto this surface, not the target, so what it draws passes through the
// methods above, is queued again and may cause a flush. Null gives 0.
int CQkBatchedSurface::DrawRecord(CQkDrawRecord* record) { return record ? record->Replay(this) : 0; }

// ---------------------------------------------------------------- attributes

int CQkBatchedSurface::SetPair(Pair* pair, const int16_t* value, int recorded) {
  // The value must not be null. It is stored after the base has recorded the change but before the
  // check: if this very record causes the flush, the next batch must start from the new value.
  pair->current = *value;
  FlushCheck();
  return recorded;
}

int CQkBatchedSurface::SetLineWidth(const int16_t* v) {
  return SetPair(&lineWidth_, v, CQkRecordingSurface::SetLineWidth(v));
}
int CQkBatchedSurface::SetLineColor(const QkColorIndex* v) {
  return SetPair(&lineColor_, v, CQkRecordingSurface::SetLineColor(v));
}
int CQkBatchedSurface::SetLineStyle(const int16_t* v) {
  return SetPair(&lineStyle_, v, CQkRecordingSurface::SetLineStyle(v));
}
int CQkBatchedSurface::SetFillColor(const QkColorIndex* v) {
  return SetPair(&fillColor_, v, CQkRecordingSurface::SetFillColor(v));
}
int CQkBatchedSurface::SetFillPattern(const int16_t* v) {
  return SetPair(&fillPattern_, v, CQkRecordingSurface::SetFillPattern(v));
}
int CQkBatchedSurface::SetPatternLineStyle(const int16_t* v) {
  return SetPair(&patternLineStyle_, v, CQkRecordingSurface::SetPatternLineStyle(v));
}
int CQkBatchedSurface::SetPatternLineWidth(const int16_t* v) {
  return SetPair(&patternLineWidth_, v, CQkRecordingSurface::SetPatternLineWidth(v));
}
int CQkBatchedSurface::SetPatternColor(const QkColorIndex* v) {
  return SetPair(&patternColor_, v, CQkRecordingSurface::SetPatternColor(v));
}

int CQkBatchedSurface::SetOutputKind(int kind) {
  CQkRecordingSurface::SetOutputKind(kind);
  int previous = outputKind_;
  outputKind_ = static_cast<int16_t>(kind);
  return previous;
}

int CQkBatchedSurface::SelectFont(CQkGdiFont* font) {
  int recorded = CQkRecordingSurface::SelectFont(font);
  // Flush copies this font into the start state. No check follows, so a font record that reaches
  // the limit waits for the next call that checks.
  QkHandOut(&font_, font);
  return recorded;
}

// ---------------------------------------------------------------- target

HDC CQkBatchedSurface::GetHDC() {
  if (!target_) return 0;
  // Only the first of nested calls asks the target for its device context; later ones share it.
  // When that first call flushes, the call made inside Flush finds the count at 1, raises it to 2
  // and gets the same context without flushing again.
  if (dcCount_++ == 0) {
    dc_ = target_->GetHDC();
    // Direct drawing on the device context lands after what was recorded.
    if (!flushing_ && list_) Flush();
  }
  return dc_;
}

int CQkBatchedSurface::IsPrinting() { return target_ ? target_->IsPrinting() : 0; }
