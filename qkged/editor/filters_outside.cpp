// The converters on the outside libraries: GraphicsMagick's raster
// writers and reader, the EPS device of the win layer, and WordPerfect
// graphics through libwpg drawn by the toolkit's SVG renderer.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <string>

#include "filters_internal.h"
#include "gmlayer.h"
#include "wpglayer.h"

namespace {

// The converter's name goes only into the failure message; the format tag selects what is written.
// Success returns 1 without a message, failure reports the library's error text and returns 0.
int ThroughMagick(const char* source, const char* destination, const char* format, const char* description,
                  const QkFilterOptions& options) {
  options.progress(0);
  std::string error;
  if (GmConvertFile(source, destination, format, &error)) return 1;
  QkReportFormat(std::string("The picture could not be converted to ") + description + ": " + error + ".");
  return 0;
}

}  // namespace

int QkConvertBmpToGif(const char* source, const char* destination, const QkFilterOptions& options) {
  return ThroughMagick(source, destination, "GIF", "CompuServe (*.GIF)", options);
}
int QkConvertBmpToPcx(const char* source, const char* destination, const QkFilterOptions& options) {
  return ThroughMagick(source, destination, "PCX", "PaintBrush (*.PCX)", options);
}
int QkConvertBmpToTga(const char* source, const char* destination, const QkFilterOptions& options) {
  return ThroughMagick(source, destination, "TGA", "TrueVision Targa (*.TGA)", options);
}
int QkConvertBmpToPcl(const char* source, const char* destination, const QkFilterOptions& options) {
  return ThroughMagick(source, destination, "PCL", "HP Printer Control Language (*.PCL)", options);
}
// Only the target format is named here, so nothing in this call states that the source is a PCX.
int QkConvertPcxToBmp(const char* source, const char* destination, const QkFilterOptions& options) {
  return ThroughMagick(source, destination, "BMP3", "Windows Bitmap (*.BMP)", options);
}
int QkConvertTgaToBmp(const char* source, const char* destination, const QkFilterOptions& options) {
  return ThroughMagick(source, destination, "BMP3", "Windows Bitmap (*.BMP)", options);
}

// The placeable metafile played into the EPS device, one device pixel a
// metafile unit, so that the bounding box is the picture's in points.
int QkConvertWmfToEps(const char* source, const char* destination, const QkFilterOptions& options) {
  options.progress(0);
  HMETAFILE metafile = 0;
  RECT box{};
  UINT unitsPerInch = 0;
  // A failed read returns 0 with no message from this function, unlike the later failures.
  if (!QkReadPlaceableMetafile(&metafile, &box, &unitsPerInch, source)) return 0;
  // The box may have its edges in either order: left 500 and right 100 still give a width of 400.
  const int width = std::abs(box.right - box.left), height = std::abs(box.bottom - box.top);
  // An empty box opens no device; dc stays 0 and control falls through to the cleanup and the
  // report.
  HDC dc = width > 0 && height > 0 ? CreateEpsDC(destination, width, height, int(unitsPerInch)) : 0;
  int ok = 0;
  if (dc) {
    DOCINFO info{};
    if (StartDoc(dc, &info) > 0 && StartPage(dc) > 0) {
      // The mode has to come first, because the extents are ignored in the default mapping mode.
      // Equal window and viewport extents then make one logical unit one device pixel: 2880 units
      // at 1440 per inch are 2 inches, or 144 points.
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExt(dc, width, height);
      SetViewportExt(dc, width, height);
      // The chain stops at the first failure, so the document is ended only after the page ended
      // well, and ok becomes 1 only if every step succeeded.
      ok = PlayMetaFile(dc, metafile) && EndPage(dc) > 0 && EndDoc(dc) > 0 ? 1 : 0;
    }
    DeleteDC(dc);
  }
  DeleteMetaFile(metafile);
  if (!ok) QkReportFormat("The picture could not be written as EPS (*.EPS).");
  return ok;
}

namespace {

constexpr int kWpgDpi = 300;

// The graphic's first page drawn over white at 300 dpi.
QImage DrawWpg(const char* source) {
  // Each failure from here on returns a null image, which the callers test with isNull.
  std::string svg = WpgToSvg(source);
  if (svg.empty()) return {};
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  if (!renderer.isValid()) return {};
  // The generator gives the page in inches.
  QSizeF inches = renderer.viewBoxF().size() / 72.0;
  // Adding 0.5 rounds to the nearest pixel. A view box of 612 by 792 is 8.5 by 11 inches and gives
  // 2550 by 3300 pixels.
  QSize pixels(int(inches.width() * kWpgDpi + 0.5), int(inches.height() * kWpgDpi + 0.5));
  if (renderer.defaultSize().isValid() && pixels.isEmpty())
    pixels = renderer.defaultSize() * kWpgDpi / 72;
  // The limit of 20000 pixels a side, about 66 inches at 300 dpi, bounds the memory the image can
  // take.
  if (pixels.isEmpty() || pixels.width() > 20000 || pixels.height() > 20000) return {};
  QImage image(pixels, QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so parts the drawing leaves bare would otherwise be
  // arbitrary.
  image.fill(Qt::white);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image;
}

// A null source becomes empty text, since a string cannot be built from a null pointer. The 0 lets
// callers return this call directly.
int ReportUnreadable(const char* source, const char* description) {
  QkReportFormat(std::string("The file ") + (source ? source : "") + " could not be read as " + description + ".");
  return 0;
}

}  // namespace

int QkConvertWpgToBmp(const char* source, const char* destination, const QkFilterOptions& options) {
  options.progress(0);
  QImage image = DrawWpg(source);
  if (image.isNull()) return ReportUnreadable(source, "WordPerfect Bitmap (*.WPG)");
  // 300 dpi gives trunc(3000000 / 254) = 11811 pixels per metre.
  const int32_t ppm = QkPixelsPerMetreOfDpi(kWpgDpi);
  return QkWriteBmpFile(destination, QkDibOfImage(image, ppm, ppm)) ? 1 : 0;
}

int QkConvertWpgToPicture(const char* source, const char* destination, const QkFilterOptions& options) {
  options.progress(0);
  QImage image = DrawWpg(source);
  if (image.isNull()) return ReportUnreadable(source, "WordPerfect Vector (*.WPG)");
  const int32_t ppm = QkPixelsPerMetreOfDpi(kWpgDpi);
  return QkWriteStretchDibPicture(destination, QkDibOfImage(image, ppm, ppm), kWpgDpi) ? 1 : 0;
}
