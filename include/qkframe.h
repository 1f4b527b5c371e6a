// The application framework without a window toolkit: the application object
// and its document templates, documents, frames and views, the active ones,
// how commands and their update handlers route among them, and modal runs.
// The Qt shell maps its windows and menu items onto these objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkutl.h"
#include "win/win.h"

class QToolBar;
class QWidget;

// ---------------------------------------------------------------- command state
// In a command map an entry whose second word is kCmdUpdateEntry is the
// update handler of its id: its value is the CQkCmdUI being updated.
// ExecuteCommand passes such entries by.
inline constexpr uint16_t kCmdUpdateEntry = 1;

// The state of one menu item or button while an update pass asks for it.
class CQkCmdUI {
 public:
  explicit CQkCmdUI(uint16_t id) : id_(id) {}
  virtual ~CQkCmdUI();
  CQkCmdUI(const CQkCmdUI&) = delete;
  CQkCmdUI& operator=(const CQkCmdUI&) = delete;

  uint16_t GetId() const { return id_; }
  void Enable(bool on = true) { enabled_ = on; }
  // 0 unchecked, 1 checked, 2 neither (a mixed selection); others count as 1.
  void SetCheck(int check) {
    check_ = check == 0 || check == 2 ? check : 1;
    hasCheck_ = true;
  }
  // The item's text: "&" before the mnemonic, the shortcut after a tab.
  void SetText(const char* text);
  bool IsEnabled() const { return enabled_; }
  int GetCheck() const { return check_; }
  const std::string& GetText() const { return text_; }
  bool HasText() const { return hasText_; }
  bool HasCheck() const { return hasCheck_; }  // whether SetCheck was ever called
  // Called after the item's update in a pass: the shell shows the state.
  virtual void Apply() {}

 private:
  friend void CmdAddCommandUI(CQkCmdUI* item);
  friend void CmdRemoveCommandUI(CQkCmdUI* item);
  bool listed_ = false;
  uint16_t id_;
  bool enabled_ = false;
  int check_ = 0;
  bool hasText_ = false;
  bool hasCheck_ = false;
  std::string text_;
};

// ---------------------------------------------------------------- documents, views, frames
class CQkView;
class CQkFrameWnd;
class CQkDocTemplate;
void CmdMakeCurrent(CQkFrameWnd* frame);

// A view of a document inside a frame; the document is counted, the frame not.
class CQkView : public CQkCmdTarget {
 public:
  ~CQkView() override;
  CQkDocument* GetDocument() const { return document_; }
  void SetDocument(CQkDocument* document);  // counted; null for none
  CQkFrameWnd* GetParentFrame() const { return frame_; }
  void SetParentFrame(CQkFrameWnd* frame) { frame_ = frame; }
  virtual const CRuntimeClass* GetRuntimeClass() const;
  static const CRuntimeClass runtimeClass;  // "CQkView"

 private:
  CQkDocument* document_ = nullptr;
  CQkFrameWnd* frame_ = nullptr;
};

// A frame window's part of routing: its active view (not counted).
class CQkFrameWnd : public CQkCmdTarget {
 public:
  CQkView* GetActiveView() const { return activeView_; }
  void SetActiveView(CQkView* view) { activeView_ = view; }
  // The active view's document, null without one.
  CQkDocument* GetActiveDocument() const { return activeView_ ? activeView_->GetDocument() : nullptr; }
  // Shows the frame and makes it the active one; shown 0 only activates.
  virtual void ActivateFrame(int /*shown*/) { CmdMakeCurrent(this); }
  // Takes the window down; the frame goes with its last reference.
  virtual void DestroyFrame() {}
  virtual void OnUpdateFrameTitle() {}
  virtual const CRuntimeClass* GetRuntimeClass() const;
  static const CRuntimeClass runtimeClass;  // "CQkFrameWnd"

 private:
  CQkView* activeView_ = nullptr;
};

// A document's frame among the main window's children.
class CQkMDIChildWnd : public CQkFrameWnd {
 public:
  const CRuntimeClass* GetRuntimeClass() const override;
  static const CRuntimeClass runtimeClass;  // "CQkMDIChildWnd"
};

