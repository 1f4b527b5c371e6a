// The application framework: the application object, templates, frames and
// views, the active ones, command routing with its per-map tables, the
// update pass and modal runs.
#include <algorithm>
#include <unordered_map>
#include <utility>

#include "qkframe.h"

namespace {

// Holds a counted reference, changed through CmdSetApp. It is null until an application is set, so
// each look-up that starts here tests it first.
CQkWinApp* g_app = nullptr;
// The items are not owned here: an item leaves the list in its own destructor. A slot can be null
// while an update pass is running.
std::vector<CQkCmdUI*> g_items;
// Counts update passes in progress, as a handler may start another pass. While it is above zero,
// no slot may be erased from g_items.
int g_passDepth = 0;
QkModalDriver g_modalDriver = nullptr;
CmdActiveFrameHook g_activeFrameHook = nullptr;

// Puts a counted reference in a slot and lets the former one go. Either side may be null.
template <class T>
void Replace(T*& slot, T* value) {
  // The new reference is taken before the old one is released. When both are the same object with
  // a count of 1, the count goes 1, 2, 1 and the object survives. The slot already has its new
  // value when the release runs.
  if (value) value->AddReference();
  if (T* old = std::exchange(slot, value)) old->ReleaseReference();
}

// A map chain's handlers by id, most derived first. Maps are static, so a
// table made once per most-derived map stays right.
struct RouteHandlers {
  // Either member stays null when no map in the chain gives that kind of handler for the id.
  QkCommandHandler command = nullptr;
  QkCommandHandler update = nullptr;
};
using RouteTable = std::unordered_map<uint16_t, RouteHandlers>;

// Builds the table on the first request for a map and returns the kept one after that. References
// into an unordered_map survive a rehash, so a returned table stays valid when others are added. A
// null map gets an empty table.
const RouteTable& TableOf(const QKCMDMAP* map) {
  static std::unordered_map<const QKCMDMAP*, RouteTable> tables;
  auto found = tables.find(map);
  if (found != tables.end()) return found->second;
  RouteTable& table = tables[map];
  // Walks from the most derived map to its base. The entries of one map end at the first with
  // neither id nor handler.
  for (const QKCMDMAP* m = map; m; m = m->base)
    for (const QKCMDMAP_ENTRY* e = m->entries; e && (e->id || e->handler); ++e) {
      // An entry with an id but no handler is passed over, so a handler for that id further down
      // the chain still counts.
      if (!e->handler) continue;
      RouteHandlers& slot = table[e->id];
      QkCommandHandler& handler = e->zero == kCmdUpdateEntry ? slot.update : slot.command;
      // The first handler found stays. If a derived map and its base both handle command 100, the
      // derived one is kept and the base's is ignored.
      if (!handler) handler = e->handler;
    }
  return table;
}

// The command edge: a failed check was reported where it failed, other
// framework exceptions are shown; either way the command ends and the
// editor goes on.
int RunAtEdge(QkCommandHandler handler, CQkCmdTarget* target, void* value) {
  // Gives the handler's own result, or 0 after a caught exception. The two cases look alike when a
  // handler returns 0, so callers here take "handled" from finding a handler and not from this
  // result.
  try {
    return handler(target, value);
  } catch (const QkInternalError&) {
  } catch (const CQkException& error) {
    UtlShowException(error, kUtlNoPosition, kUtlNoPosition);
  } catch (const std::bad_alloc& error) {
    UtlShowException(error, kUtlNoPosition, kUtlNoPosition);
  }
  return 0;
}

const CRuntimeClass kViewClass = {"CQkView", sizeof(CQkView), 0, nullptr};
const CRuntimeClass kFrameClass = {"CQkFrameWnd", sizeof(CQkFrameWnd), 0, nullptr};

}  // namespace

// ---------------------------------------------------------------- command state

CQkCmdUI::~CQkCmdUI() { CmdRemoveCommandUI(this); }

// Null is stored as empty text. hasText_ is set even then, which keeps "set to nothing" apart from
// "never set".
void CQkCmdUI::SetText(const char* text) {
  text_ = text ? text : "";
  hasText_ = true;
}

// ---------------------------------------------------------------- views and frames

const CRuntimeClass CQkView::runtimeClass = kViewClass;
const CRuntimeClass CQkFrameWnd::runtimeClass = kFrameClass;
// The base link points at the static member that GetRuntimeClass returns, not at kFrameClass, so a
// comparison by address along the chain finds the same object.
const CRuntimeClass CQkMDIChildWnd::runtimeClass = {"CQkMDIChildWnd", sizeof(CQkMDIChildWnd), 0, nullptr,
                                                    &CQkFrameWnd::runtimeClass};
const CRuntimeClass CQkInPlaceFrame::runtimeClass = {"CQkInPlaceFrame", sizeof(CQkInPlaceFrame), 0, nullptr,
                                                     &CQkFrameWnd::runtimeClass};
const CRuntimeClass CQkMDIFrameWnd::runtimeClass = {"CQkMDIFrameWnd", sizeof(CQkMDIFrameWnd), 0, nullptr,
                                                    &CQkFrameWnd::runtimeClass};

