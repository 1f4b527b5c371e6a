// The sheet's stacking moves. Objects are kept in drawing order with each
// object's descendants right after it, so a move takes the object's whole
// block past a sibling's whole block.
#include <iterator>

#include "qkgsys.h"

namespace {

bool Below(const CQkCmdObject* object, const CQkCmdObject* ancestor) {
  for (const CQkCmdObject* o = object ? object->GetOwner() : nullptr; o; o = o->GetOwner())
    if (o == ancestor) return true;
  return false;
}

}  // namespace

int CQkGraphSheet::Restack(CQkGraphObject* object, StackMove move) {
  auto place = object ? places_.find(object) : places_.end();
  if (place == places_.end()) return 0;
  const CQkCmdObject* owner = object->GetOwner();
  auto blockEnd = [&](Objects::iterator at) {
    const CQkGraphObject* head = *at;
    for (++at; at != objects_.end() && Below(*at, head);) ++at;
    return at;
  };
  // The parent's range: the objects below the owner (everything for the sheet).
  auto inRange = [&](const CQkGraphObject* o) { return owner == this || Below(o, owner); };
  auto first = place->second, last = blockEnd(first);
  Objects::iterator to = objects_.end();
  switch (move) {
    case kStackForward:
    case kStackToFront: {
      if (last == objects_.end() || !inRange(*last)) return 0;  // in front already
      to = blockEnd(last);
      if (move == kStackToFront)
        while (to != objects_.end() && inRange(*to)) to = blockEnd(to);
      break;
    }
    case kStackBackward:
    case kStackToBack: {
      // The sibling blocks before the object, from the parent on.
      Objects::iterator start = objects_.begin();
      if (owner != this) {
        auto parent = places_.find(dynamic_cast<const CQkGraphObject*>(owner));
        if (parent == places_.end()) return 0;
        start = std::next(parent->second);
      }
      if (start == first) return 0;  // at the back already
      Objects::iterator previous = start;
      for (auto at = start; at != first; at = blockEnd(at)) previous = at;
      to = move == kStackToBack ? start : previous;
      break;
    }
  }
  objects_.splice(to, objects_, first, last);
  return 1;
}
