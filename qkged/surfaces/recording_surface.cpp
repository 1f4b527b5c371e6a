// The recording surface: each call becomes one record on the list, which
// owns it from then on; measurement and the device context go to the target.
#include <new>

#include "qkdisplay.h"

namespace {
// Turns clip, attribute and drawing calls into record objects on a render queue instead of
// drawing. Record is the path onto the queue: it makes the record and puts it on the list, or does
// nothing when no list is set. The surface also remembers the current point, raster operation and
// fonts, so that it can answer for state the queue has not replayed yet. Text is measured on the
// target with the remembered font selected for that time. Poly-polygons are gathered through
// BeginPolyPolygon, AddPolyPolygonPart and EndPolyPolygon, in that order, and recorded as one.
const QKCMDMAP_ENTRY kNoEntries[] = {{0, 0, nullptr}};
}  // namespace

const QKCMDMAP CQkRecordingSurface::commandMap = {&CQkDrawingSurface::commandMap, kNoEntries};

// A null target is accepted; measuring and GetHDC then return 0.
CQkRecordingSurface::CQkRecordingSurface(CQkDrawingSurface* target) : target_(target) {
  if (target_) target_->AddReference();
}

CQkRecordingSurface::CQkRecordingSurface(CQkDrawingSurface* target, CQkRenderQueue* list)
    : CQkRecordingSurface(target) {
  SetList(list);
}

CQkRecordingSurface::~CQkRecordingSurface() {
  // A consumer still walking the list finishes instead of waiting.
  if (list_) list_->Stop();
  // However many GetHDC calls are open, the target was asked once and gets one release, which must
  // come before its reference is dropped.
  if (target_ && dcCount_ > 0) target_->ReleaseHDC(dc_);
  QkHandOut<CQkObject>(&outlineFont_, nullptr);
  QkHandOut<CQkDrawingSurface>(&target_, nullptr);
  QkHandOut<CQkGdiFont>(&font_, nullptr);
  QkHandOut<CQkPolyPolygonRecord>(&pending_, nullptr);
  QkHandOut<CQkRenderQueue>(&list_, nullptr);
}

const QKCMDMAP* CQkRecordingSurface::GetCommandMap() const { return &commandMap; }

// Null is ignored, so a list can be exchanged but not taken away. The list is reset as it is
// attached, even if it is the one already held.
void CQkRecordingSurface::SetList(CQkRenderQueue* list) {
  if (!list) return;
  QkHandOut(&list_, list);
  list_->Reset();
}

// Only what the class library raises is absorbed: the call is lost.
template <class Make>
int CQkRecordingSurface::Record(Make make) {
  // Without a list the call counts as done and make is not run; callers that keep state along with
  // a record test list_ themselves.
  if (!list_) return 1;
  try {
    // make runs inside the try, so a failed allocation in the making of a record ends here too and
    // the caller gets 0.
    UtlRef<CQkDrawRecord> record(make());
    list_->Put(record.get());
    return 1;
  } catch (const std::bad_alloc&) {
  } catch (const CArchiveException&) {
  }
  return 0;
}

// ---------------------------------------------------------------- clip

int CQkRecordingSurface::SaveClip() {
  return Record([] { return new CQkSaveClipRecord; });
}
int CQkRecordingSurface::RestoreClip() {
  return Record([] { return new CQkRestoreClipRecord; });
}
int CQkRecordingSurface::IntersectClipRect(const QkRect* r) {
  return Record([&] { return new CQkIntersectClipRectRecord(*r); });
}
int CQkRecordingSurface::IntersectClipRoundRect(const QkRect* r, const POINT* c) {
  return Record([&] { return new CQkIntersectClipRoundRectRecord(*r, *c); });
}
int CQkRecordingSurface::IntersectClipPolygon(const POINT* p, int n) {
  return Record([&] { return new CQkIntersectClipPolygonRecord(p, n); });
}
int CQkRecordingSurface::IntersectClipPolyPolygon(const POINT* p, const int16_t* c, int n) {
  return Record([&] { return new CQkIntersectClipPolyPolygonRecord(p, c, n); });
}
int CQkRecordingSurface::IntersectClipEllipse(const QkRect* r) {
  return Record([&] { return new CQkIntersectClipEllipseRecord(*r); });
}
int CQkRecordingSurface::IntersectClipChord(const QkRect* r, const POINT* a, const POINT* b) {
  return Record([&] { return new CQkIntersectClipChordRecord(*r, *a, *b); });
}
int CQkRecordingSurface::IntersectClipPie(const QkRect* r, const POINT* a, const POINT* b) {
  return Record([&] { return new CQkIntersectClipPieRecord(*r, *a, *b); });
}
int CQkRecordingSurface::SelectClipRegion(CQkGdiObject* region) {
  return Record([&] { return new CQkSelectClipRegionRecord(region); });
}
int CQkRecordingSurface::SetSavedClipRegion(CQkGdiObject* region) {
  return Record([&] { return new CQkSetSavedClipRegionRecord(region); });
}
int CQkRecordingSurface::CallOnScreen(QkScreenCallback callback, CQkObject* data) {
  // The callback is not run here; it goes on the queue with its data and takes its place among the
  // other calls.
  return Record([&] { return new CQkCallOnScreenRecord(callback, data); });
}

