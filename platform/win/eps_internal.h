// Inside the drawing layer: the EPS page device, a paint device of its own
// whose engine writes PostScript, and the text it shows as PostScript text.
#pragma once

#include <QPaintDevice>
#include <QPointF>
#include <QRegion>

#include <memory>
#include <string>
#include <vector>

#include "win_internal.h"

namespace win {

class EpsEngine;

// A run of text as the page shows it.
struct EpsText {
  std::string font;     // the PostScript name
  bool reencode = true; // to Windows-1252; Symbol keeps its own encoding
  std::string bytes;    // in the font's encoding
  std::vector<double> advances;  // one per byte, device pixels along the baseline
  QPointF origin, along, down;   // the baseline start, and unit vectors along it and down
  double em = 0, stretch = 1;    // device pixels
  COLORREF color = 0;
  QRegion clip;                  // device pixels
};

// One EPS page of the given size in device pixels at the resolution.
class EpsDevice : public QPaintDevice {
 public:
  EpsDevice(std::string path, int width, int height, int dpi);
  ~EpsDevice() override;
  QPaintEngine* paintEngine() const override;
  void ShowText(const EpsText& text);
  // Writes the file: false when it cannot be written.
  bool Write();

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  std::string path_;
  int width_, height_, dpi_;
  std::unique_ptr<EpsEngine> engine_;
};

// The PostScript name of a realised font: standard names for the faces of
// the standard fonts, else the face without blanks, by weight and slant.
std::string EpsFontName(const LOGFONT& font, bool symbol);
// A character's byte in the font's encoding: Windows-1252, or the Symbol
// codes; '?' for a character the encoding lacks.
unsigned char EpsByte(char32_t code, bool symbol);

}  // namespace win
