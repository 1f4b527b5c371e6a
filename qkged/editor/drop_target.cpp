// The graph view's drop target and the sheet-wide drop candidate.
#include <QMimeData>
#include <QString>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "qkdrop.h"
#include "qkgsys.h"
#include "qktools.h"
#include "qktrackers.h"
#include "qkview.h"

namespace {

// Raised by the constructor and lowered by the destructor of CQkOleDropTarget, so LiveCount gives
// the targets not yet deleted. It is a plain int without locking.
int g_liveDropTargets = 0;
QkDropTraceHook g_trace = nullptr;
QkForeignDropMaker g_maker = nullptr;

// The sheet-wide candidate's order of kinds (0x01000000 plus these).
constexpr uint16_t kProbeOrder[] = {3, 1, 21, 22, 23, 7, 8, 14, 15, 18, 19, 9, 20, 4};

// The effects are bits that can be combined. DropOwnObject also uses them as the mode it reports
// to the drag's source: kCopy | kLink is 1 | 4 = 5, the "taken elsewhere" of its comment.
constexpr DWORD kCopy = DROPEFFECT_COPY, kMove = DROPEFFECT_MOVE, kLink = DROPEFFECT_LINK;
constexpr DWORD kControlKey = MK_CONTROL;

// The sheet-wide candidate returns null from GetOwner, so it is recognised by its class and the
// sheet stands in as its owner. Without that, DropOwnObject would see a move within the sheet as a
// transfer to another owner.
CQkCmdObject* OwnerOf(CQkFeedback* candidate, CQkGraphSheetController* controller) {
  if (dynamic_cast<CQkDropFeedback*>(candidate)) return controller->GetSheet();
  return candidate ? candidate->GetOwner() : nullptr;
}

std::string Words(int a, int b) { return std::to_string(a) + " " + std::to_string(b); }

}  // namespace

// Returns 1 when the map holds at least one format at the end. The map is not emptied first, so
// entries the caller put there count too.
int QkCollectDropFormats(COleDataSource* data, CQkDropFormats* map) {
  if (!data || !map || !data->GetMimeData()) return 0;
  for (const QString& name : data->GetMimeData()->formats()) {
    std::string format = name.toStdString();
    uint32_t key = UtlGetDataKindKey(format);
    // Names without a key are passed over. The foreign picture key is held back because its format
    // is picked below by preference, not by the order in which the data lists its formats.
    if (key && key != kQkForeignPictureKey) map->formats.emplace(key, format);
  }
  // Of other programs' pictures, the preferred one the data offers.
  std::string picture = UtlFindOfferedFormat(data->GetMimeData(), kQkForeignPictureKey);
  if (!picture.empty()) map->formats.emplace(kQkForeignPictureKey, picture);
  return map->formats.empty() ? 0 : 1;
}

// The earlier hook is returned so that a caller can put it back afterwards; null turns the trace
// off.
QkDropTraceHook QkSetDropTraceHook(QkDropTraceHook hook) { return std::exchange(g_trace, hook); }

// While no maker is set, DropData refuses other programs' pictures even though ProbeFormats
// accepts their kind.
QkForeignDropMaker QkSetForeignDropMaker(QkForeignDropMaker maker) { return std::exchange(g_maker, maker); }

// ---------------------------------------------------------------- the sheet-wide candidate

CQkDropFeedback::CQkDropFeedback(CQkGraphSheetController* controller, POINT first, POINT second)
    : CQkShapeFeedback(nullptr, first, second, 0), controller_(controller) {}

CQkDropFeedback::~CQkDropFeedback() = default;

CQkGraphObject* CQkDropFeedback::GetOwner() { return nullptr; }

// The candidate interface carries pointers as integers. The order unpacked here must match the
// calls in TrackPoint and DropOwnObject: formats, key state, then the address of the effect.
int32_t CQkDropFeedback::QueryOwner(intptr_t formats, intptr_t keyState, intptr_t effect) {
  return ProbeFormats(reinterpret_cast<const CQkDropFormats*>(formats), static_cast<uint32_t>(keyState),
                      reinterpret_cast<uint32_t*>(effect));
}

// Reached when data from outside is dropped on the sheet. DropOwnObject goes straight to
// DropObject instead, since it has no data source to hand over and DropData returns 0 without one.
int32_t CQkDropFeedback::NotifyOwner(intptr_t data, intptr_t formats, intptr_t point, intptr_t effect, intptr_t) {
  return DropData(reinterpret_cast<COleDataSource*>(data), reinterpret_cast<const CQkDropFormats*>(formats),
                  reinterpret_cast<const POINT*>(point), static_cast<uint32_t>(effect));
}

