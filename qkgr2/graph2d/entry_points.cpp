// The plug-in's named entries: INITQKEXTENSION and EXITQKEXTENSION bracket
// its use (counted), BINDGEDEXTENSIONS fills the editor's registry with the
// gallery handlers. The editor library exports some of the same names, so
// callers look each library's entries up on its own handle.
#include "entry_points.h"

#include <dlfcn.h>

#include <QImage>
#include <QPainter>

#include "gallery.h"
#include "qkint.h"
#include "qkutl.h"
#include "win/win.h"

namespace {

uint16_t g_useCount = 0;
// The DDE library's entries as this library binds them, and its handle.
void* g_ddeProcs[kQkDdeEntryCount] = {};
void* g_ddeHandle = nullptr;
int g_ddeResult = kQkDdeBindFailed;

// The texts of the library's string resources.
struct StringResource {
  int id;
  const char* text;
};
constexpr StringResource kStrings[] = {
    {28300, "X Axis Labels"}, {28301, "Y Axis Labels"}, {28302, "2D Graph"}, {28303, "X Axis Title"},
    {28304, "Y Axis Title"},  {41312, "X Axis"},        {41313, "Y Axis"},
};

// The 16 x 16 pictures of the tree and the galleries, drawn once: a frame,
// the axis lines, tick labels or a title bar as the object is.
QImage Picture(int id) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::black);
  bool x = id == 28300 || id == 28303 || id == 41312;
  switch (id) {
    case 28302:  // the graph: its frame, the plot area and a curve
      p.drawRect(0, 0, 15, 15);
      p.drawRect(4, 2, 10, 9);
      p.setPen(Qt::blue);
      p.drawLine(5, 10, 9, 5);
      p.drawLine(9, 5, 13, 3);
      break;
    case 41312:
    case 41313:  // an axis with ticks
      for (int k = 2; k <= 14; k += 4) x ? p.drawLine(k, 9, k, 12) : p.drawLine(4, k, 7, k);
      x ? p.drawLine(1, 9, 14, 9) : p.drawLine(7, 1, 7, 14);
      break;
    case 28300:
    case 28301:  // ticks with their labels
      x ? p.drawLine(1, 4, 14, 4) : p.drawLine(11, 1, 11, 14);
      p.setPen(Qt::darkGray);
      for (int k = 2; k <= 14; k += 6) x ? p.fillRect(k - 1, 7, 3, 4, Qt::darkGray) : p.fillRect(5, k - 1, 4, 3, Qt::darkGray);
      break;
    default:  // a title: a bar of text
      x ? p.fillRect(2, 6, 12, 4, Qt::darkBlue) : p.fillRect(6, 2, 4, 12, Qt::darkBlue);
      break;
  }
  return image;
}

// What the class library learns of the library's resources when it starts.
void RegisterResources() {
  for (const StringResource& s : kStrings) {
    WinRegisterString(s.id, s.text);
    WinRegisterBitmap(s.id, Picture(s.id));
  }
}

void ClearDdeProcs() {
  for (void*& entry : g_ddeProcs) entry = nullptr;
}

}  // namespace

extern "C" {

int INITQKEXTENSION() {
  if (g_useCount++ != 0) return 1;
  RegisterResources();
  QkGrStartup();
  ClearDdeProcs();
  g_ddeResult = QkBindDdeProcs(g_ddeProcs, &g_ddeHandle);
  if (g_ddeResult == kQkDdeBindFailed) {
    ClearDdeProcs();
    UtlSetDdeAvailable(0);
  } else {
    UtlSetDdeAvailable(1);
  }
  return 1;
}

int EXITQKEXTENSION() {
  // An exit without a start has nothing to end (and must not wrap the count).
  if (g_useCount == 0 || --g_useCount != 0) return 0;
  QkGrShutdown();
  if (UtlIsDdeAvailable()) {
    ClearDdeProcs();
    if (g_ddeHandle) dlclose(g_ddeHandle);
    g_ddeHandle = nullptr;
    UtlShutDownDde();
  }
  return 1;
}

int BINDGEDEXTENSIONS(CQkExtensionRegistry* registry) {
  if (!registry) return 0;
  for (const QkGalleryBinding& binding : kQkGalleryBindings)
    registry->SetAt(static_cast<int16_t>(binding.commandId), new CQkGr2ExtensionHandler(binding.commandId, binding.creator));
  return 1;
}

int QkGr2ReservedEntry() { return 0; }

}  // extern "C"

int QkGr2UseCount() { return g_useCount; }
int QkGr2DdeResult() { return g_ddeResult; }
int QkGr2BoundDdeEntries() {
  int bound = 0;
  for (void* entry : g_ddeProcs) bound += entry != nullptr;
  return bound;
}
void* const* QkGr2DdeProcs() { return g_ddeProcs; }