// ---------------------------------------------------------------- attributes

int CQkRecordingSurface::SetLineWidth(const int16_t* v) {
  return Record([&] { return new CQkSetLineWidthRecord(*v); });
}
int CQkRecordingSurface::SetLineColor(const QkColorIndex* v) {
  return Record([&] { return new CQkSetLineColorRecord(*v); });
}
int CQkRecordingSurface::SetLineStyle(const int16_t* v) {
  return Record([&] { return new CQkSetLineStyleRecord(*v); });
}
int CQkRecordingSurface::SetFillColor(const QkColorIndex* v) {
  return Record([&] { return new CQkSetFillColorRecord(*v); });
}
int CQkRecordingSurface::SetTextColor(const QkColorIndex* v) {
  // The pointer itself is passed on, since null has a meaning of its own:
  // CQkDCSurface::SetTextColor clears its own-colour flag for it.
  return Record([&] { return new CQkSetTextColorRecord(v); });
}
int CQkRecordingSurface::SetFillPattern(const int16_t* v) {
  return Record([&] { return new CQkSetFillPatternRecord(*v); });
}
int CQkRecordingSurface::SetPatternLineStyle(const int16_t* v) {
  return Record([&] { return new CQkSetPatternLineStyleRecord(*v); });
}
int CQkRecordingSurface::SetPatternLineWidth(const int16_t* v) {
  return Record([&] { return new CQkSetPatternLineWidthRecord(*v); });
}
int CQkRecordingSurface::SetPatternColor(const QkColorIndex* v) {
  return Record([&] { return new CQkSetPatternColorRecord(*v); });
}
int CQkRecordingSurface::SetUnits(const QkUnitsValue* v) {
  return Record([&] { return new CQkSetUnitsRecord(*v); });
}
int CQkRecordingSurface::SetFaceNames(const CQkFaceNames* v) {
  return Record([&] { return new CQkSetFaceNamesRecord(*v); });
}
int CQkRecordingSurface::SetCustomColors(const CQkColors16* v) {
  return Record([&] { return new CQkSetCustomColorsRecord(*v); });
}
int CQkRecordingSurface::SetTextScale(const float* v) {
  return Record([&] { return new CQkSetTextScaleRecord(*v); });
}
int CQkRecordingSurface::SetScriptOffset(const float* v) {
  return Record([&] { return new CQkSetScriptOffsetRecord(*v); });
}
int CQkRecordingSurface::SetUnitLength(const float* v) {
  return Record([&] { return new CQkSetUnitLengthRecord(*v); });
}

int CQkRecordingSurface::SelectFont(CQkGdiFont* font) {
  int recorded = Record([&] { return new CQkSelectFontRecord(font); });
  // list_ is tested as well because Record also returns 1 without a list. The font is kept only
  // when it went on the queue, so GetFont and MeasureOnTarget use the one that later text records
  // will meet.
  if (recorded && list_) QkHandOut(&font_, font);
  return recorded;
}

