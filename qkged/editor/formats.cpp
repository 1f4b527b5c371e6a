// The export and import format tables, their accessors and filter texts,
// identification by content, the import list and the metafile dump.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkexport.h"
#include "qkutl.h"

namespace {

// Number of the message that QkIdentifyImportFormat reports when it can't tell a file's format.
constexpr int kFormatWarning = 10246;

// One format of a table. A row's index is the format number that callers pass in and get back, so
// moving or inserting a row renumbers the formats after it.
struct FormatRow {
  // The key for lookups and for matching one table with the other. It can differ from the ending
  // that the description shows: PICT stands for *.PCT, and WPB and WPV both for *.WPG.
  const char* extension;
  // Compared with kQkFormatImageFile and kQkFormatVector by the accessors; a value equal to
  // neither, as a row may have, answers 0 to both questions.
  int16_t kind;
  // The low half of the 32-bit value the Flags accessors return; reserved is the high half.
  uint16_t flags;
  uint16_t reserved;
  const char* description;
};

// EPS stands here three times, as rows 4, 5 and 6. A search by extension stops at the first, so
// the order of the three decides which one a plain "EPS" means.
constexpr FormatRow kExportRows[kQkExportFormatCount] = {
    {"", 0, 0, 0, "All Graphics Files"},
    {"BMP", 0, 0, 0, "Windows Bitmap (*.BMP)"},
    {"CGM", 1, 0, 0, "Computer Graphics Metafile (*.CGM)"},
    {"DXF", 1, 0, 0, "AutoCAD Binary (*.DXF)"},
    {"EPS", 1, 8, 0, "EPS w/TIF Header (*.EPS)"},
    {"EPS", 1, 0, 0, "EPS (*.EPS)"},
    {"EPS", 1, 0, 0, "EPS using PSCRIPT.DRV (*.EPS)"},
    {"GIF", 0, 0, 0, "CompuServe (*.GIF)"},
    {"HGL", 1, 0, 0, "HP Graphics Language (*.HGL)"},
    {"IMG", 0, 0, 0, "GEM Bitmap (*.IMG)"},
    {"JPG", 0, 0, 0, "JPEG (*.JPG)"},
    {"MET", 1, 0, 0, "OS/2 Metafile (*.MET)"},
    {"PCL", 0, 0, 0, "HP Printer Control Language (*.PCL)"},
    {"PCX", 0, 0, 0, "PaintBrush (*.PCX)"},
    {"PICT", 1, 0, 0, "Macintosh Quickdraw (*.PCT)"},
    {"SDW", 1, 0, 0, "Ami Draw (*.SDW)"},
    {"TIF", 0, 0, 0, "Tag Image File Format (*.TIF)"},
    {"TGA", 0, 0, 0, "TrueVision Targa (*.TGA)"},
    {"WMF", 1, 0, 0, "Windows Metafile (*.WMF)"},
    {"WPB", 0, 0, 0, "WordPerfect Bitmap (*.WPG)"},
    {"WPV", 1, 0, 0, "WordPerfect Vector (*.WPG)"},
};

// RowOfContent and WordPerfectRow return indexes into this table as plain numbers, for instance 8
// for GIF and 22 for WPV. A change of the row order has to be carried over there. The numbering
// differs from the export table, where GIF is 7.
constexpr FormatRow kImportRows[kQkImportFormatCount] = {
    {"", 0, 0, 0, "All Graphics Files"},
    {"BMP", 0, 0, 0, "Windows Bitmap (*.BMP)"},
    {"CGM", 1, 0, 0, "Computer Graphics Metafile (*.CGM)"},
    {"CLP", 0, 0, 0, "Windows ClipBoard (*.CLP)"},
    {"DRW", 1, 0, 0, "MicroGrafx Designer (*.DRW)"},
    {"DXF", 1, 0, 0, "AutoCAD Binary (*.DXF)"},
    {"EPS", 1, 16, 0, "EPS w/TIF Header (*.EPS)"},
    {"EPS", 1, 0, 0, "EPS (*.EPS)"},
    {"GIF", 0, 0, 0, "CompuServe (*.GIF)"},
    {"GX1", 0, 0, 0, "Show Partner (*.GX1)"},
    {"GX2", 0, 0, 0, "Show Partner (*.GX2)"},
    {"HGL", 1, 0, 0, "HP Graphics Language (*.HGL)"},
    {"IMF", 11, 0, 0, "Welkspar ImageFile (*.IMF)"},
    {"IMG", 0, 0, 0, "GEM Bitmap (*.IMG)"},
    {"JPG", 0, 0, 0, "JPEG (*.JPG)"},
    {"MET", 1, 0, 0, "OS/2 Metafile (*.MET)"},
    {"PCX", 0, 0, 0, "PaintBrush (*.PCX)"},
    {"PICT", 1, 0, 0, "Macintosh Quickdraw (*.PCT)"},
    {"TIF", 0, 0, 0, "Tag Image File Format (*.TIF)"},
    {"TGA", 0, 0, 0, "TrueVision Targa (*.TGA)"},
    {"WMF", 1, 0, 0, "Windows Metafile (*.WMF)"},
    {"WPB", 0, 0, 0, "WordPerfect Bitmap (*.WPG)"},
    {"WPV", 1, 0, 0, "WordPerfect Vector (*.WPG)"},
};

// Gives null for a number outside the table, after handing the failed check to UtlInternalReport.
// The accessors below turn that null into 0 or an empty string. Row 0, the "all files" entry,
// passes the check.
const FormatRow* ExportRow(int16_t format) {
  if (!UtlInternalReport(format >= 0 && format < kQkExportFormatCount, "export format out of range")) return nullptr;
  return &kExportRows[format];
}

const FormatRow* ImportRow(int16_t format) {
  if (!UtlInternalReport(format >= 0 && format < kQkImportFormatCount, "import format out of range")) return nullptr;
  return &kImportRows[format];
}

// Compares whole texts with ASCII letters folded to upper case, independent of the locale.
bool SameLetters(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'a' && *a <= 'z' ? char(*a - 32) : *a;
    char y = *b >= 'a' && *b <= 'z' ? char(*b - 32) : *b;
    if (x != y) return false;
  }
  // The loop stops at the end of the shorter text, so this holds only if both ended together:
  // "EPS" against "EP" compares 'S' with the terminator and fails.
  return *a == *b;
}

