// Arranging the selection: aligning edges or centres on the newest selected
// object (or the page when it is alone), spacing three or more evenly, and
// the four stacking moves. Objects move through their own protocol: they
// report corners and anchor, and track the new anchor inside a move
// transaction of their container.
#include <cstdlib>
#include <memory>
#include <vector>

#include "sheet_internal.h"

namespace {

// An object's corners and anchor in sheet units, y up (top the larger y).
struct Geometry {
  // Sheet units are 16-bit here, so sums and differences are worked out in int and narrowed only
  // when stored.
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  int16_t px = 0, py = 0;
};

CQkGraphObject* ObjectOf(CQkTracker* tracker) { return tracker ? tracker->GetGraphObject() : nullptr; }

// The first handle point gives left and top, the second right and bottom. When the object reports
// no handle points the answer is false and g is left as it was, so callers skip the object.
bool GeometryOf(CQkGraphObject* object, Geometry* g) {
  QkPointValue first{0, 0}, second{0, 0}, anchor{0, 0};
  if (!object->GetHandlePoint(&first, &second, &anchor)) return false;
  *g = {QkToSheetUnit(first.x), QkToSheetUnit(first.y), QkToSheetUnit(second.x),
        QkToSheetUnit(second.y), QkToSheetUnit(anchor.x), QkToSheetUnit(anchor.y)};
  return true;
}

// The object tracks its new anchor, converted into its own units through
// the tracker's drawer, inside its container's move transaction.
void MoveTo(CQkTracker* tracker, CQkGraphObject* object, int16_t px, int16_t py, void* visitor) {
  // own starts as a copy of the sheet point, so a tracker whose item is no CQkDrawer passes the
  // anchor on unconverted.
  QkPointValue sheet{static_cast<float>(px), static_cast<float>(py)}, own = sheet;
  if (auto* drawer = dynamic_cast<CQkDrawer*>(tracker->GetItem())) drawer->TransformBackward(&sheet, &own);
  CQkCmdObject* container = object->GetParentObject();
  std::unique_ptr<CQkMoveTransaction> move = container ? container->NewMoveTransaction(object) : nullptr;
  // An object without a container, or whose transaction is not made or does not begin, stays where
  // it is. TrackPoint must run between Begin and Commit, and both get the same visitor.
  if (!move || !move->Begin(visitor)) return;
  object->TrackPoint(&own, 0, 0);
  move->Commit(visitor);
  if (CQkGraphSheet* sheet = GsysFindSheetOf(object)) sheet->ReportChange(object);  // drawn at its new place
}

// The alignment: the code, and the reference the others are moved onto.
struct CQkAlignVisitor {
  explicit CQkAlignVisitor(int16_t alignment) : code(alignment) {}
  // Two independent fields: the low two bits choose x (1 left, 2 right, 3 centre), the next two
  // choose y (4 top, 8 bottom, 12 centre). Code 7, for example, is 3 + 4: centres in x, tops in y.
  // A field of 0 leaves that axis alone.
  int16_t code;
  bool first = true;
  Geometry reference;
  int16_t cx = 0, cy = 0;

  // The page as the reference, for one selected object.
  void FromPage(CQkGraphObject* object) {
    // Returning early leaves first set. The Step that follows then takes the object as its own
    // reference and moves nothing.
    if (!object || !object->AcceptsAlignment(code)) return;
    float width = 0, height = 0;
    if (!QkPageInches(object->GetParentObject(), &width, &height)) return;
    // Adding 0.5 before the cast rounds to the nearest unit: a page 8.5 inches wide is 3867.5
    // units and becomes 3868, with its centre at 1934.
    auto w = static_cast<int16_t>(static_cast<int>(0.5 + 455.0 * width));
    auto h = static_cast<int16_t>(static_cast<int>(0.5 + 455.0 * height));
    // The page's lower left corner is the origin and y runs up, so top is the height and bottom is
    // 0.
    reference = {0, h, w, 0, 0, 0};
    cx = static_cast<int16_t>(w / 2);
    cy = static_cast<int16_t>(h / 2);
    first = false;
  }

