// The composite surface: one pass of drawing code onto up to three surfaces.
#include <algorithm>
#include <vector>

#include "qkdisplay.h"

namespace {
// Just the zero entry that ends a map. The composite adds no commands of its own; attribute
// commands are found in the base map, whose thunks call the virtual setters and so reach the
// forwarding overrides below.
const QKCMDMAP_ENTRY kNoEntries[] = {{0, 0, nullptr}};
}  // namespace

const QKCMDMAP CQkCompositeSurface::commandMap = {&CQkDrawingSurface::commandMap, kNoEntries};

// Returns the destination so that a copy can be made and used in one expression, as SetClipRect
// does. Neither pointer may be null.
QkRect* QkCopyRect(QkRect* destination, const QkRect* source) {
  destination->x0 = source->x0;
  destination->y0 = source->y0;
  destination->x1 = source->x1;
  destination->y1 = source->y1;
  return destination;
}

// Null targets are allowed and are skipped by the helpers below. The composite takes a reference
// on each surface it is given, so the caller may drop its own. A surface passed twice is
// referenced twice and gets each forwarded call twice.
CQkCompositeSurface::CQkCompositeSurface(CQkDrawingSurface* first, CQkDrawingSurface* second,
                                         CQkDrawingSurface* third)
    : targets_{first, second, third} {
  for (CQkDrawingSurface* t : targets_)
    if (t) t->AddReference();
}

CQkCompositeSurface::~CQkCompositeSurface() {
  // Gives up the references taken in the constructor, in reverse order, the third target first.
  for (int i = 2; i >= 0; --i) QkHandOut<CQkDrawingSurface>(&targets_[i], nullptr);
}

// Virtual, so that command lookup starts at this class's map and then follows its link to the base
// map.
const QKCMDMAP* CQkCompositeSurface::GetCommandMap() const { return &commandMap; }

template <class Call>
int CQkCompositeSurface::AnySuccess(Call call) {
  // There is no early exit: a success on the first target must not keep the others from getting
  // the call, or their state would drift apart. The result is 1 or 0, not the target's own value,
  // and is 0 when there are no targets.
  int any = 0;
  for (CQkDrawingSurface* t : targets_)
    if (t && call(t)) any = 1;
  return any;
}

template <class Call>
void CQkCompositeSurface::Broadcast(Call call) {
  // For calls without a combined result. A caller that wants an answer captures it in the lambda,
  // as SetRasterOp does.
  for (CQkDrawingSurface* t : targets_)
    if (t) call(t);
}

// The caller's points are converted once: each target gets its own copy.
template <class Call>
int CQkCompositeSurface::Convert(POINT* points, int count, Call call) {
  // With no points there is nothing to copy, and a vector cannot be built from a null pointer or a
  // negative count. The arguments go through unchanged and each target decides what to answer.
  if (!points || count <= 0) return AnySuccess([&](CQkDrawingSurface* t) { return call(t, points, count); });
  // Targets convert in place, so without this snapshot the second one would convert the first
  // one's output.
  const std::vector<POINT> given(points, points + count);
  std::vector<POINT> copy;
  bool delivered = false;
  return AnySuccess([&](CQkDrawingSurface* t) {
    // Starts each target from the original points again. Given (10,10), a first target that
    // doubles yields (20,20), and the second still receives (10,10).
    copy = given;
    int ok = call(t, copy.data(), count);
    // The first target that succeeds supplies the caller's result; later ones are still called,
    // but their points are dropped. If none succeeds, the caller's array is left as it was.
    if (ok && !delivered) {
      std::copy(copy.begin(), copy.end(), points);
      delivered = true;
    }
    return ok;
  });
}

// ---------------------------------------------------------------- any success