// Expects the extension without its dot. The first matching row wins, so "eps" gives row 4 for
// export and row 6 for import. On a miss the result is 0 and *format keeps its old value.
int FromExtension(const FormatRow* rows, int16_t count, const char* extension, int16_t* format) {
  if (!extension || !*extension || !format) return 0;
  // Row 0 has an empty extension and stands for no single format, so the search starts after it.
  for (int16_t row = 1; row < count; ++row)
    if (SameLetters(extension, rows[row].extension)) {
      *format = row;
      return 1;
    }
  return 0;
}

// The path's last component's text from its last dot on ("" for none).
std::string DottedExtension(const char* path) {
  if (!path) return {};
  // A dot in a directory name must not count: "a.b/plot" has no extension. Only '/' separates
  // components here.
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash + 1 : path, '.');
  // The dot stays in the result; callers that look up a table row have to skip it.
  return dot ? dot : "";
}

// The pattern of a row: "*." and the extension its description shows.
std::string PatternOf(const char* description) {
  const char* open = std::strstr(description, "(*.");
  const char* close = open ? std::strchr(open, ')') : nullptr;
  // Starting one past the parenthesis and stopping before the closing one turns "Windows Bitmap
  // (*.BMP)" into "*.BMP". A description without such a part gives an empty pattern.
  return open && close ? std::string(open + 1, close) : std::string();
}

