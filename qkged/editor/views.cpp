// The page view and the graph view as the controller meets them, the view's
// drop target, the container item and the module's full-screen message.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "qkframe.h"
#include "qkged.h"
#include "qkgsys.h"
#include "qkproj.h"
#include "qkview.h"
#include "editor_internal.h"

namespace {

// Stays 0 until QkRegisterFullScreenMessage runs, so QkGetFullScreenMessage has nothing useful to
// return before that.
UINT g_fullScreenMessage = 0;
// Owned by this file: QkRegisterFullScreenMessage creates the two lists, QkGetClipboardList lends
// them out and QkFreeClipboardLists deletes them.
CQkList* g_clipboardLists[2] = {nullptr, nullptr};

}  // namespace

// ---------------------------------------------------------------- page views

CQkPageView::CQkPageView(HWND window) {
  if (window) Adopt(window);
}

CQkPageView::~CQkPageView() = default;

// Messages not listed here simply yield 0; nothing is passed on to a default window procedure from
// this level.
LRESULT CQkPageView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_ERASEBKGND: {
      auto dc = static_cast<HDC>(wParam);
      CDC* wrapped = CDC::FromHandle(dc);
      // A raster printer's DC is marked as printing before the call, because OnEraseBkgnd and
      // DrawPageBackground test IsPrinting to leave the screen background off paper.
      if (wrapped && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) wrapped->m_bPrinting = 1;
      return OnEraseBkgnd(wrapped);
    }
    // The thumb position is the high word read as a signed 16-bit number, so 0xFFFF arrives as -1
    // and not as 65535.
    case WM_HSCROLL: ScrollByCode(SB_HORZ, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam))); return 0;
    case WM_VSCROLL: ScrollByCode(SB_VERT, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam))); return 0;
    default: return 0;
  }
}

LRESULT CQkPageView::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessage(window, message, wParam, lParam);
}

// Gathers what the mapping needs to know about a DC. The metrics come from the attribute DC when
// there is one, but the client size and scroll position come from the view's own window, whichever
// DC is passed in. A mapping therefore depends on the current scroll bars and must be taken again
// after they move.
QkPageDevice CQkPageView::DeviceOf(CDC* dc) const {
  QkPageDevice d;
  HDC attrib = dc->m_hAttribDC ? dc->m_hAttribDC : dc->m_hDC;
  d.lpx = GetDeviceCaps(attrib, LOGPIXELSX);
  d.lpy = GetDeviceCaps(attrib, LOGPIXELSY);
  d.printing = dc->IsPrinting() != 0;
  d.horzSize = GetDeviceCaps(attrib, HORZSIZE);
  d.vertSize = GetDeviceCaps(attrib, VERTSIZE);
  d.inPlace = inPlace_;
  RECT client{0, 0, 0, 0};
  GetClientRect(GetWindow(), &client);
  d.clientWidth = client.right;
  d.clientHeight = client.bottom;
  d.scrollX = GetScrollPos(GetWindow(), SB_HORZ);
  d.scrollY = GetScrollPos(GetWindow(), SB_VERT);
  return d;
}

// Stores the page and measures it against the screen DC. Setting and ending the mapping once on
// that DC also refreshes lastMap_, so the remembered screen mapping matches the new page before
// any painting happens. Without a window only the mapping is updated.
void CQkPageView::SetPageSize(float width, float height, float top, float bottom, float left, float right,
                              float unitsPerInch, float zoom, int16_t showMargins) {
  QkPageValues page{width, height, top, bottom, left, right, unitsPerInch, zoom, showMargins};
  HDC screen = ::GetDC(0);
  CDC dc;
  dc.Attach(screen);
  mapping_.SetPageSize(page, DeviceOf(&dc));
  SetPageMapping(&dc, 1);
  EndPageMapping(&dc);
  ::ReleaseDC(0, screen);
  if (GetWindow()) {
    UpdateScrollBars();
    InvalidateRect(GetWindow(), nullptr, TRUE);
  }
}

// Puts the page mapping on a DC, after which drawing is in page units; callers pair it with
// EndPageMapping. The integer argument is ignored. lastMap_ records screen mappings only, so
// printing does not disturb it.
void CQkPageView::SetPageMapping(CDC* dc, int) {
  if (!dc || !dc->m_hDC) return;
  QkPageDevice device = DeviceOf(dc);
  // The controller asks once per object it draws: a mapping in place stays.
  QkPageMap wanted = mapping_.Map(device);
  HDC attrib = dc->m_hAttribDC;
  // The getters return x and y packed as two 16-bit halves, hence the MAKELONG comparisons. The
  // shortcut applies only when attribute and output DC are the same handle; a DC with two
  // different handles is mapped afresh on each call.
  if (attrib == dc->m_hDC && GetMapMode(attrib) == MM_ANISOTROPIC && GetWindowOrg(attrib) == MAKELONG(0, 0) &&
      GetWindowExt(attrib) == MAKELONG(wanted.windowExtX, wanted.windowExtY) &&
      GetViewportExt(attrib) == MAKELONG(wanted.viewportExtX, wanted.viewportExtY) &&
      GetViewportOrg(attrib) == MAKELONG(wanted.viewportOrgX, wanted.viewportOrgY)) {
    if (!device.printing) lastMap_ = wanted;
    return;
  }
  // Both origins are cleared first so nothing is left from an earlier mapping. MM_ANISOTROPIC must
  // be set before the extents, since GDI ignores extent calls in MM_TEXT.
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(0, 0);
  dc->SetWindowOrg(0, 0);
  dc->SetMapMode(MM_ANISOTROPIC);
  QkPageMap m = mapping_.Map(device);
  dc->SetWindowExt(m.windowExtX, m.windowExtY);
  dc->SetViewportExt(m.viewportExtX, m.viewportExtY);
  dc->SetViewportOrg(m.viewportOrgX, m.viewportOrgY);
  if (!device.printing) lastMap_ = m;
}