// The frame of a document edited in place.
class CQkInPlaceFrame : public CQkFrameWnd {
 public:
  const CRuntimeClass* GetRuntimeClass() const override;
  static const CRuntimeClass runtimeClass;  // "CQkInPlaceFrame"
};

// The main window: its active child frame (counted), null when none.
class CQkMDIFrameWnd : public CQkFrameWnd {
 public:
  ~CQkMDIFrameWnd() override;
  CQkFrameWnd* GetActiveChild() const { return activeChild_; }
  void SetActiveChild(CQkFrameWnd* frame);
  const CRuntimeClass* GetRuntimeClass() const override;
  static const CRuntimeClass runtimeClass;  // "CQkMDIFrameWnd"

 private:
  CQkFrameWnd* activeChild_ = nullptr;
};

// ---------------------------------------------------------------- templates and the application
// What makes a kind of document: its resource id (menus, strings) and the
// classes of its document, frame and view.
class CQkDocTemplate : public CQkCmdTarget {
 public:
  CQkDocTemplate(uint16_t resourceId, const CRuntimeClass* documentClass, const CRuntimeClass* frameClass,
                 const CRuntimeClass* viewClass);
  uint16_t GetResourceId() const { return resourceId_; }
  const CRuntimeClass* GetDocumentClass() const { return documentClass_; }
  const CRuntimeClass* GetFrameClass() const { return frameClass_; }
  const CRuntimeClass* GetViewClass() const { return viewClass_; }

  // Resources for serving other programs: menus when embedded and when in
  // place, the in-place frame class and an OLE view class (null: none).
  void SetServerInfo(uint16_t embeddedMenu, uint16_t inPlaceMenu, const char* inPlaceFrameClass,
                     const char* viewClass = nullptr);
  void SetContainerInfo(uint16_t inPlaceContainerMenu) { containerMenu_ = inPlaceContainerMenu; }
  uint16_t GetEmbeddedMenu() const { return embeddedMenu_; }
  uint16_t GetInPlaceMenu() const { return inPlaceMenu_; }
  const std::string& GetInPlaceFrameClass() const { return inPlaceFrameClass_; }
  const std::string& GetServerViewClass() const { return serverViewClass_; }
  uint16_t GetContainerMenu() const { return containerMenu_; }

 private:
  uint16_t resourceId_;
  const CRuntimeClass* documentClass_;
  const CRuntimeClass* frameClass_;
  const CRuntimeClass* viewClass_;
  uint16_t embeddedMenu_ = 0;
  uint16_t inPlaceMenu_ = 0;
  uint16_t containerMenu_ = 0;
  std::string inPlaceFrameClass_;
  std::string serverViewClass_;
};

// The application object: its templates (counted, in the order added) and
// its main window (counted).
class CQkWinApp : public CQkCmdTarget {
 public:
  ~CQkWinApp() override;
  void AddDocTemplate(CQkDocTemplate* docTemplate);
  int GetTemplateCount() const { return static_cast<int>(templates_.size()); }
  CQkDocTemplate* GetTemplate(int index) const;  // null out of range
  CQkMDIFrameWnd* GetMainWnd() const { return mainWnd_; }
  void SetMainWnd(CQkMDIFrameWnd* frame);

 private:
  std::vector<CQkDocTemplate*> templates_;
  CQkMDIFrameWnd* mainWnd_ = nullptr;
};

// The modules whose resources and classes the application searches, by
// name, in the order added; a name added again is kept once.
void CmdAddResourceModule(const char* name);
int CmdHasResourceModule(const char* name);

// The process's application object: only the editor makes one.
CQkWinApp* CmdGetApp();  // null when there is none
void CmdSetApp(CQkWinApp* app);  // counted; null for none

// The active child frame of the main window, else the main window itself;
// its active view and that view's document. Null when there is none.
CQkFrameWnd* CmdGetActiveFrame();
CQkView* CmdGetActiveView();
CQkDocument* CmdGetActiveDocument();
// Makes the frame the main window's active child (null: none), so that its
// view and document are the active ones and scripts' current document.
void CmdMakeCurrent(CQkFrameWnd* frame);
// Told after the main window's active child changed (the shell shows that
// frame's menus); gives the previous hook.
using CmdActiveFrameHook = void (*)(CQkFrameWnd* frame);
CmdActiveFrameHook CmdSetActiveFrameHook(CmdActiveFrameHook hook);

