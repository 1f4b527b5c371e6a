// What the graphics output's files share.
#pragma once

#include "qkgc.h"

// A direction's device coordinate of a data value (unsaturated); NaN when
// missing.
double QkGcMapAxis(int axis, double value);
// The current surface, or null.
CQkDrawingSurface* QkGcSurface();
// Sets the surface's line width, colour and style from the state.
void QkGcApplyLine();
