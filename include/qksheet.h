// The graph sheet controller behind each graph view, the drawer base that
// graph and plot classes derive from, invalidation, and lengths between
// graph units and the sheet's 1/455 inch.
//
// Nothing is drawn while a request is handled: a rectangle is added to one
// of the controller's two regions (QkInvalidateSheetRect) or an object to its
// redraw queue (QueueObjectRedraw), and either schedules the redraw loop, a
// deferred call that later draws the queued objects one by one and then
// every object over the regions, clipped to them.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "qkcmd.h"
#include "qkgsys.h"
#include "qksurface.h"
#include "qkutl.h"
#include "win/win.h"

class CGraphView;
class CQkItemProxy;
class CQkOleDropTarget;

// ---------------------------------------------------------------- invalidation
// Asks for a repaint of a sheet rectangle (corners in any order). Mode 0
// adds it to the invalid region; any other mode to the feedback region,
// whose page background is repainted first. 1 when recorded (also when there
// is no sheet surface yet: then only the invalid flag is set); 0 without a
// view, for a host that is no graph sheet controller, or when memory runs
// out.
int QkInvalidateSheetRect(CQkSheetController* controller, int16_t mode, const QkRect* rect);

// ---------------------------------------------------------------- trackers
// The base of every tracker of the sheet: it draws its handles exclusive-or
// on the sheet surface (or the tracker surface, qktrackers.h), so drawing
// twice erases them. The derived trackers are in qktrackers.h.
class CQkTracker : public CQkCmdTracker {
 public:
  explicit CQkTracker(int16_t state) : CQkCmdTracker(state) {}
  // DrawOn on the host's sheet surface; nothing without one.
  void Redraw() override;
  // The bounds into the host's region of the mode: 0 without item, host or
  // bounds.
  int InvalidateBounds(int16_t mode) override;
  // DrawHandles on the tracker surface, R2_NOTXORPEN, line colour 0, width
  // 0 and style 101, unless the draw mode leaves this tracker out.
  virtual void DrawFeedback();
  virtual void DrawOn(CQkDrawingSurface* /*surface*/) {}
  virtual void DrawHandles(CQkDrawingSurface* /*surface*/) {}
};

// ---------------------------------------------------------------- drawers
// Paints one graph object for one host. The host is not counted (it owns
// the drawer); the graph object is. Either may be null.
class CQkDrawer : public CQkCmdItem {
 public:
  CQkDrawer(CQkGraphObject* object, CQkSheetController* host);
  ~CQkDrawer() override;

  CQkSheetController* GetHost() override;
  CQkGraphObject* GetGraphObject() override;
  // Paints on the host's sheet surface; nothing without one.
  void Redraw() override;
  // The bounds into the host's region of the mode: 0 without host or bounds.
  int InvalidateBounds(int16_t mode) override;
  // DrawContents, with the host told before and after (InvalidateDrawer).
  void Render() override;
  int32_t QueryInfo(intptr_t argument) override;

  virtual int Paint(CQkDrawingSurface* surface);  // derived drawers draw here
  virtual void DrawContents();
  virtual int Draw(CQkDrawingSurface* surface);  // Paint's result
  virtual CQkConverter* GetObjectContext();       // the host's converter
  // The object's unit object, then the context, to the target: 0 when
  // either is missing, else the target's answer to the second.
  virtual int SetupConverter(CQkConverterTarget* target);
  // From the object's units to the host's sheet coordinates and back; the
  // destination is left alone when a converter is missing.
  virtual void TransformForward(const QkPointValue* source, QkPointValue* destination);
  virtual void TransformBackward(const QkPointValue* source, QkPointValue* destination);
  virtual int16_t GetAuxiliary();
  // Non-zero when Draw paints nothing beyond GetBounds and does nothing
  // else, so that a region pass may pass it by where its bounds miss the
  // region.
  virtual int BoundsHoldDrawing() { return 1; }

 private:
  static void Transform(CQkConverter* from, CQkConverter* to, const QkPointValue* source,
                        QkPointValue* destination);
  CQkSheetController* host_;
  CQkGraphObject* object_;
};

// ---------------------------------------------------------------- the controller
// How the messages of the controllers are received: none made yet, a
// "Messages" pane, or an output object over the current output.
inline constexpr int kQkSinkNone = 0;
inline constexpr int kQkSinkPane = 1;
inline constexpr int kQkSinkOutput = 2;

inline constexpr uint16_t kQkPointerTool = 41250;
inline constexpr int kQkOutputKindSetting = 4160;  // project setting: 1 for direct drawing

