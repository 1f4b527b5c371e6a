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
#include "qkgedframes.h"
#include "qkproj.h"
#include "qkview.h"
#include "editor_internal.h"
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
    // The palettes' buttons speak to the active graph view.
    if (message == WM_COMMAND && (wParam >> 16) == 28002) {
      palettes.OnPaletteCommand(wParam);
      return 1;
    }
    if (message == WM_COMMAND) return CmdRouteCommand(static_cast<uint16_t>(wParam & 0xFFFF));
    return 0;
  }
  // In normal editing the main window owns the palettes.
  CQkPaletteSet palettes;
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

// ---------------------------------------------------------------- the main frame's commands
// File, View and help commands of the main window: graph sheets open, save
// and close through their template; the palettes are the main window's.
CQkDocument* ActiveDocument() { return CmdGetActiveDocument(); }

int OnFileNew(CQkCmdTarget*, void*) {
  if (CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate()) docTemplate->OpenNewDocument();
  return 1;
}

int OnFileOpen(CQkCmdTarget*, void*) {
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  if (!docTemplate) return 1;
  for (const std::string& path : QkAskOpenPaths()) docTemplate->OpenDocumentFile(path.c_str());
  return 1;
}

int OnFileSave(CQkCmdTarget*, void*) {
  if (CQkDocument* document = ActiveDocument())
    document->DoSave(document->GetPathName().empty() ? nullptr : document->GetPathName().c_str());
  return 1;
}

int OnFileSaveAs(CQkCmdTarget*, void*) {
  if (CQkDocument* document = ActiveDocument()) document->DoSave(nullptr);
  return 1;
}

int OnFileClose(CQkCmdTarget*, void*) {
  if (auto* frame = dynamic_cast<CWinWindow*>(CmdGetActiveFrame())) SendMessage(frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
  return 1;
}

int OnUpdateHasDocument(CQkCmdTarget*, void* value) {
  static_cast<CQkCmdUI*>(value)->Enable(ActiveDocument() != nullptr);
  return 1;
}

// The same toggling and tables as the in-place frame's.
int TogglePalette(uint16_t command) {
  if (g_proc) g_proc->palettes.TogglePalette(command);
  return 1;
}
int OnTogglePlotPalette(CQkCmdTarget*, void*) { return TogglePalette(kWinIdPlotPalette); }
int OnToggle3DPalette(CQkCmdTarget*, void*) { return TogglePalette(kWinId3DPalette); }
int OnToggleSymbolPalette(CQkCmdTarget*, void*) { return TogglePalette(kWinIdSymbolPalette); }
int OnUpdatePalette(CQkCmdTarget*, void* value) {
  auto* item = static_cast<CQkCmdUI*>(value);
  WinPalette* palette = g_proc ? g_proc->palettes.GetPalette(item->GetId()) : nullptr;
  item->Enable(true);
  item->SetCheck(UtlIsPaletteVisible(palette));
  return 1;
}

// There are no help files.
int OnHelp(CQkCmdTarget*, void*) { return 1; }
int OnUpdateHelp(CQkCmdTarget*, void* value) {
  static_cast<CQkCmdUI*>(value)->Enable(false);
  return 1;
}

const QKCMDMAP_ENTRY kMainEntries[] = {
    {kWinIdFileNew, 0, OnFileNew},
    {kWinIdFileOpen, 0, OnFileOpen},
    {kWinIdFileSave, 0, OnFileSave},
    {kWinIdFileSave, kCmdUpdateEntry, OnUpdateHasDocument},
    {kWinIdFileSaveAs, 0, OnFileSaveAs},
    {kWinIdFileSaveAs, kCmdUpdateEntry, OnUpdateHasDocument},
    {kWinIdFileClose, 0, OnFileClose},
    {kWinIdFileClose, kCmdUpdateEntry, OnUpdateHasDocument},
    {kWinIdPlotPalette, 0, OnTogglePlotPalette},
    {kWinIdPlotPalette, kCmdUpdateEntry, OnUpdatePalette},
    {kWinId3DPalette, 0, OnToggle3DPalette},
    {kWinId3DPalette, kCmdUpdateEntry, OnUpdatePalette},
    {kWinIdSymbolPalette, 0, OnToggleSymbolPalette},
    {kWinIdSymbolPalette, kCmdUpdateEntry, OnUpdatePalette},
    {57666, 0, OnHelp},  {57666, kCmdUpdateEntry, OnUpdateHelp},
    {57667, 0, OnHelp},  {57667, kCmdUpdateEntry, OnUpdateHelp},
    {57668, 0, OnHelp},  {57668, kCmdUpdateEntry, OnUpdateHelp},
    {57669, 0, OnHelp},  {57669, kCmdUpdateEntry, OnUpdateHelp},
    {57670, 0, OnHelp},  {57670, kCmdUpdateEntry, OnUpdateHelp},
    {0, 0, nullptr},
};

class CQkEditorMainFrame : public CQkMDIFrameWnd {
 public:
  const QKCMDMAP* GetCommandMap() const override { return &commandMap; }
  static const QKCMDMAP commandMap;
};
const QKCMDMAP CQkEditorMainFrame::commandMap = {&CQkCmdTarget::commandMap, kMainEntries};

// The Window menu's closed sheets: their list titles, and one opened by its title.
int ListClosedSheets(std::vector<std::string>* texts) {
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  if (!docTemplate || !ProjGetCurrentProject()) return 0;
  static std::vector<std::string>* target = nullptr;
  target = texts;
  docTemplate->EnumTitles(
      [](int32_t, const char* title, int kind, int32_t) {
        if (kind == 1) target->emplace_back(title);
        return 1;
      },
      0, 0);
  return 1;
}

void OpenClosedSheet(const char* title) { QkOpenClosedSheet(title); }

// A graph-sheet frame brings its template's menus; no such frame, the host's.
void ShowFrameMenus(CQkFrameWnd* frame) {
  if (!g_window) return;
  const CRuntimeClass* kind = frame ? frame->GetRuntimeClass() : nullptr;
  QkShowEditorMenus(g_window, kind && kind->IsDerivedFrom(QkGetGedFrameClass()) ? 2100 : 0);
}

}  // namespace

