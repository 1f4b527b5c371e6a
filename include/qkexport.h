// Exchanging pictures: the export and import format tables, the filter
// texts of the file dialogs, identification by content, the converters
// behind each row, the temporary picture files handed to them, and the
// readers of placeable metafiles and bitmap files.
//
// A format is named by its row. Every row has a converter in a fixed
// registry: nothing is loaded by name. A row whose format no library on this
// system writes (or reads) reports 10246 "The graphic format DESCRIPTION is
// not available on this system." and answers 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "win/win.h"

inline constexpr int16_t kQkExportFormatCount = 21;
inline constexpr int16_t kQkImportFormatCount = 23;
inline constexpr int16_t kQkExportBmp = 1;
inline constexpr int16_t kQkExportCgm = 2;
inline constexpr int16_t kQkExportEpsWithTiff = 4;
inline constexpr int16_t kQkExportEps = 5;
inline constexpr int16_t kQkExportEpsDriver = 6;
inline constexpr int16_t kQkExportTiff = 16;
inline constexpr int16_t kQkExportWmf = 18;
inline constexpr int16_t kQkImportEpsWithTiff = 6;
inline constexpr int16_t kQkImportEps = 7;
inline constexpr int16_t kQkImportImf = 12;
inline constexpr int16_t kQkImportWmf = 20;

// Row kinds.
inline constexpr int16_t kQkFormatRaster = 0;
inline constexpr int16_t kQkFormatVector = 1;
inline constexpr int16_t kQkFormatImageFile = 11;
// Row flags: the export row and the import row "EPS w/TIF Header".
inline constexpr uint32_t kQkExportTiffHeaderFlag = 8;
inline constexpr uint32_t kQkImportTiffHeaderFlag = 16;

// ---------------------------------------------------------------- the tables
// Rows 0-20 (export) and 0-22 (import); a row past the table is an internal
// error (75), answering 0, "" or 0 flags.
int QkExportFormatIsImageFile(int16_t format);  // kind 11
int QkExportFormatIsVector(int16_t format);     // kind 1
int QkExportFormatIsWmf(int16_t format);        // extension exactly "WMF"
const char* QkExportFormatExtension(int16_t format);
uint32_t QkExportFormatFlags(int16_t format);  // the flags and the reserved word
const char* QkExportFormatDescription(int16_t format);
int QkImportFormatIsImageFile(int16_t format);
int QkImportFormatIsVector(int16_t format);
int QkImportFormatIsWmf(int16_t format);
const char* QkImportFormatExtension(int16_t format);
uint32_t QkImportFormatFlags(int16_t format);
const char* QkImportFormatDescription(int16_t format);

// The first row whose extension equals the text, ASCII letters compared
// without case (row 0's empty extension never matches); 1 and *format set
// when found, else 0 and *format untouched.
int QkExportFormatFromExtension(const char* extension, int16_t* format);
int QkImportFormatFromExtension(const char* extension, int16_t* format);
// 1 when *format is already non-zero, or when the text after the path's
// last dot (in its last component) names an export row, which then sets
// *format.
int QkExportFormatFromPath(const char* path, int16_t* format);

// The file dialogs' filter texts: (description, pattern) pairs, one a row,
// each text ended by a zero byte, the list by an empty text.
const char* QkExportFilterList();
const char* QkImportFilterList();
// The n-th description (0-based) into *out, "" past the end; always 0.
int QkExportFilterDescription(int n, std::string* out);
int QkImportFilterDescription(int n, std::string* out);

// ---------------------------------------------------------------- identification
// The import row of the file's content (the magic numbers of every import
// row; a DOS EPS is row 6, a plain EPS row 7); 0 when none matches or the
// file cannot be read. No report.
int16_t QkSniffImportRow(const char* path);
// 1 and *format set when the content names an import row. A path whose
// extension holds ".IMF" (upper case) is row 12 without reading it. When no
// row matches, reports 10246 "The extension .EXT is not a recognized graphic
// import type." and answers 0.
int QkIdentifyImportFormat(const char* path, int16_t* format);
// The content's format looked up in the export table (a DOS EPS gives row
// 4); 0 without a report when no row matches.
int QkIdentifyExportFormat(const char* path, int16_t* format);

// ---------------------------------------------------------------- converters
// The filters' option block: 187 bytes, cleared; the progress procedure at
// 11, the export row's flags at 15 (0 on import), 100 at 151 and 0 at 153.
// The procedure is also kept as a callable for the converters.
inline constexpr size_t kQkFilterOptionBytes = 187;
using QkFilterProgressProc = int (*)(int16_t percent);
struct QkFilterOptions {
  uint8_t block[kQkFilterOptionBytes];
  QkFilterProgressProc progress;
};
// Takes the percentage done; answers 0: a conversion is never asked to stop.
int QkFilterProgress(int16_t percent);
void QkFillFilterOptions(QkFilterOptions* options, uint32_t flags);
uint32_t QkFilterOptionFlags(const QkFilterOptions& options);  // the word at 15