void CQkPageView::PreparePageDC(CDC* dc) {
  if (dc) SetPageMapping(dc, 1);
}

// Paints the desktop around the page, then the page, then the margin outline. It draws in page
// units, so SetPageMapping must already have been applied to the DC, as OnEraseBkgnd does. A
// printing or missing DC counts as done and returns 1.
int CQkPageView::DrawPageBackground(CDC* dc) {
  if (!dc || !dc->m_hDC || dc->IsPrinting()) return 1;
  HDC out = dc->m_hDC;
  const QkPageValues& p = mapping_.Page();
  const double u = p.unitsPerInch;
  auto units = [u](double v) { return QkPageMapping::ToInt(v * u); };
  // The sign of width and height only gives the direction of the axis, so the sizes are taken as
  // absolute values.
  const int32_t pw = QkPageMapping::ToInt(std::fabs(p.width * u)), ph = QkPageMapping::ToInt(std::fabs(p.height * u));
  const int32_t top = units(p.top), bottom = units(p.bottom), left = units(p.left), right = units(p.right);
  // The page and its printable area along one axis, lowest first.
  int32_t x0 = p.width >= 0 ? -left : -right, x1 = x0 + pw;
  // The origin is the corner of the printable area, so the page starts one margin below zero. With
  // height -11, top and bottom margins of 1 and 455 units per inch, ph is 5005, y0 is -455 (the
  // bottom margin, as height is negative), y1 is 4550 and the printable height py1 is 4095.
  int32_t y0 = p.height >= 0 ? -top : -bottom, y1 = y0 + ph;
  int32_t px1 = pw - left - right, py1 = ph - top - bottom;
  // False only for an in-place view with zoom 0; there the page colour fills the whole client
  // area, with no desktop strips and no margins.
  const bool bordered = !inPlace_ || p.zoom != 0;

  HPEN dotted = CreatePen(PS_DOT, 1, RGB(0x80, 0x80, 0x80));
  RECT clip{0, 0, 0, 0};
  GetClipBox(out, &clip);
  // The y axis may run upwards, which makes the clip box's top the larger number; sorting each
  // pair lets the strip tests below work for either direction.
  const int32_t cl = std::min(clip.left, clip.right), cr = std::max(clip.left, clip.right);
  const int32_t cb = std::min(clip.top, clip.bottom), ct = std::max(clip.top, clip.bottom);
  HBRUSH desktop = CreateSolidBrush(GetSysColor(COLOR_BACKGROUND));
  HGDIOBJ oldBrush = SelectObject(out, desktop);
  if (bordered) {
    auto strip = [out](int32_t l, int32_t b, int32_t r, int32_t t) {
      // Empty or inverted strips are dropped, which happens when the clip box does not reach that
      // side of the page.
      if (r > l && t > b) PatBlt(out, l, b, r - l, t - b, PATCOPY);
    };
    // The left and right strips take the full height of the clip box, while the upper and lower
    // ones are limited to the page's width, so the strips do not overlap at the corners.
    if (cl < x0) strip(cl, cb, x0, ct);
    if (cr > x1) strip(x1, cb, cr, ct);
    if (ct > y1) strip(std::max(cl, x0), y1, std::min(cr, x1), ct);
    if (cb < y0) strip(std::max(cl, x0), cb, std::min(cr, x1), y0);
  }
  // Keeps the gaps of the dotted margin line from being filled with the background colour.
  SetBkMode(out, TRANSPARENT);
  // The brush has to be out of the DC before it is deleted; the same order is kept for the page
  // brush and the dotted pen at the end.
  SelectObject(out, oldBrush);
  DeleteObject(desktop);

  HBRUSH page = CreateSolidBrush(pageColor_);
  HGDIOBJ oldPen = SelectObject(out, GetStockObject(BLACK_PEN));
  oldBrush = SelectObject(out, page);
  if (bordered) {
    Rectangle(out, x0, y1, x1, y0);
  } else {
    RECT client{0, 0, 0, 0};
    GetClientRect(GetWindow(), &client);
    POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
    // The client rectangle is in pixels, but Rectangle draws in page units under the mapping in
    // place.
    DPtoLP(out, corners, 2);
    Rectangle(out, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  if (p.showMargins && bordered) {
    SelectObject(out, dotted);
    // Polyline does not close a figure, so the first point is repeated as the fifth.
    POINT outline[5] = {{0, 0}, {QkPageMapping::To16(px1), 0}, {QkPageMapping::To16(px1), QkPageMapping::To16(py1)},
                        {0, QkPageMapping::To16(py1)}, {0, 0}};
    Polyline(out, outline, 5);
  }
  SelectObject(out, oldPen);
  SelectObject(out, oldBrush);
  DeleteObject(page);
  DeleteObject(dotted);
  return 1;
}

// Reports the page rectangle in 16-bit page units; each out pointer may be null. When a surface is
// given, the same rectangle is also filled on it with the page's colour index.
int CQkPageView::GetPageExtent(CQkDrawingSurface* surface, int16_t* left, int16_t* bottom, int16_t* right,
                               int16_t* top) {
  int32_t l = 0, b = 0, r = 0, t = 0;
  mapping_.GetPageExtent(&l, &b, &r, &t);
  QkRect rect{QkPageMapping::To16(l), QkPageMapping::To16(b), QkPageMapping::To16(r), QkPageMapping::To16(t)};
  if (left) *left = rect.x0;
  if (bottom) *bottom = rect.y0;
  if (right) *right = rect.x1;
  if (top) *top = rect.y1;
  if (surface) {
    UtlRef<CQkDrawingSurface> hold(surface);
    QkColorIndex fill = pageFillIndex_, none = -1;
    int16_t solid = 0;
    surface->SetFillColor(&fill);
    surface->SetFillPattern(&solid);
    surface->SetLineColor(&none);
    surface->DrawRectangle(&rect);
  }
  return 1;
}

// Works out the client size as it would be with no scroll bars, so that the choice of bars does
// not depend on which are showing now. In a widget window 600 wide with a 17 pixel vertical bar
// showing, and no WS_BORDER style, the result is 617. Returns false when either dimension is no
// larger than a bar.
bool CQkPageView::GetClientSizeWithoutBars(SIZE* client, SIZE* bars) const {
  RECT rect{0, 0, 0, 0};
  GetClientRect(GetWindow(), &rect);
  SIZE size{rect.right, rect.bottom};
  SIZE bar{static_cast<int16_t>(GetSystemMetrics(SM_CXVSCROLL)), static_cast<int16_t>(GetSystemMetrics(SM_CYHSCROLL))};
  if (GetWindowLong(GetWindow(), GWL_STYLE) & WS_BORDER) {
    bar.cx = static_cast<int16_t>(bar.cx - GetSystemMetrics(SM_CXFRAME));
    bar.cy = static_cast<int16_t>(bar.cy - GetSystemMetrics(SM_CYFRAME));
  }
  // The bars take the viewport's room only where a widget shows them.
  if (WinWindowView(GetWindow())) {
    if (WinIsScrollBarShown(GetWindow(), SB_VERT)) size.cx = static_cast<int16_t>(size.cx + bar.cx);
    if (WinIsScrollBarShown(GetWindow(), SB_HORZ)) size.cy = static_cast<int16_t>(size.cy + bar.cy);
  }
  if (client) *client = size;
  if (bars) *bars = bar;
  return size.cx > bar.cx && size.cy > bar.cy;
}

// Decides which bars are needed and sets their ranges. Showing or hiding a bar changes the client
// area, which can send WM_SIZE and come back here through OnSize; updateGuard_ stops that
// recursion.
void CQkPageView::UpdateScrollBars() {
  if (updateGuard_ || !GetWindow()) return;
  updateGuard_ = 1;
  struct Release {
    int16_t* guard;
    // Clears the guard on each way out, including the early return below; a guard left set would
    // stop later updates.
    ~Release() { *guard = 0; }
  } release{&updateGuard_};
  HWND window = GetWindow();
  SIZE client{0, 0}, bars{0, 0};
  if (!GetClientSizeWithoutBars(&client, &bars)) {
    // A window too small for bars has them hidden. One with no area at all keeps its bars as they
    // are.
    if (client.cx > 0 && client.cy > 0)
      for (int bar : {SB_HORZ, SB_VERT}) ShowScrollBar(window, bar, FALSE);
    return;
  }
  QkPageBars laid = mapping_.LayBars(client.cx, client.cy, bars.cx);
  // These arrays are indexed by SB_HORZ and SB_VERT, which are 0 and 1.
  const bool shown[2] = {laid.horizontal, laid.vertical};
  const int32_t ranges[2] = {laid.rangeX, laid.rangeY};
  for (int bar : {SB_HORZ, SB_VERT}) {
    // A hidden bar gets the range 0 to 0, so the position written back next ends at 0 and DeviceOf
    // reads no leftover scroll offset for that axis.
    SetScrollRange(window, bar, 0, shown[bar] ? ranges[bar] : 0, FALSE);
    SetScrollPos(window, bar, GetScrollPos(window, bar), FALSE);  // clamped into the range
  }
  for (int bar : {SB_HORZ, SB_VERT}) ShowScrollBar(window, bar, shown[bar]);
}

void CQkPageView::ScrollByCode(int bar, int code, int position) {
  HWND window = GetWindow();
  if (!window) return;
  int current = GetScrollPos(window, bar), minimum = 0, maximum = 0;
  GetScrollRange(window, bar, &minimum, &maximum);
  int next = mapping_.ScrollTarget(bar, code, position, current, maximum);
  if (next == current) return;
  // The contents move against the scroll: going from 40 to 60 shifts them by -20, to the left or
  // upwards.
  ScrollWindow(window, bar == SB_HORZ ? current - next : 0, bar == SB_VERT ? current - next : 0, nullptr, nullptr);
  // The new position is stored before UpdateWindow, because a mapping taken while painting reads
  // it from the bar through DeviceOf.
  SetScrollPos(window, bar, next, TRUE);
  UpdateWindow(window);
}

// The size arguments are ignored, since both branches ask the window itself. In fit mode the same
// logical extent is fitted again to the new client area; otherwise only the bars change.
void CQkPageView::OnSize(UINT, int, int) {
  if (mapping_.Mode() == QkPageMapping::kModeFit)
    SetFitToWindow({QkPageMapping::To16(mapping_.TotalLogical(0)), QkPageMapping::To16(mapping_.TotalLogical(1))});
  else
    UpdateScrollBars();
}

LRESULT CQkPageView::OnEraseBkgnd(CDC* dc) {
  if (!dc || dc->IsPrinting()) return 0;
  SetPageMapping(dc, 1);
  int drawn = DrawPageBackground(dc);
  EndPageMapping(dc);
  return drawn;
}

// Scales the given logical extent to the client area. The bars are reset to 0 and hidden first, so
// no earlier scroll offset enters the fitted mapping.
void CQkPageView::SetFitToWindow(SIZE logical) {
  HWND window = GetWindow();
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  for (int bar : {SB_HORZ, SB_VERT}) {
    SetScrollPos(window, bar, 0, FALSE);
    ShowScrollBar(window, bar, FALSE);
  }
  mapping_.SetFitToWindow(logical.cx, logical.cy, client.right, client.bottom);
  UpdateScrollBars();
  InvalidateRect(window, nullptr, TRUE);
}

POINT CQkPageView::GetDeviceScrollPos() const {
  return {static_cast<int16_t>(GetScrollPos(GetWindow(), SB_HORZ)),
          static_cast<int16_t>(GetScrollPos(GetWindow(), SB_VERT))};
}

void CQkPageView::ScrollToDevicePos(POINT device) {
  HWND window = GetWindow();
  POINT old = GetDeviceScrollPos();
  SetScrollPos(window, SB_HORZ, device.x, TRUE);
  SetScrollPos(window, SB_VERT, device.y, TRUE);
  // The position is read back because SetScrollPos limits it to the range. From 80, a request for
  // 150 with a maximum of 100 ends at 100, and the contents then shift by -20 and not by -70.
  POINT now = GetDeviceScrollPos();
  ScrollWindow(window, old.x - now.x, old.y - now.y, nullptr, nullptr);
}

// Fit mode reports the origin, as SetFitToWindow puts the bars at 0. Otherwise the screen DC is
// borrowed and mapped just to convert the pixel position to page units.
POINT CQkPageView::GetLogicalScrollPos() {
  if (mapping_.Mode() == QkPageMapping::kModeFit) return {0, 0};
  POINT p = GetDeviceScrollPos();
  HDC screen = ::GetDC(0);
  CDC dc;
  dc.Attach(screen);
  SetPageMapping(&dc, 1);
  if (GetMapMode(screen) != MM_TEXT) DPtoLP(screen, &p, 1);
  EndPageMapping(&dc);
  ::ReleaseDC(0, screen);
  return p;
}

// In fit mode the point is used without conversion. In both cases it is limited to the bars'
// ranges, with 0 as the lower end, which is the minimum UpdateScrollBars sets.
void CQkPageView::ScrollToLogicalPos(POINT logical) {
  if (mapping_.Mode() != QkPageMapping::kModeFit) {
    HDC screen = ::GetDC(0);
    CDC dc;
    dc.Attach(screen);
    SetPageMapping(&dc, 1);
    LPtoDP(screen, &logical, 1);
    EndPageMapping(&dc);
    ::ReleaseDC(0, screen);
  }
  int minimum = 0, maxX = 0, maxY = 0;
  GetScrollRange(GetWindow(), SB_HORZ, &minimum, &maxX);
  GetScrollRange(GetWindow(), SB_VERT, &minimum, &maxY);
  logical.x = static_cast<int16_t>(std::clamp<int>(logical.x, 0, maxX));
  logical.y = static_cast<int16_t>(std::clamp<int>(logical.y, 0, maxY));
  ScrollToDevicePos(logical);
}

void CQkPageView::CenterOnDevicePoint(POINT device) {
  HWND window = GetWindow();
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  // The position that brings the point to the middle is the point less half the client size. With
  // a client 800 wide, a point at 1000 gives 600, lowered to the maximum if that is smaller, while
  // a point at 300 gives -100 and so 0.
  int at[2] = {device.x - client.right / 2, device.y - client.bottom / 2};
  for (int bar : {SB_HORZ, SB_VERT}) {
    int minimum = 0, maximum = 0;
    GetScrollRange(window, bar, &minimum, &maximum);
    int v = WinIsScrollBarShown(window, bar) && at[bar] >= 0 ? std::min(at[bar], maximum) : 0;
    SetScrollPos(window, bar, v, TRUE);
  }
}

// Resizes the parent frame by the difference between the page's device size and the client area.
// With shrinkOnly set, growth is dropped: a page of 900 in a client of 800 changes nothing, while
// a page of 600 still gives -200.
void CQkPageView::FitParentFrame(int shrinkOnly) {
  HWND window = GetWindow();
  RECT client{0, 0, 0, 0};
  if (!window || !GetClientRect(window, &client)) return;
  int dx = mapping_.TotalDevice(0) - client.right, dy = mapping_.TotalDevice(1) - client.bottom;
  if (shrinkOnly) {
    dx = std::min(dx, 0);
    dy = std::min(dy, 0);
  }
  if (dx || dy) WinResizeParentFrame(window, dx, dy);
}

// ---------------------------------------------------------------- the graph view

namespace {

// Holds unowned pointers in order of creation. The constructor adds a view and the destructor
// removes it, so an entry is valid only as long as its view lives.
std::vector<CGraphView*>& LiveViews() {
  static std::vector<CGraphView*> views;
  return views;
}

UINT Registered(const char* name) {
  static std::map<std::string, UINT> numbers;
  auto& n = numbers[name];
  // A failed registration leaves 0 in the map, so the next call tries again; a number once
  // obtained is reused.
  if (!n) n = RegisterWindowMessage(name);
  return n;
}

// Used in two places: as the high word of lParam that marks a palette's WM_COMMAND in WindowProc,
// and as the message OnPaletteCommand sends to another view.
constexpr UINT kPaletteNotification = 28002;

}  // namespace

UINT CGraphView::SnapGridMessage() { return Registered("SETSNAPTOGRIDSIZE"); }
UINT CGraphView::FullScreenViewMessage() { return Registered("DISPLAYCURRENTGRAPHVIEWFULLSCREEN"); }
UINT CGraphView::RenderDelayMessage() { return Registered("GRAPHSHEETRENDERDELAY"); }
UINT CGraphView::CopyMessage() { return Registered("COPYGSTOCLIPBOARD"); }

// Returns borrowed pointers, the oldest view first; a null document matches nothing.
std::vector<CGraphView*> QkGetDocumentViews(CQkDocument* document) {
  std::vector<CGraphView*> found;
  for (CGraphView* view : LiveViews())
    if (document && view->GetDocument() == document) found.push_back(view);
  return found;
}

CGraphView::CGraphView(HWND window, CQkDocument* document)
    : CGraphView(window, document, new CQkGraphSheetController) {}

CGraphView::CGraphView(HWND window, CQkDocument* document, CQkGraphSheetController* controller)
    : CQkPageView(window), controller_(controller), document_(document) {
  // The view holds its own references to the controller and the document until its destructor
  // releases them.
  controller_->AddReference();
  if (document_) document_->AddReference();
  // The static makes the cursor registration run once, when the first view is constructed.
  static const bool registered = WinRegisterCursor(kQkBusyCursor) && WinRegisterCursor(IDC_IBEAM);
  (void)registered;
  busyCursor_ = LoadCursor(kWinResourceModule, kQkBusyCursor);
  LiveViews().push_back(this);
}

// The view leaves the live list first, so QkGetDocumentViews cannot return it while it is being
// taken apart. The controller is then detached from the sheet and loses its view while its
// reference is still held. The document goes last, because GetSheet reaches the sheet through it.
CGraphView::~CGraphView() {
  auto& live = LiveViews();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (CQkGraphSheet* sheet = GetSheet()) sheet->DetachController(controller_);
  controller_->SetView(nullptr);
  if (itemProxy_) itemProxy_->ReleaseReference();
  itemProxy_ = nullptr;
  controller_->ReleaseReference();
  if (document_) document_->ReleaseReference();
}

// Looked up through the document on each call and not cached. Null when there is no document or
// its root is not a graph sheet, so callers test the result.
CQkGraphSheet* CGraphView::GetSheet() const {
  return document_ ? dynamic_cast<CQkGraphSheet*>(document_->root) : nullptr;
}

void CGraphView::SetItemProxy(CQkItemProxy* proxy) { QkHandOut(&itemProxy_, proxy); }

// Connects controller and sheet in both directions, creates the item proxy and starts with the
// pointer tool, snapping off and zoom 0. An exception is shown to the user and then passed on.
void CGraphView::OnInitialUpdate() {
  try {
    if (CQkGraphSheet* sheet = GetSheet()) {
      controller_->SetSheet(sheet);
      sheet->AttachController(controller_);
    }
    UtlRef<CQkItemProxy> proxy(new CQkItemProxy(this));
    SetItemProxy(proxy.get());
    snapToGrid_ = 0;
    gridX_ = gridY_ = 37;
    controller_->SelectTool(kQkPointerTool);
    SetZoom(0.0f);
    // The controller gets its view last, after the tool has been chosen and SetZoom has set up the
    // page.
    controller_->SetView(this);
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    throw;
  }
}

// Reports only changes of state, with wasActive_ as the memory, so repeated activations reach the
// controller once.
void CGraphView::OnActivateView(int activate) {
  if (activate && !wasActive_) controller_->OnViewActivated();
  if (!activate && wasActive_) controller_->OnViewDeactivated();
  wasActive_ = static_cast<int16_t>(activate != 0);
}

void CGraphView::OnUpdate(CQkObject*, int, CQkObject* object) {
  // Applying the same zoom again makes SetZoom read page size, margins and units afresh from the
  // sheet.
  if (document_ && object == document_) SetZoom(zoomSetting_);
}

namespace {

}  // namespace

// A page size: a graph value (code 1 automatic) or a plain float marked
// automatic, whichever the sheet keeps.
PageLength ReadPageLength(CQkGraphSheet* sheet, uint16_t id) {
  PageLength length;
  CQkAttrValue coded(id, QkFloatCode{0.0f, 0});
  if (coded.Fill(sheet)) {
    length = {true, coded.FloatCode().code == 1 || coded.IsAutomatic(), coded.FloatCode().value};
    return length;
  }
  // Tried only when the sheet does not fill the coded form. If this fails too, the length is
  // returned as constructed, and SetZoom decides by its read flag whether to go on.
  CQkAttrValue plain(id, 0.0f);
  if (plain.Fill(sheet)) length = {true, plain.IsAutomatic(), plain.Float()};
  return length;
}


// Reads the page from the sheet and passes it on in inches. If the units, a page length or a
// margin cannot be read, it returns early, and the old page and zoomSetting_ stay in force.
void CGraphView::SetZoom(float zoom) {
  CQkGraphSheet* sheet = GetSheet();
  if (!sheet) return;
  CQkAttrValue units(kGsysUnitsAttribute, QkUnitsValue{0.0f, kQkUnitsInches});
  if (!units.Fill(sheet)) return;
  PageLength width = ReadPageLength(sheet, kQkAttrPageWidth);
  if (!width.read) return;
  PageLength height = ReadPageLength(sheet, kQkAttrPageHeight);
  if (!height.read) return;
  CQkAttrValue m1351(kQkAttrMarginLeft, 0.0f), m1352(kQkAttrMarginRight, 0.0f);
  CQkAttrValue m1353(kQkAttrMarginTop, 0.0f), m1350(kQkAttrMarginBottom, 0.0f);
  for (CQkAttrValue* v : {&m1351, &m1352, &m1353, &m1350})
    if (!v->Fill(sheet)) return;
  float w = width.value, h = height.value;
  // One automatic side is enough to ask for the page size, which fills both. A side that is not
  // automatic is then overwritten with its own value in inches, so a page can mix an automatic
  // width with a fixed height.
  if (width.automatic || height.automatic) CmdGetPageSize(sheet, &w, &h);
  const QkUnitsValue& u = units.FloatCode();
  if (!width.automatic) w = QkUnitsToInches(u, width.value);
  if (!height.automatic) h = QkUnitsToInches(u, height.value);
  CQkAttrValue flag(kQkAttrShowMargins, int16_t{0});
  // A sheet without this attribute counts as one with margins hidden.
  int16_t show = flag.Fill(sheet) && flag.Short() == 1 ? 1 : 0;
  // The negated height makes the y axis run upwards from the bottom margin, the case
  // DrawPageBackground handles with y0 = -bottom.
  SetPageSize(w, -h, QkUnitsToInches(u, m1353.Float()), QkUnitsToInches(u, m1350.Float()),
              QkUnitsToInches(u, m1351.Float()), QkUnitsToInches(u, m1352.Float()), 455.0f, zoom, show);
  // Kept so that OnUpdate can apply the same zoom when the document changes.
  zoomSetting_ = zoom;
}

// The step is clamped to 1..32767: 0 would turn snapping off.
void CGraphView::ApplySnapGrid() {
  constexpr int kGridSetting = 4158;
  double perInch = 12.0;
  if (const char* text = ProjGetSetting(kGridSetting)) {
    char* end = nullptr;
    double read = std::strtod(text, &end);
    // The setting counts only if the whole text is a finite number above 0; otherwise 12 steps per
    // inch are used.
    if (end != text && *end == 0 && read > 0.0 && std::isfinite(read)) perInch = read;
  }
  // Rounds to the nearest unit: 12 per inch gives 37.92 and so 38, while 1000 per inch gives 0,
  // raised to 1. Clamping comes before the cast, so a very coarse grid cannot overflow 16 bits.
  const auto step = static_cast<int16_t>(std::clamp(std::trunc(455.0 / perInch + 0.5), 1.0, 32767.0));
  gridX_ = gridY_ = step;
  // With snapping off the controller gets a step of 0, while gridX_ and gridY_ keep the real step.
  SIZE steps{snapToGrid_ ? step : int16_t{0}, snapToGrid_ ? step : int16_t{0}};
  controller_->SetSnapGrid(&steps);
}

// The current colour and fill index go in as starting values, so whatever the controller leaves
// alone is stored back unchanged. The option starts from 0 and not from its present value.
void CGraphView::TakePageAppearance() {
  COLORREF color = GetPageColor();
  int16_t index = GetPageFillIndex(), option = 0;
  controller_->GetPageColor(&color, &index, &option);
  SetPageColor(color);
  SetPageFillIndex(index);
  SetPageOption(option);
}

// Marks the damaged area for the controller, then draws through OnDraw. The page appearance is
// taken over even when there is no surface to draw on.
void CGraphView::OnPaint(const RECT* update) {
  try {
    UtlRef<CQkDrawingSurface> surface(controller_->GetSheetSurface());
    if (surface) controller_->ApplySheetAttributes(surface.get());
    TakePageAppearance();
    if (!surface) return;
    CQkGdiObject* saved = nullptr;
    surface->GetClipRegion(&saved);
    // The surface's clip region is lifted for the duration of the drawing and put back afterwards.
    surface->SelectClipRegion(nullptr);
    if (update && update->left < update->right && update->top < update->bottom) {
      // The controller takes sheet units and converts them to device itself.
      POINT corners[2] = {{update->left, update->bottom}, {update->right, update->top}};
      surface->DeviceToLogical(corners, 2);
      QkRect rect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      QkInvalidateSheetRect(controller_, 1, &rect);
    }
    if (HDC dc = ::GetDC(GetWindow())) {
      CDC wrapped;
      wrapped.Attach(dc);
      OnDraw(&wrapped);
      // The DC comes from GetDC and not BeginPaint, so the update region has to be cleared by
      // hand; otherwise Windows would keep sending WM_PAINT.
      ValidateRect(GetWindow(), nullptr);
      ::ReleaseDC(GetWindow(), dc);
    }
    surface->SelectClipRegion(saved);
    QkHandOut<CQkGdiObject>(&saved, nullptr);
  } catch (const std::exception&) {
    // A failed paint ends quietly; the next one tries again.
  }
}

LRESULT CGraphView::OnEraseBkgnd(CDC* dc) {
  if (dc && dc->IsPrinting()) return 1;
  TakePageAppearance();
  return CQkPageView::OnEraseBkgnd(dc);
}

// An edit in progress takes precedence over a busy sheet, and both over the tool's cursor. Hits
// outside the client area return 0.
LRESULT CGraphView::OnSetCursor(int hitTest) {
  if (hitTest != HTCLIENT || !controller_) return 0;
  if (itemProxy_ && itemProxy_->IsEditing()) {
    SetCursor(LoadCursor(kWinResourceModule, IDC_IBEAM));
    return 1;
  }
  if (!controller_->IsSheetBusy()) return controller_->SetToolCursor();
  SetCursor(busyCursor_);
  return 1;
}

void CGraphView::OnPaletteCommand(uint16_t id) {
  // Ids with the top bit set and a remainder of at least 28050 go to the oldest view of the active
  // document, or failing that the current one, which need not be this view. So 60818 (32768 +
  // 28050) is forwarded, while 60817 selects a tool here.
  if ((id & 0x8000) && id - 0x8000 >= 28050) {
    CQkDocument* document = CmdGetActiveDocument();
    if (!document) document = CmdGetCurrentDocument();
    std::vector<CGraphView*> views = QkGetDocumentViews(document);
    if (!views.empty() && views.front()->GetWindow()) Send(views.front()->GetWindow(), kPaletteNotification, id, 0);
    return;
  }
  controller_->SelectTool(id);
}

// Handles the registered messages first, then lets the item proxy react, then holds back scrolling
// on a busy sheet, and only then does the ordinary dispatch. A step placed later does not see
// messages an earlier one has returned on.
LRESULT CGraphView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Registered numbers are known only at run time, so they are compared here and cannot be cases
  // of the switch.
  if (message == SnapGridMessage()) {
    ApplySnapGrid();
    return 0;
  }
  // The sheet shows full screen, and the message goes on.
  if (message == FullScreenViewMessage()) QkShowFullScreen(static_cast<int32_t>(lParam), controller_);
  if (message == RenderDelayMessage()) {
    controller_->ShowFullScreen();
    return 0;
  }
  if (message == CopyMessage()) {
    controller_->CopySheetToClipboard();
    return 0;
  }
  if (itemProxy_) {
    switch (message) {
      case WM_DESTROY:
      case WM_CLOSE:
      case WM_NCDESTROY:
        // Editing is ended while the proxy is still held; the message then goes on to the handling
        // below.
        if (itemProxy_->IsEditing()) itemProxy_->EndEdit();
        SetItemProxy(nullptr);
        break;
      case WM_KILLFOCUS:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
        // Ends the edit without consuming the message, so the same click still reaches the
        // controller.
        if (itemProxy_->IsEditing()) itemProxy_->EndEdit();
        break;
      case WM_COMMAND: {
        // Only an editor at work, in a window of its own, takes commands.
        CQkInPlaceEditor* held = itemProxy_->GetHeldObject();
        HWND target = held && itemProxy_->IsEditing() ? held->GetWindow() : 0;
        if (target && WinFromHandle(target)) return Send(target, message, wParam, lParam);
        break;
      }
      default: break;
    }
  }
  const int hit = LOWORD(lParam);
  const bool barHit = hit == HTGROWBOX || hit == HTHSCROLL || hit == HTVSCROLL || hit == HTMAXBUTTON;
  if ((((message == WM_NCMOUSEMOVE || message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONDBLCLK) && barHit) ||
       message == WM_HSCROLL || message == WM_VSCROLL) &&
      controller_->IsSheetBusy())
    return 0;
  // The controller must drop its pointer to the view before the window goes away; the destructor
  // clears it again for views that never get these messages.
  if (message == WM_DESTROY || message == WM_CLOSE) controller_->SetView(nullptr);
  // The coordinates are read as signed, since a captured mouse can be left of or above the client
  // area: 0xFFFF means -1.
  POINT point{LOWORD_S(static_cast<DWORD>(lParam)), HIWORD_S(static_cast<DWORD>(lParam))};
  auto flags = static_cast<UINT>(wParam);
  switch (message) {
    case WM_PAINT: {
      RECT update{0, 0, 0, 0};
      // Without an update region OnPaint gets null; it then skips the invalidation but still
      // draws.
      OnPaint(GetUpdateRect(GetWindow(), &update, FALSE) ? &update : nullptr);
      return 0;
    }
    case WM_MOUSEMOVE: OnMouseMove(flags, point); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, point); return 0;
    case WM_LBUTTONUP: OnLButtonUp(flags, point); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, point); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, point); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return 0;
    case WM_KEYDOWN: {
      HWND main = QkGetEditorMainHwnd();
      // The key itself is not passed on; the main window is only asked to refresh its command
      // states.
      return main ? Send(main, WM_IDLEUPDATECMDUI, 1, 0) : 0;
    }
    case WM_SETCURSOR: return OnSetCursor(LOWORD(lParam));
    case WM_COMMAND:
      if (HIWORD(lParam) == kPaletteNotification) {
        OnPaletteCommand(LOWORD(wParam));
        return 0;
      }
      return CmdRouteCommand(LOWORD(wParam));
    default: return CQkPageView::WindowProc(message, wParam, lParam);
  }
}

