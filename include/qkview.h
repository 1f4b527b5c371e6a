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
