// The drawing-surface root: every operation's default, the attribute command
// map, the GDI holder, the record base and the current-surface slot.
#include <new>

#include "qksurface.h"

// ---------------------------------------------------------------- command map

namespace {

// Thunks: each calls the virtual setter, so a derived surface's override runs.
template <class V, int (CQkDrawingSurface::*Setter)(const V*)>
int Thunk(CQkCmdTarget* target, void* value) {
  // Neither cast is checked: the target must be a drawing surface, and value must point to the
  // type named in the map entry. A null value reaches the setter as a null pointer.
  auto* surface = static_cast<CQkDrawingSurface*>(target);
  return (surface->*Setter)(static_cast<const V*>(value));
}

using S = CQkDrawingSurface;
// Each entry ties a command number to a setter and thereby to the type its value must point to;
// the compiler cannot check the sender against it. The zero entry ends the list and must stay
// last. A setter without an entry, such as SetTextColor, has to be called directly.
const QKCMDMAP_ENTRY kSurfaceEntries[] = {
    {0x5354, 0, &Thunk<int16_t, &S::SetLineWidth>},
    {0x5352, 0, &Thunk<QkColorIndex, &S::SetLineColor>},
    {0x5353, 0, &Thunk<int16_t, &S::SetLineStyle>},
    {0x5245, 0, &Thunk<QkColorIndex, &S::SetFillColor>},
    {0x5246, 0, &Thunk<int16_t, &S::SetFillPattern>},
    {0x5563, 0, &Thunk<QkUnitsValue, &S::SetUnits>},
    {0x52AC, 0, &Thunk<CQkFaceNames, &S::SetFaceNames>},
    {0x5251, 0, &Thunk<CQkColors16, &S::SetCustomColors>},
    {0x5567, 0, &Thunk<float, &S::SetTextScale>},
    {0x5566, 0, &Thunk<float, &S::SetScriptOffset>},
    {0x524E, 0, &Thunk<float, &S::SetUnitLength>},
    {0, 0, nullptr},
};

}  // namespace

// Links to the map of CQkCmdTarget. The maps of the composite and DC surfaces link here in turn,
// which is how they share these entries without repeating them.
const QKCMDMAP CQkDrawingSurface::commandMap = {&CQkCmdTarget::commandMap, kSurfaceEntries};

// ---------------------------------------------------------------- defaults

CQkDrawingSurface::CQkDrawingSurface() = default;
CQkDrawingSurface::~CQkDrawingSurface() = default;

// Virtual, so a lookup through a base pointer starts at the map of the actual class.
const QKCMDMAP* CQkDrawingSurface::GetCommandMap() const { return &commandMap; }

