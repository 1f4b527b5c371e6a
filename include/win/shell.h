// The editor's main window on Qt: a multi-document area, the host's File
// and Window menus, and the menu tables libraries register. The window
// knows nothing of commands: what a menu item does and whether it is
// enabled goes through hooks, and item states come from outside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QAction;
class QMainWindow;
class QMdiArea;

// Command ids of the host's own menu items (the Windows framework's values).
inline constexpr uint16_t kWinIdAppExit = 0xE141;
inline constexpr uint16_t kWinIdWindowCascade = 0xE132;
inline constexpr uint16_t kWinIdWindowTile = 0xE133;
inline constexpr uint16_t kWinIdFileNew = 0xE100;
inline constexpr uint16_t kWinIdFileOpen = 0xE101;
inline constexpr uint16_t kWinIdFileClose = 0xE102;
inline constexpr uint16_t kWinIdFileSave = 0xE103;
inline constexpr uint16_t kWinIdFileSaveAs = 0xE104;
// The host's View entries: the three palettes.
inline constexpr uint16_t kWinIdPlotPalette = 41007;
inline constexpr uint16_t kWinId3DPalette = 41008;
inline constexpr uint16_t kWinIdSymbolPalette = 41314;

// A menu item: its command id (0: a separator), text ("&" before the
// mnemonic; after a tab the shortcut) and status-bar text.
struct WinMenuItem {
  uint16_t id;
  const char* text;
  const char* status;
};
struct WinMenu {
  const char* title;
  const WinMenuItem* items;
  int count;
};

// The Window menu's entries after the document windows (the project's
// closed sheets): list gives their texts on each showing, open is told the
// one picked. Null hooks: none.
using WinWindowEntriesHook = int (*)(std::vector<std::string>* texts);
using WinOpenEntryHook = void (*)(const char* text);
void WinSetWindowEntriesHooks(WinWindowEntriesHook list, WinOpenEntryHook open);

// A library's menu bar for documents of one resource id; the tables are
// kept by address. A later table for an id replaces the earlier one.
void WinRegisterMenuTable(uint16_t resourceId, const WinMenu* menus, int count);

// What the window asks of its owner: run a command (non-zero when some
// target ran it) and update every item's state (an update pass).
using WinCommandHook = int (*)(uint16_t id);
using WinUpdateHook = void (*)();
void WinSetShellHooks(WinCommandHook command, WinUpdateHook update);

// The process's widget application, made when there is none yet: style
// Fusion with its standard palette. The event loop runs until the last
// window closes; its exit code.
void WinEnsureWidgetApplication(int argc, char** argv);
int WinRunEventLoop();

// The main window: File (New, Open, Close, Save, Save As, Exit), View (the
// palettes; a library's View menu takes them at its end) and Window menus,
// the area for document frames. An
// update pass runs once per idle turn of the event loop and before a menu
// shows. Needs a QApplication.
QMainWindow* WinCreateMainWindow();
QMdiArea* WinGetMdiArea(QMainWindow* window);
void WinShowMainWindow(QMainWindow* window, int width, int height);
void WinDestroyMainWindow(QMainWindow* window);
// Shows the menu bar of a resource id's table (0: the host's own menus).
// The host's File and Window menus stay in any bar. 1 when shown.
int WinShowMenuTable(QMainWindow* window, uint16_t resourceId);
// The action of a command id in the window's current menus, or null.
QAction* WinFindAction(QMainWindow* window, uint16_t id);
// Every action of the current menus with a command id, in menu order.
int WinGetActions(QMainWindow* window, QAction** actions, int capacity);
uint16_t WinGetActionId(QAction* action);

// The status bar's text (an empty text clears it).
void WinShowStatusText(QMainWindow* window, const char* text);
// A modal message box over the window with the MB_ buttons and icon of the
// type; the button's IDOK-style answer.
int WinMessageBox(QMainWindow* window, const char* caption, const char* text, unsigned type);

// Shows an item's state: enabled; check 0 unchecked, 1 checked, 2 mixed
// (unchecked, with the "mixed" property set); the text when not null, its
// shortcut after a tab bound as a key sequence too.
void WinApplyActionState(QAction* action, bool enabled, int check, const char* text);
