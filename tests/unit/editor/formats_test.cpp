// The format tables and filter texts, identification by content, the
// converters behind the rows on small pictures, the rows without one, and
// the placeable-metafile and bitmap readers and the dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkexport.h"
#include "qkproj.h"
#include "qkutl.h"
#include "support/message_capture.h"
#include "support/temp_dir.h"

namespace {

// The reports as "NUMBER: TEXT" lines.
std::string Reports(const MessageCapture& captured) {
  std::string all;
  for (const UtlMessage& m : captured.Messages()) all += std::to_string(m.number) + ": " + m.argument + "\n";
  return all;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line reads it.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The first line a command prints.
std::string Shell(const std::string& command) {
  // Collects all the standard output and drops one closing newline. The exit status is not passed
  // on; a caller that needs it adds "&& echo ok" to the command.
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Low byte first: 0x0300 becomes 00 03. Building the string from a list of characters keeps zero
// bytes, which a C string would end at.
std::string Le16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A metafile of a red box filling the width and height: in device pixels,
// or mapped from a window of that extent.
HMETAFILE RedBox(int width, int height, bool mapped = true) {
  HDC dc = CreateMetaFile(nullptr);
  if (mapped) {
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrg(dc, 0, 0);
    SetWindowExt(dc, width, height);
  }
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  HGDIOBJ oldBrush = SelectObject(dc, red);
  // Without a pen GDI fills one unit less on the right and at the bottom, beyond the edge it
  // already leaves out, hence the width + 1 and height + 1 below.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 0, 0, width + 1, height + 1);
  // The old pen and brush go back first, since GDI does not delete a brush that is still selected
  // in a device context.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  return CloseMetaFile(dc);
}

// A red 144 x 72 BMP at 72 dpi, as the raster export hands it over.
std::string RedBmp(const TempDir&) {  // in the directory the project's temporaries go to
  std::string name;  // made in the temporary directory
  // Unmapped, so that the box is in pixels like the rectangle: 144 x 72 pixels at 72 dpi are 2 x 1
  // in.
  HMETAFILE box = RedBox(144, 72, false);
  RECT rect{0, 0, 144, 72};
  // EXPECT and not ASSERT, because a fatal gtest check may stand only in a function that returns
  // void.
  EXPECT_EQ(QkWriteBitmapToTemp(box, &rect, 72, 8, &name), 1);
  DeleteMetaFile(box);
  return name;
}

// A red 2 x 1 in placeable metafile at 455 units per inch.
std::string RedWmf(const TempDir&) {
  std::string name;
  // 910 / 455 = 2 in wide and 455 / 455 = 1 in high, the same size as the bitmap's, so both kinds
  // of source lead to the same expected sizes.
  RECT box{0, 0, 910, 455};
  EXPECT_EQ(QkWriteMetafileToTemp(RedBox(910, 455), &box, 455, &name), 1);
  return name;
}

// ---------------------------------------------------------------- the tables

TEST(FormatTables, RowsGiveTheirFields) {
  // The extension column is a format name and need not match the file pattern: PICT goes with
  // *.PCT and WPV with *.WPG. The import and export tables number their rows differently, so EPS
  // with a TIF header is row 4 in one and row 6 in the other.
  struct Case {
    bool import;
    int16_t row;
    const char* extension;
    int vector;
    uint32_t flags;
    const char* description;
  } cases[] = {
      {false, 0, "", 0, 0, "All Graphics Files"},
      {false, 4, "EPS", 1, 8, "EPS w/TIF Header (*.EPS)"},
      {false, 6, "EPS", 1, 0, "EPS using PSCRIPT.DRV (*.EPS)"},
      {false, 14, "PICT", 1, 0, "Macintosh Quickdraw (*.PCT)"},
      {false, 16, "TIF", 0, 0, "Tag Image File Format (*.TIF)"},
      {false, 20, "WPV", 1, 0, "WordPerfect Vector (*.WPG)"},
      {true, 6, "EPS", 1, 16, "EPS w/TIF Header (*.EPS)"},
      {true, 12, "IMF", 0, 0, "Welkspar ImageFile (*.IMF)"},
      {true, 19, "TGA", 0, 0, "TrueVision Targa (*.TGA)"},
      {true, 22, "WPV", 1, 0, "WordPerfect Vector (*.WPG)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    EXPECT_STREQ(c.import ? QkImportFormatExtension(c.row) : QkExportFormatExtension(c.row), c.extension);
    EXPECT_EQ(c.import ? QkImportFormatIsVector(c.row) : QkExportFormatIsVector(c.row), c.vector);
    EXPECT_EQ(c.import ? QkImportFormatFlags(c.row) : QkExportFormatFlags(c.row), c.flags);
    EXPECT_STREQ(c.import ? QkImportFormatDescription(c.row) : QkExportFormatDescription(c.row), c.description);
  }
  EXPECT_EQ(QkImportFormatIsImageFile(12), 1);
  EXPECT_EQ(QkExportFormatIsImageFile(18), 0);
  EXPECT_EQ(QkExportFormatIsWmf(18), 1);
  EXPECT_EQ(QkImportFormatIsWmf(20), 1);
  EXPECT_EQ(QkImportFormatIsWmf(21), 0);
}

TEST(FormatTables, RowsPastTheTablesAreInternalErrors) {
  MessageCapture captured;
  // The last rows are 20 for export and 22 for import, so 21 and 23 are just past the end and -1
  // just before the start. Each call gives 0 or an empty text and reports error 75.
  EXPECT_EQ(QkExportFormatFlags(21), 0u);
  EXPECT_STREQ(QkImportFormatExtension(23), "");
  EXPECT_EQ(QkImportFormatIsVector(-1), 0);
  ASSERT_EQ(captured.Count(), 3u);
  for (const UtlMessage& m : captured.Messages()) EXPECT_EQ(m.number, 75);
}

TEST(FormatTables, ExtensionsNameTheFirstRowWithoutCase) {
  // Several rows may share an extension; the lowest wins, as eps gives export row 4 and not 5 or
  // 6. The file endings pct and wpg are not found, because the tables call those formats PICT and
  // WPV.
  struct Case {
    const char* extension;
    int exportFound;
    int16_t exportRow;
    int importFound;
    int16_t importRow;
  } cases[] = {
      {"eps", 1, 4, 1, 6}, {"Wmf", 1, 18, 1, 20}, {"PICT", 1, 14, 1, 17}, {"pct", 0, -1, 0, -1},
      {"wpg", 0, -1, 0, -1}, {"", 0, -1, 0, -1},  {"clp", 0, -1, 1, 3},   {"GX2", 0, -1, 1, 10},
  };
  for (const Case& c : cases) {
    // A failed search leaves the row alone, so -1 is expected back for an unknown extension.
    int16_t e = -1, i = -1;
    EXPECT_EQ(QkExportFormatFromExtension(c.extension, &e), c.exportFound) << c.extension;
    EXPECT_EQ(e, c.exportRow) << c.extension;
    EXPECT_EQ(QkImportFormatFromExtension(c.extension, &i), c.importFound) << c.extension;
    EXPECT_EQ(i, c.importRow) << c.extension;
  }
}

// The zero-ended texts of a filter list.
std::vector<std::string> Texts(const char* list) {
  std::vector<std::string> texts;
  // Each step skips a text and its closing zero: from "ab" the pointer moves 3 bytes. An empty
  // text ends the list, so no entry inside it may be empty.
  for (const char* p = list; *p; p += texts.back().size() + 1) texts.emplace_back(p);
  return texts;
}

TEST(FormatTables, FilterListsPairEachRowsDescriptionWithItsPattern) {
  std::vector<std::string> out = Texts(QkExportFilterList()), in = Texts(QkImportFilterList());
  // Two texts for each of the 21 export and 23 import rows. Row n has its description at 2n and
  // its pattern at 2n + 1, so row 14 is found at 28 and 29.
  ASSERT_EQ(out.size(), 42u);
  ASSERT_EQ(in.size(), 46u);
  EXPECT_EQ(out[0], "All Graphics Files");
  EXPECT_EQ(out[1], "*.bmp;*.cgm;*.dxf;*.eps;*.gif;*.hgl;*.img;*.jpg;*.met;*.pcx;*.pct;*.tif;*.tga;*.wmf;*.wpg");
  EXPECT_EQ(in[1],
            "*.bmp;*.cgm;*.clp;*.drw;*.dxf;*.eps;*.gif;*.gx?;*.hgl;*.imf;*.img;*.jpg;*.met;*.pcx;*.pct;*.tif;*.tga;"
            "*.wmf;*.wpg");
  EXPECT_EQ(out[2 * 14], "Macintosh Quickdraw (*.PCT)");
  EXPECT_EQ(out[2 * 14 + 1], "*.PCT");
  EXPECT_EQ(out[2 * 20 + 1], "*.WPG");
  EXPECT_EQ(in[2 * 6 + 1], "*.EPS");
  std::string description = "x";
  EXPECT_EQ(QkImportFilterDescription(9, &description), 0);
  EXPECT_EQ(description, "Show Partner (*.GX1)");
  // The answer is 0 both for a good row and for one past the end; what tells them apart is that
  // the description is emptied.
  EXPECT_EQ(QkExportFilterDescription(21, &description), 0);
  EXPECT_EQ(description, "");
}

TEST(FormatTables, TheImportListIsRegisteredAtLoad) {
  // Nothing in this test registers the list; it must already be there when the program starts.
  const CmdNamedList* list = CmdFindNamedList("graphicImportList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->type, 2);
  ASSERT_NE(list->descriptor, nullptr);
  EXPECT_EQ(list->descriptor->count, 23);
  EXPECT_EQ(list->descriptor->capacity, 23);
  // Row 0, which stands for all formats, keeps an empty item so that an item's index is also its
  // row number.
  EXPECT_STREQ(list->descriptor->items[0], "");
  EXPECT_STREQ(list->descriptor->items[6], "EPS");
  EXPECT_STREQ(list->descriptor->items[22], "WPV");
}

// ---------------------------------------------------------------- identification

TEST(Identification, MagicNumbersNameEveryImportRow) {
  TempDir dir;
  // A PICT file has a 512-byte header, then 10 bytes of size and frame. The version opcode
  // therefore starts at byte 522.
  std::string pict(522, '\0');
  pict += std::string("\x00\x11\x02\xFF", 4);
  // TGA has no signature at its start, so the sample is a sound header: type 2 (true colour), 4 x
  // 2 pixels of 24 bits. The 24 bytes added next are exactly its 4 * 2 * 3 bytes of pixels.
  std::string tga = std::string("\0\0\x02", 3) + std::string(9, '\0') + Le16(4) + Le16(2) + "\x18" + std::string(1, '\0');
  tga += std::string(24, '\x7F');
  std::string pcx = std::string("\x0A\x05\x01\x08", 4) + std::string(124, '\0');
  std::string gem = std::string("\x00\x01\x00\x08\x00\x01\x00\x02", 8) + std::string(8, '\0');
  // The number 16 is the offset of the first record, and the header before it is 4 + 4 + 3 + 5 =
  // 16 bytes long. This sample and the next differ in the record after the start record: 0x07 is a
  // rectangle and gives row 22, 0x0B is a bitmap and gives row 21.
  std::string wpgVector = "\xFFWPC" + Le32(16) + "\x01\x16\x01" + std::string(5, '\0') + "\x0F\x06" +
                          std::string(6, '\0') + "\x07\x08" + std::string(8, '\0') + "\x10" + std::string(1, '\0');
  std::string wpgBitmap = "\xFFWPC" + Le32(16) + "\x01\x16\x01" + std::string(5, '\0') + "\x0F\x06" +
                          std::string(6, '\0') + "\x0B\x04" + std::string(4, '\0') + "\x10" + std::string(1, '\0');
  // Samples with zero bytes inside are built with an explicit length, or the string would end at
  // the first zero. Row 12 has no sample here; the next test reaches it by its extension.
  struct Case {
    const char* name;
    std::string bytes;
    int16_t row;
  } cases[] = {
      {"a.bmp", "BM" + std::string(12, '\0') + Le32(40) + std::string(8, '\0'), 1},
      {"a.cgm", std::string("\x00\x22\x00", 3) + "ab", 2},
      {"b.cgm", "BEGMF 'x';", 2},
      {"a.clp", Le16(0xC350) + Le16(1) + std::string(8, '\0'), 3},
      {"a.drw", std::string("\x01\xFF\x02\x04\x03\x02", 6) + "..", 4},
      {"a.dxf", std::string("AutoCAD Binary DXF\r\n\x1A\0", 22), 5},
      {"b.dxf", "  0\r\nSECTION\r\n", 5},
      {"a.eps", std::string("\xC5\xD0\xD3\xC6", 4) + std::string(26, '\0'), 6},
      {"b.eps", "%!PS-Adobe-3.0 EPSF-3.0\n", 7},
      {"a.gif", "GIF89a" + std::string(8, '\0'), 8},
      {"a.gx1", "GX1" + std::string(8, '\0'), 9},
      {"a.gx2", "GX2" + std::string(8, '\0'), 10},
      {"a.hgl", "IN;SP1;PU0,0;", 11},
      {"b.hgl", "BP;IN;SP1;", 11},
      {"a.img", gem, 13},
      {"a.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(8, '\0'), 14},
      {"a.met", std::string("\x00\x10\xD3\xA8\xA8", 5) + std::string(8, '\0'), 15},
      {"a.pcx", pcx, 16},
      {"a.pct", pict, 17},
      {"a.tif", std::string("II*\0", 4) + std::string(8, '\0'), 18},
      {"b.tif", std::string("MM\0*", 4) + std::string(8, '\0'), 18},
      {"a.tga", tga, 19},
      {"a.wmf", std::string("\xD7\xCD\xC6\x9A", 4) + std::string(18, '\0'), 20},
      {"b.wmf", Le16(1) + Le16(9) + Le16(0x0300) + std::string(12, '\0'), 20},
      {"a.wpg", wpgBitmap, 21},
      {"b.wpg", wpgVector, 22},
      {"a.txt", "plain text, no picture at all", 0},
  };
  for (const Case& c : cases) {
    Write(dir / c.name, c.bytes);
    EXPECT_EQ(QkSniffImportRow((dir / c.name).c_str()), c.row) << c.name;
  }
  // A file that cannot be read answers 0, the same as unknown content.
  EXPECT_EQ(QkSniffImportRow((dir / "missing").c_str()), 0);
}

TEST(Identification, TheImportCallReportsAnUnknownContentByItsExtension) {
  TempDir dir;
  Write(dir / "x.imf", "nothing known");
  Write(dir / "y.eps", std::string("\xC5\xD0\xD3\xC6", 4) + std::string(26, '\0'));
  MessageCapture captured;
  int16_t row = -1;
  // Upper case ".IMF" names the row without reading the file.
  EXPECT_EQ(QkIdentifyImportFormat((dir / "never.IMF").c_str(), &row), 1);
  EXPECT_EQ(row, 12);
  // Set back so that the failed call below can be seen to leave the row untouched. The lower-case
  // .imf goes by the content, which matches no format.
  row = -1;
  EXPECT_EQ(QkIdentifyImportFormat((dir / "x.imf").c_str(), &row), 0);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(QkIdentifyImportFormat((dir / "y.eps").c_str(), &row), 1);
  EXPECT_EQ(row, 6);
  EXPECT_EQ(Reports(captured), "10246: The extension .imf is not a recognized graphic import type.\n");
  // The export call looks the content up in its own table, silently.
  EXPECT_EQ(QkIdentifyExportFormat((dir / "y.eps").c_str(), &row), 1);
  // The same DOS EPS signature is row 4 in the export table and row 6 in the import table.
  EXPECT_EQ(row, 4);
  EXPECT_EQ(QkIdentifyExportFormat((dir / "x.imf").c_str(), &row), 0);
  // Still the one report of the import call: the export call that failed just above added none.
  EXPECT_EQ(captured.Count(), 1u);
}

// ---------------------------------------------------------------- the option block and dispatch

struct Seen {
  // The starting values differ from the 8 and 0 expected later, so a converter that was not called
  // cannot pass.
  uint32_t flags = 0xFFFF;
  int progress = -1;
  std::string source;
};
Seen g_seen;

// Stands in for a converter: it notes the flags, the answer of the progress callback at 50 and the
// source path. It also writes a known text, so the test can see that what a converter writes ends
// up in the destination.
int Spy(const char* source, const char* destination, const QkFilterOptions& options) {
  g_seen = {QkFilterOptionFlags(options), options.progress(50), source};
  Write(destination, "spied");
  return 1;
}

TEST(FilterDispatch, ConvertersGetTheRowsFlagsAndAProgressThatNeverStops) {
  QkFilterOptions options;
  // The row's flags land in slot 15 of the block, where the converter finds them.
  QkFillFilterOptions(&options, 8);
  EXPECT_EQ(options.block[15], 8);
  EXPECT_EQ(options.block[151], 100);
  EXPECT_EQ(options.block[153], 0);
  EXPECT_EQ(options.block[186], 0);
  // An answer of 0 lets the conversion go on, even at 100.
  EXPECT_EQ(QkFilterProgress(100), 0);

  TempDir dir;
  Write(dir / "source", "x");
  // Setting a converter returns the one it replaces. Both EPS rows start with the same one, which
  // the next line checks.
  QkFilterConverter own = QkSetExportConverter(kQkExportEpsWithTiff, Spy);
  EXPECT_EQ(own, QkExportConverterOf(kQkExportEps));
  // Row 0 means that the destination's extension picks the row. The extension eps leads to row 4
  // and its flags 8, and so to the spy.
  EXPECT_EQ(QkExportThroughFilter((dir / "source").c_str(), (dir / "g.eps").c_str(), 0), 1);  // .eps is row 4
  EXPECT_EQ(g_seen.flags, 8u);
  EXPECT_EQ(g_seen.progress, 0);
  EXPECT_EQ(g_seen.source, dir / "source");
  EXPECT_EQ(Contents(dir / "g.eps"), "spied");
  // Null puts the row's own converter back and hands out the spy. Without this, later EPS exports
  // in this process would still go to the spy.
  EXPECT_EQ(QkSetExportConverter(kQkExportEpsWithTiff, nullptr), Spy);
  EXPECT_EQ(QkExportConverterOf(kQkExportEpsWithTiff), own);
  MessageCapture captured;
  // A refused row answers null and gives one report.
  EXPECT_EQ(QkSetExportConverter(kQkExportWmf, Spy), nullptr);  // only the EPS rows take another
  EXPECT_EQ(captured.Count(), 1u);
}

TEST(FilterDispatch, RowsWithoutAConverterReportAndWriteNothing) {
  TempDir dir;
  std::string bmp = RedBmp(dir);
  const int16_t exportRows[] = {3, 9, 11, 14, 15, 19, 20};
  for (int16_t row : exportRows) {
    MessageCapture captured;
    // Into a folder that is not there: the report comes before any file.
    std::string out = dir / ("missing/out" + std::to_string(row));
    EXPECT_EQ(QkExportThroughFilter(bmp.c_str(), out.c_str(), row), 0) << row;
    EXPECT_EQ(Reports(captured), std::string("10246: The graphic format ") + QkExportFormatDescription(row) +
                                    " is not available on this system.\n");
    EXPECT_FALSE(Exists(out));
  }
  const int16_t importRows[] = {2, 3, 4, 5, 9, 10, 11, 12, 13, 15, 17};
  for (int16_t row : importRows) {
    MessageCapture captured;
    // Starting at 5 shows that a failed import sets both sizes to 0 and does not just leave them.
    int32_t w = 5, h = 5;
    EXPECT_EQ(QkImportThroughFilter(bmp.c_str(), (dir / "in").c_str(), row, &w, &h), 0) << row;
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(Reports(captured), std::string("10246: The graphic format ") + QkImportFormatDescription(row) +
                                    " is not available on this system.\n");
  }
  EXPECT_FALSE(Exists(dir / "in"));
  MessageCapture captured;
  // Row 0 has to go by the extension, and this name has none, so no row is found and there is no
  // format to name in a report.
  EXPECT_EQ(QkExportThroughFilter(bmp.c_str(), (dir / "noext").c_str(), 0), 0);  // no format at all: silent
  EXPECT_TRUE(captured.Messages().empty());
  // grep -c prints 0 when no file name matches. Its exit status is then 1, which Shell does not
  // pass on.
  EXPECT_EQ(Shell("ls -A '" + dir.path + "' | grep -c XXXXXX"), "0");
}

// ---------------------------------------------------------------- export converters

TEST(ExportConverters, RasterRowsWriteTheBitmapInTheirFormat) {
  TempDir dir;
  std::string bmp = RedBmp(dir);
  // The BMP figures follow from the source: 144 pixels * 3 bytes = 432 bytes a line, which needs
  // no padding, times 72 lines = 31104. 72 dpi / 0.0254 = 2834.6 pixels per metre, cut to 2834.
  struct Case {
    int16_t row;
    const char* name;
    const char* file;  // the start of file -b's answer
  } cases[] = {
      {1, "o.bmp", "PC bitmap, Windows 3.x format, 144 x 72 x 24, image size 31104, resolution 2834 x 2834 px/m"},
      {7, "o.gif", "GIF image data, version 89a, 144 x 72"},
      {10, "o.jpg", "JPEG image data"},
      {13, "o.pcx", "PCX"},
      {16, "o.tif", "TIFF image data"},
      {17, "o.tga", "Targa image data - RGB 144 x 72 x 24"},
  };
  for (const Case& c : cases) {
    std::string out = dir / c.name;
    ASSERT_EQ(QkExportThroughFilter(bmp.c_str(), out.c_str(), c.row), 1) << c.name;
    // rfind with position 0 matches at the start alone, so this asks whether the answer begins
    // with the text and puts up with whatever details follow.
    EXPECT_EQ(Shell("file -b '" + out + "'").rfind(c.file, 0), 0u) << Shell("file -b '" + out + "'");
  }
  // The lossless ones read back red, at the bitmap's resolution.
  for (const char* name : {"o.gif", "o.tif", "o.tga", "o.pcx"}) {
    // Pixel 72,36 is the middle of the 144 x 72 picture.
    std::string format = Shell("identify -format '%m %wx%h %[hex:p{72,36}]' '" + (dir / name) + "'");
    EXPECT_NE(format.find("144x72 FF0000"), std::string::npos) << name << ": " << format;
  }
  EXPECT_EQ(Shell("identify -format '%x %y' '" + (dir / "o.tif") + "'"), "72 72");
  ASSERT_EQ(QkExportThroughFilter(bmp.c_str(), (dir / "o.pcl").c_str(), 12), 1);
  // PCL starts with the reset command, escape and E. The literal is split because E is a hex digit
  // and would otherwise be read as part of the \x1B escape.
  EXPECT_EQ(Contents(dir / "o.pcl").substr(0, 2), "\x1B" "E");
}

TEST(ExportConverters, VectorRowsPlayTheMetafile) {
  TempDir dir;
  std::string wmf = RedWmf(dir);
  ASSERT_EQ(QkExportThroughFilter(wmf.c_str(), (dir / "o.wmf").c_str(), 18), 1);
  // A placeable metafile is already the WMF row's format, so the file arrives byte for byte.
  EXPECT_EQ(Contents(dir / "o.wmf"), Contents(wmf));
  ASSERT_EQ(QkExportThroughFilter(wmf.c_str(), (dir / "o.cgm").c_str(), 2), 1);
  EXPECT_EQ(Shell("file -b '" + (dir / "o.cgm") + "'").rfind("binary Computer Graphics Metafile", 0), 0u);
  ASSERT_EQ(QkExportThroughFilter(wmf.c_str(), (dir / "o.hgl").c_str(), 8), 1);
  std::string hgl = Contents(dir / "o.hgl");
  EXPECT_NE(hgl.find("IN;"), std::string::npos);
  EXPECT_NE(hgl.find("PD"), std::string::npos) << hgl;  // the box is drawn
  ASSERT_EQ(QkExportThroughFilter(wmf.c_str(), (dir / "o.eps").c_str(), 5), 1);
  std::string eps = Contents(dir / "o.eps");
  EXPECT_EQ(eps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
  // PostScript counts 72 points to the inch, so 2 x 1 in are 144 x 72.
  EXPECT_NE(eps.find("%%BoundingBox: 0 0 144 72"), std::string::npos);
  std::string png = dir / "e.png";
  // At 72 dpi one point is one pixel, and -dEPSCrop cuts the page to the bounding box, so the PNG
  // must be 144 x 72. The echo runs only if gs succeeds, which is how its exit status gets through
  // Shell.
  ASSERT_EQ(Shell("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r72 -o '" + png + "' '" +
                (dir / "o.eps") + "' && echo ok"),
            "ok");
  EXPECT_EQ(Shell("identify -format '%wx%h %[hex:p{72,36}]' '" + png + "'"), "144x72 FF0000");
}

TEST(ExportConverters, AFailedConversionLeavesTheOldDestination) {
  TempDir dir;
  Write(dir / "junk", "not a bitmap");
  Write(dir / "o.gif", "old");
  MessageCapture captured;
  // The old file must survive, so the destination may be replaced only after a conversion has
  // succeeded.
  EXPECT_EQ(QkExportThroughFilter((dir / "junk").c_str(), (dir / "o.gif").c_str(), 7), 0);
  EXPECT_EQ(Contents(dir / "o.gif"), "old");
  EXPECT_EQ(QkExportThroughFilter((dir / "junk").c_str(), (dir / "o.eps").c_str(), 5), 0);
  EXPECT_FALSE(Exists(dir / "o.eps"));
  // One report for each of the two failed exports.
  EXPECT_EQ(captured.Count(), 2u) << Reports(captured);
  EXPECT_EQ(Shell("ls -A '" + dir.path + "' | grep -c XXXXXX"), "0");
}

// The toolkit's writers say why they failed, as the outside libraries'
// converters do.
TEST(ExportConverters, TheToolkitsRowsReportWhatTheyCannotWrite) {
  TempDir dir;
  Write(dir / "junk", "not a picture at all");
  struct Case {
    int16_t row;
    const char* name;
    const char* report;
  } cases[] = {
      {10, "o.jpg", "The picture could not be written as JPEG (*.JPG)."},
      {16, "o.tif", "The picture could not be written as Tag Image File Format (*.TIF)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so that the count of 1 below belongs to this row alone.
    MessageCapture captured;
    EXPECT_EQ(QkExportThroughFilter((dir / "junk").c_str(), (dir / c.name).c_str(), c.row), 0);
    EXPECT_FALSE(Exists(dir / c.name));
    ASSERT_EQ(captured.Count(), 1u) << Reports(captured);
    EXPECT_EQ(captured.Messages()[0].number, 10246);
    // The text is searched for within the report, so the writer's own reason may stand beside it.
    EXPECT_NE(captured.Messages()[0].argument.find(c.report), std::string::npos) << Reports(captured);
  }
  EXPECT_EQ(Shell("ls -A '" + dir.path + "' | grep -c XXXXXX"), "0");
}

// ---------------------------------------------------------------- import converters

// The bytes of a BMP's header field.
uint32_t Field(const std::string& bmp, size_t at) {
  // Low byte first: 12 0B 00 00 gives 0x0B12 = 2834. Each byte passes through uint8_t, because a
  // negative char would fill the higher bytes with ones. Width is at offset 18, height at 22 and
  // horizontal pixels per metre at 38; the string must reach at + 3.
  return uint32_t(uint8_t(bmp[at])) | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint32_t(uint8_t(bmp[at + 2])) << 16 |
         uint32_t(uint8_t(bmp[at + 3])) << 24;
}

TEST(ImportConverters, RasterRowsGiveABitmapWithTheSourcesResolution) {
  TempDir dir;
  std::string bmp = RedBmp(dir);
  // Sources in each served raster format, made by the export converters.
  struct Case {
    int16_t exportRow, importRow;
    const char* name;
    uint32_t pixelsPerMetre;
  } cases[] = {
      {1, 1, "s.bmp", 2834}, {7, 8, "s.gif", 0}, {10, 14, "s.jpg", 2834},
      {16, 18, "s.tif", 2834}, {17, 19, "s.tga", 0}, {13, 16, "s.pcx", 2834},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(QkExportThroughFilter(bmp.c_str(), (dir / c.name).c_str(), c.exportRow), 1);
    int16_t row = 0;
    // The row comes from the file just written and not from the table of cases, so identification
    // is tested on real converter output too.
    ASSERT_EQ(QkIdentifyImportFormat((dir / c.name).c_str(), &row), 1);
    EXPECT_EQ(row, c.importRow);
    std::string out = dir / "in.bmp";
    int32_t w = -1, h = -1;
    ASSERT_EQ(QkImportThroughFilter((dir / c.name).c_str(), out.c_str(), row, &w, &h), 1);
    // The bitmap carries its own size and resolution, so a raster import sets the width from -1 to
    // 0 and gives no size of its own.
    EXPECT_EQ(w, 0);
    std::string back = Contents(out);
    ASSERT_GT(back.size(), 54u);
    EXPECT_EQ(back.substr(0, 2), "BM");
    EXPECT_EQ(Field(back, 18), 144u);
    EXPECT_EQ(Field(back, 22), 72u);
    if (c.pixelsPerMetre) {
      EXPECT_EQ(Field(back, 38), c.pixelsPerMetre);
    }
    // Lossy JPEG may turn FF0000 into a neighbour such as FE0000, so just the first hex digit of
    // red is compared.
    EXPECT_EQ(Shell("identify -format '%[hex:p{72,36}]' '" + out + "'").substr(0, 1), "F");  // JPEG is near
  }
}

TEST(ImportConverters, AWmfGivesItsPlainBitsAndTheSourcesSize) {
  TempDir dir;
  std::string wmf = RedWmf(dir);
  int32_t w = 0, h = 0;
  ASSERT_EQ(QkImportThroughFilter(wmf.c_str(), (dir / "plain").c_str(), 20, &w, &h), 1);
  // Sizes are in hundredths of a millimetre: 910 units / 455 per inch = 2 in, and 2 * 2540 = 5080.
  EXPECT_EQ(w, 5080);
  EXPECT_EQ(h, 2540);
  // The placeable header is 22 bytes long; the import drops it and leaves the rest unchanged.
  EXPECT_EQ(Contents(dir / "plain"), Contents(wmf).substr(22));
}

// A DOS EPS of a small PostScript part and, when given, a TIFF preview.
std::string DosEps(const std::string& tiff) {
  std::string ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 72\nshowpage\n";
  // The header is 4 + 6 * 4 + 2 = 30 bytes, so the PostScript starts at 30 and the TIFF at 30 plus
  // its length. The two zeros between them say that there is no metafile preview. FFFF in the last
  // field means that the checksum is to be ignored. Without a TIFF its offset and length are both
  // 0.
  std::string head = std::string("\xC5\xD0\xD3\xC6", 4) + Le32(30) + Le32(uint32_t(ps.size())) + Le32(0) + Le32(0) +
                     Le32(tiff.empty() ? 0 : uint32_t(30 + ps.size())) + Le32(uint32_t(tiff.size())) + Le16(0xFFFF);
  return head + ps + tiff;
}

TEST(ImportConverters, AnEpsShowsItsTiffPreviewAsOneBitmapRecord) {
  TempDir dir;
  std::string bmp = RedBmp(dir);
  ASSERT_EQ(QkExportThroughFilter(bmp.c_str(), (dir / "p.tif").c_str(), 16), 1);
  Write(dir / "p.eps", DosEps(Contents(dir / "p.tif")));
  int32_t w = 0, h = 0;
  ASSERT_EQ(QkImportThroughFilter((dir / "p.eps").c_str(), (dir / "p.wmf").c_str(), 6, &w, &h), 1);
  EXPECT_EQ(w, 5080);  // 144 pixels at 72 dpi
  EXPECT_EQ(h, 2540);
  ASSERT_EQ(QkDumpMetafile((dir / "p.wmf").c_str(), (dir / "p.txt").c_str()), 1);
  std::string dump = Contents(dir / "p.txt");
  EXPECT_EQ(Shell("grep -c MetaRecFunc '" + (dir / "p.txt") + "'"), "2");  // the bitmap and the end
  // 3907 is 0x0F43, the number of META_STRETCHDIB.
  EXPECT_NE(dump.find("MetaRecFunc:META_STRETCHDIB: 3907\n"), std::string::npos);

  // Two ways to lack a preview: a DOS header whose TIFF length is 0, and plain PostScript text
  // without such a header. Both must fail with the same report.
  Write(dir / "bare.eps", DosEps(""));
  Write(dir / "plain.eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n");
  MessageCapture captured;
  EXPECT_EQ(QkImportThroughFilter((dir / "bare.eps").c_str(), (dir / "q.wmf").c_str(), 6, &w, &h), 0);
  EXPECT_EQ(QkImportThroughFilter((dir / "plain.eps").c_str(), (dir / "q.wmf").c_str(), 7, &w, &h), 0);
  EXPECT_EQ(Reports(captured), "10246: The EPS file " + (dir / "bare.eps") + " has no TIFF preview to show.\n" +
                                  "10246: The EPS file " + (dir / "plain.eps") + " has no TIFF preview to show.\n");
}

// A WordPerfect 1 graphic of one filled rectangle, 2 x 1 in.
std::string WordPerfectBox() {
  std::string records;
  // A record is a type byte, a length byte and the data. The data here must stay short, since one
  // byte holds the length.
  auto record = [&](int type, const std::string& data) {
    records += char(type);
    records += char(data.size());
    records += data;
  };
  record(0x0F, std::string("\x01\x00", 2) + Le16(2400) + Le16(1200));  // start: version, flags, size in 1/1200 in
  record(0x01, std::string("\x01\x0C", 2));                            // fill: solid, colour 12
  record(0x07, Le16(0) + Le16(0) + Le16(2400) + Le16(1200));           // rectangle
  record(0x10, "");                                                    // end
  // 4 + 4 + 4 + 4 = 16 bytes of header, which is the offset of the first record that the header
  // itself gives.
  return "\xFFWPC" + Le32(16) + std::string("\x01\x16\x01\x00", 4) + std::string(4, '\0') + records;
}

TEST(ImportConverters, WordPerfectGraphicsAreDrawnAt300Dpi) {
  TempDir dir;
  Write(dir / "g.wpg", WordPerfectBox());
  // The content names the vector row, yet the same file is then imported both as a metafile
  // through row 22 and as a bitmap through row 21.
  ASSERT_EQ(QkSniffImportRow((dir / "g.wpg").c_str()), 22);
  int32_t w = 0, h = 0;
  ASSERT_EQ(QkImportThroughFilter((dir / "g.wpg").c_str(), (dir / "g.wmf").c_str(), 22, &w, &h), 1);
  EXPECT_EQ(w, 5080);
  EXPECT_EQ(h, 2540);
  ASSERT_EQ(QkImportThroughFilter((dir / "g.wpg").c_str(), (dir / "g.bmp").c_str(), 21, &w, &h), 1);
  std::string bmp = Contents(dir / "g.bmp");
  // 2 in * 300 dpi = 600 pixels and 1 in gives 300. 300 / 0.0254 = 11811 pixels per metre.
  EXPECT_EQ(Field(bmp, 18), 600u);
  EXPECT_EQ(Field(bmp, 22), 300u);
  EXPECT_EQ(Field(bmp, 38), 11811u);
  // The middle pixel must not be white, which shows that the rectangle was filled without fixing
  // the shade of its colour.
  EXPECT_NE(Shell("identify -format '%[hex:p{300,150}]' '" + (dir / "g.bmp") + "'"), "FFFFFF");
  // Cut off after 10 bytes, before the first record that its header places at 16.
  Write(dir / "bad.wpg", "\xFFWPC" + Le32(16) + "\x01\x16");
  MessageCapture captured;
  EXPECT_EQ(QkImportThroughFilter((dir / "bad.wpg").c_str(), (dir / "b.bmp").c_str(), 21, &w, &h), 0);
  EXPECT_EQ(captured.Count(), 1u);
}

// ---------------------------------------------------------------- readers and the dump

// A placeable header of the box, the units and the key, with its checksum
// (wrong when asked), and the bits of a metafile of one red box.
std::string Placeable(int16_t l, int16_t t, int16_t r, int16_t b, uint16_t units, uint32_t key = 0x9AC6CDD7,
                      bool badChecksum = false) {
  // These fields take 4 + 2 + 8 + 2 + 4 = 20 bytes; the checksum appended below makes the header
  // 22.
  std::string head = Le32(key) + Le16(0) + Le16(uint16_t(l)) + Le16(uint16_t(t)) + Le16(uint16_t(r)) +
                     Le16(uint16_t(b)) + Le16(units) + Le32(0);
  uint16_t sum = 0;
  // The checksum is the exclusive or of the ten 16-bit words before it. For the wrong one its
  // lowest bit is flipped, so it differs whatever the sum is.
  for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(uint8_t(head[i]) | uint8_t(head[i + 1]) << 8);
  std::vector<BYTE> bits = GetMetaFileBits(RedBox(10, 10));
  return head + Le16(badChecksum ? sum ^ 1 : sum) + std::string(bits.begin(), bits.end());
}

TEST(PictureReaders, PlaceableFilesAreCheckedButTheirChecksumIsNot) {
  TempDir dir;
  // With its corners swapped the box still measures 910 x 455 units, so the sizes must come out
  // positive. The last case keeps the 22 header bytes and loses the metafile behind them.
  struct Case {
    const char* name;
    std::string bytes;
    int answer;
    int32_t width, height;
    const char* report;
  } cases[] = {
      {"good", Placeable(0, 0, 910, 455, 455), 1, 5080, 2540, ""},
      {"reversed", Placeable(910, 455, 0, 0, 455), 1, 5080, 2540, ""},
      {"checksum", Placeable(0, 0, 100, 100, 100, 0x9AC6CDD7, true), 1, 2540, 2540, ""},
      {"key", Placeable(0, 0, 100, 100, 100, 0x12345678), 0, 0, 0, "is not a placeable metafile."},
      {"units", Placeable(0, 0, 100, 100, 0), 0, 0, 0, "gives no units per inch."},
      {"short", Placeable(0, 0, 100, 100, 100).substr(0, 22), 0, 0, 0, "holds no picture."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(dir / c.name, c.bytes);
    MessageCapture captured;
    HMETAFILE metafile = 0;
    RECT box{};
    UINT units = 0;
    EXPECT_EQ(QkReadPlaceableMetafile(&metafile, &box, &units, (dir / c.name).c_str()), c.answer);
    int32_t w = 0, h = 0;
    // The size call reads the same file again and must agree with the reader. A bad file is
    // therefore reported twice, which is the count of 2 expected below.
    EXPECT_EQ(QkPlaceableMetafileSize((dir / c.name).c_str(), &w, &h), c.answer);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    if (c.answer) {
      EXPECT_NE(metafile, HMETAFILE(0));
      // The units follow the key, the handle and the box, at byte 4 + 2 + 8 = 14: 455 is stored as
      // C7 01.
      EXPECT_EQ(units, c.bytes[14] == 0 ? 0u : UINT(uint8_t(c.bytes[14]) | uint8_t(c.bytes[15]) << 8));
      DeleteMetaFile(metafile);
      EXPECT_TRUE(captured.Messages().empty());
    } else {
      ASSERT_EQ(captured.Count(), 2u);
      EXPECT_EQ(captured.Messages()[0].number, 10246);
      EXPECT_NE(captured.Messages()[0].argument.find(c.report), std::string::npos) << captured.Messages()[0].argument;
    }
  }
}

TEST(PictureReaders, BitmapSizesTakeTheHeightsMagnitude) {
  TempDir dir;
  // Just the 14 + 40 = 54 header bytes without any pixels, so the size has to come from the header
  // fields.
  auto bmp = [](int32_t width, int32_t height, int32_t x, int32_t y) {
    return "BM" + Le32(54) + Le32(0) + Le32(54) + Le32(40) + Le32(uint32_t(width)) + Le32(uint32_t(height)) +
           Le16(1) + Le16(24) + Le32(0) + Le32(0) + Le32(uint32_t(x)) + Le32(uint32_t(y)) + Le32(0) + Le32(0);
  };
  // 144 pixels / 2834 per metre = 50.811 mm, hence 5081 and not the 5080 of an exact 72 dpi; 72
  // pixels give 2540.6, cut to 2540. A negative height marks rows stored from the top down and
  // must not give a negative size. With no resolution set, 96 pixels at 96 dpi are one inch.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t width, height;
  } cases[] = {
      {"up", bmp(144, 72, 2834, 2834), 5081, 2540},
      {"down", bmp(144, -72, 2834, 2834), 5081, 2540},
      {"unset", bmp(96, 96, 0, 0), 2540, 2540},  // the screen's 96 dpi
  };
  for (const Case& c : cases) {
    Write(dir / c.name, c.bytes);
    int32_t w = 0, h = 0;
    EXPECT_EQ(QkBitmapFileSize((dir / c.name).c_str(), &w, &h), 1) << c.name;
    EXPECT_EQ(w, c.width) << c.name;
    EXPECT_EQ(h, c.height) << c.name;
  }
  int32_t w = 0, h = 0;
  Write(dir / "cut", "BM1234");
  EXPECT_EQ(QkBitmapFileSize((dir / "cut").c_str(), &w, &h), 0);
}

TEST(PictureReaders, FixedPartsOfAFileAreReadWhole) {
  TempDir dir;
  Write(dir / "f", "0123456789");
  char buffer[4] = {};
  EXPECT_EQ(QkReadFileBytes((dir / "f").c_str(), buffer, 3, 0), 1);
  EXPECT_EQ(std::string(buffer, 3), "012");
  EXPECT_EQ(QkReadFileBytes((dir / "f").c_str(), buffer, 3, -5), 1);  // below 1: the start
  EXPECT_EQ(std::string(buffer, 3), "012");
  // Bytes 6 to 9 are the last four, so a read may end exactly at the end of the file.
  EXPECT_EQ(QkReadFileBytes((dir / "f").c_str(), buffer, 4, 6), 1);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  // From 7 only three bytes are left. A short read fails and is not passed off as a success.
  EXPECT_EQ(QkReadFileBytes((dir / "f").c_str(), buffer, 4, 7), 0);
}

TEST(MetafileDump, WritesLabelledHexLinesAndStopsAtABadRecord) {
  TempDir dir;
  // The header is 9 words or 18 bytes, so the dump needs a full line of 16 and a second one with
  // the last 2.
  std::string header = Le16(1) + Le16(9) + Le16(0x0300) + Le32(20) + Le16(0) + Le32(5) + Le16(0);
  // The size is in words: 2 for itself, 1 for the function and 4 values make 7. The dump prints
  // just the 8 bytes of values as data.
  std::string rectangle = Le32(7) + Le16(0x041B) + Le16(4) + Le16(3) + Le16(2) + Le16(1);
  // The end record is 3 words with function 0. That number has no name, so the dump shows it bare
  // and without a data line.
  std::string end = Le32(3) + Le16(0);
  Write(dir / "m.wmf", header + rectangle + end);
  ASSERT_EQ(QkDumpMetafile((dir / "m.wmf").c_str(), (dir / "m.txt").c_str()), 1);
  EXPECT_EQ(Contents(dir / "m.txt"),
            "Metafile Hdr: 01 00 09 00 00 03 14 00 00 00 00 00 05 00 00 00\n"
            "Metafile Hdr: 00 00\n"
            "\nMetaRecFunc:META_RECTANGLE: 1051\n"
            "MetaRecData: 04 00 03 00 02 00 01 00\n"
            "\nMetaRecFunc:0\n");
  // A record of two words, and one running past the end, end the dump.
  Write(dir / "short.wmf", header + Le32(2) + Le16(0x0213) + rectangle);
  // The record claims 40 words but just two data words follow; the dump prints those 4 bytes and
  // ends. The 22 bytes in front also put a placeable header through the dump.
  Write(dir / "long.wmf", std::string(Placeable(0, 0, 1, 1, 1).substr(0, 22)) + header + Le32(40) + Le16(0x0325) +
                              Le16(1) + Le16(2));
  ASSERT_EQ(QkDumpMetafile((dir / "short.wmf").c_str(), (dir / "s.txt").c_str()), 1);
  // Starts at the first record, so the header lines checked above are left out of the comparison.
  EXPECT_EQ(Contents(dir / "s.txt").substr(Contents(dir / "s.txt").find("\nMetaRecFunc")),
            "\nMetaRecFunc:META_LINETO: 531\n");
  ASSERT_EQ(QkDumpMetafile((dir / "long.wmf").c_str(), (dir / "l.txt").c_str()), 1);
  std::string dump = Contents(dir / "l.txt");
  EXPECT_EQ(dump.rfind("Placeable Hdr: d7 cd c6 9a", 0), 0u);
  EXPECT_EQ(dump.substr(dump.find("\nMetaRecFunc")), "\nMetaRecFunc:META_POLYLINE: 805\nMetaRecData: 01 00 02 00\n");
  MessageCapture captured;
  // A source that is not there still answers 1; the failure shows in the report with number 75 and
  // not in the answer.
  EXPECT_EQ(QkDumpMetafile((dir / "none.wmf").c_str(), (dir / "n.txt").c_str()), 1);
  ASSERT_EQ(captured.Count(), 1u);
  EXPECT_EQ(captured.Messages()[0].number, 75);
}

TEST(MetafileDump, FunctionNamesCoverTheStandardRecords) {
  EXPECT_STREQ(QkMetaFunctionName(0x0201), "META_SETBKCOLOR");
  EXPECT_STREQ(QkMetaFunctionName(0x06FF), "META_CREATEREGION");
  EXPECT_STREQ(QkMetaFunctionName(0x0F43), "META_STRETCHDIB");
  EXPECT_EQ(QkMetaFunctionName(0), nullptr);
  EXPECT_EQ(QkMetaFunctionName(0x1234), nullptr);
  int named = 0;
  // The counter is wider than 16 bits on purpose: a uint16_t would wrap from 0xFFFF to 0 and the
  // loop would not end.
  for (unsigned f = 0; f <= 0xFFFF; ++f) named += QkMetaFunctionName(uint16_t(f)) != nullptr;
  // Going through the whole range catches a name added or lost anywhere, so this count changes
  // with the table.
  EXPECT_EQ(named, 78);
}

}  // namespace
