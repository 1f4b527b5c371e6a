// The update handler both the framework and the window tests route to: it
// enables its item, gives it the text "&Redraw Now\tF9" and the mixed check.
#pragma once

#include "qkframe.h"

inline int RedrawState(CQkCmdTarget*, void* value) {
  auto* item = static_cast<CQkCmdUI*>(value);
  item->Enable(true);
  item->SetText("&Redraw Now\tF9");
  item->SetCheck(2);
  return 1;
}