// Builds the Windows file dialog's filter form: description, NUL, pattern, NUL for each row, then
// one more NUL. Row 1 becomes "Windows Bitmap (*.BMP)", NUL, "*.BMP", NUL. Row 0 has no pattern in
// its description, so the caller supplies the combined one.
std::string BuildFilterList(const FormatRow* rows, int16_t count, const char* allPattern) {
  std::string list;
  for (int16_t row = 0; row < count; ++row) {
    list += rows[row].description;
    // Appended as a character, because the string literal "\0" would count as empty and add
    // nothing.
    list += '\0';
    list += row == 0 ? std::string(allPattern) : PatternOf(rows[row].description);
    list += '\0';
  }
  // The second NUL in a row marks the end of the whole list.
  list += '\0';
  return list;
}

// Returns 0 whether or not n is a row; an n outside the table shows only as an empty text and,
// unlike in ExportRow, is not reported.
int FilterDescription(const FormatRow* rows, int16_t count, int n, std::string* out) {
  if (out) *out = n >= 0 && n < count ? rows[n].description : "";
  return 0;
}

}  // namespace

int QkExportFormatIsImageFile(int16_t format) {
  const FormatRow* row = ExportRow(format);
  return row && row->kind == kQkFormatImageFile ? 1 : 0;
}
int QkExportFormatIsVector(int16_t format) {
  const FormatRow* row = ExportRow(format);
  return row && row->kind == kQkFormatVector ? 1 : 0;
}
// Goes by the key and not by a row number, since WMF is row 18 here and row 20 in the import
// table.
int QkExportFormatIsWmf(int16_t format) {
  const FormatRow* row = ExportRow(format);
  return row && std::strcmp(row->extension, "WMF") == 0 ? 1 : 0;
}
// The text is a literal from the table or "", so it stays valid and the caller must not free it.
const char* QkExportFormatExtension(int16_t format) {
  const FormatRow* row = ExportRow(format);
  return row ? row->extension : "";
}
// Packs flags into bits 0 to 15 and reserved into bits 16 to 31. The widening to 32 bits comes
// before the shift. Export row 4 gives 8; a number outside the table gives 0.
uint32_t QkExportFormatFlags(int16_t format) {
  const FormatRow* row = ExportRow(format);
  return row ? uint32_t(row->flags) | uint32_t(row->reserved) << 16 : 0;
}
const char* QkExportFormatDescription(int16_t format) {
  const FormatRow* row = ExportRow(format);
  return row ? row->description : "";
}

int QkImportFormatIsImageFile(int16_t format) {
  const FormatRow* row = ImportRow(format);
  return row && row->kind == kQkFormatImageFile ? 1 : 0;
}
int QkImportFormatIsVector(int16_t format) {
  const FormatRow* row = ImportRow(format);
  return row && row->kind == kQkFormatVector ? 1 : 0;
}
int QkImportFormatIsWmf(int16_t format) {
  const FormatRow* row = ImportRow(format);
  return row && std::strcmp(row->extension, "WMF") == 0 ? 1 : 0;
}
const char* QkImportFormatExtension(int16_t format) {
  const FormatRow* row = ImportRow(format);
  return row ? row->extension : "";
}
// Packed as for export; import row 6, the EPS with a TIF header, gives 16.
uint32_t QkImportFormatFlags(int16_t format) {
  const FormatRow* row = ImportRow(format);
  return row ? uint32_t(row->flags) | uint32_t(row->reserved) << 16 : 0;
}
const char* QkImportFormatDescription(int16_t format) {
  const FormatRow* row = ImportRow(format);
  return row ? row->description : "";
}

int QkExportFormatFromExtension(const char* extension, int16_t* format) {
  return FromExtension(kExportRows, kQkExportFormatCount, extension, format);
}
int QkImportFormatFromExtension(const char* extension, int16_t* format) {
  return FromExtension(kImportRows, kQkImportFormatCount, extension, format);
}

