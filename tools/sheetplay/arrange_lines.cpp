// sheetplay's arranging and insertion lines: align, distribute, the
// stacking moves, overlays and objects of other programs.
#include <cstdio>

#include "play.h"

namespace sheetplay {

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
  } else {
    return false;
  }
  return true;
}

}  // namespace sheetplay
