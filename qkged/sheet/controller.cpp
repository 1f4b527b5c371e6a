// The sheet controller's life: construction, attaching a view and a sheet,
// the drawer map, the sheet surface and the sheet attributes it hands out,
// and the messages sink the controllers share.
#include <new>

#include "qkproj.h"
#include "qkview.h"
#include "sheet_internal.h"

namespace {

// The messages sink of all controllers and what it is.
CQkObject* g_sink = nullptr;
// Kept in step with g_sink: it tells SetView whether the present sink is a pane the controllers go
// on sharing or an output object to be dropped on detaching.
int g_sinkState = kQkSinkNone;

// The global is emptied before the release, so code run by the release finds no sink instead of a
// dying one.
void DropSink() {
  CQkObject* sink = std::exchange(g_sink, nullptr);
  if (sink) sink->ReleaseReference();
}

void ModuleExit() {
  DropSink();
  g_sinkState = kQkSinkNone;
  QkFreeClipboardLists();
}

// The constructor of the static object below runs as the program's statics are initialised, and
// books ModuleExit for the end.
struct ModuleStart {
  ModuleStart() {
    QkRegisterFullScreenMessage();
    g_sink = nullptr;
    g_sinkState = kQkSinkNone;
    UtlAtExit(ModuleExit);
  }
} g_moduleStart;

// The new pane is made and counted before the old sink is dropped, so if making it throws, the old
// sink stays in place.
void MakePane(CGraphView* view) {
  CQkObject* pane = CmdCreateMessagesPane("Messages", view, 0, -1);
  pane->AddReference();
  DropSink();
  g_sink = pane;
  g_sinkState = kQkSinkPane;
}

// Visit carries the controller as a void pointer, so callers must pass exactly a
// CQkGraphSheetController pointer for the cast back to hold.
int AttachVisit(CQkGraphObject* object, void* controller) {
  return static_cast<CQkGraphSheetController*>(controller)->AttachObject(object);
}

int DetachVisit(CQkGraphObject* object, void* controller) {
  return static_cast<CQkGraphSheetController*>(controller)->DetachObject(object);
}

}  // namespace

CQkObject* QkMessagesSinkForLoop() { return g_sink; }

int CQkGraphSheetController::GetSinkState() { return g_sinkState; }
CQkObject* CQkGraphSheetController::GetMessagesSink() { return g_sink; }

// ---------------------------------------------------------------- life

CQkGraphSheetController::CQkGraphSheetController() {
  try {
    int32_t kind = 0;
    // Just a stored value of 1 selects direct output; a missing setting or another number keeps
    // the default.
    if (ProjGetSettingNumber(kQkOutputKindSetting, &kind) && kind == 1) outputKind_ = kQkOutputDirect;
    UtlRef<CQkUnitObject> units(new CQkUnitObject);
    // This comes after the settings lookup in the same try block, so an exception there also
    // leaves the converter at its default.
    SetConverter(new CQkCoordConverter(units.get()));
  } catch (...) {
    // The settings are optional: what was not done keeps its default.
  }
}

CQkGraphSheetController::~CQkGraphSheetController() {
  try {
    // Detaching comes first, while the drawers, surfaces and tasks it works on still exist.
    SetView(nullptr);
  } catch (...) {
    // Shown by SetView; a destructor goes on.
  }
  // A loop still queued would run on a freed controller.
  if (redrawTask_) redrawTask_->Cancel();
  // Cancelling must come before the reference is given back further down; after that the pointer
  // could no longer be used to stop the job.
  if (renderJob_) renderJob_->Cancel();
  if (dropTarget_) std::exchange(dropTarget_, nullptr)->Release();
  QkHandOut<CQkObject>(&commandObject_, nullptr);
  // Pending regions are bare GDI handles without a count, so they are deleted by hand.
  for (auto& pending : pendingRegions_)
    for (auto& [region, weight] : pending) DeleteObject(region);
  QkHandOut<CQkGdiObject>(&feedbackRegion_, nullptr);
  QkHandOut<CQkGdiObject>(&invalidRegion_, nullptr);
  QkHandOut<RedrawQueue>(&redrawQueue_, nullptr);
  QkHandOut<CQkDeferredCall>(&redrawTask_, nullptr);
  // Detaching with a view and a sheet takes drawers out one by one. What remains, for example when
  // no view was attached and SetView returned early, gives back the map's reference here.
  for (auto& [object, drawer] : drawers_) drawer->ReleaseReference();
  drawers_.clear();
  selected_.clear();
  highlighted_.clear();
  selection_.RemoveAll();
  highlights_.RemoveAll();
  QkHandOut<CQkDrawingSurface>(&jobSurface_, nullptr);
  QkHandOut<CQkDeferredCall>(&renderJob_, nullptr);
  QkHandOut<CQkObject>(&currentTool_, nullptr);
  QkHandOut<CQkConverter>(&converter_, nullptr);
  QkHandOut<CQkDrawingSurface>(&passSurface_, nullptr);
  QkHandOut<CQkDCSurface>(&sheetSurface_, nullptr);
}

