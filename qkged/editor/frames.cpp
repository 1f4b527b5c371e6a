// The graph-sheet frames: the MDI frame with toolbar 2 above the view, the
// in-place frame with its palettes, the toolbar manager, the format
// toolbar's lists and the palettes' placing.
#include <QAbstractScrollArea>
#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor_internal.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "win/paint.h"
#include "win/shell.h"

namespace {

// ---------------------------------------------------------------- tables

constexpr uint16_t kToolBar2[21] = {0, 0, 0, 0, 0, 41302, 41303, 41304, 0, 42238, 42237,
                                    0, 41307, 41318, 41308, 41309, 41310, 0, 41311, 0, 41314};

// This and the next two tables are handed on as bare pointers, so the counts 39, 21 and 32 in
// kPalettes have to change with them.
constexpr uint16_t kPlotButtons[39] = {
    28050, 28051, 28052, 28053, 28054, 28055, 28056, 28057, 28058, 28059, 28060, 28061, 28062,
    28063, 28064, 28065, 28066, 28067, 28068, 28153, 28069, 28070, 28071, 28072, 28151, 28156,
    28154, 28155, 28150, 28073, 28157, 28152, 28159, 28074, 28075, 28076, 28077, 28078, 28079};
constexpr uint16_t k3DButtons[21] = {28105, 28100, 28111, 28110, 28101, 28112, 28113, 28102, 28103, 28114, 28107,
                                     28108, 28106, 28104, 28109, 28115, 28116, 28117, 28118, 28119, 28120};
constexpr uint16_t kSymbolButtons[32] = {41250, 41256, 41200, 41208, 41262, 41252, 41201, 41209, 41251, 41254, 41204,
                                         41212, 41255, 41261, 41203, 41211, 41260, 41266, 41202, 41210, 41257, 41263,
                                         41206, 41214, 41258, 41264, 41205, 41213, 41259, 41265, 41207, 41215};
// A palette's position here is also its index in CQkPaletteSet's palettes_ and items_, and the
// loops over it use a fixed 3.
constexpr QkPaletteInfo kPalettes[3] = {
    {41007, 107, kPlotButtons, 39, 3},
    {41008, 104, k3DButtons, 21, 3},
    {41314, 109, kSymbolButtons, 32, 4},
};

// FillDropList adds these in this order, and the chosen text is matched against them as a whole.
constexpr const char* kLineWeights[13] = {"Hairline", "1/4", "1/3", "1/2", "1", "2", "3",
                                          "4",        "5",   "6",   "8",   "10", "12"};

// A failure to be simulated once: QkSetFailNext sets it, and the first TakeFailure asking for the
// same kind uses it up.
QkFailNext g_failNext = QkFailNext::kNone;

// A question about another kind leaves the pending failure in place for the step it was meant for.
bool TakeFailure(QkFailNext what) {
  if (g_failNext != what) return false;
  g_failNext = QkFailNext::kNone;
  return true;
}

int PaletteIndex(uint16_t command) {
  for (int i = 0; i < 3; ++i)
    if (kPalettes[i].command == command) return i;
  return -1;
}

// A palette button's state, shown on its action after each pass.
class CQkButtonUI : public CQkCmdUI {
 public:
  explicit CQkButtonUI(QAction* action) : CQkCmdUI(WinGetActionId(action)), action_(action) {}
  void Apply() override { WinApplyActionState(action_, IsEnabled(), GetCheck(), nullptr); }

 private:
  QAction* action_;  // the palette's; the item goes before the palette
};

// The answer to an object query, installed by QkInstallObjectQuery: the object's icon id, or 0 for
// null or anything that isn't a graph object.
int16_t AskIconId(CQkObject* object, int, int) {
  auto* graphObject = dynamic_cast<CQkGraphObject*>(object);
  return graphObject ? static_cast<int16_t>(graphObject->GetIconId(0)) : 0;
}

}  // namespace

// ---------------------------------------------------------------- the format toolbar

uint16_t CQkFormatToolBar::GetCommandAttribute(uint16_t id) {
  switch (id) {
    case 41307: return 1061;
    case 41308: return 1062;
    case 41309: return 1331;
    case 41310: return 1332;
    case 41318: return 1330;
    default: return CQkFormatToolBarBase::GetCommandAttribute(id);
  }
}

int16_t CQkFormatToolBar::GetDropStyle(uint16_t id) {
  return id == kQkLineWeightButton ? 5 : CQkFormatToolBarBase::GetDropStyle(id);
}

