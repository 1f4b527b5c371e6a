// The cached plot drawer. A plot is painted once through a composite onto
// the window, a colour image and a monochrome mask; later paints copy the
// image through the mask (SRCAND the mask, SRCPAINT the image). Both
// bitmaps are mapped so that the image rectangle's left-top point falls on
// their pixel (0, 0); in logical units a height keeps the mapping's sign,
// so on a y-up window it is negative.
#include <cstring>
#include <new>

#include "qkdisplay.h"
#include "qkdrawers.h"
#include "qktrackers.h"
#include "qkview.h"
#include "sheet_internal.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

CQkGraphSheetController* ControllerOf(CQkSheetController* host) {
  return dynamic_cast<CQkGraphSheetController*>(host);
}

HWND WindowOf(CQkSheetController* host) {
  CQkGraphSheetController* controller = ControllerOf(host);
  CGraphView* view = controller ? controller->GetView() : nullptr;
  return view ? view->GetWindow() : 0;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A logical size of the given device pixels on the DC, with its sign.
POINT LogicalSize(HDC dc, int width, int height) {
  POINT p[2] = {{0, 0}, {static_cast<int16_t>(width), static_cast<int16_t>(height)}};
  DPtoLP(dc, p, 2);
  return {static_cast<int16_t>(p[1].x - p[0].x), static_cast<int16_t>(p[1].y - p[0].y)};
}

// The current-surface slot set for a scope and restored after it.
struct CurrentSurface {
  explicit CurrentSurface(CQkDrawingSurface* surface) : saved(UtlGetTaskData()->pCurrentSurface) {
    UtlGetTaskData()->pCurrentSurface = surface;
  }
  ~CurrentSurface() { UtlGetTaskData()->pCurrentSurface = saved; }
  CQkDrawingSurface* saved;
};

// A memory DC with one bitmap selected into it, both given back at the end.
struct MemoryDC {
  HDC dc = 0;
  HGDIOBJ old = 0;
  bool selected = false;
  void Select(HBITMAP bitmap) {
    HGDIOBJ previous = SelectObject(dc, bitmap);
    if (!selected) old = previous;
    selected = previous != 0;
  }
  void Deselect() {
    if (selected) SelectObject(dc, old);
    selected = false;
  }
  ~MemoryDC() {
    Deselect();
    if (dc) DeleteDC(dc);
  }
};

// A surface's DC, handed back at the end unless given back before.
struct SurfaceDC {
  CQkDrawingSurface* surface;
  HDC dc = 0;
  explicit SurfaceDC(CQkDrawingSurface* s) : surface(s), dc(s ? s->GetHDC() : 0) {}
  void Release() {
    if (dc) surface->ReleaseHDC(dc);
    dc = 0;
  }
  ~SurfaceDC() { Release(); }
};

}  // namespace

// ---------------------------------------------------------------- mapping helpers

int QkCopyMapping(HDC source, HDC first, HDC second, POINT origin) {
  int mode = GetMapMode(source);
  DWORD window = GetWindowExt(source), viewport = GetViewportExt(source);
  if (!UtlInternalReport(mode && LOWORD_S(window) && HIWORD_S(window) && LOWORD_S(viewport) && HIWORD_S(viewport),
                        "a mapping without a mode or an extent"))
    return 0;
  for (HDC target : {first, second}) {
    if (!target) continue;
    SetMapMode(target, mode);
    SetWindowOrg(target, origin.x, origin.y);
    SetWindowExt(target, LOWORD_S(window), HIWORD_S(window));
    SetViewportExt(target, LOWORD_S(viewport), HIWORD_S(viewport));
  }
  return 1;
}

int QkClipToClientArea(HWND window, HDC dc, RECT* rect, RECT* device) {
  if (!UtlInternalReport(window && dc && rect, "clipping without a window or a DC")) return 0;
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  LPtoDP(dc, corners, 2);
  RECT d{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
         std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  RECT clipped{std::max(d.left, client.left), std::max(d.top, client.top), std::min(d.right, client.right),
               std::min(d.bottom, client.bottom)};
  if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) {
    *rect = {0, 0, 0, 0};
    if (device) *device = {0, 0, 0, 0};
    return 1;
  }
  if (device) *device = clipped;
  POINT back[2] = {{clipped.left, clipped.top}, {clipped.right, clipped.bottom}};
  DPtoLP(dc, back, 2);
  *rect = {back[0].x, back[0].y, back[1].x, back[1].y};
  return 1;
}

// ---------------------------------------------------------------- life and small queries

