// Clipboard copies of the selection or of the whole sheet, and paste. A
// copy carries the objects in the private format and a picture of them:
// the metafile picture in this process, PNG, SVG and a placeable WMF for
// other programs.
#include <set>

#include "qkview.h"
#include "sheet_internal.h"

namespace {

// 455 sheet units and 2540 units of 0.01 mm both make one inch.
constexpr double kHimetricPerSheetUnit = 2540.0 / 455.0;
constexpr int kPictureDpi = 96;
constexpr int kCopyFailed = 10246;

// The picture's formats for other programs: its window box in logical
// units (any corner order) and its size in 0.01 mm give the pixels.
void CachePictureFormats(COleDataSource* source, const METAFILEPICT& picture, RECT box) {
  // Rounds to the nearest pixel: 2540 units of 0.01 mm are one inch and give 96 pixels.
  auto pixels = [](LONG himetric) { return static_cast<int>(std::lround(himetric * kPictureDpi / 2540.0)); };
  int width = pixels(picture.xExt), height = pixels(picture.yExt);
  // Boxes may come with y running up, top larger than bottom, so the corners are put in order
  // before use.
  RECT bounds{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
              std::max(box.top, box.bottom)};
  // A conversion that yields no bytes leaves out just its own format; the others are still
  // offered.
  auto cache = [&](const char* mime, const std::vector<BYTE>& bytes) {
    if (!bytes.empty()) source->CacheData(mime, bytes.data(), bytes.size());
  };
  cache("image/x-wmf", WinPlaceableBits(picture.hMF, &bounds, 455));
  cache("image/png", WinMetafileToPng(picture.hMF, width, height));
  cache("image/svg+xml", WinMetafileToSvg(picture.hMF, width, height, kPictureDpi));
}

// A data source, deleted at the end unless the clipboard took it.
struct HeldSource {
  COleDataSource* source = new COleDataSource;
  HeldSource() { source->AddRef(); }
  ~HeldSource() { source->Release(); }
};

}  // namespace

// One selected object is passed on by name. With several, object stays null and FillClipboardData
// gathers them itself; with none, it copies the whole sheet.
int CQkGraphSheetController::CopySelection() {
  HeldSource held;
  CQkGraphObject* object = nullptr;
  if (GetSelectionCount() == 1) {
    object = GetFirstSelected();
    // One entry is selected but no object comes back for it, so the flag turns this into a copy of
    // the whole sheet.
    if (!object) wholeSheetCopy_ = 1;
  }
  int filled = 0;
  try {
    filled = FillClipboardData(held.source, object);
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
  }
  // Reached after a caught exception too. A flag left set would make the next copy of several
  // selected objects take the whole sheet.
  wholeSheetCopy_ = 0;
  // The clipboard is taken over only once the source is filled, so a failed copy leaves its
  // present contents alone.
  if (filled) held.source->SetClipboard();
  return filled;
}

// A copy that failed deletes nothing: the objects would be lost.
int CQkGraphSheetController::CutSelection() { return CopySelection() ? DeleteCommand() : 0; }

int CQkGraphSheetController::CopySheetToClipboard() {
  HeldSource held;
  // With a null object this flag makes FillClipboardData take the whole sheet even while objects
  // are selected.
  wholeSheetCopy_ = 1;
  int filled = 0;
  try {
    if (view_) {
      RECT client{0, 0, 0, 0};
      GetClientRect(view_->GetWindow(), &client);
      view_->OnPaint(&client);
    }
    if (ShowFullScreen()) filled = FillClipboardData(held.source, nullptr);
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
  }
  wholeSheetCopy_ = 0;
  if (filled) held.source->SetClipboard();
  return filled;
}