int16_t CQkFormatToolBar::GetDropListFlag(uint16_t id, int32_t a, int32_t b) {
  return id == kQkLineWeightButton ? 0 : CQkFormatToolBarBase::GetDropListFlag(id, a, b);
}

// Adds the weights and then selects the one equal to current, if there is one. Other buttons'
// lists come from the base class. The result is 1 even when nothing gets selected.
int16_t CQkFormatToolBar::FillDropList(uint16_t id, QkListBox* list, const char* current) {
  if (id != kQkLineWeightButton) return CQkFormatToolBarBase::FillDropList(id, list, current);
  if (!list) return 1;
  for (const char* weight : kLineWeights) list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(weight));
  if (!current) return 1;
  LRESULT count = list->SendMessage(LB_GETCOUNT, 0, 0);
  // A negative count is the list box's error value, and there is nothing to search then.
  if (count < 0) return 1;
  // The prefix search wraps to the top: an answer not past the last one
  // found means every candidate has been seen.
  LRESULT start = -1;
  for (;;) {
    // The search finds prefixes, so its hits must be checked in full. For "1" in a list that was
    // empty before, it stops at "1/4", "1/3" and "1/2" before it reaches "1" at index 4, which is
    // selected.
    LRESULT found = list->SendMessage(LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(current));
    if (found <= start || found < 0 || found >= count) break;
    LRESULT length = list->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(found), 0);
    // One byte more than the length, for the terminator that LB_GETTEXT writes. The lower bound of
    // 0 covers an error value as length.
    std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    list->SendMessage(LB_GETTEXT, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(text.data()));
    if (strcasecmp(text.c_str(), current) == 0) {
      list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(found), 0);
      break;
    }
    start = found;
  }
  return 1;
}

// ---------------------------------------------------------------- the toolbar manager

int CQkGedToolBarManager::GetToolBarInfo(int number, uint16_t* bitmap, const uint16_t** buttons, int* count) {
  if (number != 2) return CQkToolBarManager::GetToolBarInfo(number, bitmap, buttons, count);
  if (bitmap) *bitmap = 28002;
  if (buttons) *buttons = kToolBar2;
  // Has to match the length of kToolBar2, which is passed on without its size.
  if (count) *count = 21;
  return 1;
}

// Builds toolbar 2 as a CQkFormatToolBar, replacing one that exists; other numbers go to the base
// class. Returns 0 if the window, its bitmap or its buttons can't be made, and then no toolbar 2
// remains in the manager.
int CQkGedToolBarManager::CreateToolBar(int number, CQkFrameWnd* owner, QWidget* parent, void* extra) {
  uint16_t bitmap = 0;
  const uint16_t* buttons = nullptr;
  int count = 0;
  if (number != 2 || !GetToolBarInfo(number, &bitmap, &buttons, &count))
    return CQkToolBarManager::CreateToolBar(number, owner, parent, extra);
  RemoveToolBar(number);
  auto* toolbar = new CQkFormatToolBar;
  // Registered before it has a window, so each failure below can undo the work with the same
  // RemoveToolBar call.
  KeepToolBar(number, toolbar);
  // A simulated failure gives the same null as a real one and so runs through the same cleanup.
  QToolBar* window = TakeFailure(QkFailNext::kToolBar) ? nullptr
                                                        : UtlCreateToolBar(parent, kQkToolBarStyle, kQkToolBarChildId);
  if (!window) {
    RemoveToolBar(number);
    return 0;
  }
  toolbar->SetWindow(window);
  if (!UtlLoadToolBarBitmap(window, bitmap) || !WinSetToolBarButtons(window, buttons, count)) {
    RemoveToolBar(number);
    return 0;
  }
  // Runs after the buttons are in place and before the toolbar learns its owner.
  toolbar->BuildControls();
  auto* frameWindow = dynamic_cast<CWinWindow*>(owner);
  // The owner is a frame, which may or may not also be a window; without one the handle is 0.
  toolbar->SetOwner(frameWindow ? frameWindow->GetSafeHwnd() : 0);
  window->setObjectName(QStringLiteral("TBAR2"));
  window->setWindowTitle(QStringLiteral("TBAR2"));
  return 1;
}

// ---------------------------------------------------------------- palettes

const QkPaletteInfo* QkFindPalette(uint16_t command) {
  int i = PaletteIndex(command);
  return i < 0 ? nullptr : &kPalettes[i];
}