CQkPlotDrawer::CQkPlotDrawer(CQkGraphObject* object, CQkSheetController* host) : CQkBackgroundDrawer(object, host) {}

CQkPlotDrawer::~CQkPlotDrawer() { FreeImage(); }

int CQkPlotDrawer::HasImage() {
  bool drawn = drawnBounds_.left || drawnBounds_.top || drawnBounds_.right || drawnBounds_.bottom;
  return imageFlag_ && drawn ? 1 : 0;
}

void CQkPlotDrawer::FreeImage() {
  if (!imageFlag_) return;
  imageFlag_ = 0;
  if (mask_) DeleteObject(mask_);
  if (image_) DeleteObject(image_);
  mask_ = image_ = 0;
  drawnBounds_ = {0, 0, 0, 0};
}

POINT* CQkPlotDrawer::GetImageOffset(POINT* point) {
  if (point) *point = imageOffset_;
  return point;
}

POINT* CQkPlotDrawer::GetGridCellOrigin(POINT* point) {
  POINT origin{imageRect_.left, imageRect_.top};
  if (!inkFlag_) {
    // Cells count from 1; an index below that is the first cell.
    int i = cellIndex_ > 1 ? cellIndex_ - 1 : 0;
    int columns = columns_ > 0 ? columns_ : 1;
    origin.x = static_cast<int16_t>(origin.x + (i % columns) * (cellWidth_ + gapX_) + gapX_);
    origin.y = static_cast<int16_t>(origin.y + (i / columns) * (cellHeight_ + gapY_) + gapY_);
  }
  if (point) *point = origin;
  return point;
}

CQkCmdItem* CQkPlotDrawer::CreateTracker() { return new CQkSingleHandleTracker(this, 1); }

int CQkPlotDrawer::CreateDragFeedback(CQkObject* data, CQkFeedbackList* list) {
  CQkGraphObject* object = GetGraphObject();
  int32_t scratch = 0;
  if (!object || !list ||
      !object->AcceptDrop(reinterpret_cast<intptr_t>(data), 0, reinterpret_cast<intptr_t>(&scratch)))
    return 0;
  auto* feedback = new CQkPlotDragFeedback(this);
  try {
    list->push_back(feedback);
  } catch (...) {
    delete feedback;
    throw;
  }
  return 1;
}

void CQkPlotDrawer::SelectionNotice() {
  CQkGraphSheetController* controller = ControllerOf(GetHost());
  if (!controller || !controller->IsSelected(this)) return;
  if (CQkTracker* tracker = controller->GetTracker(this)) tracker->UpdateFromObject();
}

// ---------------------------------------------------------------- building the cache