inline constexpr uint16_t kQkAttrAutoRedraw = 1010;
// The page: its units (as 1859), width and height; a size may be automatic.
inline constexpr uint16_t kQkAttrPageWidth = 1860;
inline constexpr uint16_t kQkAttrPageHeight = 1861;
inline constexpr uint16_t kQkAttrUnitLength = 1070;
inline constexpr uint16_t kQkAttrCustomColors = 1073;
inline constexpr uint16_t kQkAttrFaceNames = 1164;
inline constexpr uint16_t kQkAttrScriptOffset = 1862;
inline constexpr uint16_t kQkAttrTextScale = 1863;
inline constexpr uint16_t kQkAttrPageColor = 1882;
inline constexpr uint16_t kQkAttrIncludePage = 1883;

class CQkGraphSheetController : public CQkSheetController {
 public:
  CQkGraphSheetController();
  ~CQkGraphSheetController() override;

  // Attaches the view (its window gets the drop target and the messages a
  // sink, the sheet's objects their drawers) or, with null, detaches it.
  void SetView(CGraphView* view);
  CQkGraphSheet* SetSheet(CQkGraphSheet* sheet);  // not counted; gives it back
  CQkGraphSheet* GetSheet() const { return sheet_; }

  CQkDocument* GetDocument() override;

  int CutSelection() override;
  int CopySelection() override;
  int Paste() override;
  int DeleteCommand() override;
  // Makes and keeps the object's drawer and queues the object; 1.
  int AttachObject(CQkGraphObject* object) override;
  // Drops the object's drawer and takes it out of the queue; 1.
  int DetachObject(CQkGraphObject* object) override;
  int OnObjectChanged(CQkGraphObject* object) override;
  // Schedules the loop and puts the object last in the queue (once); 1.
  int QueueObjectRedraw(CQkGraphObject* object) override;
  int SuppressDrawers() override;
  CQkCmdItem* GetDrawer(CQkGraphObject* object) override;
  int ValidateView() override;
  int OnRegionInvalidated() override;
  int InvalidateFeedbackRect(const QkRect* rect) override;
  int InvalidateDrawer(CQkCmdItem* drawer) override;
  int Select(CQkCmdItem* entry) override;
  int Deselect(CQkCmdItem* entry) override;
  int ClearSelection() override;
  CQkGraphObject* GetFirstSelected() override;
  CQkGraphObject* GetSelectedObject(int index) override;
  int GetSelectionCount() override;
  CQkTracker* GetTracker(CQkCmdItem* entry) override;
  int ReservedQueryA() override;
  int ReservedQueryB() override;
  // Order 0 newest first, 1 oldest first, with the sheet's updating held;
  // gives the restored updating state.
  int ForEachSelected(int order, QkItemVisitFn visit, void* context) override;
  int ForEachHighlighted(int order, QkHighlightVisitFn visit, int16_t first, int16_t second) override;
  int Highlight(CQkCmdItem* entry) override;
  int Unhighlight(CQkCmdItem* entry) override;
  int ClearHighlights() override;
  int ShowHandles() override;
  int HideHandles() override;
  int AreHandlesShown() override;
  int OnButtonDown(uint32_t flags, POINT* point) override;
  int OnButtonUp(uint32_t flags, POINT point) override;
  int OnDoubleClick(uint32_t flags, POINT point) override;
  int OnRightButtonDown(uint32_t flags, POINT* point) override;
  void ReservedHandlerA() override;
  void ReservedHandlerB() override;
  int OnMouseMove(uint32_t flags, POINT point) override;
  int FillClipboardData(COleDataSource* dataSource, CQkGraphObject* object) override;
  CQkObject* CreateContainerItem() override;
  int InsertOleObject() override;
  // The object in a new "Overlay" on the sheet, a quarter across the view
  // and halfway down, 2 by 2 inches or (check 0) the object's extent, and
  // selected on request. 1 when placed. Objects of other programs cannot be
  // inserted here: InsertOleObject reports so and answers 0.
  int InsertOverlay(CQkGraphObject* object, int16_t select, int16_t check) override;

  CQkDrawingSurface* GetSheetSurface() override;
  void SetPassSurface(CQkDrawingSurface* surface) override;
  CQkConverter* GetConverter() override;
  void SetConverter(CQkConverter* converter) override;
  void SetSnapGrid(const SIZE* steps) override;
  void SnapPoint(POINT* point) override;
  CQkCmdItem* GetSelectedAncestor(CQkCmdItem* entry) override;
  int DeleteSelection() override;