int CQkRecordingSurface::SetOutlineFont(CQkObject* font) {
  int recorded = Record([&] { return new CQkSetOutlineFontRecord(font); });
  // BuildPolygons asks for this font through GetOutlineFont while outline text is being made, so
  // it must be known here and not only on the queue.
  if (recorded && list_) QkHandOut(&outlineFont_, font);
  return recorded;
}

int CQkRecordingSurface::SetRasterOp(int rop) {
  // The previous operation comes from rop_, as the queue may not have been replayed yet; rop_
  // changes even when the record is lost.
  int previous = rop_;
  rop_ = static_cast<int16_t>(rop);
  Record([&] { return new CQkSetRasterOpRecord(static_cast<int16_t>(rop)); });
  return previous;
}

int CQkRecordingSurface::SetOutputKind(int kind) {
  Record([&] { return new CQkSetOutputKindRecord(static_cast<int16_t>(kind)); });
  return 0;
}

// ---------------------------------------------------------------- drawing

void CQkRecordingSurface::MoveTo(const POINT* p) { point_ = *p; }

// Each line record holds both ends, so MoveTo needs no record: MoveTo (0, 0), LineTo (10, 0),
// LineTo (10, 5) records (0, 0)-(10, 0) and (10, 0)-(10, 5). The point moves on even if a record
// is lost, so the next line still starts where it should.
void CQkRecordingSurface::LineTo(const POINT* p) {
  Record([&] { return new CQkLineToRecord(point_, *p); });
  point_ = *p;
}

void CQkRecordingSurface::DrawRectangle(const QkRect* r) {
  Record([&] { return new CQkDrawRectangleRecord(*r); });
}
void CQkRecordingSurface::DrawRoundRect(const QkRect* r, const POINT* c) {
  Record([&] { return new CQkDrawRoundRectRecord(*r, *c); });
}
void CQkRecordingSurface::DrawArc(const QkRect* r, const POINT* a, const POINT* b) {
  Record([&] { return new CQkDrawArcRecord(*r, *a, *b); });
}
void CQkRecordingSurface::DrawCircle(const POINT* c, float radius) {
  Record([&] { return new CQkDrawCircleRecord(*c, radius); });
}
void CQkRecordingSurface::DrawEllipse(const QkRect* r) {
  Record([&] { return new CQkDrawEllipseRecord(*r); });
}
void CQkRecordingSurface::DrawPolyline(const POINT* p, int n) {
  Record([&] { return new CQkDrawPolylineRecord(p, n); });
}
void CQkRecordingSurface::DrawPolygon(const POINT* p, int n) {
  Record([&] { return new CQkDrawPolygonRecord(p, n); });
}
void CQkRecordingSurface::DrawPolyPolygon(const POINT* p, const int16_t* c, int n) {
  Record([&] { return new CQkPolyPolygonRecord(p, c, n); });
}
void CQkRecordingSurface::DrawChord(const QkRect* r, const POINT* a, const POINT* b) {
  Record([&] { return new CQkDrawChordRecord(*r, *a, *b); });
}
void CQkRecordingSurface::DrawPie(const QkRect* r, const POINT* a, const POINT* b) {
  Record([&] { return new CQkDrawPieRecord(*r, *a, *b); });
}
void CQkRecordingSurface::DrawText(const std::string& text, const POINT* p, int markup) {
  Record([&] { return new CQkDrawTextRecord(text, p, static_cast<int16_t>(markup)); });
}

// The caller's own object goes on the queue, not a copy, so later changes to it would show in the
// replay.
int CQkRecordingSurface::DrawRecord(CQkDrawRecord* record) {
  if (!record) return 0;
  return Record([&] { return record; });
}

// ---------------------------------------------------------------- poly-polygons

void CQkRecordingSurface::BeginPolyPolygon() { QkHandOut<CQkPolyPolygonRecord>(&pending_, nullptr); }

void CQkRecordingSurface::AddPolyPolygonPart(const POINT* points, int count) {
  try {
    // The first part makes the record and later ones are appended to it. Once a record is pending,
    // empty parts are skipped.
    if (pending_) {
      if (points && count != 0) pending_->Append(points, count);
      return;
    }
    // The count of a first part is narrowed to 16 bits, so it must not exceed 32767.
    int16_t n = static_cast<int16_t>(count);
    UtlRef<CQkPolyPolygonRecord> made(new CQkPolyPolygonRecord(points, &n, 1));
    // A record whose arrays could not be made holds nothing: none is pending.
    if (points && n > 0 && made->PolygonCount() == 0) return;
    QkHandOut(&pending_, made.get());
  } catch (const std::bad_alloc&) {
  } catch (const CArchiveException&) {
  }
}