CQkPaletteSet::~CQkPaletteSet() {
  for (int i = 0; i < 3; ++i) {
    // The items point to the palette's actions, so they go before the palette is destroyed.
    items_[i].clear();
    // The exchange empties the slot before the call, so nothing that runs during the destruction
    // finds the dying palette there.
    if (palettes_[i]) UtlDestroyPalette(std::exchange(palettes_[i], nullptr), kPalettes[i].bitmap);
  }
}

WinPalette* CQkPaletteSet::GetPalette(uint16_t command) const {
  int i = PaletteIndex(command);
  return i < 0 ? nullptr : palettes_[i];
}

// Closes the palette if it is visible and otherwise creates it anew and shows it. Returns -1 for a
// command without a palette, 0 after closing or when creation fails, and otherwise what
// UtlShowPalette gives. The three palettes share one remembered position, paletteX and paletteY.
int CQkPaletteSet::TogglePalette(uint16_t command) {
  int i = PaletteIndex(command);
  if (i < 0) return -1;
  const QkPaletteInfo& info = kPalettes[i];
  int width = info.columns * kWinPaletteButton;
  auto drop = [&] {
    items_[i].clear();
    UtlDestroyPalette(std::exchange(palettes_[i], nullptr), info.bitmap);
  };
  if (palettes_[i]) {
    UtlGetPalettePosition(palettes_[i], &paletteX, &paletteY);
    if (UtlIsPaletteVisible(palettes_[i])) {
      // Opening takes one width off again, so the same palette comes back where it was: with a
      // width of 72, closing at 300 stores 372 and the next opening gives 300.
      paletteX = static_cast<int16_t>(paletteX + width);
      UtlShowPalette(palettes_[i], 0);
      drop();
      return 0;
    }
    // The palette exists but is hidden. It is dropped and made again at the position just read,
    // without a shift.
    drop();
  } else if (paletteX >= 0 && paletteY >= 0) {
    // Places the palette one width to the left of the remembered position, or to the right if that
    // would reach the screen's edge: with a width of 72, 300 gives 228, but 50 would give -22 and
    // so becomes 122.
    int x = paletteX - width;
    paletteX = static_cast<int16_t>(x <= 0 ? paletteX + width : x);
  } else {
    // A negative coordinate means there is no remembered position yet; the palette then starts
    // near the right edge, a third of the way down.
    paletteX = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN) - 100);
    paletteY = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN) / 3);
  }
  palettes_[i] = UtlCreatePalette(owner_, info.bitmap, info.buttons, info.count, info.columns, paletteX, paletteY);
  if (!palettes_[i]) return 0;
  for (QAction* action : WinGetPaletteActions(palettes_[i])) {
    // Each item is allocated on its own, so the pointer given to CmdAddCommandUI stays good while
    // the vector grows.
    items_[i].push_back(std::make_unique<CQkButtonUI>(action));
    CmdAddCommandUI(items_[i].back().get());
  }
  return UtlShowPalette(palettes_[i], 1);
}

// Passes a button press to the active graph view, keeping only the command id from wParam and
// putting 28002 in the high word of lParam. Without a view the press is dropped.
void CQkPaletteSet::OnPaletteCommand(WPARAM wParam) {
  CGraphView* view = QkGetActiveGraphView();
  if (view) SendMessage(view->GetWindow(), WM_COMMAND, wParam & 0xFFFF, MAKELONG(0, 28002));
}

// ---------------------------------------------------------------- the view in a frame

// The framework's view of a frame's graph view: it routes the palette
// buttons' update, which checks the arrow while it is the tool.
class CQkGedViewLink : public CQkView {
 public:
  explicit CQkGedViewLink(CGraphView* view) : view_(view) { SetDocument(view ? view->GetDocument() : nullptr); }
  CGraphView* GetGraphView() const { return view_; }
  const QKCMDMAP* GetCommandMap() const override { return &Map(); }

