// The drawer base.
#include "qksheet.h"

// The object is held by a reference until the destructor; the host is a plain pointer without one,
// so it must outlive its use here.
CQkDrawer::CQkDrawer(CQkGraphObject* object, CQkSheetController* host) : host_(host), object_(object) {
  if (object_) object_->AddReference();
}

CQkDrawer::~CQkDrawer() {
  if (object_) object_->ReleaseReference();
}

CQkSheetController* CQkDrawer::GetHost() { return host_; }

CQkGraphObject* CQkDrawer::GetGraphObject() { return object_; }

void CQkDrawer::Redraw() {
  CQkSheetController* host = GetHost();
  if (!host) return;
  UtlRef<CQkDrawingSurface> surface(host->GetSheetSurface());
  if (surface) Paint(surface.get());
}

// Answers 0 and invalidates nothing when there is no host or GetBounds fails.
int CQkDrawer::InvalidateBounds(int16_t mode) {
  CQkSheetController* host = GetHost();
  if (!host) return 0;
  QkRect bounds{0, 0, 0, 0};
  if (!GetBounds(&bounds)) return 0;
  QkInvalidateSheetRect(host, mode, &bounds);
  return 1;
}

// The area is invalidated before and after the contents change.
void CQkDrawer::Render() {
  if (CQkSheetController* host = GetHost()) host->InvalidateDrawer(this);
  DrawContents();
  if (CQkSheetController* host = GetHost()) host->InvalidateDrawer(this);
}

int32_t CQkDrawer::QueryInfo(intptr_t) { return 0; }

// Draws nothing by default. Redraw and Draw both end here, so a drawer that paints supplies its
// own version.
int CQkDrawer::Paint(CQkDrawingSurface*) { return 0; }

void CQkDrawer::DrawContents() {}

int CQkDrawer::Draw(CQkDrawingSurface* surface) { return Paint(surface); }

CQkConverter* CQkDrawer::GetObjectContext() {
  CQkSheetController* host = GetHost();
  return host ? host->GetConverter() : nullptr;
}

namespace {

// The object's unit object; null without one or without an object.
CQkConverter* UnitsOf(CQkGraphObject* object) { return object ? object->GetUnitObject() : nullptr; }

}  // namespace

// Nothing is set on the target unless the context, the units and the target are all there.
int CQkDrawer::SetupConverter(CQkConverterTarget* target) {
  CQkConverter* context = GetObjectContext();
  CQkConverter* units = UnitsOf(GetGraphObject());
  if (!context || !units || !target) return 0;
  target->SetUnitObject(units);
  return target->SetContext(context);
}

// Forward: the units into inches, the context from inches; backward the
// other way round.
void CQkDrawer::TransformForward(const QkPointValue* source, QkPointValue* destination) {
  Transform(UnitsOf(GetGraphObject()), GetObjectContext(), source, destination);
}

void CQkDrawer::TransformBackward(const QkPointValue* source, QkPointValue* destination) {
  Transform(GetObjectContext(), UnitsOf(GetGraphObject()), source, destination);
}

void CQkDrawer::Transform(CQkConverter* from, CQkConverter* to, const QkPointValue* source,
                          QkPointValue* destination) {
  if (!from || !to || !source || !destination) return;
  QkPointValue inches{0, 0};
  if (from->ToSystem(source, &inches)) to->FromSystem(&inches, destination);
}

int16_t CQkDrawer::GetAuxiliary() { return 0; }