void CQkPlotDrawer::BuildImage(CQkDrawingSurface* surface) {
  CQkSheetController* host = GetHost();
  CQkGraphObject* object = GetGraphObject();
  if (!object || !host || !surface) return;
  CQkGraphSheetController* controller = ControllerOf(host);
  FreeImage();
  MemoryDC imageDC, maskDC;
  UtlRef<CQkDCSurface> imageSurface, maskSurface;
  UtlRef<CQkCompositeSurface> composite;
  CDC imageCDC, maskCDC;
  struct Done {};  // a step failed: clean up and leave no image
  // The surfaces go before their DCs, the bitmaps are deselected before
  // they are freed, and a cache that was not completed is freed.
  auto CleanUp = [&]() {
    composite = UtlRef<CQkCompositeSurface>();
    imageSurface = UtlRef<CQkDCSurface>();
    maskSurface = UtlRef<CQkDCSurface>();
    imageDC.Deselect();
    maskDC.Deselect();
    if (!imageFlag_) {
      imageFlag_ = 1;
      FreeImage();
    }
  };
  try {
    SurfaceDC dc(surface);
    QkRect bounds{0, 0, 0, 0};
    HWND window = WindowOf(host);
    if (!dc.dc || !GetBounds(&bounds) || !window) throw Done{};
    imageRect_ = {bounds.x0, bounds.y1, bounds.x1, bounds.y0};
    QkClipToClientArea(window, dc.dc, &imageRect_, &deviceRect_);
    POINT origin{imageRect_.left, imageRect_.top};
    int width = deviceRect_.right - deviceRect_.left, height = deviceRect_.bottom - deviceRect_.top;

    imageDC.dc = CreateCompatibleDC(dc.dc);
    maskDC.dc = CreateCompatibleDC(dc.dc);
    if (!imageDC.dc || !maskDC.dc || !QkCopyMapping(dc.dc, maskDC.dc, imageDC.dc, origin)) throw Done{};

    mask_ = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask_) throw Done{};
    maskDC.Select(mask_);
    if (!FillRect(maskDC.dc, &imageRect_, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)))) throw Done{};
    SetROP2(maskDC.dc, R2_BLACK);
    SetBkColor(maskDC.dc, kWhite);
    SetTextColor(maskDC.dc, kBlack);

    image_ = CreateCompatibleBitmap(dc.dc, width, height);
    if (!image_) throw Done{};
    imageDC.Select(image_);
    dc.Release();
    if (!FillRect(imageDC.dc, &imageRect_, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)))) throw Done{};
    SetBkColor(imageDC.dc, kBlack);

    if (GsysIsPlot(object) && controller && !controller->GetAutoRedraw()) {
      imageFlag_ = 0;  // not painted: the picture stands in
    } else {
      startedCount_ = renderCount_;
      imageCDC.Attach(imageDC.dc);
      maskCDC.Attach(maskDC.dc);
      imageSurface = UtlRef<CQkDCSurface>(new CQkDCSurface(&imageCDC, host, window));
      maskSurface = UtlRef<CQkDCSurface>(new CQkDCSurface(&maskCDC, host, window));
      // The image keeps every colour as drawn; on the mask all ink is black,
      // text included, whatever its colour index.
      maskSurface->OverrideTableColors(1, kBlack);
      maskSurface->OverrideStandardColors(1, kBlack);
      SetBoundsRect(maskDC.dc, nullptr, DCB_ENABLE);
      GetBoundsRect(maskDC.dc, &drawnBounds_, DCB_RESET);
      composite = UtlRef<CQkCompositeSurface>(new CQkCompositeSurface(surface, imageSurface.get(), maskSurface.get()));
      {
        CurrentSurface current(composite.get());
        composite->SetOutputKind(controller ? controller->GetOutputKind() : kQkOutputExact);
        if (controller) controller->ApplySheetAttributes(composite.get());
        CQkColors16 black;  // custom colours mark the mask too
        maskSurface->SetCustomColors(&black);
        Paint(composite.get());
      }
      imageFlag_ = 1;
    }

    GetBoundsRect(maskDC.dc, &drawnBounds_, DCB_RESET);
    inkFlag_ = 0;
    maskDC.Deselect();
    if (imageFlag_) ScanInk(maskDC.dc);
    maskDC.Select(mask_);
    if (!inkFlag_) ShowPicture(imageDC.dc, maskDC.dc, origin);
  } catch (const Done&) {
    // quietly: no image
  } catch (...) {
    imageFlag_ = 0;
    CleanUp();
    throw;
  }
  CleanUp();
}