 private:
  static int UpdateButton(CQkCmdTarget* target, void* value) {
    auto* item = static_cast<CQkCmdUI*>(value);
    CGraphView* view = static_cast<CQkGedViewLink*>(target)->view_;
    // Palette buttons are enabled whatever the view's state; only the pointer tool also gets a
    // check mark, and only when there is a controller to ask.
    item->Enable(true);
    if (item->GetId() == kQkPointerTool && view && view->GetController())
      item->SetCheck(view->GetController()->IsArrowTool());
    return 1;
  }
  // The view's menu commands and their update handlers.
  static int RunCommand(CQkCmdTarget* target, void* value);
  static int UpdateCommand(CQkCmdTarget* target, void* value);
  // Builds the command map on first use: run and update entries for the view commands, then an
  // update entry for each palette button. The vector is static because the map keeps a pointer to
  // its data, so it must not change afterwards.
  static const QKCMDMAP& Map() {
    static std::vector<QKCMDMAP_ENTRY> entries = [] {
      std::vector<QKCMDMAP_ENTRY> made;
      for (const QkViewCommand& command : QkGetViewCommands()) {
        if (command.run) made.push_back({command.id, 0, RunCommand});
        if (command.update) made.push_back({command.id, kCmdUpdateEntry, UpdateCommand});
      }
      for (const QkPaletteInfo& info : kPalettes)
        for (int i = 0; i < info.count; ++i) made.push_back({info.buttons[i], kCmdUpdateEntry, UpdateButton});
      // An entry of zeros ends the table, since the map carries no count.
      made.push_back({0, 0, nullptr});
      return made;
    }();
    // Linked to the base class's map.
    static const QKCMDMAP map = {&CQkCmdTarget::commandMap, entries.data()};
    return map;
  }
  CGraphView* view_;
};

// The command's id is the one routing now.
int CQkGedViewLink::RunCommand(CQkCmdTarget* target, void*) {
  CGraphView* view = static_cast<CQkGedViewLink*>(target)->view_;
  const QkViewCommand* command = view ? QkFindViewCommand(CmdGetRoutingId()) : nullptr;
  if (!command || !command->run) return 1;
  // The update rule first, as a menu shows: it finds the graph or plot the
  // command works on, and a disabled command does not run.
  if (command->update) {
    CQkCmdUI state(command->id);
    // Enabled to begin with, so an update rule only has to act when it wants the command off.
    state.Enable(true);
    command->update(view, &state);
    if (!state.IsEnabled()) return 1;
  }
  command->run(view);
  return 1;
}

int CQkGedViewLink::UpdateCommand(CQkCmdTarget* target, void* value) {
  auto* item = static_cast<CQkCmdUI*>(value);
  CGraphView* view = static_cast<CQkGedViewLink*>(target)->view_;
  const QkViewCommand* command = view ? QkFindViewCommand(item->GetId()) : nullptr;
  // A command without an update rule leaves the item as it came.
  if (command && command->update) command->update(view, item);
  return 1;
}

// Prefers the view behind the active link and returns it even if it is null. If another kind of
// view or none is active, it takes the first view of the active document or, failing that, of the
// current one.
CGraphView* QkGetActiveGraphView() {
  if (auto* link = dynamic_cast<CQkGedViewLink*>(CmdGetActiveView())) return link->GetGraphView();
  CQkDocument* document = CmdGetActiveDocument();
  if (!document) document = CmdGetCurrentDocument();
  std::vector<CGraphView*> views = QkGetDocumentViews(document);
  return views.empty() ? nullptr : views.front();
}

// ---------------------------------------------------------------- the MDI frame

namespace {
// The live frames in order of creation, built on first use. DestroyFrame takes the last one as the
// next active frame.
std::vector<CQkGedFrame*>& FrameList() {
  static std::vector<CQkGedFrame*> frames;
  return frames;
}
// The cast matters: the class has more than one base, and a void pointer loses the adjustment
// between them. Whoever receives it has to turn it back into a CQkFrameWnd pointer.
void* NewGedFrame() { return static_cast<CQkFrameWnd*>(new CQkGedFrame); }
}  // namespace

const CRuntimeClass CQkGedFrame::runtimeClass = {"CQkGedFrame", sizeof(CQkGedFrame), 0, NewGedFrame,
                                                 &CQkMDIChildWnd::runtimeClass};
const CRuntimeClass* CQkGedFrame::GetRuntimeClass() const { return &runtimeClass; }
const std::vector<CQkGedFrame*>& CQkGedFrame::AllFrames() { return FrameList(); }

CQkGedFrame* CQkGedFrame::Make() {
  auto* frame = new CQkGedFrame;
  // A shown frame's life is its window's: it holds itself until DestroyFrame.
  frame->CQkMDIChildWnd::AddReference();
  // Records that this extra reference exists, so DestroyFrame gives it back once. A frame made
  // through NewGedFrame has none.
  frame->held_ = true;
  return frame;
}

// Lays out a container with the toolbar on top; SetView adds the view below it. If the toolbar
// can't be made, the frame is still built, just without one.
CQkGedFrame::CQkGedFrame() : toolbars_(new CQkGedToolBarManager) {
  Create(1, 1);
  container_ = new QWidget;
  layout_ = new QVBoxLayout(container_);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  setWidget(container_);
  // References decide the frame's life, so Qt must not delete it on closing.
  setAttribute(Qt::WA_DeleteOnClose, false);
  toolbars_->CreateToolBar(2, this, container_, nullptr);
  if (CQkToolBar* toolbar = toolbars_->GetToolBar(2)) layout_->addWidget(toolbar->GetWindow());
  FrameList().push_back(this);
}

