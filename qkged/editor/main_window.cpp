// The editor's main window: the Qt shell of the window layer with the
// framework behind it. The window's library items are command items of the
// update pass, and its commands route from the active view.
#include <QAction>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "qkframe.h"
#include "qkged.h"
#include "win/shell.h"
#include "win/window_procs.h"

namespace {

// One menu item's state, shown on its action after each pass.
class CQkActionUI : public CQkCmdUI {
 public:
  explicit CQkActionUI(QAction* action) : CQkCmdUI(WinGetActionId(action)), action_(action) {}
  void Apply() override {
    if (action_) WinApplyActionState(action_, IsEnabled(), GetCheck(), HasText() ? GetText().c_str() : nullptr);
  }

 private:
  QPointer<QAction> action_;
};

std::vector<std::unique_ptr<CQkActionUI>> g_items;

bool IsHostItem(uint16_t id) { return id == kWinIdAppExit || id == kWinIdWindowCascade || id == kWinIdWindowTile; }

// The host's own items keep the state the window gives them.
void TrackItems(QMainWindow* window) {
  g_items.clear();
  int count = WinGetActions(window, nullptr, 0);
  std::vector<QAction*> actions(static_cast<size_t>(count));
  WinGetActions(window, actions.data(), count);
  for (QAction* action : actions) {
    if (IsHostItem(WinGetActionId(action))) continue;
    g_items.push_back(std::make_unique<CQkActionUI>(action));
    CmdAddCommandUI(g_items.back().get());
  }
}

int RouteHook(uint16_t id) { return CmdRouteCommand(id); }

// The main window's handle for messages: commands route, and an idle-update
// message runs an update pass.
class CQkMainWindowProc : public CWinWindow {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
    if (message == WM_IDLEUPDATECMDUI) {
      CmdRunUpdatePass();
      return 0;
    }
    if (message == WM_COMMAND) return CmdRouteCommand(static_cast<uint16_t>(wParam & 0xFFFF));
    return 0;
  }
};
std::unique_ptr<CQkMainWindowProc> g_proc;

// While the editor's window shows messages: errors and notices also open a
// box, warnings go to the status bar, progress captions too.
QMainWindow* g_messageWindow = nullptr;
UtlSinkBinding g_previousSink;
UtlProgressHook g_previousProgress = nullptr;

int RunMessageBox(QkModalRun* run) {
  return WinMessageBox(static_cast<QMainWindow*>(run->dialog), run->caption, run->text, run->type);
}

void EditorSink(const UtlMessage& message, void*) {
  if (g_previousSink.sink) g_previousSink.sink(message, g_previousSink.data);
  if (!g_messageWindow) return;
  bool notice = message.number == 10246 || message.number == 275;
  if (message.severity == UtlSeverity::Warning && !notice) {
    WinShowStatusText(g_messageWindow, message.text.c_str());
    return;
  }
  QkModalRun run;
  run.kind = "message";
  run.caption = "quva";
  run.text = message.text.c_str();
  run.type = notice ? 0x40u : 0x10u;  // MB_ICONINFORMATION, MB_ICONERROR
  run.dialog = g_messageWindow;
  run.exec = RunMessageBox;
  QkRunModal(&run);
}

void EditorProgress(const char* caption, bool show) {
  if (g_previousProgress) g_previousProgress(caption, show);
  if (g_messageWindow) WinShowStatusText(g_messageWindow, show ? caption : "");
}

}  // namespace

void QkAttachEditorMessages(QMainWindow* window) {
  if (!window || g_messageWindow) return;
  g_messageWindow = window;
  g_previousSink = UtlSetMessageSink(EditorSink, nullptr);
  g_previousProgress = UtlSetProgressHook(EditorProgress);
}

int QkRunDialog(QDialog* dialog) {
  if (!dialog) return -1;
  std::string caption = dialog->windowTitle().toStdString();
  QkModalRun run;
  run.caption = caption.c_str();
  run.dialog = dialog;
  run.exec = [](QkModalRun* self) { return static_cast<QDialog*>(self->dialog)->exec(); };
  return QkRunModal(&run);
}

void QkDetachEditorMessages() {
  if (!g_messageWindow) return;
  g_messageWindow = nullptr;
  UtlSetMessageSink(g_previousSink.sink, g_previousSink.data);
  UtlSetProgressHook(g_previousProgress);
}

namespace {

QMainWindow* g_window = nullptr;  // the editor's window, while there is one

// A graph-sheet frame brings its template's menus; no such frame, the host's.
void ShowFrameMenus(CQkFrameWnd* frame) {
  if (!g_window) return;
  const CRuntimeClass* kind = frame ? frame->GetRuntimeClass() : nullptr;
  QkShowEditorMenus(g_window, kind && kind->IsDerivedFrom(QkGetGedFrameClass()) ? 2100 : 0);
}

}  // namespace

HWND QkGetEditorMainHwnd() { return g_proc ? g_proc->GetSafeHwnd() : 0; }

QMainWindow* QkCreateEditorWindow() {
  CQkWinApp* app = CmdGetApp();
  if (!app) return nullptr;
  WinSetShellHooks(RouteHook, CmdRunUpdatePass);
  QMainWindow* window = WinCreateMainWindow();
  app->SetMainWnd(UtlRef<CQkMDIFrameWnd>(new CQkMDIFrameWnd).get());
  g_window = window;
  CmdSetActiveFrameHook(ShowFrameMenus);
  g_proc = std::make_unique<CQkMainWindowProc>();
  g_proc->Create(1, 1);
  TrackItems(window);
  return window;
}

int QkShowEditorMenus(QMainWindow* window, uint16_t resourceId) {
  int shown = WinShowMenuTable(window, resourceId);
  if (shown) TrackItems(window);
  return shown;
}

void QkDestroyEditorWindow(QMainWindow* window) {
  if (g_messageWindow == window) QkDetachEditorMessages();
  g_items.clear();
  g_proc.reset();
  if (g_window == window) {
    g_window = nullptr;
    CmdSetActiveFrameHook(nullptr);
  }
  WinSetShellHooks(nullptr, nullptr);
  if (CQkWinApp* app = CmdGetApp()) app->SetMainWnd(nullptr);
  WinDestroyMainWindow(window);
}

int QkRunEditorShell(int argc, char** argv, const char* const* files, int count) {
  WinEnsureWidgetApplication(argc, argv);
  QMainWindow* window = QkCreateEditorWindow();
  if (!window) return 1;
  // Graph-sheet documents open through their template's frames and views,
  // which come later: a file given now is only named.
  for (int i = 0; i < count; ++i)
    if (files && files[i])
      UtlReportMessage(10246, std::string("opening \"") + files[i] + "\" in the editor is not available yet",
                       kUtlNoPosition, kUtlNoPosition);
  QkAttachEditorMessages(window);
  WinShowMainWindow(window, 800, 600);
  int result = WinRunEventLoop();
  QkDestroyEditorWindow(window);
  return result;
}