// Stores the sheet without making any drawers. Those are made when SetView attaches a view, so the
// sheet should be set before that call.
CQkGraphSheet* CQkGraphSheetController::SetSheet(CQkGraphSheet* sheet) {
  sheet_ = sheet;
  return sheet;
}

CQkDocument* CQkGraphSheetController::GetDocument() { return sheet_ ? sheet_->GetDocument() : nullptr; }

// A view attaches, null detaches. Exceptions are shown and then thrown on, so callers that must
// not fail, such as the destructor, catch them.
void CQkGraphSheetController::SetView(CGraphView* view) {
  try {
    if (view) {
      view_ = view;
      // Our windows hand out a new DC per GetDC; the one the surface needs is
      // taken when the surface is made, so none is taken here.
      auto* target = new CQkOleDropTarget(this, view);
      // The new target is counted before the old one is released, and the member never points at a
      // released object.
      target->AddRef();
      if (dropTarget_) dropTarget_->Release();
      dropTarget_ = target;
      if (CQkObject* output = UtlGetOutputTarget()) {
        CQkObject* sink = CmdNewOutputObject(1, output);
        sink->AddReference();
        DropSink();
        g_sink = sink;
        // An output target takes precedence over a pane. Without one, a pane is made if the sink
        // was an output object or there was none; otherwise the existing pane is shared.
        g_sinkState = kQkSinkOutput;
      } else if (g_sinkState == kQkSinkOutput || !g_sink) {
        MakePane(view);
      } else {
        g_sinkState = kQkSinkPane;
      }
      RegisterDragDrop(view->GetWindow(), dropTarget_);
      // The external lock holds the drop target for as long as the view is attached; the detaching
      // branch undoes it.
      CoLockObjectExternal(dropTarget_, TRUE, FALSE);
      if (sheet_) sheet_->Visit(0, AttachVisit, this);
      return;
    }
    // Without a view there is nothing to undo, so detaching twice does no harm.
    if (!view_) return;
    // A pane is left standing because other controllers share it; an output sink is dropped.
    if (g_sinkState == kQkSinkOutput) {
      DropSink();
      g_sinkState = kQkSinkNone;
    }
    // Fetched now because view_ is cleared below, while the window is still needed to give back
    // its DC.
    HWND window = view_->GetWindow();
    RevokeDragDrop(window);
    // Our counts are exact, so the lock's reference is the only one to give back.
    if (dropTarget_) CoLockObjectExternal(dropTarget_, FALSE, TRUE);
    QkHandOut<CQkObject>(&currentTool_, nullptr);
    // The window's DC must be given back once. If the sheet surface does it, the flag stops the
    // ReleaseDC call further down from doing it again.
    bool dcReturned = false;
    if (sheetSurface_) {
      sheetSurface_->ReleaseDC();  // gives the window its DC back
      dcReturned = true;
    }
    if (redrawTask_) redrawTask_->Cancel();
    QkHandOut<CQkDeferredCall>(&redrawTask_, nullptr);
    if (auto* job = dynamic_cast<CQkDCSurface*>(jobSurface_)) job->ReleaseDC();
    if (renderJob_) renderJob_->Cancel();
    QkHandOut<CQkDeferredCall>(&renderJob_, nullptr);
    if (windowDCPointer_) {
      view_->OnPageChanged(windowDCPointer_);
      if (!dcReturned) ::ReleaseDC(window, windowDC_.m_hDC);
    }
    view_ = nullptr;
    windowDCPointer_ = nullptr;
    // The handle has already gone back to the window, so windowDC_ just forgets it.
    windowDC_.Detach();
    windowDC_.m_bPrinting = 0;
    // Without its DC the surface could draw nothing after a new attachment.
    QkHandOut<CQkDCSurface>(&sheetSurface_, nullptr);
    if (sheet_) {
      // This runs after view_ is cleared, so DetachObject skips invalidating. sheet_ is cleared as
      // well, and a later attachment needs SetSheet again.
      sheet_->Visit(0, DetachVisit, this);
      sheet_ = nullptr;
    }
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    throw;
  }
}