CQkGedFrame::~CQkGedFrame() {
  auto& frames = FrameList();
  // After DestroyFrame the frame is no longer in the list, and this removes nothing; it matters
  // for a frame that is deleted without that call.
  frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
  ReleaseView();
  SetDocument(nullptr);
}

// Replaces the current view. With owned set, the frame later deletes both view and widget;
// otherwise they go back to the caller unharmed when the view is released.
void CQkGedFrame::SetView(CGraphView* view, QAbstractScrollArea* widget, bool owned) {
  ReleaseView();
  view_ = view;
  widget_ = widget;
  ownsView_ = owned;
  // Kept separately because ReleaseView needs the handle after the view itself is gone.
  viewWindow_ = view ? view->GetWindow() : 0;
  // A view the caller keeps has had its first update already.
  initialUpdated_ = !owned;
  if (widget_) {
    layout_->addWidget(widget_, 1);
    // The edges and title buttons are the frame's; a busy sheet refuses them.
    installEventFilter(this);
  }
  link_ = UtlRef<CQkGedViewLink>(new CQkGedViewLink(view));
  link_->SetParentFrame(this);
  // From here on the framework routes commands to this view through the link.
  SetActiveView(link_.get());
}

void CQkGedFrame::ReleaseView() {
  // The active view is cleared first, so no command is routed to the link while it is taken apart.
  SetActiveView(nullptr);
  link_ = UtlRef<CQkGedViewLink>();
  if (!view_) return;
  if (ownsView_) {
    delete widget_;
    // view_ is cleared before the teardown, so IsViewBusy and WindowProc already see a frame
    // without a view.
    CGraphView* view = std::exchange(view_, nullptr);
    if (CQkGraphSheetController* controller = view->GetController()) {
      // The sheet and the controller both let go before the view is deleted; otherwise they would
      // keep pointers to it.
      if (CQkGraphSheet* sheet = controller->GetSheet()) sheet->DetachController(controller);
      controller->SetView(nullptr);
    }
    delete view;
    DestroyWindow(viewWindow_);
  } else if (widget_) {
    layout_->removeWidget(widget_);
    // Without this the container would still be the widget's parent and would delete it along with
    // itself.
    widget_->setParent(nullptr);
  }
  view_ = nullptr;
  widget_ = nullptr;
  viewWindow_ = 0;
}

void CQkGedFrame::SetDocument(CQkDocument* document) {
  // With the same document there is nothing to do, and releasing first could drop its last
  // reference.
  if (document_ == document) return;
  if (document_) {
    auto& list = document_->frames;
    list.erase(std::remove(list.begin(), list.end(), static_cast<CQkFrameWnd*>(this)), list.end());
    document_->ReleaseReference();
  }
  document_ = document;
  if (document_) {
    document_->AddReference();
    // This list is what OnClose counts to decide whether the last frame of the document is
    // closing.
    document_->frames.push_back(this);
  }
  OnUpdateFrameTitle();
}

void CQkGedFrame::OnUpdateFrameTitle() {
  setWindowTitle(QString::fromStdString(document_ ? document_->GetTitle() : std::string()));
}

// With shown at 0 a hidden frame stays hidden, which is how DestroyFrame activates its successor.
void CQkGedFrame::ActivateFrame(int shown) {
  if (shown && !isVisible()) show();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
  // Keys go to the view, not to the toolbar's combos.
  if (widget_) widget_->setFocus();
  CmdMakeCurrent(this);
}

// Minimizing can change the active window in Qt and in the framework, so both are noted first and
// put back afterwards.
void CQkGedFrame::ShowMinimizedWithoutActivation() {
  CQkFrameWnd* active = CmdGetActiveFrame();
  QMdiSubWindow* before = mdiArea() ? mdiArea()->activeSubWindow() : nullptr;
  showMinimized();
  if (mdiArea() && before) mdiArea()->setActiveSubWindow(before);
  CQkWinApp* app = CmdGetApp();
  CQkFrameWnd* main = app ? app->GetMainWnd() : nullptr;
  // If the main window was the active frame, null is passed, which stands for no current child
  // frame.
  if (CmdGetActiveFrame() != active) CmdMakeCurrent(active == main ? nullptr : active);
}