// ---------------------------------------------------------------- OLE

// ---------------------------------------------------------------- module start-up

void QkRegisterFullScreenMessage() {
  // May be called again: lists that already exist are kept.
  g_fullScreenMessage = RegisterWindowMessage("STARTFULLSCREENTIMER");
  for (CQkList*& list : g_clipboardLists)
    if (!list) list = new CQkList(10);
}

UINT QkGetFullScreenMessage() { return g_fullScreenMessage; }

// Returns null for an index other than 0 or 1, and also before registration or after the lists
// have been freed.
CQkList* QkGetClipboardList(int which) { return which == 0 || which == 1 ? g_clipboardLists[which] : nullptr; }

void QkFreeClipboardLists() {
  for (CQkList*& list : g_clipboardLists) {
    delete list;
    // Cleared so that the lists can be created again; pointers lent out earlier are no longer
    // valid.
    list = nullptr;
  }
}

// ---------------------------------------------------------------- mouse messages

POINT CGraphView::ToSheet(POINT device) {
  // Without a surface the point comes back unconverted, still in device pixels.
  UtlRef<CQkDrawingSurface> surface(controller_->GetSheetSurface());
  if (surface) surface->DeviceToLogical(&device, 1);
  return device;
}

namespace {

// Reduces the mouse flags to 1 for Shift and 2 for Control and drops the button bits: left button,
// Shift and Control together (13) give 3.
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

// The right button passes the raw key flags.
void CGraphView::OnRButtonDown(UINT flags, POINT point) {
  POINT p = ToSheet(point);
  controller_->OnRightButtonDown(flags, &p);
}

void CGraphView::OnMouseMove(UINT flags, POINT point) { controller_->OnMouseMove(KeyState(flags), ToSheet(point)); }

// ---------------------------------------------------------------- extensions

namespace {

// Null until QkSetExtensionRegistry is called, so users of QkGetExtensionRegistry have to allow
// for that.
CQkExtensionRegistry* g_registry = nullptr;

}  // namespace

CQkExtensionRegistry* QkGetExtensionRegistry() { return g_registry; }

void QkSetExtensionRegistry(CQkExtensionRegistry* registry) { QkHandOut(&g_registry, registry); }
