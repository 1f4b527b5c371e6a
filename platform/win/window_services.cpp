// Window services: validation, registered messages, the arrow cursor,
// temporary DC objects, and drop-target registration and external locks.
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

#include <QCursor>
#include <QGuiApplication>

#include "win_internal.h"

using namespace win;

namespace {

// Keeps the process-wide state behind a set of window calls: the current cursor, a stored cursor
// position, the capture window, message names, DC objects, drop targets and external locks.
// Handles are checked with KindOf where a wrong kind would otherwise be stored. Drop targets and
// locks hold counted references, which the matching revoke or unlock call gives back.
HCURSOR g_current = 0;
POINT g_cursorPos{0, 0};
HWND g_capture = 0;

// A name's index makes its message number, so names are appended and never removed or reordered.
std::vector<std::string>& Messages() {
  static std::vector<std::string> names;
  return names;
}

std::map<HDC, std::unique_ptr<CDC>>& TemporaryDCs() {
  static std::map<HDC, std::unique_ptr<CDC>> dcs;
  return dcs;
}

std::map<HWND, IDropTarget*>& DropTargets() {
  static std::map<HWND, IDropTarget*> targets;
  return targets;
}

std::map<IUnknown*, int>& Locks() {
  static std::map<IUnknown*, int> locks;
  return locks;
}

}  // namespace

// Names are compared without regard to case. The first name gets 0xC000, the third 0xC002, and a
// repeated name gets its earlier number.
UINT RegisterWindowMessage(const char* name) {
  if (!name || !*name) return 0;
  auto& names = Messages();
  for (size_t i = 0; i < names.size(); ++i)
    if (strcasecmp(names[i].c_str(), name) == 0) return static_cast<UINT>(0xC000 + i);
  // 0x4000 names fill 0xC000 to 0xFFFF; one more would need a 17th bit.
  if (names.size() >= 0x4000) return 0;
  names.emplace_back(name);
  return static_cast<UINT>(0xC000 + names.size() - 1);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_current;
  g_current = KindOf(cursor) == Kind::Cursor ? cursor : 0;
  return previous;
}

HCURSOR GetCursor() { return g_current; }

CWaitCursor::CWaitCursor()
    : previous_(SetCursor(LoadCursor(0, IDC_WAIT))),
      shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
  // Qt stacks override cursors, so shown_ records whether the destructor has one to take off.
  if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

CWaitCursor::~CWaitCursor() {
  if (shown_) QGuiApplication::restoreOverrideCursor();
  SetCursor(previous_);
}

BOOL DestroyCursor(HCURSOR cursor) { return KindOf(cursor) == Kind::Cursor ? 1 : 0; }

BOOL GetCursorPos(POINT* point) {
  if (!point) return 0;
  *point = g_cursorPos;
  return 1;
}

BOOL SetCursorPos(int x, int y) {
  // Coordinates are kept to 16 bits: 40000 is stored as -25536.
  g_cursorPos = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  return 1;
}

HWND SetCapture(HWND window) { return std::exchange(g_capture, KindOf(window) == Kind::Window ? window : 0); }

BOOL ReleaseCapture() {
  g_capture = 0;
  return 1;
}

HWND GetCapture() {
  if (g_capture && KindOf(g_capture) != Kind::Window) g_capture = 0;  // destroyed meanwhile
  return g_capture;
}

// Returns the same object for the same handle. The map owns it, so callers must not delete it.
CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  auto& slot = TemporaryDCs()[dc];
  if (!slot) slot = std::make_unique<CDC>();
  slot->Attach(dc);
  slot->m_bPrinting = 0;
  return slot.get();
}

HRESULT RegisterDragDrop(HWND window, IDropTarget* target) {
  if (KindOf(window) != Kind::Window || !target) return E_INVALIDARG;
  auto& targets = DropTargets();
  if (targets.count(window)) return DRAGDROP_E_ALREADYREGISTERED;
  // This reference belongs to the table until RevokeDragDrop.
  target->AddRef();
  targets[window] = target;
  return S_OK;
}

HRESULT RevokeDragDrop(HWND window) {
  auto& targets = DropTargets();
  auto it = targets.find(window);
  if (it == targets.end()) return DRAGDROP_E_NOTREGISTERED;
  IDropTarget* target = it->second;
  // The entry goes before the reference does, so a Release that ends the target or calls back in
  // finds no stale pointer.
  targets.erase(it);
  target->Release();
  return S_OK;
}

HRESULT CoLockObjectExternal(IUnknown* object, BOOL lock, BOOL) {
  if (!object) return E_INVALIDARG;
  auto& locks = Locks();
  if (lock) {
    object->AddRef();
    ++locks[object];
    return S_OK;
  }
  auto it = locks.find(object);
  // Unlocking an object with no lock recorded here succeeds without a Release, as there is no
  // reference to give back.
  if (it == locks.end()) return S_OK;
  if (--it->second == 0) locks.erase(it);
  object->Release();
  return S_OK;
}

// The pointer is borrowed: no reference is added for the caller.
IDropTarget* WinGetDropTarget(HWND window) {
  auto it = DropTargets().find(window);
  return it == DropTargets().end() ? nullptr : it->second;
}

int WinGetExternalLocks(IUnknown* object) {
  auto it = Locks().find(object);
  return it == Locks().end() ? 0 : it->second;
}