// Takes the frame out of use and gives up its hold on itself. Steps below can lead back here, so
// the flag lets only the first call through.
void CQkGedFrame::DestroyFrame() {
  if (destroying_) return;
  destroying_ = true;
  auto& frames = FrameList();
  // Leaves the list before a successor is chosen, so the frame can't pick itself, and the
  // activation handler in QkAddFrameToArea ignores it from now on.
  frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
  hide();
  ReleaseView();
  if (CmdGetActiveFrame() == this) {
    CQkGedFrame* next = frames.empty() ? nullptr : frames.back();
    if (next) next->ActivateFrame(0);
    else CmdMakeCurrent(nullptr);
  }
  SetDocument(nullptr);
  // Comes last because it may delete the frame; no member may be touched after it.
  if (std::exchange(held_, false)) CQkMDIChildWnd::ReleaseReference();
}

// A frame without a view or controller counts as not busy.
bool CQkGedFrame::IsViewBusy() const {
  return view_ && view_->GetController() && view_->GetController()->IsSheetBusy();
}

void CQkGedFrame::closeEvent(QCloseEvent* event) {
  // The close box is WM_CLOSE: the document decides, after this event,
  // since the frame may go with it.
  event->ignore();
  PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

void QkAddFrameToArea(CQkGedFrame* frame, QMdiArea* area) {
  if (!frame || !area) return;
  // A frame the user activates becomes the framework's active one.
  if (!area->property("qkFramesFollowed").toBool()) {
    area->setProperty("qkFramesFollowed", true);
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [](QMdiSubWindow* sub) {
      auto* activated = dynamic_cast<CQkGedFrame*>(sub);
      const auto& frames = CQkGedFrame::AllFrames();
      // The list check leaves out frames being destroyed, and the comparison with the active frame
      // ends the circle when ActivateFrame itself caused the signal. Qt sends null when no window
      // is active; the cast passes that on and the test drops it.
      if (activated && std::find(frames.begin(), frames.end(), activated) != frames.end() &&
          CmdGetActiveFrame() != activated && !activated->isMinimized())
        CmdMakeCurrent(activated);
    });
  }
  area->addSubWindow(frame);
}

// Acts only while the sheet is busy and only on mouse presses and double clicks; other events take
// their normal way.
bool CQkGedFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched != this || !IsViewBusy()) return QMdiSubWindow::eventFilter(watched, event);
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
    return QMdiSubWindow::eventFilter(watched, event);
  // A press outside the contents is on an edge or a title button.
  auto* press = static_cast<QMouseEvent*>(event);
  QPoint at = press->position().toPoint();
  if (widget() && widget()->geometry().contains(at)) return false;
  // Above the contents the press counts as HTMAXBUTTON, elsewhere on the border as HTGROWBOX.
  // WindowProc refuses both codes while the view is busy.
  bool title = at.y() < (widget() ? widget()->geometry().top() : 0);
  UINT message = event->type() == QEvent::MouseButtonPress ? WM_NCLBUTTONDOWN : WM_NCLBUTTONDBLCLK;
  // WindowProc answers 0 for a refusal, and returning true here then keeps the press from reaching
  // the window.
  return WindowProc(message, title ? HTMAXBUTTON : HTGROWBOX, 0) == 0;
}

LRESULT CQkGedFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // This number comes from a function call, so it can't be a case label in the switch.
  if (message == QkGetGedMessage(kQkMessageHelpContext)) return HelpContext(wParam, lParam);
  switch (message) {
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
      // Sizing, maximizing and scrolling are refused with 0 while the sheet is busy; eventFilter
      // relies on this difference between 0 and 1.
      if ((wParam == HTGROWBOX || wParam == HTHSCROLL || wParam == HTVSCROLL || wParam == HTMAXBUTTON) &&
          IsViewBusy())
        return 0;
      return 1;  // the frame's own handling
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (IsViewBusy()) return 0;
      // The scroll bars belong to the view, so its window gets the message unchanged.
      return viewWindow_ ? SendMessage(viewWindow_, message, wParam, lParam) : 0;
    case WM_CLOSE: {
      // OnClose can release the frame's last other reference; this one keeps it alive until the
      // handler is done.
      UtlRef<CQkMDIChildWnd> hold(this);
      OnClose();
      return 0;
    }
    case WM_COMMAND: return CmdRouteCommand(static_cast<uint16_t>(wParam & 0xFFFF));
    case WM_INITIALUPDATE:
      // Each view has its first update once.
      if (view_ && !initialUpdated_) {
        initialUpdated_ = true;
        view_->OnInitialUpdate();
      }
      return 0;
    default: return 0;
  }
}

