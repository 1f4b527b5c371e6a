// Vector output through libplot: a plotter of one page in a file, drawn
// in user coordinates that the page's square maps.
#pragma once

#include <cstdint>

struct PlotSession;

// A plotter of the type ("cgm" binary, "hpgl") writing to the path on a
// letter page; null when it cannot be made or opened.
PlotSession* PlotOpen(const char* type, const char* path);
// The user coordinates of the page's drawing square (y up).
void PlotSpace(PlotSession* s, double x0, double y0, double x1, double y1);
void PlotPenColor(PlotSession* s, uint8_t r, uint8_t g, uint8_t b);
void PlotFillColor(PlotSession* s, uint8_t r, uint8_t g, uint8_t b);
// Filled paths take the fill colour; unfilled ones only the pen.
void PlotSetFilled(PlotSession* s, bool filled);
// No pen: paths are filled only.
void PlotSetPen(PlotSession* s, bool drawn);
void PlotLineWidth(PlotSession* s, double width);
void PlotPath(PlotSession* s, const double* xy, int points, bool closed);
void PlotEllipse(PlotSession* s, double cx, double cy, double rx, double ry);
// Text left-aligned on its baseline at (x, y), turned by the angle.
void PlotText(PlotSession* s, double x, double y, double height, double degrees, const char* text);
// Ends the page and the file; 1 when all of it was written.
int PlotClose(PlotSession* s);
