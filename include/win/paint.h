// Painting windows as Windows does: an update region per window, one
// coalesced WM_PAINT (after WM_ERASEBKGND when an erase was asked), scroll
// bars kept per window, the screen's DC, system colours, and the widget
// that shows a window's client image with its bars.
#pragma once

#include "win/window_procs.h"

class QAbstractScrollArea;
class QWidget;

inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SETCURSOR = 0x0020;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_DROPFILES = 0x0233;

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>(v >> 16); }
inline constexpr int IDC_IBEAM = 32513;

inline constexpr int HTCLIENT = 1, HTGROWBOX = 4, HTHSCROLL = 6, HTVSCROLL = 7, HTMAXBUTTON = 9;
inline constexpr UINT MK_MBUTTON = 0x10;

inline constexpr int SB_HORZ = 0, SB_VERT = 1;
inline constexpr int SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
                     SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7;

inline constexpr int SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CXFRAME = 32, SM_CYFRAME = 33;
inline constexpr int COLOR_BACKGROUND = 1, COLOR_WINDOW = 5;

// Adds to the window's update region (null: the whole client) and schedules
// one WM_PAINT on the deferred calls; with erase, WM_ERASEBKGND goes first
// with a DC clipped to the region. 0 for no window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// The update region's bounding box; 0 when the region is empty.
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// A scheduled paint, now.
BOOL UpdateWindow(HWND window);
// Moves the client image and the update region; the strip it uncovers is
// invalidated with erase. Rectangles are not supported (null only).
BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);

// A fixed table: COLOR_BACKGROUND 008080, COLOR_WINDOW ffffff, others c0c0c0.
COLORREF GetSysColor(int index);

// Scroll bars: shown or hidden, a range and a position, kept per window and
// mirrored by its widget. Positions are clamped into the range.
BOOL ShowScrollBar(HWND window, int bar, BOOL show);
BOOL WinIsScrollBarShown(HWND window, int bar);
BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
int SetScrollPos(HWND window, int bar, int position, BOOL redraw);  // the previous one
int GetScrollPos(HWND window, int bar);

// LOGPIXELSX/Y of window and screen DCs: the screen's logical resolution,
// rounded (96 without a screen), unless set here (0 goes back to it).
void WinSetScreenDpi(int dpi);
int WinScreenDpi();

// A window's style word, kept per window (0 when it is made): only
// GWL_STYLE; 0 for other indexes or no window. SetWindowLong gives the
// previous word.
inline constexpr int GWL_STYLE = -16;
inline constexpr LONG WS_BORDER = 0x00800000;
LONG GetWindowLong(HWND window, int index);
LONG SetWindowLong(HWND window, int index, LONG value);

// Resizes the frame that holds the window's widget (the nearest enclosing
// MDI child, else the top-level window) by dx, dy, without moving, raising
// or activating it; 0 without a widget.
BOOL WinResizeParentFrame(HWND window, int dx, int dy);

// The widget of a window: its viewport shows the client image and keeps
// the client the viewport's size; mouse, keys and bar actions reach the
// window's procedure as messages. Destroyed with its parent or by the
// caller; the window stays.
QAbstractScrollArea* WinCreateWindowView(HWND window, QWidget* parent);
QAbstractScrollArea* WinWindowView(HWND window);  // null without one
