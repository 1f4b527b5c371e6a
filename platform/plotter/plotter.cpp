// A libplot plotter session on the library's reentrant C interface.
// plot.h uses FILE without including its header.
#include <cstdio>

#include <plot.h>

#include "plotlayer.h"

struct PlotSession {
  plPlotter* plotter = nullptr;
  plPlotterParams* params = nullptr;
  std::FILE* file = nullptr;
  bool pen = true;
};

namespace {

// Spreads 8 bits over libplot's 16-bit colour range by repeating the byte: 0 stays 0, 128 becomes
// 32896 and 255 becomes 65535.
int Wide(uint8_t v) { return v * 257; }

}  // namespace

PlotSession* PlotOpen(const char* type, const char* path) {
  if (!type || !path) return nullptr;
  auto* s = new PlotSession;
  s->file = std::fopen(path, "wb");
  s->params = pl_newplparams();
  if (s->file && s->params) {
    // The parameters have to be set before pl_newpl_r, because a plotter takes them over when it
    // is created.
    pl_setplparam(s->params, "PAGESIZE", const_cast<char*>("letter"));
    pl_setplparam(s->params, "BG_COLOR", const_cast<char*>("white"));
    s->plotter = pl_newpl_r(type, nullptr, s->file, nullptr, s->params);
  }
  // A failed fopen or parameter allocation also ends here, since plotter is then still null. Each
  // part is released only if it was made.
  if (!s->plotter || pl_openpl_r(s->plotter) < 0) {
    if (s->plotter) pl_deletepl_r(s->plotter);
    if (s->params) pl_deleteplparams(s->params);
    if (s->file) std::fclose(s->file);
    delete s;
    return nullptr;
  }
  // Shapes start unfilled until PlotSetFilled turns filling on.
  pl_filltype_r(s->plotter, 0);
  return s;
}

void PlotSpace(PlotSession* s, double x0, double y0, double x1, double y1) { pl_fspace_r(s->plotter, x0, y0, x1, y1); }

void PlotPenColor(PlotSession* s, uint8_t r, uint8_t g, uint8_t b) {
  pl_pencolor_r(s->plotter, Wide(r), Wide(g), Wide(b));
}

void PlotFillColor(PlotSession* s, uint8_t r, uint8_t g, uint8_t b) {
  pl_fillcolor_r(s->plotter, Wide(r), Wide(g), Wide(b));
}

void PlotSetFilled(PlotSession* s, bool filled) { pl_filltype_r(s->plotter, filled ? 1 : 0); }

void PlotSetPen(PlotSession* s, bool drawn) {
  s->pen = drawn;
  pl_pentype_r(s->plotter, drawn ? 1 : 0);
}

void PlotLineWidth(PlotSession* s, double width) { pl_flinewidth_r(s->plotter, width); }

void PlotPath(PlotSession* s, const double* xy, int points, bool closed) {
  // xy holds x, y pairs, so 3 points read xy[0] to xy[5]. A single point has no segment to draw.
  if (points < 2) return;
  pl_fmove_r(s->plotter, xy[0], xy[1]);
  for (int i = 1; i < points; ++i) pl_fcont_r(s->plotter, xy[2 * i], xy[2 * i + 1]);
  if (closed) pl_closepath_r(s->plotter);
  // Ends the path here, so that the next drawing call cannot extend it.
  pl_endpath_r(s->plotter);
}

void PlotEllipse(PlotSession* s, double cx, double cy, double rx, double ry) {
  pl_fellipse_r(s->plotter, cx, cy, rx, ry, 0);
}

void PlotText(PlotSession* s, double x, double y, double height, double degrees, const char* text) {
  if (!text || !*text) return;
  pl_ffontsize_r(s->plotter, height);
  // Size and angle are set on each call, so nothing lingers from the text before.
  pl_ftextangle_r(s->plotter, degrees);
  pl_fmove_r(s->plotter, x, y);
  pl_alabel_r(s->plotter, 'l', 'x', text);
}

int PlotClose(PlotSession* s) {
  if (!s) return 0;
  bool ok = pl_closepl_r(s->plotter) >= 0;
  // The call stands left of "&& ok" so that it runs even after an earlier failure. The plotter
  // goes before the file it writes to.
  ok = pl_deletepl_r(s->plotter) >= 0 && ok;
  pl_deleteplparams(s->params);
  // fclose flushes what is still buffered, so a full disk may show up only here.
  ok = std::fclose(s->file) == 0 && ok;
  delete s;
  return ok ? 1 : 0;
}