  virtual void ReservedOperationA();
  // The sheet's update switch; gives its previous state, 1 without a sheet.
  virtual int SetSheetUpdating(int on);
  virtual int CanRedrawSheet();  // the sheet's readiness, 1 without a sheet
  virtual int InvalidateTracker(CQkCmdItem* tracker);
  virtual int SelectAll();
  virtual CQkTracker* GetSelectionEntry(int index);
  virtual int IsSelected(CQkCmdItem* entry);
  virtual int SetTool(CQkObject* tool, uint16_t id);
  virtual int GetToolId();
  // Asks the object's attribute 3, then applies the value to it as that
  // attribute; the apply's answer.
  virtual int ApplyObjectValue(CQkCmdObject* object, int32_t value);
  virtual int SetMouseState(int state);
  virtual int BringForward();
  virtual int BringToFront();
  virtual int SendBackward();
  virtual int SendToBack();
  // Arranging the selection: codes 1 left, 2 right, 3 centre, plus 4 top,
  // 8 bottom, 12 middle; directions 1 vertical, 2 horizontal.
  virtual int AlignSelection(int16_t code);
  virtual int DistributeSelection(int16_t direction);
  virtual int SelectTool(uint16_t id);
  virtual int ApplyToSelection(CQkObject* command);
  virtual int QueryCommonValue(CQkObject* command);
  virtual int NotifySelection();
  virtual int ActivateTool();
  virtual int PlaceObjectAt(CQkGraphObject* object, const POINT* device, int32_t first, int32_t second);
  virtual int GetObjectPosition(CQkCmdItem* item, POINT* device, CQkDrawingSurface* surface);
  virtual CQkItemProxy* GetItemProxy();  // null without a view
  virtual CGraphView* GetView();
  virtual void ReservedOperationB();
  virtual int CacheMetafilePicture(COleDataSource* dataSource, CQkGraphObject* object);
  virtual int RenderToDC(CDC* dc, SIZE* size);
  virtual int RenderForPrint(CDC* dc, CQkObject* printInfo);
  virtual void ReservedOperationC();
  virtual int CopySheetToClipboard();
  virtual int ExportThroughMetafile(const char* path, int16_t format);
  virtual int IsRenderJobPending();
  virtual int CancelRenderJob();
  virtual int RenderToSurface(CQkDrawingSurface* surface);
  virtual int RunRenderJob();
  // The union of the bounds drawn by the last region pass; the valid flag.
  virtual int GetDrawnBounds(QkRect* bounds);
  virtual int GetAuxBounds(QkRect* bounds);
  // Gives the surface the sheet's colours, faces, text scale, script offset
  // and unit length, and takes the page colour and include-page flag.
  virtual void ApplySheetAttributes(CQkDrawingSurface* surface);
  // The page colour, its index and the include-page flag; gives the flag.
  virtual int GetPageColor(COLORREF* color, int16_t* index, int16_t* includePage);

  // The redraw loop and its switches.
  // Posts the loop unless it is scheduled already; non-zero when it is.
  int ScheduleRedraw();
  void CancelRedraw();  // the loop stops and the queue is dropped
  int SetAutoRedraw(int on);
  int GetAutoRedraw();  // 1 while a redraw is requested, else the sheet's 1010
  int SetRedrawPending(int on);
  int GetRedrawPending() const { return redrawRequested_; }
  int SetPartialRedraw(int on);
  int GetPartialRedraw() const { return partialRedraw_; }
  // 1 without a sheet, while invalid or while the sheet has work pending.
  int IsSheetReady();
  // Waits (pumping) until a sheet is attached, then while it is not ready;
  // 0 when a user break ends a wait.
  int ShowFullScreen();

  // The view's side: the display-resolution word, the full-screen delay
  // (ms), busy while the loop runs, activation (nothing to do here), the
  // tool's cursor, and the paint's request for the pending drawing.
  int16_t displayResolution = 0;
  int32_t fullScreenDelay = 0;
  int IsSheetBusy() const { return inLoop_; }
  void OnViewActivated() {}
  void OnViewDeactivated() {}
  int SetToolCursor() { return ActivateTool(); }
  int IsArrowTool() { return GetToolId() == kQkPointerTool; }
  void DrawPending() { ScheduleRedraw(); }

