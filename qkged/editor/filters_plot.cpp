// The CGM and HP-GL converters: the placeable metafile's records played
// into a libplot plotter. The player knows the records the editor's
// metafiles hold: the window mapping, pens, brushes, fonts, the shapes,
// poly-lines and polygons, and text; others are passed by.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "filters_internal.h"
#include "plotlayer.h"

namespace {

// Serves both as a slot of the object table and as the current pen, brush or font. Kind kNone
// marks a free slot or nothing selected; escapement is in tenths of a degree.
struct Object {
  enum Kind { kNone, kPen, kBrush, kFont, kOther } kind = kNone;
  int style = 0, width = 0, height = 0, escapement = 0;
  COLORREF color = 0;
};

// Play cuts the metafile into records and Record either changes the drawing state or draws with
// it. The plotter session is borrowed: the caller opens it before and closes it after.
class Player {
 public:
  Player(PlotSession* plot, const RECT& box) : plot_(plot) {
    // At least 1, so an empty box still gives a usable plot space and nonzero starting window
    // extents.
    width_ = std::max(1, std::abs(box.right - box.left));
    height_ = std::max(1, std::abs(box.bottom - box.top));
    windowExtX_ = width_;
    windowExtY_ = height_;
    // A square space keeps the proportions: a 400 by 200 picture gets 0 to 400 on both axes and
    // fills the lower half.
    double side = std::max(width_, height_);
    PlotSpace(plot_, 0, 0, side, side);
  }

  void Play(const std::vector<BYTE>& bits) {
    // The word at byte 2 is the header's length in words; 9 means the records start at byte 18.
    size_t at = size_t(Word(bits, 2)) * 2;  // past the header
    while (at + 6 <= bits.size()) {
      uint32_t words = uint32_t(Word(bits, at)) | uint32_t(Word(bits, at + 2)) << 16;
      uint16_t function = Word(bits, at + 4);
      // A record under 3 words could not hold its own size and function, and a size of 0 would
      // loop for ever. Function 0 ends the list, and a record running past the data stops the
      // play.
      if (words < 3 || function == 0 || at + size_t(words) * 2 > bits.size()) break;
      params_.assign(bits.begin() + long(at) + 6, bits.begin() + long(at + size_t(words) * 2));
      Record(function);
      at += size_t(words) * 2;
    }
  }

 private:
  static uint16_t Word(const std::vector<BYTE>& b, size_t at) {
    return at + 1 < b.size() ? uint16_t(b[at] | b[at + 1] << 8) : 0;
  }
  size_t Count() const { return params_.size() / 2; }
  // Parameters are signed 16-bit words. One beyond the record reads as 0, so cases without a count
  // check see zeros.
  int P(size_t i) const { return i < Count() ? int16_t(params_[2 * i] | params_[2 * i + 1] << 8) : 0; }
  // The casts to unsigned stop a negative word from spreading its sign into the upper bytes. Words
  // 0x80FF and 0x0040 give 0x004080FF: red 255, green 128, blue 64.
  COLORREF Color(size_t i) const { return COLORREF(uint16_t(P(i))) | COLORREF(uint16_t(P(i + 1)) & 0xFF) << 16; }

  // With origin 100, extent 1000 and picture width 500, x = 600 lands at 250.
  double X(int x) const { return double(x - windowOrgX_) * width_ / windowExtX_; }
  // Device y runs down the picture; the plotter's runs up.
  double Y(int y) const { return height_ - double(y - windowOrgY_) * height_ / windowExtY_; }
  // Uses the horizontal scale alone, and drops the sign so that a negative extent cannot give a
  // negative size.
  double Length(int units) const { return std::abs(double(units) * width_ / windowExtX_); }

