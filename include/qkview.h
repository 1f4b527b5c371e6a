// The graph editor's window side as the sheet controller meets it: the page
// view and the graph view over it, the view's drop target, the item proxy
// and the container item of a sheet's document.
#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkdrop.h"
#include "qkitem.h"
#include "qkpagemap.h"
#include "qkprint.h"
#include "qksheet.h"
#include "qkutl.h"
#include "win/paint.h"
#include "win/win.h"

// The sheet's page attributes the graph view reads besides 1859-1861: the
// margins and the switch that shows them; the busy cursor's resource.
inline constexpr uint16_t kQkAttrMarginBottom = 1350;
inline constexpr uint16_t kQkAttrMarginLeft = 1351;
inline constexpr uint16_t kQkAttrMarginRight = 1352;
inline constexpr uint16_t kQkAttrMarginTop = 1353;
inline constexpr uint16_t kQkAttrShowMargins = 1099;
inline constexpr int kQkBusyCursor = 10000;

// ---------------------------------------------------------------- page views
// A window that shows one page of paper, at a zoom or fitted, with the
// desktop around it, the page and its dotted margins; it maps the page for
// screen and printer DCs, keeps the scroll bars and scrolls. The window is
// the caller's (made with CreateClientWindow); its messages come here.
class CQkPageView : public CWinWindow {
 public:
  ~CQkPageView() override;
  HWND GetWindow() const { return GetSafeHwnd(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Stores the page (inches; a negative size reverses its axis), maps it,
  // sets the scroll sizes and bars and repaints.
  virtual void SetPageSize(float width, float height, float top, float bottom, float left, float right,
                           float unitsPerInch, float zoom, int16_t showMargins);
  // The page's mapping on the DC (its printer mapping when it prints).
  virtual void SetPageMapping(CDC* dc, int flag);
  virtual void EndPageMapping(CDC* /*dc*/) {}
  void OnPageChanged(CDC* dc) { EndPageMapping(dc); }
  virtual void PreparePageDC(CDC* dc);
  // Around the page, the page and the margin outline; 1. Nothing on a
  // printer DC.
  virtual int DrawPageBackground(CDC* dc);
  // The printable rectangle in page units, drawn filled on the surface; the
  // out-words are left, bottom, right, top (a rectangle's order, y up). 1.
  virtual int GetPageExtent(CQkDrawingSurface* surface, int16_t* left, int16_t* bottom, int16_t* right,
                            int16_t* top);
  virtual void SetZoom(float /*zoom*/) {}

  void SetFitToWindow(SIZE logical);
  POINT GetDeviceScrollPos() const;
  void ScrollToDevicePos(POINT device);
  POINT GetLogicalScrollPos();
  void ScrollToLogicalPos(POINT logical);
  void CenterOnDevicePoint(POINT device);
  // The parent frame grows or shrinks by the total device size less the
  // client; with shrinkOnly an axis only shrinks.
  void FitParentFrame(int shrinkOnly);
  // The client with the bars' room given back, and the bars' sizes; false
  // when the bars would not fit.
  bool GetClientSizeWithoutBars(SIZE* client, SIZE* bars) const;
  void UpdateScrollBars();
  void ScrollByCode(int bar, int code, int position);

  // The in-place frame's switch: set only where a sheet is edited in place.
  void SetInPlace(bool inPlace) { inPlace_ = inPlace; }
  bool IsInPlace() const { return inPlace_; }
  const QkPageMapping& GetMapping() const { return mapping_; }
  QkPageMap GetLastMap() const { return lastMap_; }  // the last screen mapping

  // The page appearance the graph view fills at each paint.
  void SetPageColor(COLORREF color) { pageColor_ = color; }
  COLORREF GetPageColor() const { return pageColor_; }
  void SetPageFillIndex(int16_t index) { pageFillIndex_ = index; }
  int16_t GetPageFillIndex() const { return pageFillIndex_; }
  void SetPageOption(int16_t option) { pageOption_ = option; }

 protected:
  explicit CQkPageView(HWND window);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual LRESULT OnEraseBkgnd(CDC* dc);
  // Sends a message on the view's behalf (probes trace it).
  virtual LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  QkPageDevice DeviceOf(CDC* dc) const;
  QkPageMapping mapping_;
  QkPageMap lastMap_;
  int16_t updateGuard_ = 0;
  bool inPlace_ = false;
  COLORREF pageColor_ = 0;
  int16_t pageFillIndex_ = 0;
  int16_t pageOption_ = 0;
};

class CGraphView;
class CQkCmdUI;
struct QkPrintInfo;

// An in-place text editor as the item proxy holds it. The state queries
// answer 0 or 1; the meanings of the four numbered calls are the editor's.
class CQkInPlaceEditor {
 public:
  virtual ~CQkInPlaceEditor() = default;
  virtual int EditCall1(int32_t first, int16_t second) = 0;
  virtual void BeginEdit(int32_t context) = 0;
  virtual int EditCall3(int32_t value) = 0;
  virtual int EditCall4(int32_t value) = 0;
  virtual int EditCall5(int32_t first, int32_t second) = 0;
  virtual void EndEdit() = 0;
  virtual int IsEditing() = 0;
  virtual void Unused() {}
  virtual int GetBoldState() = 0;
  virtual int GetItalicState() = 0;
  virtual int GetUnderlineState() = 0;
  virtual int GetSuperscriptState() = 0;
  virtual int GetSubscriptState() = 0;
  virtual const char* GetFaceName() = 0;
  virtual int GetPointSize() = 0;
  virtual int DoBold() = 0;
  virtual int DoItalic() = 0;
  virtual int DoUnderline() = 0;
  virtual int DoSuperscript() = 0;
  virtual int DoSubscript() = 0;
  virtual int SetFaceName(const char* face) = 0;
  virtual int SetPointSize(int16_t size) = 0;
  virtual int GetTextColor() = 0;
  virtual int SetTextColor(int16_t colour) = 0;
  // The editor's own window, where the view forwards commands; 0 for none.
  virtual HWND GetWindow() { return 0; }
};

class CQkItemProxy;
using QkEndEditCallback = void (*)(CQkItemProxy* proxy, int32_t argument);

// The item the view edits text in place through: it may hold one editor
// (owned) and passes the text-format commands to it, answering defaults
// while it holds none (2 for the state queries: no editor can say).
class CQkItemProxy : public CQkCmdItem {
 public:
  explicit CQkItemProxy(CGraphView* view) : view_(view) {}
  // An editing editor is ended (without the callback) and deleted.
  ~CQkItemProxy() override;
  CGraphView* GetView() const { return view_; }
  // Takes the editor over; one held before goes as at destruction.
  void SetHeldObject(CQkInPlaceEditor* editor);

  virtual int EditCall1(int32_t first, int16_t second);
  // Nothing while editing (the first callback stays) or holding nothing.
  virtual void BeginEdit(int32_t context, QkEndEditCallback callback, int32_t argument);
  virtual int EditCall3(int32_t value);
  virtual int EditCall4(int32_t value);
  virtual int EditCall5(int32_t first, int32_t second);
  // Ends an edit under way and then calls the callback.
  virtual void EndEdit();
  virtual int IsEditing();
  virtual int GetBoldState();
  virtual int GetItalicState();
  virtual int GetUnderlineState();
  virtual const char* GetFaceName();
  virtual int GetPointSize();
  virtual int GetSuperscriptState();
  virtual int GetSubscriptState();
  virtual int DoBold();
  virtual int DoItalic();
  virtual int DoUnderline();
  virtual int DoSuperscript();
  virtual int DoSubscript();
  virtual int SetFaceName(const char* face);
  virtual int SetPointSize(int16_t size);
  virtual int GetTextColor();
  virtual int SetTextColor(int16_t colour);
  virtual CQkInPlaceEditor* GetHeldObject() { return held_; }

 private:
  void Drop();
  CGraphView* view_;
  CQkInPlaceEditor* held_ = nullptr;
  QkEndEditCallback callback_ = nullptr;
  int32_t argument_ = 0;
};

// ---------------------------------------------------------------- the graph view
// What the host hands to the view's export: the sheet's name (may be null;
// only the unknown-format text shows it), the destination and the export
// row (-1: from the destination's extension).
struct QkGraphExportOptions {
  const char* sheetName = nullptr;
  const char* destination = nullptr;
  int16_t format = -1;
};

// A view of a graph sheet: it owns one controller (counted, made with the
// view), hands it its paints, mouse and tool clicks, and keeps the item
// proxy of the object edited in place.
class CGraphView : public CQkPageView {
 public:
  CGraphView(HWND window, CQkDocument* document);  // the document is counted
  ~CGraphView() override;
  CGraphView(const CGraphView&) = delete;
  CGraphView& operator=(const CGraphView&) = delete;

  CQkGraphSheetController* GetController() const { return controller_; }
  CQkDocument* GetDocument() const { return document_; }
  CQkGraphSheet* GetSheet() const;  // the document's graph sheet, or null
  CQkItemProxy* GetItemProxy() const { return itemProxy_; }
  void SetItemProxy(CQkItemProxy* proxy);  // counted, replacing the old one

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The sheet, the proxy, the arrow tool, the fitted page, then the view.
  virtual void OnInitialUpdate();
  virtual void OnActivateView(int activate);
  // The document as hint applies the stored zoom again.
  virtual void OnUpdate(CQkObject* sender, int hint, CQkObject* object);
  // Reads the page from the sheet; nothing when an attribute cannot be read.
  void SetZoom(float zoom) override;
  float GetZoomSetting() const { return zoomSetting_; }
  // The grid step from the project's grid setting, handed to the controller
  // while snapping is on ((0, 0) while it is off).
  void ApplySnapGrid();
  void SetSnapToGrid(int16_t on) { snapToGrid_ = on; }
  int16_t GetSnapToGrid() const { return snapToGrid_; }
  SIZE GetGridSteps() const { return {gridX_, gridY_}; }
  int RenderToDC(CDC* dc, SIZE* size) { return controller_ ? controller_->RenderToDC(dc, size) : 0; }
  // No object of a sheet carries a container item yet.
  virtual int IsSelected(CQkObject* /*item*/) { return 0; }
  // The sheet exported to the record's destination in the record's row (-1:
  // from the destination's extension). 1 when the file was written, else 0.
  virtual int ExportGraph(const QkGraphExportOptions* options);
  virtual int ExportToFile(int16_t format, const char* path, int16_t nameRow);
  // Printing (print_view.cpp): the sheet as one page. PrintSheet prints
  // without a dialog, to the options' file when they name one; the EPS
  // export prints on the EPS page device. 1 when the document ended.
  virtual int PrintSheet(const QkPrintOptions* options);
  virtual int ExportEpsThroughDriver(const char* path, const QkPrintOptions* options);
  virtual int PreparePrinting(QkPrintInfo* info);  // 1 to go on
  virtual int PrepareDirectPrinting(QkPrintInfo* info);
  virtual int PreparePostScriptPrinting(const char* file, QkPrintInfo* info);
  virtual void OnBeginPrinting(CDC* /*dc*/, QkPrintInfo* /*info*/) {}
  virtual void OnPrintPage(CDC* dc, QkPrintInfo* info);
  virtual void OnEndPrinting(CDC* dc, QkPrintInfo* info);
  void OnFilePrint();     // with the print dialog
  void OnConfirmPrint();  // asks, then prints without a dialog

  // The paint message: the update rectangle goes to the controller's
  // feedback region in sheet units; drawing comes later, from the loop.
  void OnPaint(const RECT* update);
  void OnDraw(CDC* /*dc*/) { controller_->DrawPending(); }
  // The mouse messages: MK_ key flags and a point in device units.
  void OnLButtonDown(UINT flags, POINT point);
  void OnLButtonUp(UINT flags, POINT point);
  void OnLButtonDblClk(UINT flags, POINT point);
  void OnRButtonDown(UINT flags, POINT point);
  void OnMouseMove(UINT flags, POINT point);
  LRESULT OnSetCursor(int hitTest);
  void OnPaletteCommand(uint16_t id);

  // ---- the menu commands (commands.cpp, gallery_commands.cpp,
  // format_commands.cpp, insert_commands.cpp)
  // The graph and plot the update pass found for the command that runs next
  // (not counted).
  CQkGraphObject* GetCurrentGraph() const { return currentGraph_; }
  CQkGraphObject* GetCurrentPlot() const { return currentPlot_; }
  void UpdateCurrentGraph(CQkCmdUI* item);
  void UpdateCurrentPlot(CQkCmdUI* item);
  void OnInsertGraph();
  void OnInsertPlot();
  void OnChangePlotType();
  void OnToggleLegend();
  void OnPasteSpecial();
  void OnEditSelectedObject();
  // The multi-object dialog's completion: the accepted changes go to every
  // selected object, oldest last.
  static void ApplyToSelection(int result, void* record);
  void OnSnapToGrid();
  void OnDraft();
  void OnAutoPlotRedraw();
  void OnRedrawPlotsNow();
  void ArrangeGraphs(int mode);
  void PlaceGraph(CQkGraphObject* graph, CQkGraphSheet* sheet, float width, float height, float x, float y);
  void UpdateFormatState(CQkCmdUI* item);
  void ToggleFormatFlag();
  void SetFormatValue();
  void CreateAxis(const char* typeName, int16_t frame, int16_t side);
  void AddGridPlane(int16_t plane, int16_t side);
  // A new object's dialog closed: cancelling takes the object back.
  static void OnInsertDialogDone(int result, void* holder);
  void InsertAnnotation(const char* typeName, int16_t shape);
  void CreateReferenceLine(int16_t orientation);
  void CreateTitle(const char* typeName);
  void OnAxisTitle();
  void OnInsertLegend();
  void OnCurveFitEquation();
  void OnInsertPicture();
  void OnInsertObject();
  // The document's graph sheet, or null after the one report of
  // "can't find graph document" (again once the view has a sheet again).
  CQkGraphSheet* SheetOrReport();
  // Export Graph (the dialog) and Full Screen (F2): enabled while the
  // controller is not busy.
  void OnExportGraph();
  void UpdateExportGraph(CQkCmdUI* item);
  void OnFullScreen();
  void UpdateFullScreen(CQkCmdUI* item);

  // The private messages the view answers (registered at load).
  static UINT SnapGridMessage();
  static UINT FullScreenViewMessage();
  static UINT RenderDelayMessage();
  static UINT CopyMessage();

 protected:
  // A controller made by the caller (probes), counted like the view's own.
  CGraphView(HWND window, CQkDocument* document, CQkGraphSheetController* controller);
  LRESULT OnEraseBkgnd(CDC* dc) override;

 private:
  POINT ToSheet(POINT device);
  void TakePageAppearance();
  CQkGraphSheetController* controller_;
  CQkDocument* document_;
  CQkItemProxy* itemProxy_ = nullptr;
  int16_t snapToGrid_ = 0;
  int16_t gridX_ = 0, gridY_ = 0;
  float zoomSetting_ = 0;
  HCURSOR busyCursor_ = 0;
  int16_t wasActive_ = 0;
  CQkGraphObject* currentGraph_ = nullptr;
  CQkGraphObject* currentPlot_ = nullptr;
  bool reportedNoSheet_ = false;
};

// The view's commands by id: what runs, and the update handler (null: the
// command is enabled whenever it routes).
struct QkViewCommand {
  uint16_t id;
  void (*run)(CGraphView* view);
  void (*update)(CGraphView* view, CQkCmdUI* item);
};
const std::vector<QkViewCommand>& QkGetViewCommands();
const QkViewCommand* QkFindViewCommand(uint16_t id);
// The editor's dialogs run through QkRunModal with kind "properties" or
// "gallery"; a driver answers them (1 OK, 0 cancel, 2 apply for the
// properties dialog) after filling their fields through these: a field by
// attribute id (1 when there is one and it took the text), the gallery's
// entry by command id with the 3D flag and the sheet name (null: kept).
int QkFillPropertiesField(void* dialog, uint16_t id, const char* text);
int QkChooseGalleryEntry(void* dialog, uint16_t id, int is3d, const char* sheet);
// The gallery: mode 1 graphs, 2 plots, 3 a plot's new type. Run takes the
// preselected id and the sheet name in and gives the chosen ones, with the
// 3D flag; 1 when the user confirmed.
class CQkGallery {
 public:
  explicit CQkGallery(int mode) : mode_(mode) {}
  int Run(uint16_t* id, int16_t* is3d, std::string* sheet, CQkCmdObject* context);
  int GetMode() const { return mode_; }

 private:
  int mode_;
};
// Installs the Qt properties dialog as the properties provider and the
// plain drawer of the annotation objects (the editor's start-up does).
void QkInstallEditorDialogs();
// The commands' trace lines (probes print them); null removes the hook.
using QkCommandTraceHook = void (*)(const std::string& line);
QkCommandTraceHook QkSetCommandTraceHook(QkCommandTraceHook hook);

// The views of a document, oldest first (the first view of a document).
std::vector<CGraphView*> QkGetDocumentViews(CQkDocument* document);


// Registers "STARTFULLSCREENTIMER" and makes the two clipboard object lists;
// the module's start-up runs it, its exit destroys the lists.
void QkRegisterFullScreenMessage();
UINT QkGetFullScreenMessage();
// Shows the controller's sheet full screen for the delay (ms; 0 until a key
// or a click). 0 when no window could be made.
int32_t QkShowFullScreen(int32_t delay, CQkGraphSheetController* controller);
// The full-screen window's handle (0 while none is open) and whether its
// timer runs; the tick clock its timer reads (null: the system's).
HWND QkGetFullScreenWindow();
int QkIsFullScreenTimerOn();
using QkTickClock = uint32_t (*)();
QkTickClock QkSetFullScreenClock(QkTickClock clock);
// Closes an open full-screen window and frees what a closed one left.
void QkFreeFullScreen();
CQkList* QkGetClipboardList(int which);  // 0 or 1; null before start-up or after exit
void QkFreeClipboardLists();

// ---------------------------------------------------------------- extensions
// What a palette or gallery command creates: the handler an extension
// library registers under the command id.
class CQkExtensionHandler : public CQkObject {
 public:
  // A new graph object (the caller takes the first reference), or null.
  virtual CQkGraphObject* CreateObject() { return nullptr; }
};

// The extension registry: handlers by command id (UtlLookupById).
class CQkExtensionRegistry : public CQkIdMap {};
// The editor's registry; null until the extensions are bound.
CQkExtensionRegistry* QkGetExtensionRegistry();
void QkSetExtensionRegistry(CQkExtensionRegistry* registry);  // counted; null drops it