  // Read-only views for the view, probes and tests.
  int GetOutputKind() const { return outputKind_; }
  void SetOutputKind(int16_t kind) { outputKind_ = kind; }
  int IsInvalid() const { return invalid_; }
  int IsInLoop() const { return inLoop_; }
  // The device box of the invalid (mode 0) or feedback region; 0 when it
  // does not exist.
  int GetRegionBox(int mode, RECT* box) const;
  std::vector<CQkGraphObject*> GetRedrawQueue() const;
  CQkOleDropTarget* GetDropTarget() const { return dropTarget_; }
  CQkDrawingSurface* GetPassSurface() const { return passSurface_; }
  static int GetSinkState();
  static CQkObject* GetMessagesSink();

  // The loop's body, with the controller as argument.
  static void RedrawLoop(CQkGraphSheetController* controller);
  // One selected tracker's feedback on the sheet surface (DrawOn under
  // R2_NOTXORPEN); 1, so that a visit goes on.
  static int DrawSelectionFeedback(CQkCmdItem* tracker, void* controller);
  // The handles switch alone, without drawing; gives the previous state.
  int SetHandlesShown(int on);
  // What QueryCommonValue found; the mouse state; the grid steps.
  const CString& GetCommonValue() const { return commonValue_; }
  int GetMouseState() const { return mouseState_; }
  SIZE GetSnapGrid() const { return snapGrid_; }

 private:
  struct RedrawQueue;
  friend int QkInvalidateSheetRect(CQkSheetController* controller, int16_t mode, const QkRect* rect);
  void AddRegion(int16_t mode, HRGN region);
  // Regions added and not yet read are merged pairwise by size, so that
  // many scattered rectangles cost n log n rather than n squared; reading
  // either region merges them in first.
  void FlushRegions();
  std::vector<std::pair<HRGN, int>> pendingRegions_[2];
  bool QueuePass();
  bool RegionPass();
  void DrawFeedback();
  bool TakeSelectionLock();
  void ReleaseSelectionLock(bool taken);
  // Holds the selection lock for a scope when it could be taken, and lets
  // it go on every way out.
  class SelectionLock {
   public:
    explicit SelectionLock(CQkGraphSheetController* owner) : owner_(owner), taken_(owner->TakeSelectionLock()) {}
    ~SelectionLock() { owner_->ReleaseSelectionLock(taken_); }
    SelectionLock(const SelectionLock&) = delete;
    SelectionLock& operator=(const SelectionLock&) = delete;

   private:
    CQkGraphSheetController* owner_;
    bool taken_;
  };
  int ShowFeedback(int on);
  void DrawTrackerOnce(CQkTracker* tracker);
  static void Forget(std::unordered_map<CQkGraphObject*, CQkTracker*>& map, CQkTracker* tracker);
  CQkEditCommand* EditCommandFor(CQkGraphObject* object);
  std::vector<UtlRef<CQkTracker>> SelectedTrackers(int order) const;
  bool HasSelectedAncestor(CQkGraphObject* object) const;
  void DropFromQueue(CQkGraphObject* object);
  static void PageBackgroundStep(CQkObject* controller);
  static int DrawObjectOnScreen(CQkGraphObject* object, void* controller);
  static int RunRedrawTask(void* controller, intptr_t value);
  // Render jobs: the window's own surface, whatever stands in for it; one
  // object of a job's pass; whether the pass draws only the selection.
  CQkDrawingSurface* WindowSurface();
  static int DrawObjectForJob(CQkGraphObject* object, void* controller);
  static int RunRenderJobTask(void* controller, intptr_t value);
  bool JobSelectionOnly();
  // Clipboard copies: the whole sheet's picture; the objects a selection's
  // picture draws, while it is made.
  int CacheSheetPicture(COleDataSource* source);
  std::vector<CQkGraphObject*> pictureList_;
  int16_t pictureFromList_ = 0;

