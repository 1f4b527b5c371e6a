/*
 * Drives page device contexts through whole print jobs, one made from a PDF path and one from a
 * QPrinter. Each test checks the reported capabilities first, then draws between StartDoc and
 * EndDoc. The results are judged from the files left in a temporary directory, and the PDF's bytes
 * are searched for page and font objects.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <vector>

#include "support/gui_app.h"
#include "win/win.h"

namespace {

int Count(const QByteArray& data, const char* what) {
  int n = 0;
  for (int at = data.indexOf(what); at >= 0; at = data.indexOf(what, at + 1)) ++n;
  return n;
}

TEST(WinPages, PdfPagesAnswerAsPrintersAndEndWithTheDocument) {
  QTemporaryDir dir;
  QByteArray path = dir.filePath("t.pdf").toUtf8();
  // One dot per inch above the 1200 limit gives no DC.
  EXPECT_EQ(CreatePdfDC(path.constData(), 2550, 3300, 1201), 0);
  HDC dc = CreatePdfDC(path.constData(), 2550, 3300, 300);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2550);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3300);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  // Millimetres rounded from pixels and resolution: 2550 / 300 * 25.4 = 215.9 gives 216, and 3300
  // / 300 * 25.4 = 279.4 gives 279.
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 216);
  EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 279);
  EXPECT_EQ(WinDeviceImage(dc), nullptr);
  EXPECT_GT(StartDoc(dc, nullptr), 0);
  EXPECT_GT(StartPage(dc), 0);
  Rectangle(dc, 100, 100, 200, 200);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(StartPage(dc), 0);
  LOGFONT lf{};
  lf.lfHeight = -50;
  strcpy(lf.lfFaceName, "Arial");
  HFONT f = CreateFontIndirect(&lf);
  SelectObject(dc, f);
  EXPECT_TRUE(TextOut(dc, 100, 100, "Kept as text", 12));
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));  // the document is complete
  // The stock font replaces f first, since a font must not be deleted while selected into a DC.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
  DeleteDC(dc);
  QFile file(QString::fromUtf8(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray data = file.readAll();
  EXPECT_TRUE(data.startsWith("%PDF"));
  // The newline in the pattern keeps the page tree's "/Type /Pages" out of the count.
  EXPECT_EQ(Count(data, "/Type /Page\n"), 2);
  EXPECT_GE(Count(data, "/FontFile2"), 1);  // the glyphs went as a font
}

TEST(WinPages, APrinterPaintsItsFullPage) {
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("p.pdf"));
  printer.setResolution(2400);
  HDC dc = CreatePrinterDC(&printer);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 1200);  // page devices stay at 1200 dpi or below
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  EXPECT_NEAR(GetDeviceCaps(dc, HORZSIZE), printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), 1);
  EXPECT_GT(StartDoc(dc, nullptr), 0);
  // Every raster operation but R2_NOP copies.
  SetROP2(dc, R2_XORPEN);
  EXPECT_TRUE(Rectangle(dc, 0, 0, 1200, 1200));
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  EXPECT_TRUE(QFile::exists(dir.filePath("p.pdf")));
}

}  // namespace