CQkView::~CQkView() { SetDocument(nullptr); }
// Holds a counted reference to the document. Passing null releases it, which is how the destructor
// lets go.
void CQkView::SetDocument(CQkDocument* document) { Replace(document_, document); }
const CRuntimeClass* CQkView::GetRuntimeClass() const { return &runtimeClass; }

const CRuntimeClass* CQkFrameWnd::GetRuntimeClass() const { return &runtimeClass; }
const CRuntimeClass* CQkMDIChildWnd::GetRuntimeClass() const { return &runtimeClass; }
const CRuntimeClass* CQkInPlaceFrame::GetRuntimeClass() const { return &runtimeClass; }
const CRuntimeClass* CQkMDIFrameWnd::GetRuntimeClass() const { return &runtimeClass; }

CQkMDIFrameWnd::~CQkMDIFrameWnd() { SetActiveChild(nullptr); }
void CQkMDIFrameWnd::SetActiveChild(CQkFrameWnd* frame) { Replace(activeChild_, frame); }

// ---------------------------------------------------------------- templates and the application

CQkDocTemplate::CQkDocTemplate(uint16_t resourceId, const CRuntimeClass* documentClass,
                               const CRuntimeClass* frameClass, const CRuntimeClass* viewClass)
    : resourceId_(resourceId), documentClass_(documentClass), frameClass_(frameClass), viewClass_(viewClass) {}

// Null class names are stored as empty strings, so the members can be read without a null test.
void CQkDocTemplate::SetServerInfo(uint16_t embeddedMenu, uint16_t inPlaceMenu, const char* inPlaceFrameClass,
                                   const char* viewClass) {
  embeddedMenu_ = embeddedMenu;
  inPlaceMenu_ = inPlaceMenu;
  inPlaceFrameClass_ = inPlaceFrameClass ? inPlaceFrameClass : "";
  serverViewClass_ = viewClass ? viewClass : "";
}

CQkWinApp::~CQkWinApp() {
  SetMainWnd(nullptr);
  // The list is moved out of the member before the releases, so code reached from a release sees
  // an empty list and not one with released entries.
  for (CQkDocTemplate* t : std::exchange(templates_, {})) t->ReleaseReference();
}

// Takes one reference for each call. A template added twice is listed twice, and the destructor
// releases it twice.
void CQkWinApp::AddDocTemplate(CQkDocTemplate* docTemplate) {
  if (!docTemplate) return;
  docTemplate->AddReference();
  templates_.push_back(docTemplate);
}

// An index below 0 or past the end gives null. The pointer comes without an added reference.
CQkDocTemplate* CQkWinApp::GetTemplate(int index) const {
  return index >= 0 && index < GetTemplateCount() ? templates_[static_cast<size_t>(index)] : nullptr;
}

void CQkWinApp::SetMainWnd(CQkMDIFrameWnd* frame) { Replace(mainWnd_, frame); }

namespace {
// Made on first use, so modules can be added before other static objects of the program are set
// up.
std::vector<std::string>& ResourceModules() {
  static std::vector<std::string> modules;
  return modules;
}
}  // namespace

void CmdAddResourceModule(const char* name) {
  if (!name || CmdHasResourceModule(name)) return;
  ResourceModules().emplace_back(name);
}

// Compares the exact characters, unlike the name look-ups of the information model: "Res" and
// "res" are two modules.
int CmdHasResourceModule(const char* name) {
  if (!name) return 0;
  const auto& modules = ResourceModules();
  return std::find(modules.begin(), modules.end(), name) != modules.end() ? 1 : 0;
}

CQkWinApp* CmdGetApp() { return g_app; }
void CmdSetApp(CQkWinApp* app) {
  // The swap comes first because the hook below is chosen from the new g_app. Setting null
  // therefore also removes the refresh hook.
  Replace(g_app, app);
  // Only an application shows menus and tools to bring up to date.
  UtlSetRefreshHook(g_app ? CmdRunUpdatePass : nullptr);
}

// Without an active child the main frame itself is the active frame. Null comes back only when
// there is no application or no main window.
CQkFrameWnd* CmdGetActiveFrame() {
  CQkMDIFrameWnd* main = g_app ? g_app->GetMainWnd() : nullptr;
  if (!main) return nullptr;
  return main->GetActiveChild() ? main->GetActiveChild() : main;
}

CQkView* CmdGetActiveView() {
  CQkFrameWnd* frame = CmdGetActiveFrame();
  return frame ? frame->GetActiveView() : nullptr;
}

CQkDocument* CmdGetActiveDocument() {
  CQkView* view = CmdGetActiveView();
  return view ? view->GetDocument() : nullptr;
}

// A null frame clears the active child, which makes the main frame active again. The hook is told
// on each call, even when the frame is unchanged, but not when there is no main window.
void CmdMakeCurrent(CQkFrameWnd* frame) {
  CQkMDIFrameWnd* main = g_app ? g_app->GetMainWnd() : nullptr;
  if (!main) return;
  main->SetActiveChild(frame);
  if (g_activeFrameHook) g_activeFrameHook(frame);
}