// *format is input as well as output: a nonzero value is a choice already made and is kept without
// a look at the path. With 0 there, "plot.gif" gives 7.
int QkExportFormatFromPath(const char* path, int16_t* format) {
  if (!format) return 0;
  if (*format != 0) return 1;
  std::string extension = DottedExtension(path);
  // A size of 1 is a name ending in a bare dot, which has no extension to look up; otherwise the
  // +1 steps over the dot.
  return extension.size() > 1 ? QkExportFormatFromExtension(extension.c_str() + 1, format) : 0;
}

// The text has NULs inside it, so a caller has to read on to the double NUL and not stop at the
// first. It is built on the first call, and later calls return the same pointer.
const char* QkExportFilterList() {
  static const std::string list = BuildFilterList(
      kExportRows, kQkExportFormatCount,
      "*.bmp;*.cgm;*.dxf;*.eps;*.gif;*.hgl;*.img;*.jpg;*.met;*.pcx;*.pct;*.tif;*.tga;*.wmf;*.wpg");
  return list.c_str();
}
// Same form and lifetime as the export list. The pattern *.gx? covers both Show Partner rows.
const char* QkImportFilterList() {
  static const std::string list = BuildFilterList(
      kImportRows, kQkImportFormatCount,
      "*.bmp;*.cgm;*.clp;*.drw;*.dxf;*.eps;*.gif;*.gx?;*.hgl;*.imf;*.img;*.jpg;*.met;*.pcx;*.pct;*.tif;*.tga;*.wmf;"
      "*.wpg");
  return list.c_str();
}
int QkExportFilterDescription(int n, std::string* out) {
  return FilterDescription(kExportRows, kQkExportFormatCount, n, out);
}
int QkImportFilterDescription(int n, std::string* out) {
  return FilterDescription(kImportRows, kQkImportFormatCount, n, out);
}

// ---------------------------------------------------------------- identification

