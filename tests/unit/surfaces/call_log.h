// A surface that writes down the calls it gets, for the records and text
// layouts that drive a surface.
#pragma once

#include <string>
#include <vector>

#include "qksurface.h"

// Turns the calls it overrides into lines of text in the order they arrive, so a test can compare
// the whole drawing with a list of strings. The setters go through Log, which answers 1, so the
// caller sees them succeed. Operations without an override keep the base behaviour and leave no
// line.
class CallLog : public CQkDrawingSurface {
 public:
  std::vector<std::string> calls;
  void MoveTo(const POINT* p) override { Log("MoveTo", p->x, p->y); }
  void LineTo(const POINT* p) override { Log("LineTo", p->x, p->y); }
  // Logs the count and the first x only: three points starting at x 5 give "DrawPolygon 3 5", a
  // null array -1.
  void DrawPolygon(const POINT* p, int n) override { Log("DrawPolygon", n, p ? p[0].x : -1); }
  int SetLineWidth(const int16_t* w) override { return Log("SetLineWidth", *w); }
  int SetLineColor(const QkColorIndex* c) override { return Log("SetLineColor", *c); }
  int SetLineStyle(const int16_t* s) override { return Log("SetLineStyle", *s); }
  int SelectFont(CQkGdiFont* f) override { return Log("SelectFont", f ? 1 : 0); }
  void DrawText(const std::string& text, const POINT* p, int markup) override {
    calls.push_back("DrawText " + text + (p ? " " + std::to_string(p->x) + " " + std::to_string(p->y) : " null") +
                    " " + std::to_string(markup));
  }

 private:
  int Log(const char* name, int a) {
    calls.push_back(std::string(name) + " " + std::to_string(a));
    return 1;
  }
  int Log(const char* name, int a, int b) {
    calls.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b));
    return 1;
  }
};
