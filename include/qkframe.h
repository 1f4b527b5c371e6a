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
  void SetCheck(int check) { check_ = check == 0 || check == 2 ? check : 1; }
  // The item's text: "&" before the mnemonic, the shortcut after a tab.
  void SetText(const char* text);
  bool IsEnabled() const { return enabled_; }
  int GetCheck() const { return check_; }
  const std::string& GetText() const { return text_; }
  bool HasText() const { return hasText_; }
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
  std::string text_;
};

// ---------------------------------------------------------------- documents, views, frames
class CQkView;
class CQkFrameWnd;
class CQkDocTemplate;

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