// A converter of one row: source to destination, 1 on success. An export
// converter's source is the temporary placeable metafile (vector rows) or
// BMP file (raster rows); an import converter's destination is a BMP file
// (raster rows) or a placeable metafile (vector rows). A converter reports
// its own failures (10246) and leaves no partial destination.
using QkFilterConverter = int (*)(const char* source, const char* destination, const QkFilterOptions& options);
// The registry's converter of the row; null past the table. Rows without a
// converter of their own answer the not-available report.
QkFilterConverter QkExportConverterOf(int16_t format);
QkFilterConverter QkImportConverterOf(int16_t format);
// Puts a converter behind an export row (the EPS rows that assemble a
// preview or print through the EPS device); null puts the row's own back.
// Answers the converter that was there.
QkFilterConverter QkSetExportConverter(int16_t format, QkFilterConverter converter);

// Writes the destination from the temporary picture through the row's
// converter (row 0: the destination's extension's row; with no extension
// the result is 0). The destination is replaced only by a whole file. 1
// when it was written.
int QkExportThroughFilter(const char* temporary, const char* destination, int16_t format);
// Converts the picture into the destination (a temporary file of the
// caller's) through the row's converter; *width and *height (HIMETRIC) are
// cleared first. For a vector row they are the placeable metafile's size
// (from the source for WMF, whose plain bits the destination gets, else
// from the destination) and success needs them; a raster row's BMP is
// measured by the caller (QkBitmapFileSize). 1 on success.
int QkImportThroughFilter(const char* source, const char* destination, int16_t format, int32_t* width,
                          int32_t* height);

// The converters of the EPS rows, for the EPS export's assembly: the
// placeable metafile played into the EPS device at 455 dpi on its bounding
// box; and a BMP as a TIFF at the BMP's resolution.
int QkConvertWmfToEps(const char* source, const char* destination, const QkFilterOptions& options);
int QkConvertBmpToTiff(const char* source, const char* destination, const QkFilterOptions& options);

// ---------------------------------------------------------------- temporary files
// A new empty file hmfXXXXXX, mode 0600, in the project's temporary
// directory; its path goes to *name. 0 when none could be made.
int QkMakeTempPictureFile(std::string* name);
// The metafile as a placeable file (its box, units per inch) into *name,
// made first when empty. The metafile is consumed either way.
int QkWriteMetafileToTemp(HMETAFILE metafile, const RECT* box, UINT unitsPerInch, std::string* name);
// The metafile played over white into a 24-bit bitmap the rectangle's size,
// written as a BMP file at the resolution; the metafile stays the caller's.
int QkWriteBitmapToTemp(HMETAFILE metafile, const RECT* rect, int dpi, int16_t reserved, std::string* name);

// ---------------------------------------------------------------- readers
// Reads a placeable metafile file: the header's box and units per inch,
// and a metafile of the bits after it. A wrong key, a file of 22 bytes or
// less and 0 units per inch report 10246 and answer 0; a wrong checksum
// passes. 1 when *metafile is set.
int QkReadPlaceableMetafile(HMETAFILE* metafile, RECT* box, UINT* unitsPerInch, const char* path);
// Picture sizes in HIMETRIC: the placeable box's |right - left| and
// |bottom - top| x 2540 / units per inch (refused as above); the BMP's
// width and |height| x 100000 / pixels per metre (the screen's when a
// resolution is below 1). 1 on success.
int QkPlaceableMetafileSize(const char* path, int32_t* width, int32_t* height);
int QkBitmapFileSize(const char* path, int32_t* width, int32_t* height);
// Reads count bytes at the offset (below 1: the start); 1 when all were read.
int QkReadFileBytes(const char* path, void* buffer, size_t count, int32_t offset);

// ---------------------------------------------------------------- diagnostics
// A readable dump of a metafile file into the text file: "Placeable Hdr:"
// (when it has the key), "Metafile Hdr:", then per record "\nMetaRecFunc:"
// [NAME ": "] NUMBER "\n" and its data under "MetaRecData:", 16 bytes a line,
// each byte as a blank and two lower-case hex digits. The dump stops at a
// record below 3 words or past the file's end. Files that cannot be opened
// are an internal error (75). Always 1.
int QkDumpMetafile(const char* metafilePath, const char* textPath);
// The Windows metafile constant name of a record function; null for the end
// record and unknown numbers.
const char* QkMetaFunctionName(uint16_t function);

// The import list ("graphicImportList": the 23 import extensions in table
// order) registered with the command library; run once at load.
void QkRegisterGraphicImportList();