CmdActiveFrameHook CmdSetActiveFrameHook(CmdActiveFrameHook hook) { return std::exchange(g_activeFrameHook, hook); }

// ---------------------------------------------------------------- routing

std::vector<CQkCmdTarget*> CmdGetCommandRoute() {
  std::vector<CQkCmdTarget*> route;
  auto add = [&route](CQkCmdTarget* target) {
    // Empty places and repeats are dropped, so a target is asked once, at its earliest place.
    if (target && std::find(route.begin(), route.end(), target) == route.end()) route.push_back(target);
  };
  CQkMDIFrameWnd* main = g_app ? g_app->GetMainWnd() : nullptr;
  CQkFrameWnd* child = main ? main->GetActiveChild() : nullptr;
  CQkView* view = CmdGetActiveView();
  // The order is the priority: view, document, child frame, main frame, application. The first
  // target with a handler wins, so moving a line changes who answers a command.
  add(view);
  add(view ? view->GetDocument() : nullptr);
  add(child);
  add(main);
  add(g_app);
  return route;
}

// Looks in the target's whole map chain. An id that has only the other kind of handler gives null
// too.
QkCommandHandler CmdFindRouteHandler(const CQkCmdTarget* target, uint16_t id, int update) {
  if (!target) return nullptr;
  const RouteTable& table = TableOf(target->GetCommandMap());
  auto found = table.find(id);
  if (found == table.end()) return nullptr;
  return update ? found->second.update : found->second.command;
}

namespace {

// Asks each target for its update handler and then for its command handler, and stops at the first
// target with either. If the view has only a command handler and the document has an update
// handler for the same id, the view enables the item and the document is not asked.
int UpdateAlong(const std::vector<CQkCmdTarget*>& route, CQkCmdUI* item) {
  for (CQkCmdTarget* target : route) {
    if (QkCommandHandler update = CmdFindRouteHandler(target, item->GetId(), 1)) {
      RunAtEdge(update, target, item);
      return 1;
    }
    if (CmdFindRouteHandler(target, item->GetId(), 0)) {
      item->Enable(true);
      return 1;
    }
  }
  // No target can carry out the command, so the item is greyed.
  item->Enable(false);
  return 0;
}

}  // namespace

namespace {
// The id of the command now running, or 0 when none is.
uint16_t g_routingId = 0;
}  // namespace

int CmdRouteCommand(uint16_t id) {
  for (CQkCmdTarget* target : CmdGetCommandRoute())
    if (QkCommandHandler handler = CmdFindRouteHandler(target, id, 0)) {
      // A handler may route another command. With 10 running and 20 routed inside it, the id reads
      // 20 during the inner handler and 10 again after it.
      const uint16_t outer = std::exchange(g_routingId, id);
      RunAtEdge(handler, target, nullptr);
      g_routingId = outer;
      // Says that a handler was found, not that it succeeded.
      return 1;
    }
  return 0;
}

uint16_t CmdGetRoutingId() { return g_routingId; }

// Sets the state of one item but does not call Apply, which the full pass does.
int CmdUpdateCommandUI(CQkCmdUI* item) { return item ? UpdateAlong(CmdGetCommandRoute(), item) : 0; }

// The listed_ flag stands for presence in g_items, so adding an item twice lists it once.
void CmdAddCommandUI(CQkCmdUI* item) {
  if (!item || item->listed_) return;
  item->listed_ = true;
  g_items.push_back(item);
}

void CmdRemoveCommandUI(CQkCmdUI* item) {
  if (!item || !item->listed_) return;
  item->listed_ = false;
  // listed_ was true, so the item is in the list and the result is used without a test for the
  // end.
  auto at = std::find(g_items.begin(), g_items.end(), item);
  // During a pass the slot is emptied, so that the pass's index stays right.
  if (g_passDepth) *at = nullptr;
  else g_items.erase(at);
}

void CmdRunUpdatePass() {
  // The route is the same for every item of one pass; handlers may add or
  // drop items meanwhile, so the list is walked by index.
  std::vector<CQkCmdTarget*> route = CmdGetCommandRoute();
  ++g_passDepth;
  // The size is read anew on each turn, so an item added by a handler is still brought up to date
  // in this pass.
  for (size_t i = 0; i < g_items.size(); ++i) {
    if (CQkCmdUI* item = g_items[i]) {
      UpdateAlong(route, item);
      item->Apply();
    }
  }
  // Only the outermost pass drops the emptied slots. An inner pass that did so would shift the
  // items under the outer pass's index.
  if (--g_passDepth == 0) g_items.erase(std::remove(g_items.begin(), g_items.end(), nullptr), g_items.end());
}

// ---------------------------------------------------------------- modal runs

QkModalDriver QkSetModalDriver(QkModalDriver driver) { return std::exchange(g_modalDriver, driver); }

// A driver, when set, takes the whole run and exec is not called. Without a driver, a run that has
// no exec gives -1, as a null run does.
int QkRunModal(QkModalRun* run) {
  if (!run) return -1;
  if (g_modalDriver) return g_modalDriver(run);
  return run->exec ? run->exec(run) : -1;
}
