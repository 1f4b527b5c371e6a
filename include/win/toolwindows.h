// The tool windows of the utility library on Qt: floating palettes of
// command buttons, toolbars with their buttons, combos and drop lists, a
// toolkit-free list box for those lists, and the temporary object-query
// record. Commands of buttons go to an owner window as WM_COMMAND.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/window_procs.h"

class CQkObject;
class QAction;
class QToolBar;
class QWidget;

// ---------------------------------------------------------------- list boxes
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_FINDSTRING = 0x018F;
inline constexpr LRESULT LB_ERR = -1;

// A list of texts with one selected entry, driven by its LB_ messages.
class QkListBox {
 public:
  // LB_ADDSTRING (l: the text) gives the new index; LB_GETCOUNT; LB_FINDSTRING
  // (w: start, l: the prefix) the first entry after start whose text begins
  // with the prefix, case ignored, wrapping to the top (-1 searches all);
  // LB_GETTEXT (w: index, l: a buffer big enough) the length; LB_GETTEXTLEN;
  // LB_SETCURSEL (w: index, -1 none); LB_GETCURSEL. LB_ERR otherwise.
  LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam);
  int FindPrefix(int start, const char* prefix) const;
  int GetCount() const { return static_cast<int>(items_.size()); }
  int GetSelection() const { return selection_; }
  const std::vector<std::string>& GetItems() const { return items_; }
  void Clear();

 private:
  std::vector<std::string> items_;
  int selection_ = -1;
};

// ---------------------------------------------------------------- toolbars
// A toolbar window in the parent, with the style and child id kept as its
// "style" and "childId" properties. Null for a null parent.
QToolBar* UtlCreateToolBar(QWidget* parent, uint32_t style, uint16_t id);
void WinDestroyToolBar(QToolBar* toolbar);  // null: nothing
// Empties the slot when the toolbar is destroyed (its parent may take it).
void WinWatchToolBar(QToolBar* toolbar, QToolBar** slot);
// The bitmap's icons, one per command id, for the buttons set afterwards; 0
// for a bitmap that is not known.
int UtlLoadToolBarBitmap(QToolBar* toolbar, uint16_t bitmap);
// The buttons: id 0 a separator, any other a button with its icon and tool
// tip; a click sends WM_COMMAND with the id to the toolbar's owner.
int WinSetToolBarButtons(QToolBar* toolbar, const uint16_t* ids, int count);
void WinSetToolBarOwner(QToolBar* toolbar, HWND owner);
// Puts a combo box (its command id, editable or not, its texts) in place of
// the entry at the position.
int WinSetToolBarCombo(QToolBar* toolbar, int position, uint16_t id, bool editable,
                       const std::vector<std::string>& texts);
// Makes the button open a popup list: fill gives the list afresh (and may
// select the current entry), pick is told the picked text.
using WinDropFill = void (*)(void* context, uint16_t id, QkListBox* list);
using WinDropPick = void (*)(void* context, uint16_t id, const char* text);
int WinSetToolBarDropButton(QToolBar* toolbar, uint16_t id, WinDropFill fill, WinDropPick pick, void* context);
// The entries in order: 's' a separator, 'b' a button, 'c' a combo, each
// with its id (0 for a separator).
struct WinToolBarEntry {
  char kind;
  uint16_t id;
};
std::vector<WinToolBarEntry> WinGetToolBarEntries(QToolBar* toolbar);
// The action of a button, for its tool tip and state; null when none.
QAction* WinFindToolBarAction(QToolBar* toolbar, uint16_t id);
// Every button's action (separators and combos left out), in order.
std::vector<QAction*> WinGetToolBarActions(QToolBar* toolbar);

// The installed font families, for a font-name combo.
std::vector<std::string> WinGetFontFamilies();

// The icon of a command id on a bitmap (our own drawings), as SVG text.
std::string WinToolIconSvg(uint16_t bitmap, uint16_t id);

// ---------------------------------------------------------------- palettes
// A floating palette: a tool window with a grid of 26 x 26 buttons, columns
// wide, placed at a screen position. A click sends WM_COMMAND (the id, code
// 28002 in the high word) to the owner.
class WinPalette;
inline constexpr int kWinPaletteButton = 26;
WinPalette* UtlCreatePalette(HWND owner, uint16_t bitmap, const uint16_t* ids, int count, int columns, int x, int y);
int UtlShowPalette(WinPalette* palette, int show);  // 1 when the palette is there
int UtlIsPaletteVisible(WinPalette* palette);
void UtlGetPalettePosition(WinPalette* palette, int16_t* x, int16_t* y);
void UtlDestroyPalette(WinPalette* palette, uint16_t bitmap);
// The close box: the palette hides, as a user's click on it does.
void WinClosePalette(WinPalette* palette);
// A click on the button at the index; 0 out of range.
int WinClickPalette(WinPalette* palette, int index);
std::vector<QAction*> WinGetPaletteActions(WinPalette* palette);
QWidget* WinPaletteWidget(WinPalette* palette);

// ---------------------------------------------------------------- object queries
// A temporary record asking an object for a 16-bit value; the answer comes
// through the hook the graph library sets. The record holds the object for
// as long as it lives.
using UtlObjectQueryHook = int16_t (*)(CQkObject* object, int first, int second);
void UtlSetObjectQueryHook(UtlObjectQueryHook hook);
class UtlObjectQueryRecord {
 public:
  UtlObjectQueryRecord(CQkObject* object, int first, int second);
  ~UtlObjectQueryRecord();
  UtlObjectQueryRecord(const UtlObjectQueryRecord&) = delete;
  UtlObjectQueryRecord& operator=(const UtlObjectQueryRecord&) = delete;
  int16_t GetAnswer() const;

 private:
  CQkObject* object_;
  int first_, second_;
};