  // The first object that accepts the code and reports its geometry becomes the reference and is
  // not moved; later ones are moved onto it. Objects that refuse are passed over without using up
  // that role.
  int Step(CQkTracker* tracker) {
    CQkGraphObject* object = ObjectOf(tracker);
    Geometry g;
    if (!object || !object->AcceptsAlignment(code) || !GeometryOf(object, &g)) return 1;
    auto mx = static_cast<int16_t>((g.left + g.right) / 2), my = static_cast<int16_t>((g.top + g.bottom) / 2);
    if (first) {
      reference = g;
      cx = mx;
      cy = my;
      first = false;
      return 1;
    }
    int dx = 0, dy = 0;
    // The shift is the distance between matching edges: a reference left of 100 and an object left
    // of 130 give dx = -30.
    switch (code & 3) {
      case 1: dx = reference.left - g.left; break;
      case 2: dx = reference.right - g.right; break;
      case 3: dx = cx - mx; break;
    }
    switch (code & 12) {
      case 4: dy = reference.top - g.top; break;
      case 8: dy = reference.bottom - g.bottom; break;
      case 12: dy = cy - my; break;
    }
    // The anchor is shifted by the same distance as the edge, so it need not lie on the edge being
    // aligned.
    MoveTo(tracker, object, static_cast<int16_t>(g.px + dx), static_cast<int16_t>(g.py + dy), this);
    return 1;
  }
};

// The distribution: the objects' keys and entry numbers, sorted into
// place order, and the extremes and sums the gap comes from.
class CQkDistributeVisitor {
 public:
  // Direction 1 spaces the objects vertically; other values space them horizontally.
  explicit CQkDistributeVisitor(int16_t direction) : direction_(direction) {}
  void SetFirst() { first_ = true; }
  int MakeArrays(int16_t n) {
    if (n <= 0) return 0;
    position_.assign(static_cast<size_t>(n), 0);
    order_.assign(static_cast<size_t>(n), 0);
    count_ = n;
    return 1;
  }
  void FreeArrays() {
    position_.clear();
    order_.clear();
    count_ = 0;
  }
  int16_t Order(int16_t i) const { return i >= 0 && i < count_ ? order_[static_cast<size_t>(i)] : 0; }

  // Collects one object as the i-th, selection entry number entry; false
  // when it is not counted.
  bool Collect(CQkGraphObject* object, int16_t i, int16_t entry) {
    Geometry g;
    if (!object || !object->AcceptsAlignment(3) || !GeometryOf(object, &g) || i >= count_) return false;
    // The sort key and the entry number share index i, which is how Sort can later lead Place back
    // to the right tracker.
    position_[static_cast<size_t>(i)] = direction_ == 1 ? g.top : g.left;
    order_[static_cast<size_t>(i)] = entry;
    int16_t width = static_cast<int16_t>(std::abs(g.right - g.left));
    int16_t height = static_cast<int16_t>(std::abs(g.top - g.bottom));
    // The first object seeds the extremes. Starting from the zeros in the fields would stretch the
    // extent to the sheet's origin.
    if (first_) {
      left_ = g.left, right_ = g.right, top_ = g.top, bottom_ = g.bottom;
      widths_ = width, heights_ = height;
      first_ = false;
    } else {
      left_ = std::min(left_, g.left), right_ = std::max(right_, g.right);
      top_ = std::max(top_, g.top), bottom_ = std::min(bottom_, g.bottom);
      widths_ = static_cast<int16_t>(widths_ + width), heights_ = static_cast<int16_t>(heights_ + height);
    }
    return true;
  }

  // Top-most (vertical) or left-most (horizontal) first, by exchange.
  void Sort() {
    // Both arrays are exchanged together, or keys and entries would part. Tops 50, 90, 70 for
    // entries 0, 1, 2 sort vertically to 90, 70, 50 with entries 1, 2, 0.
    for (size_t i = 0; i < position_.size(); ++i)
      for (size_t j = i + 1; j < position_.size(); ++j)
        if (direction_ == 1 ? position_[j] > position_[i] : position_[j] < position_[i]) {
          std::swap(position_[i], position_[j]);
          std::swap(order_[i], order_[j]);
        }
  }

  // Second pass, to be called in sorted order after SetFirst has been called again: the first call
  // works out the gap, and later calls carry on from the cursor the previous one left.
  void Place(CQkTracker* tracker) {
    CQkGraphObject* object = ObjectOf(tracker);
    Geometry g;
    if (count_ < 2 || !object || !object->AcceptsAlignment(3) || !GeometryOf(object, &g)) return;
    int16_t width = static_cast<int16_t>(std::abs(g.right - g.left));
    int16_t height = static_cast<int16_t>(std::abs(g.top - g.bottom));
    int16_t px = g.px, py = g.py;
    if (first_) {
      cursorX_ = left_;
      cursorY_ = static_cast<int16_t>(top_ - height);
      if (direction_ == 1) {
        // The free space is shared among count_ - 1 gaps; the guard above keeps the divisor from
        // being 0. Top 300, bottom 0 and heights 60, 40, 50 give (300 - 150) / 2 = 75, and anchors
        // at 240, 125 and 0. Overlapping objects give a negative gap, which overlaps them evenly.
        gap_ = static_cast<int16_t>((std::abs(top_ - bottom_) - heights_) / (count_ - 1));
        py = cursorY_;
      } else {
        gap_ = static_cast<int16_t>((std::abs(right_ - left_) - widths_) / (count_ - 1));
        px = cursorX_;
        cursorX_ = static_cast<int16_t>(cursorX_ + (g.right - g.left));
      }
      first_ = false;
    } else if (direction_ == 1) {
      cursorY_ = static_cast<int16_t>(cursorY_ - (height + gap_));
      py = cursorY_;
    } else {
      // The cursor stands at the last object's right edge: add the gap to get the new left, then
      // the width to reach the next right edge.
      cursorX_ = static_cast<int16_t>(cursorX_ + gap_);
      px = cursorX_;
      cursorX_ = static_cast<int16_t>(cursorX_ + width);
    }
    MoveTo(tracker, object, px, py, this);
  }

