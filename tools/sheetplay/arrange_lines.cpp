// sheetplay's arranging and insertion lines: align, distribute, the
// stacking moves, overlays and objects of other programs.
#include <cstdio>

#include "play.h"

namespace sheetplay {

namespace {

// An item of the project's own to put in an overlay: only its extent.
class ToyItem : public CQkGraphObject {
 public:
  explicit ToyItem(SIZE extent) : extent_(extent) {}
  int GetExtentHimetric(SIZE* extent) override {
    if (!extent) return 0;
    *extent = extent_;
    // For a non-null pointer the extent is written either way; the result is 0 only when both
    // sides are zero, as on an overlay line without extent, so 0 by 50 still gives 1.
    return extent_.cx != 0 || extent_.cy != 0;
  }
  int LinkOverlay(CQkGraphObject* overlay) override { return (overlay_ = overlay) != nullptr; }

 private:
  SIZE extent_;
  CQkGraphObject* overlay_ = nullptr;  // the overlay holds the item, not the other way
};

// An overlay: a box without fill that sizes itself in inches and holds the
// item it shows.
class ToyOverlay : public ToyBox {
 public:
  ToyOverlay() : ToyBox("", {0, 0, 0, 0}, -1, true, false) {}
  const char* GetKindName() override { return "Overlay"; }
  const char* KindText() const override { return "overlay"; }
  CQkCmdObject* Duplicate() override { return new ToyOverlay; }
  int SetSize(const QkPointValue* inches, CQkChangeRecord*) override {
    if (!inches) return 0;
    QkRect r = Rect();
    // The top left corner stays and the other one moves. An inch is 455 sheet units, and adding
    // 0.5 before the cut to int rounds to the nearest: 1.5 inches give 682.5, stored as 683.
    SetRect({r.x0, r.y0, static_cast<int16_t>(r.x0 + static_cast<int>(inches->x * 455 + 0.5)),
             static_cast<int16_t>(r.y0 + static_cast<int>(inches->y * 455 + 0.5))});
    return 1;
  }
  int LinkOverlay(CQkGraphObject* item) override {
    // The overlay owns a reference to its item, while the item keeps a plain pointer back, so the
    // two form no cycle. A null item drops the old one and gives 0.
    item_ = UtlRef<CQkGraphObject>(item);
    return item != nullptr;
  }
  int CheckOverlay() override { return item_ ? 1 : 0; }

 private:
  UtlRef<CQkGraphObject> item_;
};

// A void pointer loses the type, so the cast to CQkCmdObject fixes which base's address it
// carries; whoever takes it must cast back to that same type.
void* NewOverlay() { return static_cast<CQkCmdObject*>(new ToyOverlay); }
const CRuntimeClass kOverlayClass{"Overlay", sizeof(ToyOverlay), 1, NewOverlay};

}  // namespace

bool Play::RunArrange(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  if (op == "align") {
    Need(t, 2);
    controller_->AlignSelection(static_cast<int16_t>(Whole(t[1], 0, 15)));
  } else if (op == "distribute") {
    Need(t, 2);
    controller_->DistributeSelection(static_cast<int16_t>(Whole(t[1], 1, 2)));
  } else if (op == "stack") {
    Need(t, 2);
    if (t[1] == "forward")
      controller_->BringForward();
    else if (t[1] == "front")
      controller_->BringToFront();
    else if (t[1] == "backward")
      controller_->SendBackward();
    else if (t[1] == "back")
      controller_->SendToBack();
    else
      Fail("usage: stack forward|front|backward|back");
  } else if (op == "overlay") {
    SIZE extent{0, 0};
    int16_t select = 0, check = 1;
    // Options come as word and value, hence the step of 2; extent has two values and steps once
    // more. In "overlay extent 100 50 select 1", i goes from 1 to 2 to 4, which is select.
    for (size_t i = 1; i < t.size(); i += 2) {
      if (t[i] == "extent" && i + 2 < t.size()) {
        extent = {static_cast<int16_t>(Whole(t[i + 1], 0, 32767)), static_cast<int16_t>(Whole(t[i + 2], 0, 32767))};
        ++i;
      } else if ((t[i] == "select" || t[i] == "check") && i + 1 < t.size()) {
        (t[i] == "select" ? select : check) = static_cast<int16_t>(Switch(t[i + 1]));
      } else {
        Fail("usage: overlay [extent CX CY] [select S] [check C]");
      }
    }
    // The initialiser of a local static runs once, so only the first overlay line registers the
    // class; the comma expression merely gives the flag a value.
    static bool registered = (CmdRegisterObjectClass(&kOverlayClass), true);
    (void)registered;
    UtlRef<CQkGraphObject> item(new ToyItem(extent));
    std::printf("overlay: %d\n", controller_->InsertOverlay(item.get(), select, check) ? 1 : 0);
  } else if (op == "insertobject") {
    Need(t, 1);
    std::printf("insertobject: %d\n", controller_->InsertOleObject());
  } else {
    return false;
  }
  return true;
}

}  // namespace sheetplay