// ---------------------------------------------------------------- routing
// The targets a command visits, in order: the active view, its document, the
// active child frame, the main window and the application (null ones left out).
std::vector<CQkCmdTarget*> CmdGetCommandRoute();
// Runs the first handler of the id along the route. Internal errors (already
// reported) and other framework exceptions (shown) end the command there.
// 1 when a handler ran, 0 when none has the id.
int CmdRouteCommand(uint16_t id);
// The id of the command CmdRouteCommand is running; 0 outside one.
uint16_t CmdGetRoutingId();
// Asks the route for the item's state: the first target with an update
// handler for the id runs it; else the first one with a command handler
// enables the item; else it is disabled. 1 when some target has the id.
int CmdUpdateCommandUI(CQkCmdUI* item);
// The handler of the id in the target's map chain, most derived first;
// update is 1 for the update handler. Looked up in a table per map chain.
QkCommandHandler CmdFindRouteHandler(const CQkCmdTarget* target, uint16_t id, int update);

// The items the shell shows, updated in one pass: once per idle turn, before
// a menu opens and when the main window is told to update.
void CmdAddCommandUI(CQkCmdUI* item);  // not counted; its destructor takes it out
void CmdRemoveCommandUI(CQkCmdUI* item);
void CmdRunUpdatePass();

// ---------------------------------------------------------------- modal runs
// A dialog or message box: every modal run goes through QkRunModal, so that
// tests and probes can answer it instead of a user.
struct QkModalRun {
  const char* kind = "dialog";  // "dialog" or "message"
  const char* caption = "";
  const char* text = "";  // a message box's text
  unsigned type = 0;      // a message box's MB_ buttons and icon
  void* dialog = nullptr;  // the toolkit's dialog
  int (*exec)(QkModalRun* run) = nullptr;  // the shell's own run
};
using QkModalDriver = int (*)(QkModalRun* run);
QkModalDriver QkSetModalDriver(QkModalDriver driver);  // gives the previous one; null: the shell's
// The driver's answer, else exec's; -1 when nothing can run it.
int QkRunModal(QkModalRun* run);

// ---------------------------------------------------------------- multi-document templates
// A template that keeps every open document of its kind (counted) and
// makes their frames. Its document string holds new-line separated fields:
// window title, new-document name, filter name, extensions (".qvg;*.grf"),
// registry type and registry name.
class CQkMultiDocTemplate : public CQkDocTemplate {
 public:
  using CQkDocTemplate::CQkDocTemplate;
  ~CQkMultiDocTemplate() override;
  void SetDocString(const char* text);
  // A field of the document string: 0 window title, 1 new name, 2 filter
  // name, 3 extensions, 4 registry type, 5 registry name; "" past the end.
  std::string GetDocString(int field) const;
  // The template's extensions (".qvg", ".grf"), in the string's order.
  std::vector<std::string> GetExtensions() const;

  int GetDocumentCount() const { return static_cast<int>(documents_.size()); }
  CQkDocument* GetDocument(int index) const;  // null out of range
  void AddDocument(CQkDocument* document);     // counted; the document's template becomes this
  void RemoveDocument(CQkDocument* document);

  // How well the template takes the path: 5 when a document of that file is
  // open (the out document), 4 for one of its extensions (case ignored), 1
  // otherwise. Paths compare as canonical paths, exactly.
  virtual int MatchDocType(const char* path, CQkDocument** document);
  virtual int HandlesObject(CQkObject* /*object*/) { return 0; }
  // The open documents.
  virtual int CountDocuments(int32_t first, int32_t second, int flag);
  // Each open document's title: callback(b, title, 0, a), or for the second
  // form callback(a, title, 0, b, c). 0 when the callback stopped the walk.
  using TitleCallback = int (*)(int32_t, const char* title, int kind, int32_t);
  using TitleCallbackEx = int (*)(int32_t, const char* title, int kind, int32_t, int32_t);
  virtual int EnumTitles(TitleCallback callback, int32_t a, int32_t b);
  virtual int EnumTitlesEx(TitleCallbackEx callback, int32_t a, int32_t b, int32_t c);
  // Non-zero, with its frame activated, when a document of that title is
  // open (ASCII case ignored).
  virtual int OpenSheetByName(const char* name, int flag, int x, int y);
  virtual const char* GetTypeDisplayName() { return ""; }
  virtual CQkDocument* OpenSheet(CQkObject* /*sheet*/, int /*visible*/) { return nullptr; }