// ---------------------------------------------------------------- drawers

int CQkGraphSheetController::AttachObject(CQkGraphObject* object) {
  // An object that already has a drawer is left alone, so visiting the sheet twice makes no second
  // one. Every path answers 1, also when no drawer was made.
  if (!object || drawers_.count(object)) return 1;
  CQkCmdItem* made = object->CreateDrawer(this);
  if (!made) return 1;
  // Holds the new item for this scope, so one that turns out not to be a CQkDrawer is let go on
  // return. The map takes a reference of its own below.
  UtlRef<CQkCmdItem> hold(made);
  auto* drawer = dynamic_cast<CQkDrawer*>(made);
  if (!drawer) return 1;
  drawers_[object] = drawer;
  drawer->AddReference();
  QueueObjectRedraw(object);
  return 1;
}

int CQkGraphSheetController::DetachObject(CQkGraphObject* object) {
  auto it = drawers_.find(object);
  if (it == drawers_.end()) return 1;
  // The drawer and the object are both held here, because the steps below may give up the last
  // other reference to either.
  UtlRef<CQkDrawer> drawer(it->second);
  UtlRef<CQkGraphObject> keep(object);
  // Updating is switched off while the drawer is invalidated, deselected and removed. Restore puts
  // the earlier state back, also when one of these steps throws.
  int saved = SetSheetUpdating(0);
  struct Restore {
    CQkGraphSheetController* c;
    int saved;
    ~Restore() { c->SetSheetUpdating(saved); }  // also without a view
  } restore{this, saved};
  if (view_) InvalidateDrawer(drawer.get());
  Deselect(drawer.get());
  // A tracker whose state kept it as a highlight must not outlive the object's stay.
  if (highlighted_.count(object)) Unhighlight(drawer.get());
  // Looked up again because Deselect and Unhighlight may have changed the map, which would leave
  // the earlier iterator stale.
  it = drawers_.find(object);
  if (it != drawers_.end()) {
    drawers_.erase(it);
    drawer->ReleaseReference();  // the map's
  }
  // A redraw still queued for the object would otherwise come up after its drawer is gone.
  DropFromQueue(object);
  return 1;
}

int CQkGraphSheetController::SuppressDrawers() { return 0; }