// Takes x from wParam and y from the low word of lParam and answers with 2 in the high word and an
// icon id in the low one: id 5 gives 0x20005. A negative coordinate or a missing view or
// controller gives 0.
LRESULT CQkGedFrame::HelpContext(WPARAM wParam, LPARAM lParam) {
  auto x = static_cast<int>(static_cast<intptr_t>(wParam));
  auto y = static_cast<int16_t>(lParam & 0xFFFF);
  if (x < 0 || y < 0 || !view_) return 0;
  CQkGraphSheetController* controller = view_->GetController();
  if (!controller) return 0;
  CGraphView* view = controller->GetView();
  if (!view) return 0;
  // The click selects what lies under the point.
  POINT point{static_cast<int16_t>(x), y};
  // A real press and release are sent to the view, so asking for help also changes the selection.
  view->OnLButtonDown(MK_LBUTTON, point);
  view->OnLButtonUp(MK_LBUTTON, point);
  if (CQkGraphObject* object = controller->GetFirstSelected())
    return static_cast<LRESULT>((2u << 16) | object->GetIconId(0));
  // With nothing selected under the point, the answer is the sheet itself.
  if (CQkGraphSheet* root = controller->GetSheet()) return static_cast<LRESULT>((2u << 16) | root->GetIconId(0));
  return 0;
}

void CQkGedFrame::OnClose() {
  CQkDocument* document = document_;
  if (!document) return;
  // Closing can drop the last reference to the document, which is still in use further down.
  UtlRef<CQkDocument> hold(document);
  auto* sheetDocument = dynamic_cast<CQkGraphSheetDocument*>(document);
  // CloseQuery chooses the way: 0 closes this frame in the standard manner, and anything else
  // closes the whole document, whatever the number of its frames. A document of another class
  // counts as 0.
  int query = sheetDocument ? sheetDocument->CloseQuery() : 0;
  if (!query) {
    // The standard close: the last frame takes its document with it.
    if (!document->CanCloseFrame(this)) return;
    if (document->frames.size() <= 1) document->OnCloseDocument();
    else DestroyFrame();
    return;
  }
  if (document->CanCloseFrame(this)) document->OnCloseDocument();
}

// ---------------------------------------------------------------- the in-place frame

namespace {
void* NewGedInPlaceFrame() { return new CQkGedInPlaceFrame; }
}  // namespace

const CRuntimeClass CQkGedInPlaceFrame::runtimeClass = {"CQkGedInPlaceFrame", sizeof(CQkGedInPlaceFrame), 0,
                                                        NewGedInPlaceFrame, &CQkInPlaceFrame::runtimeClass};
const CRuntimeClass* CQkGedInPlaceFrame::GetRuntimeClass() const { return &runtimeClass; }

CQkGedInPlaceFrame::CQkGedInPlaceFrame() : toolbars_(new CQkGedToolBarManager) {
  Create(1, 1);
  // Palettes are created later, on demand, with this window as their owner.
  palettes_.SetOwner(GetSafeHwnd());
  window_ = std::make_unique<QWidget>();
  window_->setWindowTitle(QStringLiteral("In place"));
  layout_ = new QVBoxLayout(window_.get());
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  toolbars_->CreateToolBar(2, this, window_.get(), nullptr);
  if (CQkToolBar* toolbar = toolbars_->GetToolBar(2)) layout_->addWidget(toolbar->GetWindow());
}

CQkGedInPlaceFrame::~CQkGedInPlaceFrame() {
  // The view's widget belongs to someone else and must leave the window before the window is
  // destroyed below.
  ReleaseView();
  SetDocument(nullptr, nullptr);
  // The toolbar lives in the window: it goes first.
  toolbars_ = UtlRef<CQkGedToolBarManager>();
  window_.reset();
}

void CQkGedInPlaceFrame::SetDocument(CQkDocument* document, QkServerItem* item) {
  // The new document is referenced before the old one is released, so passing the same one again
  // can't destroy it in between. The item is stored without a reference.
  if (document) document->AddReference();
  if (document_) document_->ReleaseReference();
  document_ = document;
  item_ = item;
}

// Unlike the MDI frame, this one doesn't own the view or its widget; releasing just detaches them.
void CQkGedInPlaceFrame::SetView(CGraphView* view, QAbstractScrollArea* widget) {
  ReleaseView();
  widget_ = widget;
  if (widget_) layout_->addWidget(widget_, 1);
  link_ = UtlRef<CQkGedViewLink>(new CQkGedViewLink(view));
  link_->SetParentFrame(this);
  SetActiveView(link_.get());
}

