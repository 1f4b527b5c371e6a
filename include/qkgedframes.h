// The graph editor's documents, template, frames, toolbar and palettes:
// graph sheets of the current project opened in MDI frames (a toolbar 2
// above the view), the in-place frame with its palettes, and the format
// toolbar of both.
#pragma once

#include <QMdiSubWindow>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qkframe.h"
#include "qkgsys.h"
#include "qkview.h"
#include "win/toolwindows.h"

class QAbstractScrollArea;
class QVBoxLayout;
class CQkProject;

// ---------------------------------------------------------------- the format toolbar
inline constexpr uint16_t kQkFontNameControl = 41300;
inline constexpr uint16_t kQkFontSizeControl = 41301;
inline constexpr uint16_t kQkLineWeightButton = 41310;

class CQkFormatToolBar : public CQkFormatToolBarBase {
 public:
  CQkFormatToolBar() : CQkFormatToolBarBase(kQkFontNameControl, kQkFontSizeControl) {}
  uint16_t GetCommandAttribute(uint16_t id) override;
  int16_t GetDropStyle(uint16_t id) override;
  // For 41310 the 13 line weights, the current text's entry selected.
  int16_t FillDropList(uint16_t id, QkListBox* list, const char* current) override;
  int16_t GetDropListFlag(uint16_t id, int32_t a, int32_t b) override;
};

// Toolbar 2 of the graph-sheet frames.
class CQkGedToolBarManager : public CQkToolBarManager {
 public:
  int CreateToolBar(int number, CQkFrameWnd* owner, QWidget* parent, void* extra) override;
  int GetToolBarInfo(int number, uint16_t* bitmap, const uint16_t** buttons, int* count) override;
};
inline constexpr uint32_t kQkToolBarStyle = 0x50002800;
inline constexpr uint16_t kQkToolBarChildId = 0xE800;

// ---------------------------------------------------------------- palettes
// The three floating palettes of an owner (the in-place frame, or the main
// window in normal editing) and where the next one goes.
class CQkPaletteSet {
 public:
  explicit CQkPaletteSet(HWND owner = 0) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }
  ~CQkPaletteSet();
  CQkPaletteSet(const CQkPaletteSet&) = delete;
  CQkPaletteSet& operator=(const CQkPaletteSet&) = delete;
  // Shows a palette that is not shown (where the last one was, or next to
  // it), hides and destroys a shown one; the show switch's answer, 0 when
  // it went away. -1 for a command that is no palette's.
  int TogglePalette(uint16_t command);
  WinPalette* GetPalette(uint16_t command) const;  // null when it is not there
  // A palette button's command: to the active graph view.
  void OnPaletteCommand(WPARAM wParam);
  int16_t paletteX = -1, paletteY = -1;

 private:
  HWND owner_;
  WinPalette* palettes_[3] = {nullptr, nullptr, nullptr};
  std::vector<std::unique_ptr<CQkCmdUI>> items_[3];
};
// The palette commands, their bitmaps, buttons and columns.
struct QkPaletteInfo {
  uint16_t command;
  uint16_t bitmap;
  const uint16_t* buttons;
  int count;
  int columns;
};
const QkPaletteInfo* QkFindPalette(uint16_t command);  // null for another id
// The graph view palette clicks go to: the active frame's, else the current
// document's first.
CGraphView* QkGetActiveGraphView();

// ---------------------------------------------------------------- frames
// The frames' common part: the view in pane 59648 with toolbar 2 above it.
inline constexpr uint16_t kQkFirstPane = 59648;
class CQkGedViewLink;

// The frame of a graph sheet in the main window's document area.
class CQkGedFrame : public QMdiSubWindow, public CQkMDIChildWnd, public CWinWindow {
 public:
  CQkGedFrame();
  ~CQkGedFrame() override;
  // A frame that holds itself while its window shows (the template's).
  static CQkGedFrame* Make();
  // Puts the view (and its widget) in the pane; the frame owns them when
  // owned, else the caller keeps them and takes them back with ReleaseView.
  void SetView(CGraphView* view, QAbstractScrollArea* widget, bool owned);
  void ReleaseView();
  CGraphView* GetPane(uint16_t id) const { return id == kQkFirstPane ? view_ : nullptr; }
  QAbstractScrollArea* GetViewWidget() const { return widget_; }
  CQkGedToolBarManager* GetToolBarManager() const { return toolbars_.get(); }
  QWidget* GetContainer() const { return container_; }
  // The frame's document (counted), its title shown.
  void SetDocument(CQkDocument* document);
  CQkDocument* GetDocument() const { return document_; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ActivateFrame(int shown) override;
  void DestroyFrame() override;
  void OnUpdateFrameTitle() override;
  void OnClose();
  // Shows the frame minimised, leaving the active frame as it was.
  void ShowMinimizedWithoutActivation();
  const CRuntimeClass* GetRuntimeClass() const override;
  static const CRuntimeClass runtimeClass;
  // Every frame, oldest first.
  static const std::vector<CQkGedFrame*>& AllFrames();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  LRESULT HelpContext(WPARAM wParam, LPARAM lParam);
  bool IsViewBusy() const;
  UtlRef<CQkGedToolBarManager> toolbars_;
  UtlRef<CQkGedViewLink> link_;
  CQkDocument* document_ = nullptr;
  QWidget* container_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  CGraphView* view_ = nullptr;
  QAbstractScrollArea* widget_ = nullptr;
  bool ownsView_ = false;
  HWND viewWindow_ = 0;
  bool destroying_ = false;
  bool initialUpdated_ = false;
  bool held_ = false;
};

// The embedded server item of an in-place document: its extent (HIMETRIC)
// and its position rectangle in the container.
struct QkServerItem {
  SIZE extent{0, 0};
  RECT position{0, 0, 0, 0};
};

// The frame of a sheet edited in place: its own window with toolbar 2 and
// the view, the three palettes, and the item's proportions kept on a resize.
class CQkGedInPlaceFrame : public CQkInPlaceFrame, public CWinWindow {
 public:
  CQkGedInPlaceFrame();
  ~CQkGedInPlaceFrame() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int TogglePalette(uint16_t command) { return palettes_.TogglePalette(command); }
  CQkPaletteSet& GetPalettes() { return palettes_; }
  // 0x0A00: the object-query answer of the object the command's handler makes.
  LRESULT OnExtensionQuery(WPARAM id);
  LRESULT OnSizeChild(const RECT* rect);
  // The document and its server item (null: the document has none).
  void SetDocument(CQkDocument* document, QkServerItem* item);
  QkServerItem* GetServerItem() const { return item_; }
  void SetView(CGraphView* view, QAbstractScrollArea* widget);
  void ReleaseView();
  QWidget* GetWindow() const { return window_.get(); }
  CQkGedToolBarManager* GetToolBarManager() const { return toolbars_.get(); }
  const CRuntimeClass* GetRuntimeClass() const override;
  static const CRuntimeClass runtimeClass;

