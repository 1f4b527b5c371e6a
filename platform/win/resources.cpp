// The resource table: bitmaps and cursors by id, behind LoadBitmap,
// LoadCursor and the resource-handle search.
#include <map>

#include "win_internal.h"

using namespace win;

namespace {

struct CursorObj {
  int id;
};

struct BitmapResource {
  QImage image;
  bool mono;
};

bool ValidId(int id) { return id >= 1 && id <= 0xFFFF; }

std::map<int, BitmapResource>& Bitmaps() {
  static std::map<int, BitmapResource> bitmaps{{kWinPlusBitmapId, {PlusSignBitmap(), true}}};
  return bitmaps;
}

// One cursor handle per id, made when the id is registered.
std::map<int, HCURSOR>& Cursors() {
  static std::map<int, HCURSOR> cursors;
  return cursors;
}

}  // namespace

BOOL WinRegisterBitmap(int id, const QImage& image, bool mono) {
  if (!ValidId(id) || image.isNull()) return 0;
  Bitmaps()[id] = {image.convertToFormat(QImage::Format_RGB32), mono};
  return 1;
}

BOOL WinRegisterCursor(int id) {
  if (!ValidId(id) || id == IDC_ARROW) return 0;
  HCURSOR& handle = Cursors()[id];
  if (!handle) handle = Adopt(Kind::Cursor, new CursorObj{id});
  return handle ? 1 : 0;
}

BOOL WinUnregisterResource(int type, int id) {
  if (type == RT_BITMAP) return Bitmaps().erase(id) ? 1 : 0;
  if (type != RT_CURSOR) return 0;
  auto it = Cursors().find(id);
  if (it == Cursors().end()) return 0;
  if (GetCursor() == it->second) SetCursor(0);
  FreeHandle(it->second);
  Cursors().erase(it);
  return 1;
}

HINSTANCE AfxFindResourceHandle(int id, int type) {
  bool found = type == RT_BITMAP ? Bitmaps().count(id) > 0 : type == RT_CURSOR && Cursors().count(id) > 0;
  return found ? kWinResourceModule : 0;
}

HBITMAP LoadBitmap(HINSTANCE, int resourceId) {
  auto it = Bitmaps().find(resourceId);
  if (it == Bitmaps().end()) return 0;
  auto* bm = new BitmapObj;
  bm->canvas = std::make_shared<Canvas>();
  bm->canvas->image = it->second.image;
  bm->canvas->mono = it->second.mono;
  HBITMAP h = Adopt(Kind::Bitmap, bm);
  if (h && TraceOn()) Trace("gdi LoadBitmap " + std::to_string(resourceId));
  return h;
}

HCURSOR LoadCursor(HINSTANCE, int id) {
  static HCURSOR arrow = Adopt(Kind::Cursor, new CursorObj{IDC_ARROW});
  if (id == IDC_ARROW) return arrow;
  auto it = Cursors().find(id);
  return it == Cursors().end() ? 0 : it->second;
}
