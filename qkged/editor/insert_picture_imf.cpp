// The system's own image files: drawn by the graphics-output library's
// renderer through a metafile surface, then turned upright on their page.
#include <cmath>
#include <utility>

#include "qkpicture.h"
#include "qksurface.h"
#include "qkview.h"

namespace {

// Null until QkSetImageFileRenderer installs a renderer; until then RenderThroughLibrary reports
// the format as unavailable and returns 0.
QkImageFileRenderer g_renderer = nullptr;

constexpr double kPageLong = 9.0, kPageShort = 6.854;  // inches
constexpr int kUnitsPerInch = 455;
constexpr int kNotAvailable = 10246;

int RenderThroughLibrary(const char* path, int16_t mode, double x, double y, double height, int16_t portrait) {
  if (!g_renderer) {
    UtlReportMessage(kNotAvailable, "The graphic format Welkspar ImageFile (*.IMF) is not available on this system.",
                     kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
  return g_renderer(path, mode, x, y, height, portrait);
}

}  // namespace

// Hands back the renderer that was set before, so a caller can put it back later.
QkImageFileRenderer QkSetImageFileRenderer(QkImageFileRenderer renderer) { return std::exchange(g_renderer, renderer); }

// Returns a metafile that the caller has to delete, or null with both sizes left at 0. The sizes
// are in hundredths of a millimetre: a portrait page gives trunc(2540 * 6.854) = 17409 by 22860.
HMETAFILE QkRenderImageFile(CGraphView* view, const char* path, int16_t portrait, int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  CQkGraphSheetController* controller = view ? view->GetController() : nullptr;
  if (!controller || !path) return 0;
  UtlRef<CQkDrawingSurface> sheetSurface(controller->GetSheetSurface());
  if (!sheetSurface) return 0;
  HDC recorder = CreateMetaFile(nullptr);
  if (!recorder) return 0;
  HDC attribute = sheetSurface->GetHDC();
  CDC dc;
  dc.m_hDC = recorder;
  // A metafile DC only records and cannot answer device queries, so these go to the sheet's own DC
  // when there is one.
  dc.m_hAttribDC = attribute ? attribute : recorder;
  int drawn = 0;
  {
    UtlRef<CQkDCSurface> surface(new CQkDCSurface(&dc, nullptr, HWND{}));
    surface->SetSurfaceFlags(1);  // as the controller's printing sets it
    controller->ApplySheetAttributes(surface.get());
    struct Current {
      CQkDrawingSurface* saved;
      ~Current() { UtlGetTaskData()->pCurrentSurface = saved; }
    } current{UtlGetTaskData()->pCurrentSurface};
    // Drawing code finds its surface through the task data. On leaving the block, current puts the
    // old pointer back before the new surface's reference is dropped, because locals are destroyed
    // in reverse order.
    UtlGetTaskData()->pCurrentSurface = surface.get();
    drawn = RenderThroughLibrary(path, 0, 0.0, 0.0, kPageShort, portrait);
    surface->ReleaseDC();
  }
  // Detach both handles before dc is destroyed: the recorder is used up by CloseMetaFile and the
  // attribute DC goes back to the sheet.
  dc.m_hAttribDC = dc.m_hDC = 0;
  if (attribute) sheetSurface->ReleaseHDC(attribute);
  HMETAFILE drawing = CloseMetaFile(recorder);
  if (!drawn || !drawing) {
    DeleteMetaFile(drawing);
    return 0;
  }
  double w = portrait ? kPageShort : kPageLong, h = portrait ? kPageLong : kPageShort;
  int windowWidth = static_cast<int>(std::trunc(w * kUnitsPerInch));
  // At 455 units per inch a portrait page is 3118 by 4095 units, the fraction of 3118.57 being
  // cut.
  int windowHeight = static_cast<int>(std::trunc(h * kUnitsPerInch));
  HDC upright = CreateMetaFile(nullptr);
  if (!upright) {
    DeleteMetaFile(drawing);
    return 0;
  }
  SetMapMode(upright, MM_ANISOTROPIC);
  // The origin at windowHeight with a negative height extent turns the y axis: y = 4095 lands on
  // the top edge and y = 0 on the bottom.
  SetWindowOrg(upright, 0, windowHeight);
  SetWindowExt(upright, windowWidth, -windowHeight);
  PlayMetaFile(upright, drawing);
  DeleteMetaFile(drawing);
  HMETAFILE result = CloseMetaFile(upright);
  if (result) {
    if (width) *width = static_cast<int32_t>(std::trunc(2540 * w));
    if (height) *height = static_cast<int32_t>(std::trunc(2540 * h));
  }
  return result;
}