// The first kind in kProbeOrder that the data offers wins. If kinds 21 and 1 are both offered, 1
// stands earlier in the table and kind_ becomes 0x01000001. DropData later looks up its format by
// kind_, so an accepted probe has to come before it.
int CQkDropFeedback::ProbeFormats(const CQkDropFormats* formats, uint32_t, uint32_t* effect) {
  if (formats)
    for (uint16_t kind : kProbeOrder)
      if (formats->Has(0x01000000u + kind)) {
        kind_ = 0x01000000u + kind;
        chosen_ = 256;
        return 1;
      }
  // A refusal clears the caller's effect, which is why callers pass a copy of theirs.
  if (effect) *effect = 0;
  return 0;
}

int CQkDropFeedback::DropData(COleDataSource* data, const CQkDropFormats* formats, const POINT* point,
                              uint32_t effect) {
  // kind_ is still 0 if no probe has accepted anything, and then there is no format to fetch.
  if (!data || !formats || !point || !controller_ || !kind_) return 0;
  auto found = formats->formats.find(kind_);
  std::vector<BYTE> bytes;
  if (found == formats->formats.end() || !data->GetData(found->second.c_str(), &bytes)) return 0;
  // Only other programs' pictures are taken from bytes; our own objects
  // come through their drag.
  if (kind_ != kQkForeignPictureKey || !g_maker) return 0;
  CQkGraphObject* object = g_maker(controller_, found->second, bytes);
  // Our own reference is taken before the maker's is given back. In the other order the object
  // could be gone before it is placed.
  UtlRef<CQkGraphObject> made(object);
  if (object) object->ReleaseReference();  // the maker's reference is ours now
  if (!made) return 0;
  CQkGraphObject* placed = DropObject(made.get(), effect, point);
  if (!placed) return 0;
  // An object without a drawer stays placed but unselected, and the drop still counts as done.
  if (CQkCmdItem* drawer = controller_->GetDrawer(placed)) controller_->Select(drawer);
  return 1;
}

// Inserts or repositions the object and returns the one that ends up on the sheet, or null. Copy
// wins when both bits are set: effect 3 inserts. The returned pointer carries no reference for the
// caller.
CQkGraphObject* CQkDropFeedback::DropObject(CQkGraphObject* object, uint32_t effect, const POINT* point) {
  CQkGraphSheet* sheet = controller_ ? controller_->GetSheet() : nullptr;
  if (!object || !sheet || !point) return nullptr;
  bool copy = (effect & kCopy) != 0;
  bool move = (effect & kMove) != 0;
  if (!copy && !move) return nullptr;
  if (!copy && object->GetParentObject() != sheet) copy = true;  // a move from elsewhere is a copy
  UtlRef<CQkGraphObject> placed;
  if (copy) {
    CQkCmdObject* inserted = nullptr;
    CQkChangeRecord* record = nullptr;
    // A new object joins as it is; one that lives elsewhere is copied.
    int16_t kind = object->GetParentObject() ? 1 : 0;
    // An object without a parent goes in as kind 0, also when only a move was asked for, because
    // its null parent differs from the sheet and has turned the move into a copy above.
    int made = CmdInsertNewObject(kind, object, sheet, &inserted, "", -1, 1, 1, 0, 0, 1, &record, 0, 0);
    // Both results are held before the references that came with them are released, and this
    // happens before made is tested, so a failed insertion leaks neither.
    UtlRef<CQkCmdObject> insertedRef(inserted);
    UtlRef<CQkChangeRecord> recordRef(record);
    if (inserted) inserted->ReleaseReference();
    if (record) record->ReleaseReference();
    if (!made) return nullptr;
    placed = UtlRef<CQkGraphObject>(dynamic_cast<CQkGraphObject*>(inserted));
    // The placing is bracketed by the insertion's own change record, so both belong to one change.
    // With no record, or one that will not begin, the object is placed all the same.
    if (placed && record && record->Begin(0, 0)) {
      controller_->PlaceObjectAt(placed.get(), point, 0, 0);
      record->End(0, 0);
    } else if (placed) {
      controller_->PlaceObjectAt(placed.get(), point, 0, 0);
    }
  } else {
    // Only an object that is already a child of this sheet gets here, so nothing is inserted and
    // just its position changes.
    placed = UtlRef<CQkGraphObject>(object);
    controller_->PlaceObjectAt(object, point, 0, 0);
  }
  return placed.get();
}

