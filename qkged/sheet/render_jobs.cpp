// Render jobs: every graph object of the sheet drawn through its drawer onto
// another surface (a printer, a metafile), the drawn bounds widened as it
// goes. A job runs at once for a document serving another program, else as
// a deferred call while the caller pumps messages.
#include <algorithm>
#include <new>

#include "qknum.h"
#include "qkview.h"
#include "sheet_internal.h"

namespace {

// The margin object handle rectangles add to a job's bounds.
constexpr float kHandleMargin = 5.0f;

int16_t Truncated(float v) {
  if (!(v == v)) return 0;
  return static_cast<int16_t>(static_cast<int32_t>(std::clamp(v, -32768.0f, 32767.0f)));
}

// UnionRect: an empty rectangle adds nothing.
QkRect Union(const QkRect& a, const QkRect& b) {
  auto empty = [](const QkRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; };
  if (empty(b)) return a;
  if (empty(a)) return b;
  return GsysUnionRect(a, b);
}

bool ServerMode(CQkGraphSheet* sheet) {
  CQkDocument* document = sheet ? sheet->GetDocument() : nullptr;
  return document && document->IsServerMode();
}

}  // namespace

namespace {

// A page length as the holder keeps it: a graph value (code 1 automatic),
// as graph sheets do, or a plain float marked automatic.
bool PageLength(CQkCmdObject* holder, uint16_t id, float* value, bool* automatic) {
  CQkAttrValue coded(id, QkFloatCode{0.0f, 0});
  if (coded.Fill(holder)) {
    *value = coded.FloatCode().value;
    *automatic = coded.FloatCode().code == 1 || coded.IsAutomatic();
    return true;
  }
  CQkAttrValue plain(id, 0.0f);
  if (!plain.Fill(holder)) return false;
  *value = plain.Float();
  *automatic = plain.IsAutomatic();
  return true;
}

}  // namespace

bool QkPageInches(CQkCmdObject* holder, float* width, float* height) {
  if (!holder) return false;
  CQkAttrValue units(kGsysUnitsAttribute, QkFloatCode{0.0f, kQkUnitsInches});
  float w = 0, h = 0;
  bool wAutomatic = false, hAutomatic = false;
  if (!units.Fill(holder) || !PageLength(holder, kQkAttrPageWidth, &w, &wAutomatic) ||
      !PageLength(holder, kQkAttrPageHeight, &h, &hAutomatic))
    return false;
  float pageWidth = 0, pageHeight = 0;
  if (wAutomatic || hAutomatic) CmdGetPageSize(holder, &pageWidth, &pageHeight);
  *width = wAutomatic ? pageWidth : QkUnitsToInches(units.FloatCode(), w);
  *height = hAutomatic ? pageHeight : QkUnitsToInches(units.FloatCode(), h);
  return true;
}

int CQkGraphSheetController::IsRenderJobPending() { return renderJob_ && renderJob_->IsPending() ? 1 : 0; }

int CQkGraphSheetController::CancelRenderJob() {
  if (!IsRenderJobPending()) return 0;
  return renderJob_->Cancel() ? 1 : 0;
}

bool CQkGraphSheetController::JobSelectionOnly() {
  return jobSurface_ && GetSelectionCount() && (jobSurface_->GetSurfaceFlags() & 2);
}

int CQkGraphSheetController::RenderToSurface(CQkDrawingSurface* surface) {
  if (!surface || IsRenderJobPending()) return 0;
  UtlRef<CQkGraphSheetController> self(this);
  try {
    bool synchronous = ServerMode(sheet_);
    QkHandOut(&jobSurface_, surface);
    QkHandOut(&renderJob_, UtlNewDeferredCall(1, 1));
    jobBounds_ = {0, 0, 0, 0};
    if (synchronous) {
      RunRenderJob();
    } else {
      renderJob_->Post(RunRenderJobTask, this, 0, QkMessagesSinkForLoop());
      // A job cancelled before it started never clears the job surface, so
      // the wait also ends once the job is no longer scheduled.
      constexpr int kUserBreak = 20273;
      while (jobSurface_ && renderJob_ && renderJob_->IsPending())
        if (UtlPumpMessageStep() == kUserBreak) {
          renderJob_->Cancel();
          break;
        }
    }
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
  }
  QkHandOut<CQkDeferredCall>(&renderJob_, nullptr);
  QkHandOut<CQkDrawingSurface>(&jobSurface_, nullptr);
  return 1;
}

int CQkGraphSheetController::RunRenderJobTask(void* controller, intptr_t) {
  static_cast<CQkGraphSheetController*>(controller)->RunRenderJob();
  return 0;
}