void CQkRecordingSurface::EndPolyPolygon() {
  // Without a list the gathered parts stay pending, and further parts join the same record until
  // BeginPolyPolygon drops it.
  if (!list_ || !pending_) return;
  // When appending fails the poly-polygon stays pending.
  if (Record([&] { return pending_; })) QkHandOut<CQkPolyPolygonRecord>(&pending_, nullptr);
}

// ---------------------------------------------------------------- answered here

int CQkRecordingSurface::SetClipRect(QkRect) { return 1; }
// Returns 1 but writes nothing, so the caller's rectangle keeps its old content.
int CQkRecordingSurface::GetClipRect(QkRect*) { return 1; }
COLORREF CQkRecordingSurface::ColorIndexToRGB(QkColorIndex) { return 0; }

// Answers with the font recorded last, not the target's; holder may be null to ask only whether
// there is one.
int CQkRecordingSurface::GetFont(CQkGdiFont** holder) {
  if (holder) QkHandOut(holder, font_);
  return font_ ? 1 : 0;
}

int CQkRecordingSurface::GetOutlineFont(CQkObject** holder) {
  if (holder) QkHandOut(holder, outlineFont_);
  return outlineFont_ ? 1 : 0;
}

namespace {
// The target's font, selected back into it when the measurement is done.
class TargetFont {
 public:
  explicit TargetFont(CQkDrawingSurface* target) : target_(target) { target_->GetFont(&font_); }
  // Without a Select the target's font was not changed here and is not selected again. The
  // reference is given up only after the font is back in the target.
  ~TargetFont() {
    if (selected_) target_->SelectFont(font_);
    QkHandOut<CQkGdiFont>(&font_, nullptr);
  }
  TargetFont(const TargetFont&) = delete;
  TargetFont& operator=(const TargetFont&) = delete;
  bool Present() const { return font_ != nullptr; }
  void Select(CQkGdiFont* font) {
    selected_ = true;
    target_->SelectFont(font);
  }

 private:
  CQkDrawingSurface* target_;
  CQkGdiFont* font_ = nullptr;
  bool selected_ = false;
};
}  // namespace

template <class Measure>
int CQkRecordingSurface::MeasureOnTarget(Measure measure) {
  if (!target_) return 0;
  // Taken from the target directly, so dcCount_ is untouched. The DC is held until the inner block
  // has ended, because the destructor of TargetFont still selects a font into the target.
  HDC dc = target_->GetHDC();
  int measured = 0;
  {
    TargetFont previous(target_);
    // A target without a font has nothing to select back, so nothing is measured and 0 is
    // returned.
    if (previous.Present()) {
      previous.Select(font_);
      measured = measure();
    }
  }
  target_->ReleaseHDC(dc);
  return measured;
}

int CQkRecordingSurface::GetTextExtent(const std::string& text, SIZE* size, int markup) {
  return MeasureOnTarget([&] { return target_->GetTextExtent(text, size, markup); });
}

int CQkRecordingSurface::GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) {
  return MeasureOnTarget([&] { return target_->GetTextBounds(text, first, second, markup); });
}

// ---------------------------------------------------------------- device context

HDC CQkRecordingSurface::GetHDC() {
  if (!target_) return 0;
  // Only the first of nested calls reaches the target: two gets and two releases here make one
  // GetHDC and one ReleaseHDC there.
  if (dcCount_++ == 0) dc_ = target_->GetHDC();
  return dc_;
}

int CQkRecordingSurface::ReleaseHDC(HDC dc) {
  // A release with nothing taken must not take the count below 0.
  if (!target_ || dcCount_ <= 0 || dc != dc_) return 0;
  if (--dcCount_ == 0) {
    target_->ReleaseHDC(dc_);
    dc_ = 0;
  }
  return 1;
}

// Borrowed: no reference is added for the caller.
CQkDrawingSurface* CQkRecordingSurface::GetTargetSurface() { return target_; }