  // A new document of the template's class (not yet listed), or null.
  virtual CQkDocument* CreateNewDocument();
  // A frame with the template's view over the document, or null.
  virtual CQkFrameWnd* CreateNewFrame(CQkDocument* /*document*/, CQkFrameWnd* /*other*/) { return nullptr; }
  // The views' first update, then the frame shown and activated when visible.
  virtual void InitialUpdateFrame(CQkFrameWnd* frame, CQkDocument* document, int visible);
  // A new, empty document in a frame; null when it could not be made.
  virtual CQkDocument* OpenNewDocument();
  // The file in a document and frame; an open document of it is activated.
  // Null when it could not be read or made.
  virtual CQkDocument* OpenDocumentFile(const char* path, int visible = 1);

 private:
  std::string docString_;
  std::vector<CQkDocument*> documents_;
};

// Where a failed creation reports: message 61700.
void CmdReportCreateFailure();

// ---------------------------------------------------------------- toolbars
// The toolbars of a frame by number; the manager keeps the toolbar
// objects it made. The base knows none.
class CQkToolBar;
class CQkToolBarManager : public CQkObject {
 public:
  ~CQkToolBarManager() override;
  // Makes toolbar number for the owner frame in the parent window; 1 when made.
  virtual int CreateToolBar(int number, CQkFrameWnd* owner, QWidget* parent, void* extra);
  // The bitmap, button table and count of a toolbar; 0 for a toolbar it does not know.
  virtual int GetToolBarInfo(int number, uint16_t* bitmap, const uint16_t** buttons, int* count);
  CQkToolBar* GetToolBar(int number) const;  // null when none
  void RemoveToolBar(int number);

 protected:
  void KeepToolBar(int number, CQkToolBar* toolbar);  // taken over

 private:
  std::vector<std::pair<int, CQkToolBar*>> toolbars_;
};

// A toolbar object and its window (a QToolBar, null until made).
class CQkToolBar {
 public:
  virtual ~CQkToolBar();
  QToolBar* GetWindow() const { return window_; }
  // The window may go with its parent first: the slot then empties itself.
  void SetWindow(QToolBar* window);
  // Where its commands go (a frame's window); 0 for none.
  void SetOwner(HWND owner);
  HWND GetOwner() const { return owner_; }

 private:
  QToolBar* window_ = nullptr;
  HWND owner_ = 0;
};

// The format toolbar: the font-name and font-size combos and the drop
// buttons, whose lists come afresh each time one opens.
class CQkFormatToolBarBase : public CQkToolBar {
 public:
  CQkFormatToolBarBase(uint16_t fontNameId, uint16_t fontSizeId) : fontNameId_(fontNameId), fontSizeId_(fontSizeId) {}
  uint16_t GetFontNameId() const { return fontNameId_; }
  uint16_t GetFontSizeId() const { return fontSizeId_; }
  // The attribute a drop button sets; 0 for none.
  virtual uint16_t GetCommandAttribute(uint16_t /*id*/) { return 0; }
  // 5 a plain text list; others the base's lists of attribute values.
  virtual int16_t GetDropStyle(uint16_t /*id*/) { return 1; }
  // Fills the list for the button and selects the current text's entry; 1.
  // The base offers the value texts of the button's attribute.
  virtual int16_t FillDropList(uint16_t id, class QkListBox* list, const char* current);
  // 0: picking only; others also take a typed entry.
  virtual int16_t GetDropListFlag(uint16_t /*id*/, int32_t /*a*/, int32_t /*b*/) { return 1; }
  // Puts the combos in the font positions (0 and 2) and makes the drop
  // buttons open their lists. 1 when the window is there.
  int BuildControls();
  // A list's entry was picked: the text becomes the format text and the
  // command goes to the owner.
  void PickDropEntry(uint16_t id, const char* text);

 private:
  uint16_t fontNameId_;
  uint16_t fontSizeId_;
};

// The text a format control last gave, read by the command it sent.
const std::string& CmdGetFormatText();
void CmdSetFormatText(const char* text);
