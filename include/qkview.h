// The graph editor's window side as the sheet controller meets it: the page
// view and the graph view over it, the view's drop target, the item proxy
// and the container item of a sheet's document.
#pragma once

#include <cstdint>

#include "qkcmd.h"
#include "qksheet.h"
#include "qkutl.h"
#include "win/win.h"

// ---------------------------------------------------------------- page views
// A view that shows a page of the sheet in its window.
class CQkPageView {
 public:
  virtual ~CQkPageView() = default;
  // Maps sheet coordinates, 455 per inch with y up, onto the DC: here the
  // page at the device's resolution, its lower-left corner at the client's.
  virtual void SetPageMapping(CDC* dc, int flag);
  // The page in the surface's logical units: here the client area. Non-zero
  // when the four values were given.
  virtual int GetPageExtent(CQkDrawingSurface* surface, int16_t* left, int16_t* top, int16_t* right,
                            int16_t* bottom);
  // Paints the page in its colour; does nothing and answers 1 for a missing
  // or printing DC.
  virtual int DrawPageBackground(CDC* dc);
  virtual void OnPageChanged(CDC* /*dc*/) {}

  HWND GetWindow() const { return window_; }
  void SetPageColor(COLORREF color) { pageColor_ = color; }
  COLORREF GetPageColor() const { return pageColor_; }

 protected:
  explicit CQkPageView(HWND window) : window_(window) {}

 private:
  HWND window_;
  COLORREF pageColor_ = RGB(255, 255, 255);
};

class CGraphView;

// The item the view edits in place; empty here.
class CQkItemProxy : public CQkCmdItem {
 public:
  explicit CQkItemProxy(CGraphView* view) : view_(view) {}
  CGraphView* GetView() const { return view_; }

 private:
  CGraphView* view_;
};

// ---------------------------------------------------------------- the graph view
// A view of a graph sheet: it owns one controller (counted, made with the
// view) and hands it its window and its paints.
class CGraphView : public CQkPageView {
 public:
  CGraphView(HWND window, CQkDocument* document);  // the document is counted
  ~CGraphView() override;
  CGraphView(const CGraphView&) = delete;
  CGraphView& operator=(const CGraphView&) = delete;

  CQkGraphSheetController* GetController() const { return controller_; }
  CQkDocument* GetDocument() const { return document_; }
  CQkItemProxy* GetItemProxy() const { return itemProxy_; }
  void SetItemProxy(CQkItemProxy* proxy);  // counted, replacing the old one

  // The page in the colour the controller gives.
  int DrawPageBackground(CDC* dc) override;
  // The paint message: the update rectangle (device units) goes to the
  // controller's feedback region; drawing comes later, from the loop.
  void OnPaint(const RECT* update);
  // The mouse messages: key flags (MK_SHIFT, MK_CONTROL) and a point in
  // device units, handed to the controller in sheet units with the key
  // state 1 for Shift and 2 for Ctrl.
  void OnLButtonDown(UINT flags, POINT point);
  void OnLButtonUp(UINT flags, POINT point);
  void OnLButtonDblClk(UINT flags, POINT point);
  void OnRButtonDown(UINT flags, POINT point);
  void OnMouseMove(UINT flags, POINT point);

 private:
  POINT ToSheet(POINT device);
  CQkGraphSheetController* controller_;
  CQkDocument* document_;
  CQkItemProxy* itemProxy_ = nullptr;
};

// ---------------------------------------------------------------- OLE
// The view's drop target: its own count, made with the controller and the
// view (neither counted). Drops come with dragging.
class CQkOleDropTarget final : public IDropTarget, public CQkTaskAllocated {
 public:
  CQkOleDropTarget(CQkGraphSheetController* controller, CGraphView* view);
  ULONG AddRef() override;
  ULONG Release() override;
  ULONG ReferenceCount() const { return references_; }
  CQkGraphSheetController* GetController() const { return controller_; }
  CGraphView* GetView() const { return view_; }
  static int LiveCount();  // drop targets not yet freed

 private:
  ~CQkOleDropTarget();
  CQkGraphSheetController* controller_;
  CGraphView* view_;
  ULONG references_ = 0;
};

// The container item of a sheet's document (counted), still empty.
class CQkCntrGraphItem : public CQkObject, public CQkTaskAllocated {
 public:
  explicit CQkCntrGraphItem(CQkDocument* document);
  ~CQkCntrGraphItem() override;
  CQkDocument* GetDocument() const { return document_; }

 private:
  CQkDocument* document_;
};

// Registers "STARTFULLSCREENTIMER" and makes the two clipboard object lists;
// the module's start-up runs it, its exit destroys the lists.
void QkRegisterFullScreenMessage();
UINT QkGetFullScreenMessage();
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
