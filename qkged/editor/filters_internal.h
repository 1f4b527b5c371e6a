// What the converter files share: whole-file reads and writes, the
// format reports, DIBs of toolkit images, and the converters that use the
// outside libraries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qkexport.h"

class QImage;

bool QkReadWholeFile(const char* path, std::vector<uint8_t>* bytes);
// A new file of mode 0600 (or the file replaced) holding the bytes.
bool QkWriteWholeFile(const char* path, const void* data, size_t size);
// Message 10246 with the text.
void QkReportFormat(const std::string& text);
// "The graphic format DESCRIPTION is not available on this system."; 0.
int QkFormatNotAvailable(const char* description);

// A 24-bit bottom-up DIB.
struct QkDib {
  BITMAPINFOHEADER header;
  std::vector<uint8_t> bits;
};
QkDib QkDibOfImage(const QImage& image, int32_t pixelsPerMetreX, int32_t pixelsPerMetreY);
bool QkWriteBmpFile(const char* path, const QkDib& dib);
// A placeable metafile of one META_STRETCHDIB over the DIB's pixels.
bool QkWriteStretchDibPicture(const char* path, const QkDib& dib, UINT unitsPerInch);
// trunc(dpi x 10000 / 254)
int32_t QkPixelsPerMetreOfDpi(int dpi);

// GraphicsMagick's writers and reader.
int QkConvertBmpToGif(const char* source, const char* destination, const QkFilterOptions& options);
int QkConvertBmpToPcx(const char* source, const char* destination, const QkFilterOptions& options);
int QkConvertBmpToTga(const char* source, const char* destination, const QkFilterOptions& options);
int QkConvertBmpToPcl(const char* source, const char* destination, const QkFilterOptions& options);
int QkConvertPcxToBmp(const char* source, const char* destination, const QkFilterOptions& options);
int QkConvertTgaToBmp(const char* source, const char* destination, const QkFilterOptions& options);
// The placeable metafile played into a libplot plotter.
int QkConvertWmfToPlotCgm(const char* source, const char* destination, const QkFilterOptions& options);
int QkConvertWmfToPlotHgl(const char* source, const char* destination, const QkFilterOptions& options);
// WordPerfect graphics drawn at 300 dpi: a BMP, or a placeable metafile of
// the bitmap.
int QkConvertWpgToBmp(const char* source, const char* destination, const QkFilterOptions& options);
int QkConvertWpgToPicture(const char* source, const char* destination, const QkFilterOptions& options);