// ---------------------------------------------------------------- the drop target

CQkOleDropTarget::CQkOleDropTarget(CQkGraphSheetController* controller, CGraphView* view)
    : controller_(controller), view_(view) {
  ++g_liveDropTargets;
}

CQkOleDropTarget::~CQkOleDropTarget() {
  // A drag still tracked goes without a word to its source.
  ownDrag_ = false;
  // With ownDrag_ cleared, EndDrag skips its DropFinished call but still releases the source, the
  // data, the candidates and the surface.
  EndDrag();
  --g_liveDropTargets;
}

int CQkOleDropTarget::LiveCount() { return g_liveDropTargets; }

HRESULT CQkOleDropTarget::QueryInterface(const IID& iid, void** object) {
  UtlInternalCheck(object != nullptr, "drop target: no interface pointer");
  *object = nullptr;
  // Any interface but this one leaves the caller's pointer null and takes no reference.
  if (!(iid == IID_IQkDropTarget)) return kQkDropNoInterface;
  AddRef();
  *object = this;
  return S_OK;
}

ULONG CQkOleDropTarget::AddRef() { return ++references_; }

ULONG CQkOleDropTarget::Release() {
  // The count is kept in a local because the member may no longer be read after delete this.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

void CQkOleDropTarget::Trace(const std::string& line) const {
  if (g_trace) g_trace(line);
}

// The sheet-wide candidate is tested by class before its owner is asked for; its GetOwner is null
// and would be traced as "none".
void CQkOleDropTarget::TraceCandidate(CQkFeedback* candidate) const {
  if (!g_trace) return;
  if (!candidate) {
    g_trace("candidate none");
  } else if (dynamic_cast<CQkDropFeedback*>(candidate)) {
    g_trace("candidate sheet");
  } else {
    CQkGraphObject* owner = candidate->GetOwner();
    g_trace("candidate " + (owner ? owner->GetObjectName() : std::string("none")));
  }
}

// Screen to client comes first, because the surface converts device points of the window. Either
// step is skipped when its view or surface is missing, so without a surface the result stays in
// client pixels.
POINT CQkOleDropTarget::ToLogical(POINT screen) const {
  POINT p = screen;
  if (view_) ScreenToClient(view_->GetWindow(), &p);
  if (surface_) surface_->DeviceToLogical(&p, 1);
  return p;
}

HRESULT CQkOleDropTarget::DragEnter(COleDataSource* data, DWORD keyState, POINT screen, DWORD* effect) {
  HRESULT result = kQkDropInvalidArg;
  try {
    // Another drag's enter ends the earlier one as its leave would have.
    if (data_ || surface_ || source_) EndDrag();
    if (!data || !effect) return result;
    result = kQkDropFail;
    // This reference is held for the whole drag and given back in EndDrag.
    if ((surface_ = controller_ ? controller_->GetSheetSurface() : nullptr)) surface_->AddReference();
    // EndDrag leaves dropped_ and sameSheet_ as they were, so they must be cleared here. A stale
    // dropped_ would make the next drag that merely leaves report a drop to its source.
    dropped_ = ownDrag_ = sameSheet_ = false;
    formats_ = UtlRef<CQkDropFormats>(new CQkDropFormats);
    formats_->data = data;
    if (!QkCollectDropFormats(data, formats_.get())) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    // This must run before CollectCandidates: it may add the dragged objects' common kind to
    // formats_, and the candidates are made from that map.
    CollectOwnObjects(keyState, screen);
    CollectCandidates();
    // data_ is still null on this path, so later DragOver calls answer with no effect. The surface
    // and a source already told of the drag wait for EndDrag.
    if (candidates_.empty()) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    data->AddRef();
    data_ = data;
    for (CQkFeedback* candidate : candidates_) candidate->Show();
    // The entry point is tracked at once so that the enter already answers with a real effect.
    TrackPoint(keyState, screen, effect);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return kQkDropOutOfMemory;
  }
}

// Looks for a drag of this program's own sheet objects behind the data. When the format, the bytes
// or the drag cannot be found, ownDrag_ stays false and the drop is handled as outside data.
void CQkOleDropTarget::CollectOwnObjects(DWORD keyState, POINT screen) {
  auto found = formats_->formats.find(kQkOwnObjectsKey);
  if (found == formats_->formats.end()) return;
  std::vector<BYTE> bytes;
  if (!formats_->data->GetData(found->second.c_str(), &bytes)) return;
  CQkGraphSheetController* from = nullptr;
  IQkSheetDrag* drag = QkFindSheetDrag(bytes.data(), bytes.size(), &from);
  if (!drag) return;
  ownDrag_ = true;
  sourceController_ = from;
  if (from) {
    // The dragged objects' common kind, 0 when they differ.
    struct Common {
      uint32_t kind = 0;
      bool first = true;
    } common;
    from->ForEachSelected(
        2,
        [](CQkCmdItem* tracker, void* context) {
          auto* c = static_cast<Common*>(context);
          CQkGraphObject* object = tracker ? tracker->GetGraphObject() : nullptr;
          uint32_t kind = object ? object->GetObjectFlags() : 0;
          // The flag is needed because 0 is both the starting value and the mark for "differs".
          // Kinds 0x01000001, 0x01000001, 0x01000003 give 0, and a fourth 0x01000001 differs from
          // that 0 and leaves it 0.
          if (c->first) c->kind = kind;
          else if (c->kind != kind) c->kind = 0;
          c->first = false;
          return 1;
        },
        &common);
    // The kind is split into its halves for the format name: 0x01000003 becomes 0x0100 and 3.
    // Listing it lets candidates see a uniform selection as that kind of object.
    if (common.kind)
      formats_->formats.emplace(common.kind,
                                UtlGetPrivateFormat(static_cast<uint16_t>(common.kind >> 16),
                                                    static_cast<uint16_t>(common.kind & 0xFFFF)));
    // Within one sheet TrackPoint prefers a move, between sheets a copy.
    sameSheet_ = from->GetSheet() && from->GetSheet() == controller_->GetSheet();
  }
  drag->AddRef();
  source_ = drag;
  // Kept in client pixels of this view: DropOwnObject measures from it how far each object's
  // anchor lay from the pointer.
  enterClient_ = screen;
  if (view_) ScreenToClient(view_->GetWindow(), &enterClient_);
  POINT at = ToLogical(screen);
  // The source hears of this point through DragEnter, so TrackPoint must not repeat it as a
  // DragOver.
  last_ = at;
  lastSet_ = true;
  HRESULT answer = source_->DragEnter(keyState, &at, surface_);
  Trace("sheetdrag DragEnter " + Words(at.x, at.y) + " " + std::to_string(answer));
}

// The objects' candidates go in first and the sheet-wide one last. TrackPoint stops at the first
// hit, so an object under the pointer wins over the sheet around it.
void CQkOleDropTarget::CollectCandidates() {
  if (CQkGraphSheet* sheet = controller_->GetSheet())
    sheet->Visit(
        1,
        [](CQkGraphObject* object, void* context) {
          auto* target = static_cast<CQkOleDropTarget*>(context);
          if (CQkCmdItem* drawer = target->controller_->GetDrawer(object))
            drawer->CreateDragFeedback(target->formats_.get(), &target->candidates_);
          return 1;
        },
        this);
  if (!surface_ || !view_) return;
  RECT client{0, 0, 0, 0};
  GetClientRect(view_->GetWindow(), &client);
  POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
  surface_->DeviceToLogical(corners, 2);
  // The list holds plain pointers that this target owns; EndDrag deletes them.
  candidates_.push_back(new CQkDropFeedback(controller_, corners[0], corners[1]));
}

// The effect is read as what the source allows and overwritten with what is chosen. It returns the
// candidate under the point even when that candidate refuses the data.
CQkFeedback* CQkOleDropTarget::TrackPoint(DWORD keyState, POINT screen, DWORD* effect) {
  POINT at = ToLogical(screen);
  // The source is told only of real movement; a repeated call at the same logical point, as when
  // just a key changes, sends it nothing.
  if (source_ && lastSet_ && (at.x != last_.x || at.y != last_.y)) {
    HRESULT answer = source_->DragOver(keyState, &at);
    Trace("sheetdrag DragOver " + Words(at.x, at.y) + " " + std::to_string(answer));
  }
  last_ = at;
  lastSet_ = true;
  CQkFeedback* hit = nullptr;
  for (CQkFeedback* candidate : candidates_)
    if (candidate->HitTest(&at)) {
      hit = candidate;
      break;
    }
  DWORD allowed = effect ? *effect : 0;
  DWORD chosen = DROPEFFECT_NONE;
  bool accepted = false;
  if (hit) {
    // The candidate gets a copy, as it may write 0 into it while allowed is still needed below.
    uint32_t asked = allowed;
    accepted = hit->QueryOwner(reinterpret_cast<intptr_t>(formats_.get()), static_cast<intptr_t>(keyState),
                               reinterpret_cast<intptr_t>(&asked)) != 0;
  }
  if (accepted) {
    // Link is looked at before the sheet and the Control key: allowed 7 gives copy, allowed 6
    // gives none.
    if (allowed & kLink) {
      // A link is taken as a copy, and only where a copy may be made.
      chosen = allowed & kCopy ? kCopy : DROPEFFECT_NONE;
    } else {
      // With copy and move allowed, a drag within the sheet gives 2, or 1 with Control held; from
      // elsewhere it is the other way round. If Control asks for something not allowed, the
      // preferred effect is tried instead.
      DWORD preferred = sameSheet_ ? kMove : kCopy;
      DWORD alternative = sameSheet_ ? kCopy : kMove;
      if ((keyState & kControlKey) && (allowed & alternative)) chosen = alternative;
      else if (allowed & preferred) chosen = preferred;
    }
    MoveFeedback(hit, keyState, screen);
  }
  if (effect) *effect = chosen;
  if (hit != current_) {
    // States are touched only when the candidate changes, so a pointer moving inside one candidate
    // does not switch it on again and again.
    if (current_) current_->SetState(0);
    if (hit && accepted) hit->SetState(1);
    current_ = hit;
    TraceCandidate(hit);
  }
  return hit;
}

void CQkOleDropTarget::MoveFeedback(CQkFeedback* candidate, DWORD keyState, POINT screen) {
  POINT at = ToLogical(screen);
  candidate->Update(static_cast<intptr_t>(keyState), at.x, at.y);
}

HRESULT CQkOleDropTarget::DragOver(DWORD keyState, POINT screen, DWORD* effect) {
  if (!effect) return kQkDropInvalidArg;
  try {
    // data_ is set only by an enter that found candidates; without it there is nothing to track.
    if (data_) TrackPoint(keyState, screen, effect);
    else *effect = DROPEFFECT_NONE;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return kQkDropOutOfMemory;
  }
}

HRESULT CQkOleDropTarget::DragLeave() {
  EndDrag();
  return S_OK;
}

// Settles the effect at the release point, hands over the objects or the data, then ends the drag.
// Each way out goes through EndDrag, so no candidate or reference outlives the drop.
HRESULT CQkOleDropTarget::Drop(COleDataSource* data, DWORD keyState, POINT screen, DWORD* effect) {
  HRESULT result = kQkDropInvalidArg;
  try {
    if (!data || !effect) {
      EndDrag();
      return result;
    }
    result = kQkDropFail;
    if (data_) TrackPoint(keyState, screen, effect);
    else *effect = DROPEFFECT_NONE;
    effect_ = *effect;
    if (current_) {
      POINT client = screen;
      if (view_) ScreenToClient(view_->GetWindow(), &client);
      if (ownDrag_ && source_ && sourceController_) {
        // Within one sheet the selection is the very set being dragged, so it is cleared only when
        // the objects come from another sheet.
        if (!sameSheet_) controller_->ClearSelection();
        // The trackers are gathered and held first, because dropping an object can select the new
        // one and so change the selection being walked.
        std::vector<UtlRef<CQkCmdItem>> dragged;
        sourceController_->ForEachSelected(
            2,
            [](CQkCmdItem* tracker, void* list) {
              static_cast<std::vector<UtlRef<CQkCmdItem>>*>(list)->emplace_back(tracker);
              return 1;
            },
            &dragged);
        for (const auto& tracker : dragged) DropOwnObject(tracker.get(), effect_, client);
      } else {
        controller_->ClearSelection();
        current_->NotifyOwner(reinterpret_cast<intptr_t>(data), reinterpret_cast<intptr_t>(formats_.get()),
                              reinterpret_cast<intptr_t>(&client), static_cast<intptr_t>(effect_), 0);
      }
      Trace("effect " + std::to_string(effect_));
      ActivateFrame();
      // Must be set before EndDrag, which passes it to the source as the outcome.
      dropped_ = true;
    }
    EndDrag();
    return S_OK;
  } catch (const std::bad_alloc&) {
    EndDrag();
    return kQkDropOutOfMemory;
  }
}

// One dragged object: the source hears what became of it (1 copied here, 5
// taken elsewhere, 2 moved by its own tracker), and a transfer places it.
int CQkOleDropTarget::DropOwnObject(CQkCmdItem* tracker, uint32_t effect, const POINT& client) {
  CQkGraphObject* object = tracker ? tracker->GetGraphObject() : nullptr;
  if (!current_ || !object || !source_) return 0;
  POINT none{0, 0};
  auto tell = [&](uint32_t mode) {
    HRESULT answer = source_->DropFinished(0, &none, 1, mode, tracker);
    Trace("sheetdrag DropFinished 1 " + std::to_string(mode) + " " + std::to_string(answer));
  };
  // A copy again, so that a refusing candidate cannot alter the effect used below.
  uint32_t asked = effect;
  if (!current_->QueryOwner(reinterpret_cast<intptr_t>(formats_.get()), 0, reinterpret_cast<intptr_t>(&asked))) {
    tell(kCopy);
    return 0;
  }
  // A move to the owner the object already has is no transfer: effect 2 on its own parent leaves
  // the moving to its tracker. Effect 1 there is a transfer and tells 1; effect 2 over another
  // owner tells 5.
  bool transfer = OwnerOf(current_, controller_) != object->GetParentObject() || (effect & kCopy);
  if (!transfer) {
    tell(QkIsGraphOrSheet(object) ? kCopy : kMove);
    return 0;
  }
  tell(effect & kCopy ? kCopy : kCopy | kLink);
  // The object keeps its place relative to the point it was dragged by.
  POINT at = client;
  QkPointValue first{0, 0}, second{0, 0}, anchor{0, 0};
  UtlRef<CQkDrawingSurface> from(sourceController_ ? sourceController_->GetSheetSurface() : nullptr);
  if (from && object->GetHandlePoint(&first, &second, &anchor)) {
    POINT was{static_cast<int16_t>(std::lround(anchor.x)), static_cast<int16_t>(std::lround(anchor.y))};
    from->LogicalToDevice(&was, 1);
    // An anchor at 120, a drag that entered at 100 and a drop at 300 give 300 + 120 - 100 = 320.
    // An object with no handle point lands at the pointer itself.
    at = {static_cast<int16_t>(client.x + was.x - enterClient_.x), static_cast<int16_t>(client.y + was.y - enterClient_.y)};
  }
  // Keeps the object alive while it is being placed, whatever happens to the original.
  UtlRef<CQkGraphObject> held(object);
  if (auto* sheetWide = dynamic_cast<CQkDropFeedback*>(current_)) {
    if (CQkGraphObject* placed = sheetWide->DropObject(object, effect, &at))
      if (CQkCmdItem* drawer = controller_->GetDrawer(placed)) controller_->Select(drawer);
    return 1;
  }
  current_->NotifyOwner(0, reinterpret_cast<intptr_t>(formats_.get()), reinterpret_cast<intptr_t>(&at),
                        static_cast<intptr_t>(effect), 0);
  return 1;
}

void CQkOleDropTarget::ActivateFrame() {
  CGraphView* view = controller_ ? controller_->GetView() : nullptr;
  if (!view) return;
  Trace("activate " + std::to_string(WinActivateMdiFrame(view->GetWindow()) ? 1 : 0));
}

// Can be called with no drag under way, since each member is tested or emptied. The source is told
// the outcome before its reference is released.
void CQkOleDropTarget::EndDrag() {
  if (source_ && ownDrag_) {
    POINT none{0, 0};
    int16_t dropped = dropped_ ? 1 : 0;
    HRESULT answer = source_->DropFinished(0, &none, dropped, 0, nullptr);
    Trace("sheetdrag DropFinished " + Words(dropped, 0) + " " + std::to_string(answer));
  }
  if (IQkSheetDrag* source = std::exchange(source_, nullptr)) source->Release();
  sourceController_ = nullptr;
  current_ = nullptr;
  if (COleDataSource* data = std::exchange(data_, nullptr)) data->Release();
  formats_ = UtlRef<CQkDropFormats>();
  // The list is moved out first, so the member is already empty while the candidates are hidden
  // and deleted. The surface is released only after that.
  std::vector<CQkFeedback*> candidates = std::move(candidates_);
  candidates_.clear();
  for (CQkFeedback* candidate : candidates) {
    candidate->Hide();
    delete candidate;
  }
  if (CQkDrawingSurface* surface = std::exchange(surface_, nullptr)) surface->ReleaseReference();
  ownDrag_ = false;
  lastSet_ = false;
}