QMainWindow* QkGetEditorWindow() { return g_window; }

CQkPaletteSet* QkGetMainPalettes() { return g_proc ? &g_proc->palettes : nullptr; }

HWND QkGetEditorMainHwnd() { return g_proc ? g_proc->GetSafeHwnd() : 0; }

QMainWindow* QkCreateEditorWindow() {
  CQkWinApp* app = CmdGetApp();
  if (!app) return nullptr;
  WinSetShellHooks(RouteHook, CmdRunUpdatePass);
  QMainWindow* window = WinCreateMainWindow();
  app->SetMainWnd(UtlRef<CQkMDIFrameWnd>(new CQkEditorMainFrame).get());
  WinSetWindowEntriesHooks(ListClosedSheets, OpenClosedSheet);
  g_window = window;
  CmdSetActiveFrameHook(ShowFrameMenus);
  g_proc = std::make_unique<CQkMainWindowProc>();
  g_proc->Create(1, 1);
  g_proc->palettes.SetOwner(g_proc->GetSafeHwnd());
  TrackItems(window);
  QkAddFullScreenKey(window);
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
  QkFreeFullScreen();
  WinSetWindowEntriesHooks(nullptr, nullptr);
  QkCloseAllDocuments();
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
  // One current project for the session: new and opened sheets join it.
  if (!ProjGetCurrentProject()) ProjSetCurrentProject(new CQkProject);
  // Before messages open boxes: a file that cannot be read is reported
  // where the host reports, and the rest still open.
  QkOpenEditorFiles(files, count);
  QkAttachEditorMessages(window);
  WinShowMainWindow(window, 800, 600);
  int result = WinRunEventLoop();
  QkDestroyEditorWindow(window);
  return result;
}
