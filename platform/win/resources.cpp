// The resource table: bitmaps, cursors and strings by id, behind
// LoadBitmap, LoadCursor, LoadString and the resource-handle search.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "win_internal.h"

using namespace win;

namespace {

// Keeps three process-wide tables, each built on first use, from ids to bitmaps, cursor handles
// and strings. The register functions fill them and the load functions read them without looking
// at the module handle. Bitmaps and strings are copied out to the caller, while a cursor id leads
// to one shared handle that stays with the table. Unregistering a cursor therefore ends every copy
// of its handle, but a bitmap already loaded lives on.
struct CursorObj {
  int id;
};

// The mono flag is kept apart because WinRegisterBitmap turns the pixels into RGB32, which no
// longer tells the two kinds apart.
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

std::map<int, std::string>& Strings() {
  static std::map<int, std::string> strings;
  return strings;
}

}  // namespace

BOOL WinRegisterString(int id, const char* text) {
  if (!ValidId(id) || !text) return 0;
  Strings()[id] = text;
  return 1;
}

BOOL WinUnregisterString(int id) { return Strings().erase(id) ? 1 : 0; }

int LoadString(HINSTANCE, UINT id, char* buffer, int size) {
  auto it = Strings().find(static_cast<int>(id));
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  if (it == Strings().end()) return 0;
  // One byte is held back for the terminator. With size 4 and the bytes 61 62 C3 A9, n starts at
  // 3, falls on the continuation byte A9 and drops to 2, so "ab" is returned.
  size_t n = std::min(it->second.size(), static_cast<size_t>(size - 1));
  // A UTF-8 sequence is never cut in two.
  while (n > 0 && n < it->second.size() && (static_cast<unsigned char>(it->second[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, it->second.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

BOOL WinRegisterBitmap(int id, const QImage& image, bool mono) {
  if (!ValidId(id) || image.isNull()) return 0;
  Bitmaps()[id] = {image.convertToFormat(QImage::Format_RGB32), mono};
  return 1;
}

BOOL WinRegisterCursor(int id) {
  // LoadCursor answers these two ids from its own handles before it looks in the table.
  if (!ValidId(id) || id == IDC_ARROW || id == IDC_WAIT) return 0;
  HCURSOR& handle = Cursors()[id];
  // A repeated registration keeps the existing handle, so handles already given out stay valid.
  if (!handle) handle = Adopt(Kind::Cursor, new CursorObj{id});
  return handle ? 1 : 0;
}

BOOL WinUnregisterResource(int type, int id) {
  if (type == RT_BITMAP) return Bitmaps().erase(id) ? 1 : 0;
  if (type != RT_CURSOR) return 0;
  auto it = Cursors().find(id);
  if (it == Cursors().end()) return 0;
  // The cursor in use must be let go before its handle is freed.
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
  // QImage shares pixels until one side writes, so drawing on the loaded bitmap leaves the table's
  // image alone.
  bm->canvas->image = it->second.image;
  bm->canvas->mono = it->second.mono;
  HBITMAP h = Adopt(Kind::Bitmap, bm);
  if (h && TraceOn()) Trace("gdi LoadBitmap " + std::to_string(resourceId));
  return h;
}

HCURSOR LoadCursor(HINSTANCE, int id) {
  static HCURSOR arrow = Adopt(Kind::Cursor, new CursorObj{IDC_ARROW});
  static HCURSOR wait = Adopt(Kind::Cursor, new CursorObj{IDC_WAIT});
  if (id == IDC_ARROW) return arrow;
  if (id == IDC_WAIT) return wait;
  auto it = Cursors().find(id);
  return it == Cursors().end() ? 0 : it->second;
}