  // Records refer to objects by slot number, so a new object must take the lowest free slot, or
  // the end if none is free. Any other choice would make later selections pick the wrong object.
  int NewSlot(const Object& object) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [](const Object& o) { return o.kind == Object::kNone; });
    if (it != objects_.end()) {
      *it = object;
      return int(it - objects_.begin());
    }
    objects_.push_back(object);
    return int(objects_.size() - 1);
  }

  static void Rgb(COLORREF c, uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = uint8_t(c);
    *g = uint8_t(c >> 8);
    *b = uint8_t(c >> 16);
  }

  // The pen and brush of the moment onto the plotter; filled only for shapes.
  void Attributes(bool shape) {
    uint8_t r, g, b;
    // With no pen selected yet, lines are drawn in black; only a selected PS_NULL pen turns them
    // off.
    bool pen = pen_.kind != Object::kPen || pen_.style != PS_NULL;
    PlotSetPen(plot_, pen);
    if (pen) {
      Rgb(pen_.kind == Object::kPen ? pen_.color : 0, &r, &g, &b);
      PlotPenColor(plot_, r, g, b);
      PlotLineWidth(plot_, std::max(Length(pen_.width), 1.0));
    }
    // Until a brush is selected shapes stay unfilled, and open lines are never filled.
    bool filled = shape && brush_.kind == Object::kBrush && brush_.style != int(BS_NULL);
    PlotSetFilled(plot_, filled);
    if (filled) {
      Rgb(brush_.color, &r, &g, &b);
      PlotFillColor(plot_, r, g, b);
    }
  }

  void Path(const std::vector<double>& xy, bool closed) {
    Attributes(closed);
    PlotPath(plot_, xy.data(), int(xy.size() / 2), closed);
  }

  // The index is in words, and points are stored x first, unlike the single coordinates of the
  // other records, where y comes first.
  void Points(size_t first, size_t count, std::vector<double>* xy) const {
    for (size_t i = 0; i < count; ++i) {
      xy->push_back(X(P(first + 2 * i)));
      xy->push_back(Y(P(first + 2 * i + 1)));
    }
  }

  void Text(int x, int y, const char* bytes, size_t length) {
    std::string text(bytes, length);
    // Replaces one byte by one, so the length is unchanged and only printable ASCII reaches the
    // plotter.
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    uint8_t r, g, b;
    Rgb(textColor_, &r, &g, &b);
    PlotPenColor(plot_, r, g, b);
    // An earlier shape with a null pen may have left the pen off. The next shape sets its own
    // attributes again.
    PlotSetPen(plot_, true);
    // Without a font height the fallback is 12 * 455 / 72, which integer division makes 75
    // metafile units.
    double size = font_.kind == Object::kFont && font_.height ? Length(font_.height) : Length(12 * 455 / 72);
    // The text's reference point is its top; the plotter's its baseline.
    double angle = font_.escapement / 10.0, turn = angle * M_PI / 180;
    // Moves 0.8 of the size at right angles to the text. At size 100, angle 0 lowers y by 80, and
    // 90 degrees raises x by 80.
    double bx = X(x) + std::sin(turn) * size * 0.8, by = Y(y) - std::cos(turn) * size * 0.8;
    PlotText(plot_, bx, by, size, angle, text.c_str());
  }

  void Record(uint16_t function) {
    const size_t n = Count();
    switch (function) {
      case 0x020B: windowOrgY_ = P(0), windowOrgX_ = P(1); break;
      case 0x020C:
        // A zero extent is ignored because X, Y and Length divide by these values.
        if (P(0) && P(1)) windowExtY_ = P(0), windowExtX_ = P(1);
        break;
      case 0x0209: if (n >= 2) textColor_ = Color(0); break;
      case 0x02FA: {
        Object pen{Object::kPen, P(0), P(1), 0, 0, Color(3)};
        NewSlot(pen);
        break;
      }
      case 0x02FC: {
        Object brush{Object::kBrush, P(0), 0, 0, 0, Color(1)};
        NewSlot(brush);
        break;
      }
      case 0x02FB: {
        Object font{Object::kFont, 0, 0, std::abs(P(0)), P(2), 0};
        NewSlot(font);
        break;
      }
      // These objects are never drawn with, but they must occupy slots to keep the numbering of
      // later ones right.
      case 0x0142: case 0x01F9: case 0x00F8: case 0x06FF: case 0x00F7: case 0x02FD: case 0x06FE: {
        Object other{Object::kOther};
        NewSlot(other);
        break;
      }
      case 0x012D:
        // A negative index turns into a huge size_t and fails the bound. The selection is a copy,
        // so freeing the slot later leaves it in force.
        if (n >= 1 && size_t(P(0)) < objects_.size()) {
          const Object& o = objects_[size_t(P(0))];
          if (o.kind == Object::kPen) pen_ = o;
          if (o.kind == Object::kBrush) brush_ = o;
          if (o.kind == Object::kFont) font_ = o;
        }
        break;
      case 0x01F0:
        // The slot is emptied, not erased, so the other objects keep their numbers.
        if (n >= 1 && size_t(P(0)) < objects_.size()) objects_[size_t(P(0))] = Object{};
        break;
      case 0x0214: if (n >= 2) curX_ = P(1), curY_ = P(0); break;
      case 0x0213:
        if (n >= 2) {
          Path({X(curX_), Y(curY_), X(P(1)), Y(P(0))}, false);
          curX_ = P(1), curY_ = P(0);
        }
        break;
      case 0x041B: case 0x061C: {
        // The second form has two leading words, skipped here; both draw the same four-cornered
        // path from bottom, right, top and left.
        size_t k = function == 0x061C ? 2 : 0;
        if (n < k + 4) break;
        double l = X(P(k + 3)), t = Y(P(k + 2)), r = X(P(k + 1)), b = Y(P(k));
        Path({l, t, r, t, r, b, l, b}, true);
        break;
      }
      case 0x0418:
        if (n >= 4) {
          Attributes(true);
          double l = X(P(3)), t = Y(P(2)), r = X(P(1)), b = Y(P(0));
          PlotEllipse(plot_, (l + r) / 2, (t + b) / 2, std::abs(r - l) / 2, std::abs(t - b) / 2);
        }
        break;
      case 0x0324: case 0x0325: {
        // A negative count becomes 0. Three points need 7 words: the count and six coordinates.
        size_t count = n >= 1 ? size_t(std::max(P(0), 0)) : 0;
        if (count < 2 || n < 1 + 2 * count) break;
        std::vector<double> xy;
        Points(1, count, &xy);
        Path(xy, function == 0x0324);
        break;
      }
      case 0x0538: {
        size_t polygons = n >= 1 ? size_t(std::max(P(0), 0)) : 0;
        // The counts of all polygons come before the points. Polygons of 3 and 4 points start at
        // words 3 and 9 and need 17 words. Each is filled on its own.
        size_t at = 1 + polygons;
        for (size_t i = 0; i < polygons && at <= n; ++i) {
          size_t count = size_t(std::max(P(1 + i), 0));
          if (at + 2 * count > n) break;
          std::vector<double> xy;
          Points(at, count, &xy);
          if (count >= 2) Path(xy, true);
          at += 2 * count;
        }
        break;
      }
      case 0x0521: {
        size_t length = n >= 1 ? size_t(std::max(P(0), 0)) : 0;
        // The text is padded to whole words and followed by y and x: 5 bytes take 3 words, putting
        // y at word 4 and x at word 5.
        size_t words = (length + 1) / 2;
        if (n < 1 + words + 2) break;
        Text(P(1 + words + 1), P(1 + words), reinterpret_cast<const char*>(&params_[2]), length);
        break;
      }
      case 0x0A32: {
        if (n < 4) break;
        size_t length = size_t(std::max(P(2), 0));
        // If either of these bits is set, four more words precede the text, which then starts at
        // byte 16 instead of 8.
        size_t first = (P(3) & 0x6) ? 8 : 4;
        if (params_.size() < 2 * first + length) break;
        Text(P(1), P(0), reinterpret_cast<const char*>(&params_[2 * first]), length);
        break;
      }
      default: break;
    }
  }

  PlotSession* plot_;
  int width_, height_;
  int windowOrgX_ = 0, windowOrgY_ = 0, windowExtX_, windowExtY_;
  int curX_ = 0, curY_ = 0;
  COLORREF textColor_ = 0;
  std::vector<Object> objects_;
  Object pen_, brush_, font_;
  // Replaced for each record; the text pointers handed to Text point into it.
  std::vector<BYTE> params_;
};