  CQkGraphSheet* sheet_ = nullptr;
  int16_t invalid_ = 0;
  int16_t outputKind_ = kQkOutputExact;
  int16_t inLoop_ = 0;
  CGraphView* view_ = nullptr;
  CQkDCSurface* sheetSurface_ = nullptr;
  CQkDrawingSurface* passSurface_ = nullptr;
  HRGN passRegion_ = 0;  // the region pass's clip while it draws the objects
  // Its box in sheet units, a few pixels larger: lowest x, y, then highest.
  int32_t passReach_[4] = {0, 0, 0, 0};
  CQkConverter* converter_ = nullptr;
  CDC windowDC_;
  CDC* windowDCPointer_ = nullptr;
  CQkObject* currentTool_ = nullptr;
  CQkDeferredCall* renderJob_ = nullptr;
  CQkDrawingSurface* jobSurface_ = nullptr;
  QkRect jobBounds_{0, 0, 0, 0};
  int16_t jobStandsIn_ = 0;  // the job surface answers GetSheetSurface
  int16_t wholeSheetCopy_ = 0;  // set while the whole sheet goes to the clipboard
  std::unordered_map<CQkGraphObject*, CQkDrawer*> drawers_;  // a reference to each drawer
  std::unordered_map<CQkGraphObject*, CQkTracker*> selected_;
  std::unordered_map<CQkGraphObject*, CQkTracker*> highlighted_;
  CQkList selection_{10};   // oldest first
  CQkList highlights_{10};  // oldest first
  POINT buttonDown_{0, 0};
  int16_t mouseState_ = 0;
  int16_t feedbackShown_ = 0;
  SIZE snapGrid_{0, 0};
  COLORREF pageColor_ = 0;
  int16_t pageColorIndex_ = 0;
  int16_t includePage_ = 0;
  UtlLockToken selectionLock_ = 0;
  CQkDeferredCall* redrawTask_ = nullptr;
  RedrawQueue* redrawQueue_ = nullptr;
  CQkGdiObject* invalidRegion_ = nullptr;
  CQkGdiObject* feedbackRegion_ = nullptr;
  CQkObject* toolHandler_ = nullptr;  // not counted
  CQkObject* commandObject_ = nullptr;
  CString commonValue_;
  int16_t commonValueFound_ = 0;
  int16_t drawnBoundsValid_ = 0;
  QkRect drawnBounds_{0, 0, 0, 0};
  int16_t auxBoundsValid_ = 0;
  QkRect auxBounds_{0, 0, 0, 0};
  CQkOleDropTarget* dropTarget_ = nullptr;
  int16_t autoRedraw_ = 1;
  int16_t partialRedraw_ = 1;
  int16_t redrawRequested_ = 0;
  uint16_t toolId_ = kQkPointerTool;
  bool wokenWhileRunning_ = false;  // scheduled while the loop ran
};

// ---------------------------------------------------------------- length units
// Lengths in an object's graph units to sheet units (1/455 inch) and back,
// through the object's unit object (attribute 1859). The conversions toward
// graph units all fill one static float and give its address, which the
// next such call overwrites.
int16_t QkLengthToSheet(CQkGraphObject* object, float length);
float* QkLengthFromSheet(CQkGraphObject* object, int16_t length);
int16_t QkUnitLengthToSheet(CQkConverter* units, float length);
float* QkUnitLengthFromSheet(CQkConverter* units, int16_t length);
int16_t QkUnitValueToSheet(const QkUnitsValue& units, float length);
float* QkSheetToUnitValue(const QkUnitsValue& units, int16_t length);

// ---------------------------------------------------------------- the clipboard's storage
// Copied objects go to the clipboard under the private format of the kind
// 0x1000018, as a storage of named streams, all little-endian: "QKST", a
// u16 version 1, a u32 stream count (at most 65536), then each stream as a
// u16 name length (1-64), the name, a u32 data length and the data. Object
// streams "obj0", "obj1" ... hold a u32 tag and the record of the object's
// archive form (CmdStoreRecord); "count" holds a u32, how many there are.
inline constexpr uint32_t kQkClipboardKind = 0x1000018;
std::string QkClipboardFormat();
using QkClipStream = std::pair<std::string, std::vector<BYTE>>;
std::vector<BYTE> QkWriteClipStorage(const std::vector<QkClipStream>& streams);
// Every stream of a storage; false, with none given, when the bytes are not
// exactly one storage. Nothing is read past the data.
bool QkReadClipStorage(const BYTE* data, size_t size, std::vector<QkClipStream>* streams);
// One stream per object that can be stored, numbered from 0 in the order
// given, then the count stream; empty when no object could be stored or
// there are more than 65535 of them.
std::vector<BYTE> QkStoreClipObjects(const std::vector<CQkCmdObject*>& objects, int* stored);
// The stored objects (new, each held once by its entry) in stream order.
// False, with none given and nothing reported, on anything inconsistent: a
// name that is unknown or twice, a count unlike the object streams, an
// unknown class or a record that does not fill its stream exactly.
struct QkClipObject {
  uint32_t tag;
  UtlRef<CQkCmdObject> object;
};
bool QkReadClipObjects(const BYTE* data, size_t size, std::vector<QkClipObject>* objects);