int CQkGraphSheetController::FillClipboardData(COleDataSource* source, CQkGraphObject* object) {
  if (!source || !sheet_) return 0;
  // These references keep the sheet and the controller alive until the return, whatever the
  // drawing and storing below let go of.
  UtlRef<CQkGraphSheet> sheet(sheet_);
  UtlRef<CQkGraphSheetController> self(this);
  if (!sheet->GetGraphContainer()) return 0;
  bool whole = !object && (wholeSheetCopy_ || GetSelectionCount() <= 0);

  // copyList holds what is stored. What is drawn is listed apart in pictureList_, which also
  // includes the objects nested inside the chosen ones.
  std::vector<CQkGraphObject*> copyList;
  // Fills a list in the sheet's visiting order: with wanted objects, each
  // object that is one of them or inside one; without, the objects that
  // are inside no other.
  struct Visit {
    std::vector<CQkGraphObject*>* list;
    const std::set<CQkGraphObject*>* wanted;
  };
  auto collect = [](CQkGraphObject* o, void* context) {
    auto* visit = static_cast<Visit*>(context);
    bool take = !visit->wanted;
    // The walk starts at the object itself and climbs through its parents. For a group with a
    // member inside, no wanted set takes the group alone, while a wanted set holding the group
    // takes both.
    for (CQkCmdObject* at = o; at; at = at->GetParentObject()) {
      auto* g = dynamic_cast<CQkGraphObject*>(at);
      if (at != o && g && !visit->wanted) take = false;
      if (g && visit->wanted && visit->wanted->count(g)) take = true;
    }
    if (take) visit->list->push_back(o);
    return 1;
  };
  std::vector<UtlRef<CQkGraphObject>> keep;  // the lists' objects live through the copy
  if (whole) {
    // No embedded item: the picture is the one the sheet's document would
    // cache, the sheet rendered into a metafile at its page size.
    if (!CacheSheetPicture(source)) return 0;
    Visit visit{&copyList, nullptr};
    sheet->Visit(0, collect, &visit);
  } else {
    if (object) {
      copyList.push_back(object);
    } else {
      // An object inside another selected one is left out here, so it is not listed beside its
      // container; the climb through its parents still brings it into the picture.
      for (const auto& tracker : SelectedTrackers(1))
        if (CQkGraphObject* o = tracker ? tracker->GetGraphObject() : nullptr; o && !HasSelectedAncestor(o))
          copyList.push_back(o);
    }
    std::set<CQkGraphObject*> wanted(copyList.begin(), copyList.end());
    pictureList_.clear();
    Visit visit{&pictureList_, &wanted};
    sheet->Visit(0, collect, &visit);
    // pictureList_ holds bare pointers, so the references must be taken before the drawing starts.
    for (CQkGraphObject* o : pictureList_) keep.emplace_back(o);
    // Tells CacheMetafilePicture to draw the list even though object may be null; otherwise it
    // would render the whole sheet.
    pictureFromList_ = 1;
    int cached = CacheMetafilePicture(source, object);
    pictureFromList_ = 0;
    pictureList_.clear();
    if (!cached) return 0;
  }
  for (CQkGraphObject* o : copyList) keep.emplace_back(o);

  int stored = 0;
  std::vector<BYTE> storage = QkStoreClipObjects(std::vector<CQkCmdObject*>(copyList.begin(), copyList.end()), &stored);
  if (stored > 0) {
    // stored counts the objects that really went in, so a partly stored list is still offered. The
    // message below is for a list of which nothing could be stored; an empty sheet raises none.
    source->CacheData(QkClipboardFormat().c_str(), storage.data(), storage.size());
  } else if (!copyList.empty()) {
    UtlReportMessage(kCopyFailed, "The objects could not be copied; only their picture is on the clipboard.");
  }
  return 1;
}

int CQkGraphSheetController::CacheSheetPicture(COleDataSource* source) {
  HDC recorder = CreateMetaFile(nullptr);
  if (!recorder) return 0;
  CDC dc;
  dc.Attach(recorder);
  SIZE extent{-1, -1};
  int rendered = RenderToDC(&dc, &extent);
  // The window's extent and origin must be read while the recorder is still attached.
  DWORD ext = dc.GetWindowExt(), org = dc.GetWindowOrg();
  // CloseMetaFile ends the recorder's handle, so dc must let go of it first or its destructor
  // would delete it again.
  dc.Detach();
  HMETAFILE metafile = CloseMetaFile(recorder);
  if (!rendered || !metafile || UtlPollUserBreak()) {
    DeleteMetaFile(metafile);
    return 0;
  }
  // Each word is a signed 16-bit coordinate, x low and y high: 0xFFF60014 is x = 20, y = -10.
  auto low = [](DWORD v) { return static_cast<int16_t>(v & 0xFFFF); };
  auto high = [](DWORD v) { return static_cast<int16_t>(v >> 16); };
  RECT box{low(org), high(org), static_cast<int16_t>(low(org) + low(ext)), static_cast<int16_t>(high(org) + high(ext))};
  METAFILEPICT picture{MM_ANISOTROPIC, extent.cx, extent.cy, metafile};
  CachePictureFormats(source, picture, box);
  source->CacheMetafilePict(picture);
  return 1;
}

