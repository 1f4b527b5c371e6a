// The page view and the graph view as the controller meets them, the view's
// drop target, the container item and the module's full-screen message.
#include <algorithm>

#include "qkview.h"

namespace {

UINT g_fullScreenMessage = 0;
CQkList* g_clipboardLists[2] = {nullptr, nullptr};
int g_liveDropTargets = 0;

}  // namespace

// ---------------------------------------------------------------- page views

void CQkPageView::SetPageMapping(CDC* dc, int) {
  if (!dc) return;
  RECT client{0, 0, 0, 0};
  GetClientRect(window_, &client);
  int x = dc->GetDeviceCaps(LOGPIXELSX), y = dc->GetDeviceCaps(LOGPIXELSY);
  // Handed out once per object drawn: a mapping already in place stays.
  HDC attrib = dc->m_hAttribDC;
  if (GetMapMode(attrib) == MM_ANISOTROPIC && GetWindowOrg(attrib) == MAKELONG(0, 0) &&
      GetWindowExt(attrib) == MAKELONG(455, -455) && GetViewportOrg(attrib) == MAKELONG(0, client.bottom) &&
      GetViewportExt(attrib) == MAKELONG(x, y) && attrib == dc->m_hDC)
    return;
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowOrg(0, 0);
  dc->SetWindowExt(455, -455);
  dc->SetViewportOrg(0, client.bottom);
  dc->SetViewportExt(x, y);
}

int CQkPageView::GetPageExtent(CQkDrawingSurface* surface, int16_t* left, int16_t* top, int16_t* right,
                               int16_t* bottom) {
  RECT client{0, 0, 0, 0};
  if (!surface || !GetClientRect(window_, &client)) return 0;
  POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
  if (!surface->DeviceToLogical(corners, 2)) return 0;
  if (left) *left = std::min(corners[0].x, corners[1].x);
  if (right) *right = std::max(corners[0].x, corners[1].x);
  if (top) *top = std::max(corners[0].y, corners[1].y);
  if (bottom) *bottom = std::min(corners[0].y, corners[1].y);
  return 1;
}

int CQkPageView::DrawPageBackground(CDC* dc) {
  if (!dc || !dc->m_hDC || dc->IsPrinting()) return 1;
  RECT client{0, 0, 0, 0};
  GetClientRect(window_, &client);
  HDC out = dc->m_hDC;
  int saved = SaveDC(out);
  SetMapMode(out, MM_TEXT);
  SetWindowOrg(out, 0, 0);
  SetViewportOrg(out, 0, 0);
  HBRUSH brush = CreateSolidBrush(pageColor_);
  FillRect(out, &client, brush);
  DeleteObject(brush);
  RestoreDC(out, saved);
  return 1;
}

// ---------------------------------------------------------------- the graph view

CGraphView::CGraphView(HWND window, CQkDocument* document)
    : CQkPageView(window), controller_(new CQkGraphSheetController), document_(document) {
  controller_->AddReference();
  if (document_) document_->AddReference();
}

CGraphView::~CGraphView() {
  controller_->ReleaseReference();
  if (itemProxy_) itemProxy_->ReleaseReference();
  if (document_) document_->ReleaseReference();
}

void CGraphView::SetItemProxy(CQkItemProxy* proxy) { QkHandOut(&itemProxy_, proxy); }

int CGraphView::DrawPageBackground(CDC* dc) {
  COLORREF color = GetPageColor();
  controller_->GetPageColor(&color, nullptr, nullptr);
  SetPageColor(color);
  return CQkPageView::DrawPageBackground(dc);
}

void CGraphView::OnPaint(const RECT* update) {
  UtlRef<CQkDrawingSurface> surface(controller_->GetSheetSurface());
  if (surface) controller_->ApplySheetAttributes(surface.get());
  COLORREF color = GetPageColor();
  controller_->GetPageColor(&color, nullptr, nullptr);
  SetPageColor(color);
  if (surface) surface->SelectClipRegion(nullptr);
  if (update && update->left < update->right && update->top < update->bottom) {
    POINT corners[2] = {{update->left, update->top}, {update->right, update->bottom}};
    if (surface) surface->DeviceToLogical(corners, 2);
    QkRect rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    QkInvalidateSheetRect(controller_, 1, &rect);
  }
  ValidateRect(GetWindow(), nullptr);
}

// ---------------------------------------------------------------- OLE

CQkOleDropTarget::CQkOleDropTarget(CQkGraphSheetController* controller, CGraphView* view)
    : controller_(controller), view_(view) {
  ++g_liveDropTargets;
}

CQkOleDropTarget::~CQkOleDropTarget() { --g_liveDropTargets; }

ULONG CQkOleDropTarget::AddRef() { return ++references_; }

ULONG CQkOleDropTarget::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

int CQkOleDropTarget::LiveCount() { return g_liveDropTargets; }

CQkCntrGraphItem::CQkCntrGraphItem(CQkDocument* document) : document_(document) {
  if (document_) document_->AddReference();
}

CQkCntrGraphItem::~CQkCntrGraphItem() {
  if (document_) document_->ReleaseReference();
}

// ---------------------------------------------------------------- module start-up

void QkRegisterFullScreenMessage() {
  g_fullScreenMessage = RegisterWindowMessage("STARTFULLSCREENTIMER");
  for (CQkList*& list : g_clipboardLists)
    if (!list) list = new CQkList(10);
}

UINT QkGetFullScreenMessage() { return g_fullScreenMessage; }

CQkList* QkGetClipboardList(int which) { return which == 0 || which == 1 ? g_clipboardLists[which] : nullptr; }

void QkFreeClipboardLists() {
  for (CQkList*& list : g_clipboardLists) {
    delete list;
    list = nullptr;
  }
}

// ---------------------------------------------------------------- mouse messages

POINT CGraphView::ToSheet(POINT device) {
  UtlRef<CQkDrawingSurface> surface(controller_->GetSheetSurface());
  if (surface) surface->DeviceToLogical(&device, 1);
  return device;
}

namespace {

uint32_t KeyState(UINT flags) { return (flags & MK_SHIFT ? 1u : 0u) | (flags & MK_CONTROL ? 2u : 0u); }

}  // namespace

void CGraphView::OnLButtonDown(UINT flags, POINT point) {
  POINT p = ToSheet(point);
  controller_->OnButtonDown(KeyState(flags), &p);
}

void CGraphView::OnLButtonUp(UINT flags, POINT point) { controller_->OnButtonUp(KeyState(flags), ToSheet(point)); }

void CGraphView::OnLButtonDblClk(UINT flags, POINT point) {
  controller_->OnDoubleClick(KeyState(flags), ToSheet(point));
}

void CGraphView::OnRButtonDown(UINT flags, POINT point) {
  POINT p = ToSheet(point);
  controller_->OnRightButtonDown(KeyState(flags), &p);
}

void CGraphView::OnMouseMove(UINT flags, POINT point) { controller_->OnMouseMove(KeyState(flags), ToSheet(point)); }

// ---------------------------------------------------------------- extensions

namespace {

CQkExtensionRegistry* g_registry = nullptr;

}  // namespace

CQkExtensionRegistry* QkGetExtensionRegistry() { return g_registry; }

void QkSetExtensionRegistry(CQkExtensionRegistry* registry) { QkHandOut(&g_registry, registry); }