 private:
  int16_t direction_;
  int16_t count_ = 0;
  // Shared by both passes: in Collect it marks the object that seeds the extremes, in Place the
  // one that sets the gap.
  bool first_ = false;
  int16_t widths_ = 0, heights_ = 0;
  int16_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int16_t cursorX_ = 0, cursorY_ = 0, gap_ = 0;
  std::vector<int16_t> position_, order_;
};

}  // namespace

int CQkGraphSheetController::AlignSelection(int16_t code) {
  try {
    CQkAlignVisitor align(code);
    std::vector<UtlRef<CQkTracker>> trackers = SelectedTrackers(0);
    if (trackers.empty()) return 1;
    // A lone object is measured against the page. Otherwise the front tracker is stepped first to
    // become the reference; the loop meets it again with a shift of zero.
    if (GetSelectionCount() == 1)
      align.FromPage(ObjectOf(trackers.front().get()));
    else
      align.Step(trackers.front().get());
    for (const auto& tracker : trackers) align.Step(tracker.get());
    return 1;
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
}

int CQkGraphSheetController::DistributeSelection(int16_t direction) {
  try {
    CQkDistributeVisitor distribute(direction);
    distribute.SetFirst();
    auto n = static_cast<int16_t>(GetSelectionCount());
    // With fewer than three objects there is no gap to even out, so nothing moves and the call
    // still counts as handled.
    if (n < 3 || !distribute.MakeArrays(n)) return 1;
    int16_t collected = 0, entry = 0;
    for (const auto& tracker : SelectedTrackers(0)) {
      if (collected >= n) break;
      // Entry numbers count every selected tracker, newest first.
      if (distribute.Collect(ObjectOf(tracker.get()), collected, entry)) ++collected;
      ++entry;
    }
    distribute.Sort();
    // Arms first_ again, since Collect cleared it; without this Place would never compute the gap
    // or set its cursor.
    distribute.SetFirst();
    for (int16_t k = 0; k < n; ++k) distribute.Place(GetSelectionEntry(distribute.Order(k)));
    distribute.FreeArrays();
    return 1;
  } catch (const std::exception& e) {
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
}

// ---------------------------------------------------------------- stacking

namespace {

// The trackers are gathered before anything is restacked, so the walk over the selection is
// finished when the order changes. A null sheet gives 0; a tracker without an object ends the loop
// early.
int Restack(CQkGraphSheetController* controller, CQkGraphSheet* sheet, CQkGraphSheet::StackMove move) {
  if (!sheet) return 0;
  std::vector<CQkTracker*> trackers;
  controller->ForEachSelected(
      0,
      [](CQkCmdItem* tracker, void* list) {
        static_cast<std::vector<CQkTracker*>*>(list)->push_back(static_cast<CQkTracker*>(tracker));
        return 1;
      },
      &trackers);
  for (CQkTracker* tracker : trackers) {
    CQkGraphObject* object = ObjectOf(tracker);
    if (!object) break;
    // Drawers are invalidated only where the sheet's Restack answers nonzero.
    if (sheet->Restack(object, move)) controller->InvalidateDrawer(tracker->GetItem());
  }
  return 1;
}

}  // namespace

int CQkGraphSheetController::BringForward() { return Restack(this, sheet_, CQkGraphSheet::kStackForward); }
int CQkGraphSheetController::BringToFront() { return Restack(this, sheet_, CQkGraphSheet::kStackToFront); }
int CQkGraphSheetController::SendBackward() { return Restack(this, sheet_, CQkGraphSheet::kStackBackward); }
int CQkGraphSheetController::SendToBack() { return Restack(this, sheet_, CQkGraphSheet::kStackToBack); }