// In these defaults 0 means that the operation was not carried out. A derived surface overrides
// what it supports, and the composite's AnySuccess relies on the 0 to tell such a target from one
// that did the work.
int CQkDrawingSurface::GetClipBounds(QkRect*) { return 0; }
int CQkDrawingSurface::SaveClip() { return 0; }
int CQkDrawingSurface::RestoreClip() { return 0; }
int CQkDrawingSurface::IntersectClipRect(const QkRect*) { return 0; }
int CQkDrawingSurface::IntersectClipRoundRect(const QkRect*, const POINT*) { return 0; }
int CQkDrawingSurface::IntersectClipPolygon(const POINT*, int) { return 0; }
int CQkDrawingSurface::IntersectClipPolyPolygon(const POINT*, const int16_t*, int) { return 0; }
int CQkDrawingSurface::IntersectClipEllipse(const QkRect*) { return 0; }
int CQkDrawingSurface::IntersectClipChord(const QkRect*, const POINT*, const POINT*) { return 0; }
int CQkDrawingSurface::IntersectClipPie(const QkRect*, const POINT*, const POINT*) { return 0; }
int CQkDrawingSurface::SelectClipRegion(CQkGdiObject*) { return 0; }
int CQkDrawingSurface::GetClipRegion(CQkGdiObject**) { return 0; }
int CQkDrawingSurface::SetSavedClipRegion(CQkGdiObject*) { return 0; }
int CQkDrawingSurface::GetSavedClipRegion(CQkGdiObject**) { return 0; }
int CQkDrawingSurface::CallOnScreen(QkScreenCallback, CQkObject*) { return 0; }
int CQkDrawingSurface::SetClipRect(QkRect) { return 0; }
int CQkDrawingSurface::GetClipRect(QkRect*) { return 0; }
int CQkDrawingSurface::SetRasterOp(int) { return 0; }
// Keeps no state and echoes the argument, while CQkDCSurface answers with the previous kind.
int CQkDrawingSurface::SetOutputKind(int kind) { return kind; }
// The points are left untouched. Because of the 0, the composite does not take them for a
// converted result.
int CQkDrawingSurface::LogicalToDevice(POINT*, int) { return 0; }
int CQkDrawingSurface::DeviceToLogical(POINT*, int) { return 0; }
int CQkDrawingSurface::IsRectVisible(const QkRect*) { return 0; }
// The drawing defaults do nothing, so code may draw on a surface without first asking what it
// supports.
void CQkDrawingSurface::MoveTo(const POINT*) {}
void CQkDrawingSurface::LineTo(const POINT*) {}
void CQkDrawingSurface::DrawRectangle(const QkRect*) {}
void CQkDrawingSurface::DrawRoundRect(const QkRect*, const POINT*) {}
void CQkDrawingSurface::DrawArc(const QkRect*, const POINT*, const POINT*) {}
void CQkDrawingSurface::DrawCircle(const POINT*, float) {}
void CQkDrawingSurface::DrawEllipse(const QkRect*) {}
void CQkDrawingSurface::DrawPolyline(const POINT*, int) {}
void CQkDrawingSurface::DrawPolygon(const POINT*, int) {}
void CQkDrawingSurface::DrawPolyPolygon(const POINT*, const int16_t*, int) {}
void CQkDrawingSurface::BeginPolyPolygon() {}
void CQkDrawingSurface::AddPolyPolygonPart(const POINT*, int) {}
void CQkDrawingSurface::EndPolyPolygon() {}
void CQkDrawingSurface::DrawChord(const QkRect*, const POINT*, const POINT*) {}
void CQkDrawingSurface::DrawPie(const QkRect*, const POINT*, const POINT*) {}
// Turns the call round: the record draws itself by calling back into this surface, so a new kind
// of record needs no change here. A null record gives 0, as does a record that keeps the default
// Replay.
int CQkDrawingSurface::DrawRecord(CQkDrawRecord* record) { return record ? record->Replay(this) : 0; }
int CQkDrawingSurface::SetLineWidth(const int16_t*) { return 0; }
int CQkDrawingSurface::SetLineColor(const QkColorIndex*) { return 0; }
int CQkDrawingSurface::SetLineStyle(const int16_t*) { return 0; }
int CQkDrawingSurface::SetFillColor(const QkColorIndex*) { return 0; }
int CQkDrawingSurface::SetFillPattern(const int16_t*) { return 0; }
int CQkDrawingSurface::SetPatternLineStyle(const int16_t*) { return 0; }
int CQkDrawingSurface::SetPatternLineWidth(const int16_t*) { return 0; }
int CQkDrawingSurface::SetPatternColor(const QkColorIndex*) { return 0; }
int CQkDrawingSurface::SetUnits(const QkUnitsValue*) { return 0; }
int CQkDrawingSurface::SetFaceNames(const CQkFaceNames*) { return 0; }
int CQkDrawingSurface::SetCustomColors(const CQkColors16*) { return 0; }
int CQkDrawingSurface::SetTextScale(const float*) { return 0; }
int CQkDrawingSurface::SetScriptOffset(const float*) { return 0; }
int CQkDrawingSurface::SetUnitLength(const float*) { return 0; }
void CQkDrawingSurface::DrawText(const std::string&, const POINT*, int) {}
int CQkDrawingSurface::GetTextExtent(const std::string&, SIZE*, int) { return 0; }
int CQkDrawingSurface::GetTextBounds(const std::string&, POINT*, POINT*, int) { return 0; }
int CQkDrawingSurface::SelectFont(CQkGdiFont*) { return 0; }
int CQkDrawingSurface::GetFont(CQkGdiFont**) { return 0; }
int CQkDrawingSurface::SetOutlineFont(CQkObject*) { return 0; }

