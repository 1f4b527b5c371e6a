// The interpreter started once for a benchmark program: a context made
// current, with a current data sheet "Bench" in its data set.
#pragma once

#include <cstdint>

#include "engine/context.h"
#include "qkdsys.h"
#include "qkint.h"

inline InterpContext* BenchContext() {
  static InterpContext* context = [] {
    QKINTINIT();
    InterpContext* made = nullptr;
    NewInterpContext(&made);
    SetCurrentContext(made);
    int16_t sheet = 0;
    DsNewDataSheet(made->dataSet, "Bench", &sheet, -1);
    return made;
  }();
  return context;
}