// Null when the object has no drawer here. No reference is added for the caller.
CQkCmdItem* CQkGraphSheetController::GetDrawer(CQkGraphObject* object) {
  auto it = drawers_.find(object);
  return it == drawers_.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- surfaces and converters

CQkDrawingSurface* CQkGraphSheetController::GetSheetSurface() {
  // While CacheMetafilePicture draws its list, the job's surface stands in for the window's.
  if (jobStandsIn_ && jobSurface_) return jobSurface_;
  return WindowSurface();
}

CQkDrawingSurface* CQkGraphSheetController::WindowSurface() {
  if (!view_) return nullptr;
  try {
    // The surface is made on first use and kept until the view is detached, so one window DC
    // serves all calls in between.
    if (!sheetSurface_) {
      CDC* dc = CDC::FromHandle(::GetDC(view_->GetWindow()));
      if (dc) {
        // FromHandle may return a temporary object, so its handles are copied into windowDC_,
        // which lives as long as the controller.
        windowDC_.m_hDC = dc->m_hDC;
        windowDC_.m_hAttribDC = dc->m_hAttribDC;
        windowDC_.m_bPrinting = dc->m_bPrinting;
        windowDCPointer_ = &windowDC_;
        view_->SetPageMapping(windowDCPointer_, 1);
        QkHandOut<CQkDCSurface>(&sheetSurface_, new CQkDCSurface(windowDCPointer_, this, view_->GetWindow()));
      }
      return sheetSurface_;
    }
    // The page mapping is set again on every call, not just when the surface is made.
    if (windowDCPointer_) view_->SetPageMapping(windowDCPointer_, 1);
    return sheetSurface_;
  } catch (const std::bad_alloc&) {
    // Out of memory after the DC was taken: it is given back and the members are cleared, so the
    // answer is null and the next call starts afresh.
    if (windowDCPointer_) {
      view_->OnPageChanged(windowDCPointer_);
      ::ReleaseDC(view_->GetWindow(), windowDC_.m_hDC);
    }
    QkHandOut<CQkDCSurface>(&sheetSurface_, nullptr);
    windowDCPointer_ = nullptr;
    windowDC_.Detach();
    return sheetSurface_;
  }
}

void CQkGraphSheetController::SetPassSurface(CQkDrawingSurface* surface) { QkHandOut(&passSurface_, surface); }

CQkConverter* CQkGraphSheetController::GetConverter() { return converter_; }

void CQkGraphSheetController::SetConverter(CQkConverter* converter) { QkHandOut(&converter_, converter); }

// ---------------------------------------------------------------- sheet attributes

void CQkGraphSheetController::ApplySheetAttributes(CQkDrawingSurface* surface) {
  if (!sheet_ || !surface) return;
  // Keeps the surface alive while the attributes are read and applied.
  UtlRef<CQkDrawingSurface> hold(surface);
  // The same pattern runs through the method: each value starts from a default and reaches the
  // surface only if Fill succeeds, so an attribute the sheet does not supply leaves the present
  // setting alone.
  if (CQkAttrValue v(kQkAttrCustomColors, CQkColors16()); v.Fill(sheet_)) surface->SetCustomColors(&v.Colors());
  if (CQkAttrValue v(kQkAttrFaceNames, CQkFaceNames()); v.Fill(sheet_)) surface->SetFaceNames(&v.Faces());
  if (CQkAttrValue v(kQkAttrTextScale, 0.0f); v.Fill(sheet_)) surface->SetTextScale(&v.Float());
  if (CQkAttrValue v(kQkAttrScriptOffset, 0.0f); v.Fill(sheet_)) surface->SetScriptOffset(&v.Float());
  if (CQkAttrValue v(kQkAttrUnitLength, 0.0f); v.Fill(sheet_)) surface->SetUnitLength(&v.Float());
  if (CQkAttrValue v(kQkAttrPageColor, int16_t{0}); v.Fill(sheet_)) {
    pageColorIndex_ = v.Short();
    // The index is turned into a colour by this surface, after its custom colours were set above.
    // Both forms are kept for GetPageColor.
    pageColor_ = surface->ColorIndexToRGB(pageColorIndex_);
  }
  if (CQkAttrValue v(kQkAttrIncludePage, int16_t{0}); v.Fill(sheet_)) includePage_ = v.Short();
}

// Answers from what ApplySheetAttributes last stored, without asking the sheet. Any of the
// pointers may be null, and includePage_ is also the return value.
int CQkGraphSheetController::GetPageColor(COLORREF* color, int16_t* index, int16_t* includePage) {
  if (color) *color = pageColor_;
  if (index) *index = pageColorIndex_;
  if (includePage) *includePage = includePage_;
  return includePage_;
}

// ---------------------------------------------------------------- the view, the document and the rest

CGraphView* CQkGraphSheetController::GetView() { return view_; }

CQkItemProxy* CQkGraphSheetController::GetItemProxy() { return view_ ? view_->GetItemProxy() : nullptr; }

// Makes a new item on every call, or gives null when there is no sheet or the sheet has no
// document.
CQkObject* CQkGraphSheetController::CreateContainerItem() {
  CQkDocument* document = GetDocument();
  return document ? new CQkCntrGraphItem(document) : nullptr;
}

int CQkGraphSheetController::GetAuxBounds(QkRect* bounds) {
  // When the bounds are not valid the caller's rectangle is left unchanged, so the return value
  // must be checked. Passing null just asks whether they are valid.
  if (auxBoundsValid_ && bounds) *bounds = auxBounds_;
  return auxBoundsValid_;
}

int CQkGraphSheetController::ApplyObjectValue(CQkCmdObject* object, int32_t value) {
  if (!object) return 0;
  CQkAttrValue query(3, int16_t{3});
  query.Fill(object, this);
  // The value is narrowed to 16 bits, so callers must stay within that range: 65537 would arrive
  // as 1.
  CQkAttrValue apply(3, static_cast<int16_t>(value));
  return apply.Apply(object, this);
}