int CQkGraphSheetController::RunRenderJob() {
  if (!sheet_) return 0;
  UtlRef<CQkGraphSheet> sheet(sheet_);
  UtlRef<CQkGraphSheetController> self(this);
  sheet->BeginDrawing();
  int16_t savedKind = outputKind_;
  struct Restore {
    CQkGraphSheetController* c;
    CQkGraphSheet* sheet;
    ~Restore() {
      UtlGetTaskData()->pCurrentSurface = nullptr;
      // A failed pass must leave the sheet surface the window's again.
      c->jobStandsIn_ = 0;
      sheet->EndDrawing();
      QkHandOut<CQkDrawingSurface>(&c->jobSurface_, nullptr);
    }
  } restore{this, sheet.get()};
  try {
    if (!jobSurface_) return 0;
    UtlRef<CQkDrawingSurface> surface(jobSurface_);
    ApplySheetAttributes(surface.get());
    UtlGetTaskData()->pCurrentSurface = surface.get();
    surface->SetRasterOp(R2_COPYPEN);
    if (outputKind_ == 4 || outputKind_ == 5) {
      surface->SetOutputKind(outputKind_);
    } else {
      outputKind_ = surface->IsPrinting() ? 2 : 3;
      surface->SetOutputKind(outputKind_);
    }
    if (!JobSelectionOnly() && includePage_ && view_) {
      int16_t l = 0, t = 0, r = 0, b = 0;
      if (view_->GetPageExtent(surface.get(), &l, &t, &r, &b)) jobBounds_ = Union(jobBounds_, {l, t, r, b});
    }
    jobStandsIn_ = 1;
    sheet->Visit(0, DrawObjectForJob, this);
    jobStandsIn_ = 0;
    if (CQkDrawingSurface* window = GetSheetSurface()) {
      ApplySheetAttributes(window);
      UtlGetTaskData()->pCurrentSurface = window;
    }
    outputKind_ = savedKind;
  } catch (const std::exception& e) {
    outputKind_ = savedKind;
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
  }
  return 1;
}

int CQkGraphSheetController::DrawObjectForJob(CQkGraphObject* object, void* controller) {
  auto* c = static_cast<CQkGraphSheetController*>(controller);
  UtlRef<CQkDrawingSurface> surface(c->jobSurface_);
  UtlRef<CQkGraphObject> hold(object);
  if (!surface || UtlPollUserBreak()) return 0;
  if (c->JobSelectionOnly() && !c->selected_.count(object)) return 1;
  if (auto it = c->drawers_.find(object); it != c->drawers_.end()) {
    UtlRef<CQkDrawer> drawer(it->second);
    if (NumericsWork* work = UtlGetTaskData()->pSharedContext) work->errorWord = 0;
    drawer->Render();
    drawer->Draw(surface.get());
    QkPointValue first{0, 0}, second{0, 0}, anchor{0, 0};
    if (object->GetHandlePoint(&first, &second, &anchor)) {
      QkRect widened{Truncated(first.x), Truncated(second.y - kHandleMargin), Truncated(second.x + kHandleMargin),
                     Truncated(first.y)};
      c->jobBounds_ = Union(c->jobBounds_, widened);
    }
  }
  return UtlPollUserBreak() ? 0 : 1;
}

int CQkGraphSheetController::RenderForPrint(CDC* dc, CQkObject*) {
  if (!dc || IsRenderJobPending()) return 0;
  try {
    UtlRef<CQkDCSurface> surface(new CQkDCSurface(dc, nullptr, HWND{}));
    surface->SetSurfaceFlags(1);
    RenderToSurface(surface.get());
    surface->ReleaseDC();
    return 1;
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
}

int CQkGraphSheetController::RenderToDC(CDC* dc, SIZE* extent) {
  try {
    float w = 0, h = 0;
    if (IsRenderJobPending() || !dc || !QkPageInches(sheet_, &w, &h)) return 0;
    int xExt = static_cast<int>(w * 455.0), yExt = static_cast<int>(h * 455.0);
    // Pictures for other programs are a third of the size.
    double divisor = ServerMode(sheet_) || wholeSheetCopy_ ? 3.0 : 1.0;
    // The extent is in 0.01 mm in 16-bit words: a page past about 12.9 in
    // is held at the largest extent rather than wrapping negative.
    auto hundredthsOfMm = [divisor](float inches) {
      return static_cast<int16_t>(std::clamp(2540.0 * inches / divisor, -32767.0, 32767.0));
    };
    if (extent && extent->cx == -1 && extent->cy == -1) *extent = {hundredthsOfMm(w), hundredthsOfMm(h)};
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(xExt, -yExt);
    dc->SetWindowOrg(0, yExt);
    if (dc->m_hAttribDC != dc->m_hDC) {
      CDC attribute;
      attribute.Attach(dc->m_hAttribDC);
      attribute.SetViewportExt(xExt, -yExt);
      attribute.SetViewportOrg(0, 0);
      attribute.Detach();
    }
    UtlRef<CQkDCSurface> surface(new CQkDCSurface(dc, nullptr, HWND{}));
    surface->SetSurfaceFlags(1);
    surface->SetOutputKind(outputKind_ == 4 || outputKind_ == 5 ? outputKind_ : 3);
    RenderToSurface(surface.get());
    surface->ReleaseDC();
    return 1;
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
}