int CQkDrawingSurface::GetOutlineFont(CQkObject** holder) {
  // The holder is set to null even though the call answers 0, so the caller does not go on with a
  // font left there from before.
  if (holder) QkHandOut<CQkObject>(holder, nullptr);
  return 0;
}

// As a COLORREF, 0 is black.
COLORREF CQkDrawingSurface::ColorIndexToRGB(QkColorIndex) { return 0; }
HDC CQkDrawingSurface::GetHDC() { return 0; }
// Answers 1 because GetHDC handed out no DC, so there is nothing that could fail to be released.
int CQkDrawingSurface::ReleaseHDC(HDC) { return 1; }
// The default is 1, so a surface that can draw on screen has to override this, as CQkDCSurface
// does with the flag of its DC.
int CQkDrawingSurface::IsPrinting() { return 1; }

// Returns the previous flags, so a caller can change them for a while and then put them back with
// a second call.
uint32_t CQkDrawingSurface::SetSurfaceFlags(uint32_t flags) { return std::exchange(flags_, flags); }
uint32_t CQkDrawingSurface::GetSurfaceFlags() { return flags_; }
// Null tells the composite's search to go on to its next target.
CQkDrawingSurface* CQkDrawingSurface::GetTargetSurface() { return nullptr; }
int CQkDrawingSurface::DrawOleItem(CQkClientItem*, const QkRect*, int) { return 0; }
int CQkDrawingSurface::SetTextColor(const QkColorIndex*) { return 0; }

// ---------------------------------------------------------------- holders and records

CQkGdiObject::~CQkGdiObject() {
  // The holder owns its handle, so code that wraps a handle must not delete it as well. The handle
  // must no longer be selected into a DC when the holder goes away. An empty holder is allowed.
  if (handle) DeleteObject(handle);
}

// Base answers for a record that draws nothing and has no bounds. On 0 from GetBounds the
// rectangle has not been written, so the caller must not read it.
int CQkDrawRecord::Replay(CQkDrawingSurface*) { return 0; }
int16_t CQkDrawRecord::GetBounds(RECT*) { return 0; }

// ---------------------------------------------------------------- the current-surface slot

int CQkCurrentSurfaceSlot::Factory(CQkTaskHolder** holder) {
  // Failure to allocate is reported as 0 instead of letting the exception out to the caller of
  // this callback. The holder is then unchanged, as it is written after the allocation.
  try {
    auto* slot = new CQkCurrentSurfaceSlot;
    QkHandOut<CQkTaskHolder>(holder, slot);
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

// A task starts without a current surface.
void CQkCurrentSurfaceSlot::OnTaskInit() { surface_ = nullptr; }

// Copies this slot's surface into the task data, replacing what was there; a null surface_ is
// copied too.
void CQkCurrentSurfaceSlot::OnTaskIdle() { UtlGetTaskData()->pCurrentSurface = surface_; }

namespace {
// Its address is what identifies the slot: the same address must be used to register and to
// unregister.
CQkTaskHolder* g_currentSurfaceHolder = nullptr;

// Ties the registration to the lifetime of a static object: the slot is registered during static
// initialisation and unregistered when statics are destroyed, so no explicit setup call is needed.
// The holder above is a constant-initialised pointer and is already null when the constructor
// passes its address.
struct RegisterSlot {
  RegisterSlot() { UtlRegisterTaskSlot(&g_currentSurfaceHolder, &CQkCurrentSurfaceSlot::Factory); }
  ~RegisterSlot() { UtlUnregisterTaskSlot(&g_currentSurfaceHolder); }
} g_registerSlot;
}  // namespace
