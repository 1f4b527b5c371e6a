// Exporting pictures: the export format table, the temporary picture
// files and the hand-over to a format's writer. Of the table's formats only
// Windows Bitmap and Windows Metafile have writers on this system; the
// others are reported as not available.
#pragma once

#include <cstdint>
#include <string>

#include "win/win.h"

inline constexpr int16_t kQkExportFormatCount = 21;
inline constexpr int16_t kQkExportBmp = 1;
inline constexpr int16_t kQkExportWmf = 18;

// Rows 0-20 of the table; a row above 20 is an internal error (answering
// 0 and "").
int QkExportFormatIsVector(int16_t format);
const char* QkExportFormatExtension(int16_t format);
const char* QkExportFormatDescription(int16_t format);
// 1 when *format is already non-zero, or when the text after the path's
// last dot names a row (letter case ignored), which then sets *format.
int QkExportFormatFromPath(const char* path, int16_t* format);

// A new empty file hmfXXXXXX, mode 0600, in the project's temporary
// directory; its path goes to *name. 0 when none could be made.
int QkMakeTempPictureFile(std::string* name);
// The metafile as a placeable file (its box, units per inch) into *name,
// made first when empty. The metafile is consumed either way.
int QkWriteMetafileToTemp(HMETAFILE metafile, const RECT* box, UINT unitsPerInch, std::string* name);
// The metafile played over white into a 24-bit bitmap the rectangle's size,
// written as a BMP file at the resolution; the metafile stays the caller's.
int QkWriteBitmapToTemp(HMETAFILE metafile, const RECT* rect, int dpi, int16_t reserved, std::string* name);
// Writes the destination from the temporary picture in the row's format
// (row 0: the destination's extension). The destination is replaced only
// when the whole file was written. A format without a writer reports 10246
// and writes nothing. 1 when the destination was written.
int QkExportThroughFilter(const char* temporary, const char* destination, int16_t format);