int CQkCompositeSurface::SaveClip() {
  // Each target saves its own clip, so the composite needs no clip stack of its own and
  // RestoreClip is forwarded the same way.
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SaveClip(); });
}
int CQkCompositeSurface::RestoreClip() {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->RestoreClip(); });
}
int CQkCompositeSurface::IntersectClipRect(const QkRect* r) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->IntersectClipRect(r); });
}
int CQkCompositeSurface::IntersectClipRoundRect(const QkRect* r, const POINT* c) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->IntersectClipRoundRect(r, c); });
}
// The point array is shared by the targets and const, so a target that needs device coordinates
// has to convert a copy, as CQkDCSurface does.
int CQkCompositeSurface::IntersectClipPolygon(const POINT* p, int n) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->IntersectClipPolygon(p, n); });
}
int CQkCompositeSurface::IntersectClipPolyPolygon(const POINT* p, const int16_t* c, int n) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->IntersectClipPolyPolygon(p, c, n); });
}
int CQkCompositeSurface::IntersectClipEllipse(const QkRect* r) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->IntersectClipEllipse(r); });
}
int CQkCompositeSurface::IntersectClipChord(const QkRect* r, const POINT* a, const POINT* b) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->IntersectClipChord(r, a, b); });
}
int CQkCompositeSurface::IntersectClipPie(const QkRect* r, const POINT* a, const POINT* b) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->IntersectClipPie(r, a, b); });
}
// The targets are handed the same region object, not a copy each. A change made to its handle
// later is seen by each target that kept it.
int CQkCompositeSurface::SelectClipRegion(CQkGdiObject* region) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SelectClipRegion(region); });
}
int CQkCompositeSurface::SetSavedClipRegion(CQkGdiObject* region) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetSavedClipRegion(region); });
}
// The callback may run once per target, so up to three times for one call. CQkDCSurface answers 1
// even when it skips the callback, so the result does not tell whether it ran.
int CQkCompositeSurface::CallOnScreen(QkScreenCallback callback, CQkObject* data) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->CallOnScreen(callback, data); });
}
int CQkCompositeSurface::SetClipRect(QkRect rect) {
  return AnySuccess([&](CQkDrawingSurface* t) {
    QkRect copy;
    // Each target is passed a rectangle copied afresh from the argument.
    return t->SetClipRect(*QkCopyRect(&copy, &rect));
  });
}
// Goes through Convert rather than AnySuccess because the points are both input and output.
int CQkCompositeSurface::LogicalToDevice(POINT* points, int count) {
  return Convert(points, count, [](CQkDrawingSurface* t, POINT* p, int n) { return t->LogicalToDevice(p, n); });
}
int CQkCompositeSurface::DeviceToLogical(POINT* points, int count) {
  return Convert(points, count, [](CQkDrawingSurface* t, POINT* p, int n) { return t->DeviceToLogical(p, n); });
}
// True if at least one target can show the rectangle, so drawing may be skipped on 0 without
// losing output on another target.
int CQkCompositeSurface::IsRectVisible(const QkRect* r) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->IsRectVisible(r); });
}
// The attribute setters pass the same pointer to each target. A target that keeps the base default
// answers 0, which does not spoil a success elsewhere.
int CQkCompositeSurface::SetLineWidth(const int16_t* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetLineWidth(v); });
}
int CQkCompositeSurface::SetLineColor(const QkColorIndex* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetLineColor(v); });
}
int CQkCompositeSurface::SetLineStyle(const int16_t* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetLineStyle(v); });
}
int CQkCompositeSurface::SetFillColor(const QkColorIndex* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetFillColor(v); });
}
// This setter has no entry in the base command map, so it is reached by a direct call and not by a
// command. The same goes for the three pattern setters SetPatternLineStyle, SetPatternLineWidth
// and SetPatternColor.
int CQkCompositeSurface::SetTextColor(const QkColorIndex* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetTextColor(v); });
}
int CQkCompositeSurface::SetFillPattern(const int16_t* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetFillPattern(v); });
}
int CQkCompositeSurface::SetPatternLineStyle(const int16_t* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetPatternLineStyle(v); });
}
int CQkCompositeSurface::SetPatternLineWidth(const int16_t* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetPatternLineWidth(v); });
}
int CQkCompositeSurface::SetPatternColor(const QkColorIndex* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetPatternColor(v); });
}
int CQkCompositeSurface::SetUnits(const QkUnitsValue* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetUnits(v); });
}
int CQkCompositeSurface::SetFaceNames(const CQkFaceNames* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetFaceNames(v); });
}
int CQkCompositeSurface::SetCustomColors(const CQkColors16* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetCustomColors(v); });
}
int CQkCompositeSurface::SetTextScale(const float* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetTextScale(v); });
}
int CQkCompositeSurface::SetScriptOffset(const float* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetScriptOffset(v); });
}
int CQkCompositeSurface::SetUnitLength(const float* v) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetUnitLength(v); });
}
// One font object is offered to each target, and the result is 1 as soon as one of them accepts
// it.
int CQkCompositeSurface::SelectFont(CQkGdiFont* font) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SelectFont(font); });
}
int CQkCompositeSurface::GetFont(CQkGdiFont** holder) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->GetFont(holder); });
}
int CQkCompositeSurface::SetOutlineFont(CQkObject* font) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->SetOutlineFont(font); });
}
int CQkCompositeSurface::GetOutlineFont(CQkObject** holder) {
  return AnySuccess([&](CQkDrawingSurface* t) { return t->GetOutlineFont(holder); });
}

// ---------------------------------------------------------------- broadcast