int ThroughPlotter(const char* type, const char* source, const char* destination, const char* description,
                   const QkFilterOptions& options) {
  options.progress(0);
  HMETAFILE metafile = 0;
  RECT box{};
  UINT unitsPerInch = 0;
  if (!QkReadPlaceableMetafile(&metafile, &box, &unitsPerInch, source)) return 0;
  std::vector<BYTE> bits = GetMetaFileBits(metafile);
  // Without metafile bytes no plotter is opened, and the failure takes the same report as a failed
  // open.
  PlotSession* plot = bits.empty() ? nullptr : PlotOpen(type, destination);
  if (!plot) {
    QkReportFormat(std::string("The picture could not be written as ") + description + ".");
    return 0;
  }
  Player(plot, box).Play(bits);
  // The result of closing decides success, so playing must be finished before this call.
  if (PlotClose(plot)) return 1;
  QkReportFormat(std::string("The picture could not be written as ") + description + ".");
  return 0;
}

}  // namespace

int QkConvertWmfToPlotCgm(const char* source, const char* destination, const QkFilterOptions& options) {
  return ThroughPlotter("cgm", source, destination, "Computer Graphics Metafile (*.CGM)", options);
}

int QkConvertWmfToPlotHgl(const char* source, const char* destination, const QkFilterOptions& options) {
  return ThroughPlotter("hpgl", source, destination, "HP Graphics Language (*.HGL)", options);
}
