// The lock keys' state, read from the X server's keyboard indicators.
#include "win/win.h"

#include <QGuiApplication>

// The X headers come last: their macros would reach the others.
#include <X11/XKBlib.h>

namespace {

WinKeyStateHook g_hook = nullptr;

// The indicator bits of the usual server keymaps: Caps Lock 0, Num Lock 1,
// Scroll Lock 2.
int IndicatorBit(int key) {
  switch (key) {
    case VK_CAPITAL: return 0;
    case VK_NUMLOCK: return 1;
    case VK_SCROLL: return 2;
    default: return -1;
  }
}

}  // namespace

WinKeyStateHook WinSetKeyStateHook(WinKeyStateHook hook) {
  WinKeyStateHook previous = g_hook;
  g_hook = hook;
  return previous;
}

int16_t GetKeyState(int key) {
  if (g_hook) return g_hook(key);
  int bit = IndicatorBit(key);
  if (bit < 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  unsigned int state = 0;
  if (!display || XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success) return 0;
  return static_cast<int16_t>((state >> bit) & 1u);
}