void CQkCompositeSurface::MoveTo(const POINT* p) {
  // A line is split over MoveTo and LineTo, so both must reach the same surfaces. They do, as
  // targets_ stays fixed from the constructor to the destructor.
  Broadcast([&](CQkDrawingSurface* t) { t->MoveTo(p); });
}
void CQkCompositeSurface::LineTo(const POINT* p) {
  Broadcast([&](CQkDrawingSurface* t) { t->LineTo(p); });
}
void CQkCompositeSurface::DrawRectangle(const QkRect* r) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawRectangle(r); });
}
void CQkCompositeSurface::DrawRoundRect(const QkRect* r, const POINT* c) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawRoundRect(r, c); });
}
void CQkCompositeSurface::DrawArc(const QkRect* r, const POINT* a, const POINT* b) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawArc(r, a, b); });
}
void CQkCompositeSurface::DrawCircle(const POINT* c, float radius) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawCircle(c, radius); });
}
void CQkCompositeSurface::DrawEllipse(const QkRect* r) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawEllipse(r); });
}
void CQkCompositeSurface::DrawPolyline(const POINT* p, int n) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawPolyline(p, n); });
}
void CQkCompositeSurface::DrawPolygon(const POINT* p, int n) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawPolygon(p, n); });
}
void CQkCompositeSurface::DrawPolyPolygon(const POINT* p, const int16_t* c, int n) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawPolyPolygon(p, c, n); });
}
void CQkCompositeSurface::BeginPolyPolygon() {
  // Begin, Add and End are forwarded one by one and the composite keeps nothing in between, so the
  // parts gathered so far are each target's own business. The caller has to keep the order of the
  // three calls.
  Broadcast([&](CQkDrawingSurface* t) { t->BeginPolyPolygon(); });
}
void CQkCompositeSurface::AddPolyPolygonPart(const POINT* p, int n) {
  Broadcast([&](CQkDrawingSurface* t) { t->AddPolyPolygonPart(p, n); });
}
void CQkCompositeSurface::EndPolyPolygon() {
  Broadcast([&](CQkDrawingSurface* t) { t->EndPolyPolygon(); });
}
void CQkCompositeSurface::DrawChord(const QkRect* r, const POINT* a, const POINT* b) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawChord(r, a, b); });
}
void CQkCompositeSurface::DrawPie(const QkRect* r, const POINT* a, const POINT* b) {
  Broadcast([&](CQkDrawingSurface* t) { t->DrawPie(r, a, b); });
}
void CQkCompositeSurface::DrawText(const std::string& text, const POINT* baseline, int markup) {
  // The text is passed by reference and not changed, so the targets receive the same string,
  // baseline and markup value.
  Broadcast([&](CQkDrawingSurface* t) { t->DrawText(text, baseline, markup); });
}

// ---------------------------------------------------------------- single answers

int CQkCompositeSurface::SetRasterOp(int rop) {
  // The answer is that of the last target present, not a combined one, and 0 when there are none.
  int last = 0;
  Broadcast([&](CQkDrawingSurface* t) { last = t->SetRasterOp(rop); });
  return last;
}

int CQkCompositeSurface::SetOutputKind(int kind) {
  int last = 0;
  // The targets may have had different kinds. If the first answers 1 and the last answers 3, the
  // caller gets 3, and passing that back sets 3 on both.
  Broadcast([&](CQkDrawingSurface* t) { last = t->SetOutputKind(kind); });
  return last;
}

// Unlike AnySuccess this stops at the first target that can measure, so the size comes from one
// surface and is not overwritten by the next.
int CQkCompositeSurface::GetTextExtent(const std::string& text, SIZE* size, int markup) {
  for (CQkDrawingSurface* t : targets_)
    if (t && t->GetTextExtent(text, size, markup)) return 1;
  return 0;
}

// Answered by the first target alone, since rectangles from different surfaces cannot be merged
// into one. GetTextBounds and ColorIndexToRGB follow the same rule.
int CQkCompositeSurface::GetClipRect(QkRect* rect) { return targets_[0] ? targets_[0]->GetClipRect(rect) : 0; }

int CQkCompositeSurface::GetTextBounds(const std::string& text, POINT* first, POINT* second, int markup) {
  return targets_[0] ? targets_[0]->GetTextBounds(text, first, second, markup) : 0;
}

COLORREF CQkCompositeSurface::ColorIndexToRGB(QkColorIndex index) {
  // Without a first target the answer is 0, which as a COLORREF is black.
  return targets_[0] ? targets_[0]->ColorIndexToRGB(index) : 0;
}

// Asks the targets in order and takes the first surface offered. The call is virtual, so a
// composite used as a target searches its own targets in turn. Null means that none had one; that
// is also the base default.
CQkDrawingSurface* CQkCompositeSurface::GetTargetSurface() {
  for (CQkDrawingSurface* t : targets_)
    if (t)
      if (CQkDrawingSurface* s = t->GetTargetSurface()) return s;
  return nullptr;
}