int CQkGraphSheetController::CacheMetafilePicture(COleDataSource* source, CQkGraphObject* object) {
  // The window's DC is needed as well as the recorder, because a metafile DC records output but
  // cannot answer most queries.
  if (!source || !windowDCPointer_ || !windowDCPointer_->m_hDC) return 0;
  HDC recorder = CreateMetaFile(nullptr);
  if (!recorder) return 0;
  CDC dc;
  dc.m_hDC = recorder;
  // Drawing goes to the recorder while queries about the device go to the window's DC.
  dc.m_hAttribDC = windowDCPointer_->m_hDC;
  CQkDrawingSurface* savedCurrent = UtlGetTaskData()->pCurrentSurface;
  bool drawn = false;
  {
    UtlRef<CQkDCSurface> surface(new CQkDCSurface(&dc, nullptr, HWND{}));
    struct Restore {
      CQkGraphSheetController* c;
      CQkDrawingSurface* current;
      // Runs on normal exit and on an exception, and before the surface's own reference goes,
      // since restore is declared after it.
      ~Restore() {
        c->jobStandsIn_ = 0;
        QkHandOut<CQkDeferredCall>(&c->renderJob_, nullptr);
        QkHandOut<CQkDrawingSurface>(&c->jobSurface_, nullptr);
        UtlGetTaskData()->pCurrentSurface = current;
      }
    } restore{this, savedCurrent};
    try {
      if (object || pictureFromList_) {
        QkHandOut(&jobSurface_, static_cast<CQkDrawingSurface*>(surface.get()));
        surface->SetSurfaceFlags(1);
        ApplySheetAttributes(surface.get());
        surface->SetRasterOp(R2_COPYPEN);
        surface->SetOutputKind(3);
        UtlGetTaskData()->pCurrentSurface = surface.get();
        // Emptied before the drawing and read after it as the picture's window.
        jobBounds_ = {0, 0, 0, 0};
        drawn = true;
        // From here GetSheetSurface answers with jobSurface_, so drawers that ask the controller
        // for its surface draw into the metafile rather than the window.
        jobStandsIn_ = 1;
        for (CQkGraphObject* o : pictureList_)
          if (!o || !DrawObjectForJob(o, this)) {
            drawn = false;  // a user break abandons the picture
            break;
          }
      } else if (!IsRenderJobPending()) {
        surface->SetSurfaceFlags(3);
        drawn = RenderToSurface(surface.get()) != 0;
      }
    } catch (const std::exception& e) {
      UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
      drawn = false;
    }
    surface->ReleaseDC();
  }
  // Neither handle may be deleted by dc's destructor: the recorder is ended by CloseMetaFile and
  // the other belongs to the window.
  dc.m_hAttribDC = dc.m_hDC = 0;
  HMETAFILE drawing = CloseMetaFile(recorder);
  if (!drawn || !drawing) {
    DeleteMetaFile(drawing);
    return 0;
  }
  // The picture's window is the job bounds, y up.
  int w = jobBounds_.x1 - jobBounds_.x0, h = jobBounds_.y1 - jobBounds_.y0;
  // The bounds are known only after drawing, so the finished recording is played into a second
  // metafile that begins with the right window.
  HDC framed = CreateMetaFile(nullptr);
  SetMapMode(framed, MM_ANISOTROPIC);
  // The negative height together with the origin at y1 turns y up: with bounds from 0 to 200, y =
  // 200 is the top edge and y = 0 the bottom.
  SetWindowExt(framed, w, -h);
  SetWindowOrg(framed, jobBounds_.x0, jobBounds_.y1);
  PlayMetaFile(framed, drawing);
  DeleteMetaFile(drawing);
  HMETAFILE metafile = CloseMetaFile(framed);
  if (!metafile) return 0;
  METAFILEPICT picture{MM_ANISOTROPIC, static_cast<LONG>(w * kHimetricPerSheetUnit),
                       static_cast<LONG>(h * kHimetricPerSheetUnit), metafile};
  CachePictureFormats(source, picture, {jobBounds_.x0, jobBounds_.y1, jobBounds_.x1, jobBounds_.y0});
  source->CacheMetafilePict(picture);
  return 1;
}

int CQkGraphSheetController::Paste() {
  COleDataObject data;
  if (!UtlInternalReport(sheet_ != nullptr, "Paste without a sheet")) return 0;
  if (CountClipboardFormats() < 1) return 0;
  UtlRef<CQkGraphSheet> sheet(sheet_);
  UtlRef<CQkGraphSheetController> self(this);
  // A single selected object is offered the data first, with the sheet as the fallback. With no
  // selection or several objects the sheet is the only candidate.
  CQkCmdObject* target = sheet.get();
  if (GetSelectionCount() == 1)
    if (CQkGraphObject* selected = GetFirstSelected()) target = selected;
  // Keeps the target alive even if pasting changes the selection or the sheet's contents.
  UtlRef<CQkCmdObject> hold(target);
  if (!data.AttachClipboard()) return 0;
  CQkCmdObject* taker = nullptr;
  if (target->CanPasteData(&data))
    taker = target;
  else if (target != sheet.get() && sheet->CanPasteData(&data))
    taker = sheet.get();
  return taker && taker->PasteData(&data) ? 1 : 0;
}
