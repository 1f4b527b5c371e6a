/*
 * Checks the device context that collects drawing calls and writes them as one page of
 * Encapsulated PostScript. Each of the drawing tests creates the DC for a path, draws, and ends
 * the document; only then is the file written, so the text is read back and compared after EndDoc.
 * The last two tests call the font naming and character encoding functions directly.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

#include "eps_internal.h"
#include "support/gui_app.h"
#include "win/win.h"

namespace {

// A file that cannot be opened gives an empty array, so the checks on its contents fail without
// further handling.
QByteArray Contents(const QByteArray& path) {
  QFile file(QString::fromUtf8(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HFONT Font(const char* face, int weight = FW_NORMAL, int italic = 0) {
  LOGFONT lf{};
  lf.lfHeight = -40;
  // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the face
  // name keeps its terminator.
  lf.lfWeight = static_cast<int16_t>(weight);
  lf.lfItalic = static_cast<BYTE>(italic);
  std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

TEST(WinEps, AnswersAsAPrinterAndWritesOnePageWhenTheDocumentEnds) {
  QTemporaryDir dir;
  QByteArray path = dir.filePath("t.eps").toUtf8();
  // A resolution of 1201 and a missing path are both refused with 0 when the DC is created.
  EXPECT_EQ(CreateEpsDC(path.constData(), 100, 100, 1201), 0);
  EXPECT_EQ(CreateEpsDC(nullptr, 100, 100, 72), 0);
  HDC dc = CreateEpsDC(path.constData(), 300, 150, 96);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 300);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  // Creating the DC leaves the disk alone; the file appears when the document ends.
  EXPECT_FALSE(QFile::exists(QString::fromUtf8(path)));
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  QByteArray eps = Contents(path);
  // The box is in points of 1/72 inch: 300 * 72 / 96 = 225, and 150 * 72 / 96 = 112.5, which is
  // rounded up to 113 so that the page isn't cut.
  EXPECT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 225 113\n"));
  EXPECT_TRUE(eps.endsWith("showpage\n%%EOF\n"));
}

// As nothing is opened until the end, a bad path still gives a working DC, and the failure comes
// out as -1 from EndDoc. Callers have to check that result.
TEST(WinEps, AFileThatCannotBeWrittenFailsTheDocument) {
  HDC dc = CreateEpsDC("/nonexistent/dir/t.eps", 10, 10, 72);
  ASSERT_NE(dc, 0);
  Rectangle(dc, 0, 0, 5, 5);
  EXPECT_EQ(EndDoc(dc), -1);
  DeleteDC(dc);
}

TEST(WinEps, BitmapsGoAsRgbImages) {
  QTemporaryDir dir;
  QByteArray path = dir.filePath("t.eps").toUtf8();
  HDC dc = CreateEpsDC(path.constData(), 10, 10, 72);
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(2, 1, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  SetPixel(mem, 0, 0, RGB(255, 0, 0));
  SetPixel(mem, 1, 0, RGB(0, 0, 255));
  EXPECT_TRUE(BitBlt(dc, 3, 4, 2, 1, mem, 0, 0, SRCCOPY));
  // The bitmap is deselected and deleted before the document ends, so its pixels must have been
  // taken over during BitBlt.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  QByteArray eps = Contents(path);
  EXPECT_TRUE(eps.contains("3 4 translate 2 1 scale\n/DeviceRGB setcolorspace << /ImageType 1 /Width 2 /Height 1 "));
  // One red and one blue pixel as hexadecimal digits, red first: ff0000 and 0000ff.
  EXPECT_TRUE(eps.contains(">> image\nff00000000ff>\n"));
}

// Whatever a string holds, it stays one literal: nothing it holds runs.
TEST(WinEps, TextStaysInsideItsStringAndItsWidths) {
  QTemporaryDir dir;
  QByteArray path = dir.filePath("t.eps").toUtf8();
  HDC dc = CreateEpsDC(path.constData(), 400, 100, 72);
  HFONT f = Font("Arial");
  SelectObject(dc, f);
  // A lone parenthesis and a final backslash are characters; "\)" is one.
  const char text[] = ") showpage (\xc3\xa9\\)\\";
  int dx[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // One width for each of the 16 codes; the two UTF-8 bytes of the accented letter count as one
  // code.
  ASSERT_EQ(WinTextCodes(text, std::strlen(text)).size(), std::size(dx));
  EXPECT_TRUE(ExtTextOut(dc, 10, 50, 0, nullptr, text, static_cast<UINT>(std::strlen(text)), dx));
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  QByteArray eps = Contents(path);
  // The backslash and parenthesis that form one character share one width: 15 is kept and 14
  // dropped, leaving 15 widths. The accented letter is 0xE9, written in octal as 351.
  EXPECT_TRUE(eps.contains("(\\) showpage \\(\\351\\)\\\\) [1 2 3 4 5 6 7 8 9 10 11 12 13 15 16] xshow"))
      << eps.toStdString();
}

// Known faces map to the standard families, whose slanted styles are called Oblique or Italic
// depending on the family. Other faces keep their name without the characters a PostScript name
// can't hold, so "Bad (Name) /x" becomes BadNamex. An empty face falls back to Helvetica.
TEST(WinEps, FontsAreNamedByFaceAndStyle) {
  struct Case {
    const char* face;
    int weight, italic;
    const char* name;
  } cases[] = {
      {"Arial", 400, 0, "Helvetica"},
      {"Helvetica", 700, 1, "Helvetica-BoldOblique"},
      {"Times New Roman", 400, 0, "Times-Roman"},
      {"Times", 400, 1, "Times-Italic"},
      {"Courier New", 700, 0, "Courier-Bold"},
      {"Courier", 400, 1, "Courier-Oblique"},
      {"Liberation Sans Narrow", 700, 1, "LiberationSansNarrow-BoldItalic"},
      {"Bad (Name) /x", 400, 0, "BadNamex"},
      {"", 700, 0, "Helvetica-Bold"},
  };
  for (const Case& c : cases) {
    LOGFONT lf{};
    lf.lfWeight = static_cast<int16_t>(c.weight);
    lf.lfItalic = static_cast<BYTE>(c.italic);
    std::strncpy(lf.lfFaceName, c.face, LF_FACESIZE - 1);
    EXPECT_EQ(win::EpsFontName(lf, false), c.name) << c.face;
  }
  LOGFONT any{};
  // With the second argument true the face no longer matters.
  EXPECT_EQ(win::EpsFontName(any, true), "Symbol");
}

// The same character can have a different byte in each encoding: the euro sign is 0x80 in the text
// encoding and 0xA0 in the symbol one. Characters without a place, control characters included,
// become a question mark.
TEST(WinEps, CharactersTakeTheirEncodingsByte) {
  struct Case {
    char32_t code;
    bool symbol;
    unsigned char byte;
  } cases[] = {
      {'A', false, 'A'},     {0xE9, false, 0xE9},  {0x20AC, false, 0x80}, {0x80, false, 0x80},
      {0x81, false, '?'},    {0x4E00, false, '?'}, {0x07, false, '?'},    {0x03B1, true, 0x61},
      {'a', true, 'a'},      {0x2260, true, 0xB9}, {0x20AC, true, 0xA0},  {0x4E00, true, '?'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win::EpsByte(c.code, c.symbol), c.byte) << std::hex << uint32_t(c.code) << " " << c.symbol;
}

}  // namespace