namespace {

// Both helpers put the word together from single bytes, so alignment and the host's byte order
// don't matter. The caller must have checked that two bytes are there.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The length is passed in because several signatures contain NULs, which would end a C string
// early. A file too short for the signature at that offset simply doesn't match.
bool Starts(const std::vector<uint8_t>& head, const char* magic, size_t length, size_t at = 0) {
  return head.size() >= at + length && std::memcmp(head.data() + at, magic, length) == 0;
}

// A WordPerfect graphic is a bitmap when it holds bitmap records and no
// drawing ones (version 1 records: type, then a length of 1, 3 or 5 bytes).
int16_t WordPerfectRow(const std::vector<uint8_t>& file) {
  // Bytes 4 to 6 give the offset of the first record, low byte first. With fewer than 8 bytes the
  // offset becomes the file's size, so the loop doesn't run and the answer is 22.
  size_t at = file.size() >= 8 ? size_t(file[4] | file[5] << 8 | file[6] << 16) : file.size();
  if (file.size() > 10 && file[10] == 2) return 22;  // version 2 graphics are drawings
  bool bitmap = false;
  while (at + 2 <= file.size()) {
    uint8_t type = file[at++];
    size_t length = file[at++];
    // A length byte of 0xFF announces a 16-bit length. If that word's top bit is set, its other 15
    // bits are the high part and a second word is the low part: FF 01 80 00 00 reads as 0x8001,
    // then 0, which makes 0x10000, or 65536 bytes.
    if (length == 0xFF) {
      if (at + 2 > file.size()) break;
      length = Le16(&file[at]);
      at += 2;
      if (length & 0x8000) {
        if (at + 2 > file.size()) break;
        length = (length & 0x7FFF) << 16 | Le16(&file[at]);
        at += 2;
      }
    }
    // A bitmap record doesn't settle the question yet, since a drawing record further on still
    // makes the file a vector graphic.
    if (type == 0x0B || type == 0x14) {
      bitmap = true;
    } else if ((type >= 0x05 && type <= 0x09) || type == 0x0D || type == 0x13) {
      return 22;
    } else if (type == 0x10 && length == 0) {
      break;
    }
    // A length that runs past the end of the file ends the loop at its condition, and what was
    // seen so far decides.
    at += length;
  }
  return bitmap ? 21 : 22;
}

// The first bytes that tell each import row's format.
int16_t RowOfContent(const std::vector<uint8_t>& file) {
  const std::vector<uint8_t>& h = file;
  if (Starts(h, "\xC5\xD0\xD3\xC6", 4)) return kQkImportEpsWithTiff;
  if (Starts(h, "%!PS-Adobe-", 11)) return kQkImportEps;
  if (Starts(h, "\xD7\xCD\xC6\x9A", 4)) return kQkImportWmf;
  // A metafile without the placeable header has no signature, so its fixed fields are checked:
  // type 1 or 2, a header of 9 words and a known version.
  if (h.size() >= 18 && (Le16(&h[0]) == 1 || Le16(&h[0]) == 2) && Le16(&h[2]) == 9 &&
      (Le16(&h[4]) == 0x0300 || Le16(&h[4]) == 0x0100))
    return kQkImportWmf;
  // Two letters alone are weak evidence, so the header size at offset 14 must also be at least 12,
  // the size of the smallest bitmap header.
  if (Starts(h, "BM", 2) && h.size() >= 18 && Le16(&h[14]) >= 12) return 1;
  if (Starts(h, "GIF87a", 6) || Starts(h, "GIF89a", 6)) return 8;
  if (Starts(h, "\xFF\xD8\xFF", 3)) return 14;
  // The two byte orders of TIFF. The length of 4 takes in the NUL, which a string comparison would
  // miss.
  if (Starts(h, "II*\0", 4) || Starts(h, "MM\0*", 4)) return 18;
  if (Starts(h, "\xFFWPC", 4) && h.size() >= 10 && h[8] == 1 && h[9] == 0x16) return WordPerfectRow(file);
  // A CGM in clear text, or a binary one whose first word is the begin-metafile command. The mask
  // drops the low five bits, which hold the parameter length, so any word from 0x0020 to 0x003F
  // matches.
  if (Starts(h, "BEGMF", 5) || (h.size() >= 2 && (Be16(&h[0]) & 0xFFE0) == 0x0020)) return 2;
  if (h.size() >= 4 && (Le16(&h[0]) == 0xC350 || Le16(&h[0]) == 0xC351 || Le16(&h[0]) == 0xC352)) return 3;
  if (Starts(h, "\x01\xFF\x02\x04\x03\x02", 6)) return 4;
  // The binary form's signature, or a text file that opens with group code 0 and SECTION, with or
  // without leading blanks and with either line ending.
  if (Starts(h, "AutoCAD Binary DXF\r\n\x1A", 21) || Starts(h, "  0\r\nSECTION", 12) || Starts(h, "  0\nSECTION", 11) ||
      Starts(h, "0\r\nSECTION", 10) || Starts(h, "0\nSECTION", 9))
    return 5;
  if (Starts(h, "GX1", 3)) return 9;
  if (Starts(h, "GX2", 3)) return 10;
  // The second literal is split because E is a hexadecimal digit and would otherwise be read as
  // part of the \x1B escape.
  if (Starts(h, "\x1B%", 2) || Starts(h, "\x1B" "E", 2) || Starts(h, "IN;", 3) || Starts(h, "IN\n", 3) ||
      Starts(h, "DF;", 3) || Starts(h, "BP;", 3))
    return 11;
  // GEM images have no signature, so four big-endian header words must all lie in a plausible
  // range.
  if (h.size() >= 16 && Be16(&h[0]) == 1 && Be16(&h[2]) >= 8 && Be16(&h[2]) <= 64 && Be16(&h[4]) >= 1 &&
      Be16(&h[4]) <= 24 && Be16(&h[6]) >= 1 && Be16(&h[6]) <= 8)
    return 13;
  // The signature starts at offset 2, so the first two bytes may hold anything.
  if (Starts(h, "\xD3\xA8\xA8", 3, 2)) return 15;
  if (h.size() >= 128 && h[0] == 0x0A && h[1] <= 5 && h[1] != 1 && h[2] == 1 &&
      (h[3] == 1 || h[3] == 2 || h[3] == 4 || h[3] == 8))
    return 16;
  // A PICT file begins with 512 free bytes, then a 2-byte size and an 8-byte rectangle; the
  // version mark follows at 512 + 10 = 522.
  if (Starts(h, "\x00\x11\x02\xFF", 4, 522) || Starts(h, "\x11\x01", 2, 522)) return 17;
  // Targa files carry no magic number: their version 2 footer, else a
  // header whose fields hold only the values a Targa file can have.
  if (file.size() >= 26 && std::memcmp(&file[file.size() - 18], "TRUEVISION-XFILE.\0", 18) == 0) return 19;
  if (h.size() >= 18 && h[1] <= 1 && (h[2] == 1 || h[2] == 2 || h[2] == 3 || h[2] == 9 || h[2] == 10 || h[2] == 11) &&
      (h[16] == 8 || h[16] == 15 || h[16] == 16 || h[16] == 24 || h[16] == 32) && Le16(&h[12]) > 0 && Le16(&h[14]) > 0)
    return 19;
  return 0;
}

// Appends to *bytes without clearing it, so callers pass an empty vector. After a read error the
// result is false, though the bytes read until then stay in the vector.
bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
  // fread returns 0 both at the end and on an error. Only the stream can tell the two apart, so it
  // is asked before it is closed.
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace

// Loads the whole file and not just its head, because the Targa footer lies at the end and the
// WordPerfect records can lie anywhere. An unreadable file gives 0, as an unknown one does.
int16_t QkSniffImportRow(const char* path) {
  std::vector<uint8_t> file;
  if (!ReadWhole(path, &file)) return 0;
  return RowOfContent(file);
}

int QkIdentifyImportFormat(const char* path, int16_t* format) {
  if (!path || !format) return 0;
  std::string extension = DottedExtension(path);
  // An IMF file is accepted by its upper-case extension alone, before the file is opened.
  if (extension.find(".IMF") != std::string::npos) {
    *format = kQkImportImf;
    return 1;
  }
  int16_t row = QkSniffImportRow(path);
  // Unreadable and unrecognized files both end here. The message names the extension although the
  // content decided, and *format is left as it was.
  if (row == 0) {
    UtlReportMessage(kFormatWarning, "The extension " + extension + " is not a recognized graphic import type.");
    return 0;
  }
  *format = row;
  return 1;
}

// The content gives an import row, whose key is then looked up in the export table, as the two
// number their formats differently: GIF goes from 8 to 7. A format with no export row, such as
// CLP, gives 0.
int QkIdentifyExportFormat(const char* path, int16_t* format) {
  if (!path || !format) return 0;
  int16_t row = QkSniffImportRow(path);
  return row ? QkExportFormatFromExtension(kImportRows[row].extension, format) : 0;
}

// ---------------------------------------------------------------- the import list

void QkRegisterGraphicImportList() {
  // Static, like the descriptor, so the addresses handed to CmdRegisterNamedList remain valid
  // after this function returns.
  static const char* extensions[kQkImportFormatCount];
  static CmdNamedListDescriptor descriptor{kQkImportFormatCount, kQkImportFormatCount, extensions};
  // Row 0 is included with its empty text, which keeps a position in the list equal to the import
  // format number.
  for (int16_t row = 0; row < kQkImportFormatCount; ++row) extensions[row] = kImportRows[row].extension;
  CmdRegisterNamedList(CmdNamedList{2, &descriptor, "graphicImportList"});
}

// ---------------------------------------------------------------- the dump

namespace {

struct MetaName {
  uint16_t function;
  const char* name;
};

// Searched from the top for an equal number, so the order of the entries carries no meaning.
constexpr MetaName kMetaNames[] = {
    {0x0201, "META_SETBKCOLOR"},           {0x0102, "META_SETBKMODE"},
    {0x0103, "META_SETMAPMODE"},           {0x0104, "META_SETROP2"},
    {0x0105, "META_SETRELABS"},            {0x0106, "META_SETPOLYFILLMODE"},
    {0x0107, "META_SETSTRETCHBLTMODE"},    {0x0108, "META_SETTEXTCHAREXTRA"},
    {0x0209, "META_SETTEXTCOLOR"},         {0x020A, "META_SETTEXTJUSTIFICATION"},
    {0x020B, "META_SETWINDOWORG"},         {0x020C, "META_SETWINDOWEXT"},
    {0x020D, "META_SETVIEWPORTORG"},       {0x020E, "META_SETVIEWPORTEXT"},
    {0x020F, "META_OFFSETWINDOWORG"},      {0x0410, "META_SCALEWINDOWEXT"},
    {0x0211, "META_OFFSETVIEWPORTORG"},    {0x0412, "META_SCALEVIEWPORTEXT"},
    {0x0213, "META_LINETO"},               {0x0214, "META_MOVETO"},
    {0x0415, "META_EXCLUDECLIPRECT"},      {0x0416, "META_INTERSECTCLIPRECT"},
    {0x0817, "META_ARC"},                  {0x0418, "META_ELLIPSE"},
    {0x0419, "META_FLOODFILL"},            {0x081A, "META_PIE"},
    {0x041B, "META_RECTANGLE"},            {0x061C, "META_ROUNDRECT"},
    {0x061D, "META_PATBLT"},               {0x001E, "META_SAVEDC"},
    {0x041F, "META_SETPIXEL"},             {0x0220, "META_OFFSETCLIPRGN"},
    {0x0521, "META_TEXTOUT"},              {0x0922, "META_BITBLT"},
    {0x0B23, "META_STRETCHBLT"},           {0x0324, "META_POLYGON"},
    {0x0325, "META_POLYLINE"},             {0x0626, "META_ESCAPE"},
    {0x0127, "META_RESTOREDC"},            {0x0228, "META_FILLREGION"},
    {0x0429, "META_FRAMEREGION"},          {0x012A, "META_INVERTREGION"},
    {0x012B, "META_PAINTREGION"},          {0x012C, "META_SELECTCLIPREGION"},
    {0x012D, "META_SELECTOBJECT"},         {0x012E, "META_SETTEXTALIGN"},
    {0x062F, "META_DRAWTEXT"},             {0x0830, "META_CHORD"},
    {0x0231, "META_SETMAPPERFLAGS"},       {0x0A32, "META_EXTTEXTOUT"},
    {0x0D33, "META_SETDIBTODEV"},          {0x0234, "META_SELECTPALETTE"},
    {0x0035, "META_REALIZEPALETTE"},       {0x0436, "META_ANIMATEPALETTE"},
    {0x0037, "META_SETPALENTRIES"},        {0x0538, "META_POLYPOLYGON"},
    {0x0139, "META_RESIZEPALETTE"},        {0x0940, "META_DIBBITBLT"},
    {0x0B41, "META_DIBSTRETCHBLT"},        {0x0142, "META_DIBCREATEPATTERNBRUSH"},
    {0x0F43, "META_STRETCHDIB"},           {0x0548, "META_EXTFLOODFILL"},
    {0x014C, "META_RESETDC"},              {0x014D, "META_STARTDOC"},
    {0x004F, "META_STARTPAGE"},            {0x0050, "META_ENDPAGE"},
    {0x0052, "META_ABORTDOC"},             {0x005E, "META_ENDDOC"},
    {0x01F0, "META_DELETEOBJECT"},         {0x00F7, "META_CREATEPALETTE"},
    {0x00F8, "META_CREATEBRUSH"},          {0x01F9, "META_CREATEPATTERNBRUSH"},
    {0x02FA, "META_CREATEPENINDIRECT"},    {0x02FB, "META_CREATEFONTINDIRECT"},
    {0x02FC, "META_CREATEBRUSHINDIRECT"},  {0x02FD, "META_CREATEBITMAPINDIRECT"},
    {0x06FE, "META_CREATEBITMAP"},         {0x06FF, "META_CREATEREGION"},
};

// Writes 16 bytes to a line, each line with its own label: 22 bytes make one line of 16 and one of
// 6. A count of 0 writes nothing.
void HexLines(std::FILE* out, const char* label, const uint8_t* bytes, size_t count) {
  for (size_t at = 0; at < count; at += 16) {
    std::fputs(label, out);
    for (size_t i = at; i < count && i < at + 16; ++i) std::fprintf(out, " %02x", bytes[i]);
    std::fputc('\n', out);
  }
}

}  // namespace

// Null means an unknown function; the dump then prints the number without a name.
const char* QkMetaFunctionName(uint16_t function) {
  for (const MetaName& entry : kMetaNames)
    if (entry.function == function) return entry.name;
  return nullptr;
}

// Writes the headers and then each record as hexadecimal text. The result is 1 on every path, so
// it doesn't tell the caller whether a dump was made.
int QkDumpMetafile(const char* metafilePath, const char* textPath) {
  std::FILE* in = metafilePath ? std::fopen(metafilePath, "rb") : nullptr;
  // The text file is opened only after the metafile, so a missing metafile doesn't empty an
  // existing dump.
  std::FILE* out = in && textPath ? std::fopen(textPath, "w") : nullptr;
  if (!UtlInternalReport(in && out, "can't open the metafile or its dump")) {
    if (in) std::fclose(in);
    return 1;
  }
  uint8_t head[22];
  // The first four bytes tell whether a placeable header comes before the standard one. They are
  // read as a trial, so both branches rewind before going on.
  if (std::fread(head, 1, 4, in) == 4 && head[0] == 0xD7 && head[1] == 0xCD && head[2] == 0xC6 && head[3] == 0x9A) {
    std::rewind(in);
    if (std::fread(head, 1, 22, in) == 22) HexLines(out, "Placeable Hdr:", head, 22);
  } else {
    std::rewind(in);
  }
  if (std::fread(head, 1, 18, in) == 18) HexLines(out, "Metafile Hdr:", head, 18);
  uint8_t record[6];
  while (std::fread(record, 1, 6, in) == 6) {
    // A record's size counts 16-bit words and includes its own 6-byte head. The top byte is
    // widened first so that its shift can't reach the sign bit of an int.
    uint32_t words = uint32_t(record[0] | record[1] << 8 | record[2] << 16 | uint32_t(record[3]) << 24);
    uint16_t function = Le16(&record[4]);
    std::fputs("\nMetaRecFunc:", out);
    if (const char* name = QkMetaFunctionName(function)) std::fprintf(out, "%s: ", name);
    std::fprintf(out, "%u\n", unsigned(function));
    // Must come before the subtraction below, which would wrap to a huge count for a size under 3.
    if (words < 3) break;  // a record shorter than its own head
    // A size of 5 words leaves (5 - 3) * 2 = 4 bytes of data. The 64-bit type holds the doubled
    // value even for the largest size.
    uint64_t rest = (uint64_t(words) - 3) * 2;
    uint8_t piece[16];
    bool whole = true;
    while (rest > 0) {
      size_t want = rest < 16 ? size_t(rest) : 16;
      size_t got = std::fread(piece, 1, want, in);
      HexLines(out, "MetaRecData:", piece, got);
      // A record that claims more than the file holds: the bytes that were there have been
      // written, and the dump stops.
      if (got < want) {
        whole = false;  // past the end of the file
        break;
      }
      rest -= want;
    }
    if (!whole) break;
  }
  std::fclose(in);
  std::fclose(out);
  return 1;
}