 private:
  UtlRef<CQkGedToolBarManager> toolbars_;
  UtlRef<CQkGedViewLink> link_;
  CQkPaletteSet palettes_;
  std::unique_ptr<QWidget> window_;
  QVBoxLayout* layout_ = nullptr;
  CQkDocument* document_ = nullptr;
  QkServerItem* item_ = nullptr;
  QAbstractScrollArea* widget_ = nullptr;
};

// ---------------------------------------------------------------- documents and the template
// A graph sheet's document: the sheet (counted) it shows.
class CQkGraphSheetDocument : public CQkDocument {
 public:
  ~CQkGraphSheetDocument() override;
  CQkGraphSheet* GetSheet() const { return sheet_; }
  // Takes the sheet and becomes its document; 0 for none or a sheet that
  // already has a document.
  virtual int SetSheet(CQkGraphSheet* sheet);
  // 1 when closing leaves the sheet in the project (project sheets).
  virtual int CloseQuery();
  int OnNewDocument() override;
  int OnOpenDocument(const char* path) override;
  int OnSaveDocument(const char* path) override;
  int PromptSavePath(std::string* path) override;
  void OnCloseDocument() override;
  static const CRuntimeClass runtimeClass;  // "CQkGraphSheetDocument"

 private:
  CQkGraphSheet* sheet_ = nullptr;
};

class CQkGraphSheetTemplate : public CQkMultiDocTemplate {
 public:
  CQkGraphSheetTemplate();
  int MatchDocType(const char* path, CQkDocument** document) override;
  int HandlesObject(CQkObject* object) override;
  int CountDocuments(int32_t first, int32_t second, int flag) override;
  int EnumTitlesEx(TitleCallbackEx callback, int32_t a, int32_t b, int32_t c) override;
  int EnumTitles(TitleCallback callback, int32_t a, int32_t b) override;
  int OpenSheetByName(const char* name, int flag, int x, int y) override;
  const char* GetTypeDisplayName() override { return "Graph Sheets"; }
  CQkDocument* OpenSheet(CQkObject* sheet, int visible) override;
  CQkFrameWnd* CreateNewFrame(CQkDocument* document, CQkFrameWnd* other) override;
  void InitialUpdateFrame(CQkFrameWnd* frame, CQkDocument* document, int visible) override;
};

inline constexpr char kQkGraphSheetDocString[] =
    "\nGraph\nGraph Sheet\nGraph Sheets (*.qvg,*.grf)\n.qvg;*.grf\nQuvaGraphSheetFileType\nQuva GraphSheet";

// The graph-sheet template the library registered; null before.
CQkGraphSheetTemplate* QkGetGraphSheetTemplate();
// A sheet's title in the title lists: its path's last component, else its
// name, in upper case.
std::string QkSheetListTitle(CQkProject* project, CQkGraphSheet* sheet);

// How a frame's view is made (probes make their own); null: a plain CGraphView.
using QkViewFactory = CGraphView* (*)(HWND window, CQkDocument* document);
void QkSetViewFactory(QkViewFactory factory);
// The probe's switches: the close query's answer (-1: the documents' own)
// and one failure of the next document, frame or toolbar made.
void QkSetCloseQueryAnswer(int answer);
enum class QkFailNext { kNone, kDocument, kFrame, kToolBar };
void QkSetFailNext(QkFailNext what);
// A frame for a document whose view the caller made and keeps (probes).
CQkGedFrame* QkShowDocumentInFrame(CQkDocument* document, CGraphView* view, QAbstractScrollArea* widget);
// Closes every open graph-sheet document without asking (the shell's end).
void QkCloseAllDocuments();
void QkSetGraphSheetTemplate(CQkGraphSheetTemplate* docTemplate);
// The main window's palettes (normal editing); null without the window.
CQkPaletteSet* QkGetMainPalettes();
// Save As to the path, ".qvg" added when it has no extension; 1 when saved.
int QkSaveDocumentAs(CQkDocument* document, const char* path);
// File Open's dialog (non-native, through QkRunModal): the chosen paths.
std::vector<std::string> QkAskOpenPaths();
// Opens the closed project sheet of that list title (the Window menu); 1 when opened.
int QkOpenClosedSheet(const char* title);
// quva --edit's files, each in its frame; one that cannot be read is
// reported by the loader and the rest still open. How many opened.
int QkOpenEditorFiles(const char* const* files, int count);