// The first inked pixel in the mask's storage order (bottom row first, each
// row from the left) becomes the image offset. Every byte that holds pixels
// of the row is read; the padding bits count as white.
void CQkPlotDrawer::ScanInk(HDC maskDC) {
  BITMAP bm{};
  if (!mask_ || GetObject(mask_, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
  uint32_t rowBytes = ((static_cast<uint32_t>(bm.bmWidth) + 31) / 32) * 4;
  uint32_t imageSize = rowBytes * static_cast<uint32_t>(bm.bmHeight);
  auto* block = static_cast<BYTE*>(UtlAllocZeroed(sizeof(BITMAPINFO) + imageSize));
  if (!block) return;
  struct Free {
    void* block;
    ~Free() { UtlFree(block); }
  } release{block};
  auto* info = reinterpret_cast<BITMAPINFO*>(block);
  info->bmiHeader = {sizeof(BITMAPINFOHEADER), bm.bmWidth, bm.bmHeight, 1, 1, BI_RGB, imageSize, 0, 0, 0, 0};
  BYTE* bits = block + sizeof(BITMAPINFO);
  int rows = GetDIBits(maskDC, mask_, 0, static_cast<UINT>(bm.bmHeight), bits, info, DIB_RGB_COLORS);
  uint32_t used = (static_cast<uint32_t>(bm.bmWidth) + 7) / 8;
  int tail = bm.bmWidth % 8;
  BYTE padding = tail ? static_cast<BYTE>(0xFF >> tail) : 0;
  for (int r = 0; r < rows; ++r) {
    const BYTE* row = bits + rowBytes * static_cast<uint32_t>(r);
    for (uint32_t b = 0; b < used; ++b) {
      BYTE v = row[b];
      if (b + 1 == used) v |= padding;
      if (v == 0xFF) continue;
      int bit = 0;
      while (v & (0x80 >> bit)) ++bit;
      POINT p{static_cast<int16_t>(b * 8 + bit), static_cast<int16_t>(bm.bmHeight - 1 - r)};
      DPtoLP(maskDC, &p, 1);
      imageOffset_ = p;
      inkFlag_ = 1;
      return;
    }
  }
}

// The picture in place of a plot that drew nothing: copied at the origin
// into both bitmaps, and the grid of its cells measured.
void CQkPlotDrawer::ShowPicture(HDC imageDC, HDC maskDC, POINT origin) {
  int16_t id = GetPictureId();
  if (!id) {
    inkFlag_ = 1;
    return;
  }
  HINSTANCE module = AfxFindResourceHandle(static_cast<uint16_t>(id), RT_BITMAP);
  HBITMAP picture = module ? LoadBitmap(module, static_cast<uint16_t>(id)) : 0;
  if (!picture) return;
  struct Delete {
    HBITMAP bitmap;
    ~Delete() { DeleteObject(bitmap); }
  } drop{picture};
  MemoryDC pictureDC;
  pictureDC.dc = CreateCompatibleDC(imageDC);
  BITMAP bm{};
  if (!pictureDC.dc || !QkCopyMapping(imageDC, pictureDC.dc, 0, origin) ||
      GetObject(picture, sizeof bm, &bm) != sizeof bm)
    return;
  pictureDC.Select(picture);
  POINT cell = LogicalSize(imageDC, bm.bmWidth, bm.bmHeight);
  cellWidth_ = cell.x;
  cellHeight_ = cell.y;
  BitBlt(imageDC, origin.x, origin.y, cellWidth_, cellHeight_, pictureDC.dc, origin.x, origin.y, SRCCOPY);
  BitBlt(maskDC, origin.x, origin.y, cellWidth_, cellHeight_, pictureDC.dc, origin.x, origin.y, SRCCOPY);
  POINT gap = LogicalSize(imageDC, 3, 3);
  gapX_ = gap.x;
  gapY_ = gap.y;
  int step = cellWidth_ + gapX_;
  columns_ = static_cast<int16_t>(step ? (imageRect_.right - imageRect_.left) / step : 0);
  if (columns_ <= 0) columns_ = 1;
  GetBoundsRect(maskDC, &drawnBounds_, DCB_RESET);
  imageFlag_ = 1;
}

// ---------------------------------------------------------------- drawing from the cache

int CQkPlotDrawer::Draw(CQkDrawingSurface* surface) {
  if (!surface) return 0;
  if (!IsComplete()) FreeImage();
  if (surface->IsPrinting() || (surface->GetSurfaceFlags() & 1)) {
    CurrentSurface current(surface);
    return Paint(surface);
  }
  CQkSheetController* host = GetHost();
  if (imageFlag_) {
    SurfaceDC dc(surface);
    if (!dc.dc) return 0;
    QkRect bounds{0, 0, 0, 0};
    HWND window = WindowOf(host);
    if (!window || !GetBounds(&bounds)) return 0;
    RECT visible{bounds.x0, bounds.y1, bounds.x1, bounds.y0};
    QkClipToClientArea(window, dc.dc, &visible, nullptr);
    dc.Release();
    // A scroll of a plot larger than the window shows another part of it:
    // the cache holds only the part that was inside.
    if (!SameRect(visible, imageRect_)) FreeImage();
  }
  bool justBuilt = false;
  if (!imageFlag_) {
    BuildImage(surface);
    justBuilt = imageFlag_ != 0;
  }
  if (!inkFlag_) cellIndex_ = GetAuxiliary();
  if (!imageFlag_) return 0;

  SurfaceDC dc(surface);
  if (!dc.dc) return 0;
  MemoryDC imageDC, maskDC;
  imageDC.dc = CreateCompatibleDC(dc.dc);
  maskDC.dc = CreateCompatibleDC(dc.dc);
  if (!imageDC.dc || !maskDC.dc) return 0;
  POINT cell{0, 0};
  GetGridCellOrigin(&cell);
  if (!QkCopyMapping(dc.dc, imageDC.dc, maskDC.dc, cell)) return 0;
  if (!UtlInternalReport(image_ && mask_, "a plot image without its bitmaps")) return 0;
  imageDC.Select(image_);
  maskDC.Select(mask_);
  if (inkFlag_) {
    SelectionNotice();
    if (!justBuilt) {
      COLORREF bk = SetBkColor(dc.dc, kWhite), text = SetTextColor(dc.dc, kBlack);
      int16_t w = static_cast<int16_t>(imageRect_.right - imageRect_.left);
      int16_t h = static_cast<int16_t>(imageRect_.bottom - imageRect_.top);
      BitBlt(dc.dc, imageRect_.left, imageRect_.top, w, h, maskDC.dc, imageRect_.left, imageRect_.top, SRCAND);
      BitBlt(dc.dc, imageRect_.left, imageRect_.top, w, h, imageDC.dc, imageRect_.left, imageRect_.top, SRCPAINT);
      SetBkColor(dc.dc, bk);
      SetTextColor(dc.dc, text);
    }
  } else {
    if (HasImage()) FindPictureAnchor(maskDC.dc, cell);
    SelectionNotice();
    BitBlt(dc.dc, cell.x, cell.y, cellWidth_, cellHeight_, imageDC.dc, cell.x, cell.y, SRCCOPY);
  }
  return 1;
}

// The picture's anchor, where its single handle sits: the first black
// pixel with two more black beside it, down the cell's right column, then
// along its bottom row from the right; else the middle of what it drew.
void CQkPlotDrawer::FindPictureAnchor(HDC maskDC, POINT cell) {
  POINT box[2] = {cell, {static_cast<int16_t>(cell.x + cellWidth_), static_cast<int16_t>(cell.y + cellHeight_)}};
  LPtoDP(maskDC, box, 2);
  int left = std::min(box[0].x, box[1].x), right = std::max(box[0].x, box[1].x);
  int top = std::min(box[0].y, box[1].y), bottom = std::max(box[0].y, box[1].y);
  auto inked = [&](int x, int y, int dx, int dy) {
    POINT q{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    DPtoLP(maskDC, &q, 1);
    for (int k = 0; k < 3; ++k)
      if (GetPixel(maskDC, q.x + k * dx, q.y + k * dy) == 0) {
        imageOffset_ = q;
        return true;
      }
    return false;
  };
  for (int y = top; y < bottom; ++y)
    if (inked(right - 1, y, 1, 0)) return;
  for (int x = right; x >= left; --x)
    if (inked(x, bottom - 1, 0, 1)) return;
  imageOffset_ = {static_cast<int16_t>((drawnBounds_.left + drawnBounds_.right) / 2),
                  static_cast<int16_t>((drawnBounds_.top + drawnBounds_.bottom) / 2)};
}

CQkCmdItem* CQkPlotDrawer::HitTest(const POINT* point) {
  CQkSheetController* host = GetHost();
  if (!imageFlag_ || !mask_ || !point || !host) return nullptr;
  UtlRef<CQkDrawingSurface> sheet(host->GetSheetSurface());
  if (!sheet) return nullptr;
  MemoryDC mem;
  {
    SurfaceDC dc(sheet.get());
    if (!dc.dc) return nullptr;
    mem.dc = CreateCompatibleDC(dc.dc);
    POINT cell{0, 0};
    GetGridCellOrigin(&cell);
    if (!mem.dc || !QkCopyMapping(dc.dc, mem.dc, 0, cell)) return nullptr;
  }
  mem.Select(mask_);
  POINT device = *point;
  LPtoDP(mem.dc, &device, 1);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      POINT q{static_cast<int16_t>(device.x + dx), static_cast<int16_t>(device.y + dy)};
      DPtoLP(mem.dc, &q, 1);
      if (GetPixel(mem.dc, q.x, q.y) == 0) return this;
    }
  return nullptr;
}

void CQkPlotDrawer::DrawDragImage() {
  CQkSheetController* host = GetHost();
  if (!mask_ || !host) return;
  UtlRef<CQkDrawingSurface> sheet(host->GetSheetSurface());
  if (!sheet) return;
  SurfaceDC dc(sheet.get());
  if (!dc.dc) return;
  MemoryDC mem;
  mem.dc = CreateCompatibleDC(dc.dc);
  POINT cell{0, 0};
  GetGridCellOrigin(&cell);
  if (!mem.dc || !QkCopyMapping(dc.dc, mem.dc, 0, cell)) return;
  mem.Select(mask_);
  COLORREF text = SetTextColor(dc.dc, kWhite), bk = SetBkColor(dc.dc, kBlack);
  BitBlt(dc.dc, cell.x, cell.y, static_cast<int16_t>(imageRect_.right - imageRect_.left),
         static_cast<int16_t>(imageRect_.bottom - imageRect_.top), mem.dc, cell.x, cell.y, SRCINVERT);
  SetTextColor(dc.dc, text);
  SetBkColor(dc.dc, bk);
}
