// Putting new content on the sheet: an object wrapped in a new overlay.
#include "qkview.h"
#include "sheet_internal.h"

namespace {

// Creates an overlay on the sheet, places and sizes it, links it with the given object in both
// directions and, on request, selects it. The insertion has to come first, because it hands back
// the change record through which the placement attribute and the size are applied.
constexpr uint16_t kAttrOverlayPlacement = 1877;
constexpr int16_t kDefaultExtent = 5080;  // HIMETRIC: 2 by 2 inches

}  // namespace

int CQkGraphSheetController::InsertOverlay(CQkGraphObject* object, int16_t select, int16_t check) {
  try {
    if (!sheet_ || !object) return 0;
    UtlRef<CQkGraphSheet> sheet(sheet_);
    UtlRef<CQkGraphObject> held(object);
    // The graph system's overlay class, unless a class of that plain name stands in.
    CQkCmdObject* plain = CmdCreateObjectOfClass("Overlay");
    UtlRef<CQkCmdObject> prototype(plain ? plain : CmdCreateObjectOfClass("CQkOverlay"));
    if (!prototype) return 0;
    CQkCmdObject* inserted = nullptr;
    CQkChangeRecord* record = nullptr;
    int made = CmdInsertNewObject(1, prototype.get(), sheet.get(), &inserted, "", -1, 1, 1, 0, 0, 1, &record, 0, 0);
    // The references handed back become ours to release.
    UtlRef<CQkCmdObject> insertedRef(inserted);
    UtlRef<CQkChangeRecord> recordRef(record);
    if (inserted) inserted->ReleaseReference();
    if (record) record->ReleaseReference();
    auto* overlay = dynamic_cast<CQkGraphObject*>(inserted);
    if (!made || !overlay || !record) return 0;

    SIZE extent{kDefaultExtent, kDefaultExtent};
    // Only a zero check takes the object's own extent, and only if both sides are positive;
    // otherwise the default square stays.
    if (check == 0) {
      SIZE own{0, 0};
      if (object->GetExtentHimetric(&own) && own.cx > 0 && own.cy > 0) extent = own;
    }
    QkPointValue inches{static_cast<float>(extent.cx * 0.0003937007874015748),
                        static_cast<float>(extent.cy * 0.0003937007874015748)};
    RECT client{0, 0, 0, 0};
    if (view_) GetClientRect(view_->GetWindow(), &client);
    // A quarter across and halfway down: a client area of 800 by 600 gives (200, 300). Without a
    // view the rectangle stays empty and the point is (0, 0).
    POINT device{static_cast<int16_t>((client.left + client.right) / 4),
                 static_cast<int16_t>((client.top + client.bottom) / 2)};
    if (record->Begin(0, 0)) {
      CQkAttrValue placement(kAttrOverlayPlacement, static_cast<int16_t>(1));
      record->Apply(&placement);
      PlaceObjectAt(overlay, &device, 0, 0);
      overlay->SetSize(&inches, record);
      record->End(0, 0);
    }
    if (!overlay->LinkOverlay(object) || !object->LinkOverlay(overlay)) return 0;
    if (check && !overlay->CheckOverlay()) return 0;
    if (!select) return 1;
    // The old selection is cleared only once there is a drawer to select; without one the
    // insertion still counts as done.
    if (CQkCmdItem* drawer = GetDrawer(overlay)) {
      ClearSelection();
      Select(drawer);
    }
    return 1;
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
}