void CQkGedInPlaceFrame::ReleaseView() {
  SetActiveView(nullptr);
  link_ = UtlRef<CQkGedViewLink>();
  if (widget_) {
    layout_->removeWidget(widget_);
    widget_->setParent(nullptr);
    widget_ = nullptr;
  }
}

LRESULT CQkGedInPlaceFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      auto id = static_cast<uint16_t>(wParam & 0xFFFF);
      // 28002 in the high word marks a press on a palette button. It is tested first, so the id
      // isn't taken for a command of the frame.
      if ((wParam >> 16) == 28002) {
        palettes_.OnPaletteCommand(wParam);
        return 1;
      }
      // The id of a palette itself opens or closes it.
      if (QkFindPalette(id)) {
        palettes_.TogglePalette(id);
        return 1;
      }
      if (id == 28000 || id == 28001) {
        // The frame's child window of that id, shown or hidden; handled only when it exists.
        for (QWidget* child : window_->findChildren<QWidget*>())
          if (child->property("childId").toUInt() == id) {
            child->setVisible(!child->isVisible());
            return 1;
          }
        return 0;
      }
      return CmdRouteCommand(id);
    }
    case WM_IDLEUPDATECMDUI:
      // The annotation palette's buttons are updated with every pass.
      CmdRunUpdatePass();
      return 0;
    // The reply is the icon id of an object made just for this question.
    case 0x0A00: return OnExtensionQuery(wParam);
    case WM_SIZECHILD: return OnSizeChild(reinterpret_cast<const RECT*>(lParam));
    default: return 0;
  }
}

// Looks up the handler for the id's low 16 bits, lets it create a temporary object and asks that
// object through a query record. If the registry, the entry, the handler or the object is missing,
// the answer is 0.
LRESULT CQkGedInPlaceFrame::OnExtensionQuery(WPARAM id) {
  CQkExtensionRegistry* registry = QkGetExtensionRegistry();
  if (!registry) return 0;
  CQkObject** entry = UtlLookupEntry(registry, static_cast<int16_t>(id & 0xFFFF));
  auto* handler = entry ? dynamic_cast<CQkExtensionHandler*>(*entry) : nullptr;
  if (!handler) return 0;
  // The caller owns what CreateObject gives: it goes with this reference.
  UtlRef<CQkGraphObject> object(handler->CreateObject());
  if (!object) return 0;
  int16_t answer = 0;
  {
    // The record's own block ends its life before that of the object it refers to; the answer is
    // copied out first.
    UtlObjectQueryRecord record(object.get(), 0, 1);
    answer = record.GetAnswer();
  }
  return static_cast<LRESULT>(answer);
}

// Scales the item's extent in the ratio of the new size to the old, then stores the new rectangle.
// Without a document, item or rectangle nothing happens.
LRESULT CQkGedInPlaceFrame::OnSizeChild(const RECT* rect) {
  if (!document_ || !item_ || !rect) return 0;
  int oldWidth = item_->position.right - item_->position.left;
  int oldHeight = item_->position.bottom - item_->position.top;
  int newWidth = rect->right - rect->left;
  int newHeight = rect->bottom - rect->top;
  if (newWidth != oldWidth || newHeight != oldHeight) {
    // An axis without an old size keeps its extent: there is nothing to scale by.
    auto scale = [](int extent, int from, int to) {
      if (from == 0) return extent;
      // Divides in floating point, so nothing is lost before the multiplication: an extent of 1000
      // going from 200 to 300 becomes 1500. Fractions are cut toward zero, and the next line keeps
      // the result within 16 signed bits.
      double scaled = std::trunc(static_cast<double>(extent) / from * to);
      return static_cast<int>(std::clamp(scaled, -32768.0, 32767.0));
    };
    item_->extent.cx = scale(item_->extent.cx, oldWidth, newWidth);
    item_->extent.cy = scale(item_->extent.cy, oldHeight, newHeight);
  }
  // The in-place frame's own handling: the window takes the new rectangle.
  item_->position = *rect;
  // An empty or inverted rectangle is recorded in the item but not applied to the window.
  if (window_ && newWidth > 0 && newHeight > 0) window_->resize(newWidth, newHeight);
  return 0;
}

// Makes AskIconId the source of answers for object queries.
void QkInstallObjectQuery() { UtlSetObjectQueryHook(AskIconId); }
// Replaces a failure still pending; only one can wait at a time.
void QkSetFailNext(QkFailNext what) { g_failNext = what; }
bool QkTakeFailure(QkFailNext what) { return TakeFailure(what); }
