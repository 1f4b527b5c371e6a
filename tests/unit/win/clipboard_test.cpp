// The clipboard over data sources, and the pictures of metafiles.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <string>
#include <vector>

#include "support/gui_app.h"
#include "win/win.h"

namespace {

// Counts its own deletion, which shows when the last reference to a clipboard source has gone.
class CountedSource : public COleDataSource {
 public:
  explicit CountedSource(int* deleted) : deleted_(deleted) {}
  ~CountedSource() override { ++*deleted_; }

 private:
  int* deleted_;
};

// A red square over the logical box (0, 0)-(100, 100), y up, as its own
// window records place it.
HMETAFILE RedSquare() {
  HDC dc = CreateMetaFile(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  // The negative height and the origin at y = 100 put logical 100 at the top and 0 at the bottom,
  // so the rectangle from 0 to 50 fills the lower-left quarter.
  SetWindowExt(dc, 100, -100);
  SetWindowOrg(dc, 0, 100);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{0, 0, 50, 50};
  FillRect(dc, &r, red);
  DeleteObject(red);
  return CloseMetaFile(dc);
}

TEST(WinClipboard, HoldsOneSourceAndReleasesThePreviousOne) {
  int deleted = 0;
  auto* first = new CountedSource(&deleted);
  first->CacheData("text/plain", "one", 3);
  // The clipboard takes over the reference the source was created with; the test never releases
  // it.
  first->SetClipboard();
  auto* second = new CountedSource(&deleted);
  second->CacheData("image/png", "p", 1);
  second->CacheData("text/plain", "two", 3);
  second->CacheMetafilePict({MM_ANISOTROPIC, 10, 20, RedSquare()});
  OleSetClipboard(second);
  EXPECT_EQ(deleted, 1);  // the clipboard held the only reference to the first

  EXPECT_EQ(WinGetClipboardSource(), second);
  EXPECT_EQ(CountClipboardFormats(), 3);  // two byte formats and the picture
  COleDataObject data;
  // Attaching takes a reference of its own, so the source outlives the emptying of the clipboard
  // until Release is called.
  ASSERT_TRUE(data.AttachClipboard());
  std::vector<BYTE> bytes;
  ASSERT_TRUE(data.GetData("text/plain", &bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "two");
  EXPECT_FALSE(data.IsDataAvailable("text/html"));
  ASSERT_NE(data.GetMetafilePict(), nullptr);
  EXPECT_EQ(data.GetMetafilePict()->yExt, 20);

  OleSetClipboard(nullptr);
  EXPECT_EQ(deleted, 1);  // the attached data object still holds it
  data.Release();
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(CountClipboardFormats(), 0);
}

// Text from another program can still be read through the data object, but a metafile picture
// exists only in a source of our own, so the getter answers null.
TEST(WinClipboard, AnotherProgramsDataIsReadWithoutAPicture) {
  auto* ours = new COleDataSource;
  ours->CacheMetafilePict({MM_ANISOTROPIC, 1, 1, RedSquare()});
  OleSetClipboard(ours);
  auto* theirs = new QMimeData;
  theirs->setData("text/plain", QByteArray("theirs"));
  // Replaces our source from outside the clipboard functions; Qt now owns theirs. From here on
  // WinGetClipboardSource must notice that the contents are no longer ours.
  QGuiApplication::clipboard()->setMimeData(theirs);
  EXPECT_EQ(WinGetClipboardSource(), nullptr);
  COleDataObject data;
  ASSERT_TRUE(data.AttachClipboard());
  std::vector<BYTE> bytes;
  ASSERT_TRUE(data.GetData("text/plain", &bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "theirs");
  EXPECT_EQ(data.GetMetafilePict(), nullptr);
  data.Release();
  OleSetClipboard(nullptr);
}

TEST(WinClipboard, PicturesPlayTheMetafileOverTheirSize) {
  HMETAFILE square = RedSquare();
  std::vector<BYTE> png = WinMetafileToPng(square, 40, 40);
  QImage image;
  ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
  EXPECT_EQ(image.size(), QSize(40, 40));
  // Forty pixels cover 100 logical units, so the red reaches from x = 0 to 20 and, counted from
  // the top, from y = 20 to 40. The mask removes the alpha byte.
  EXPECT_EQ(image.pixel(5, 35) & 0xFFFFFF, 0xFF0000u);  // the lower-left quarter
  EXPECT_EQ(image.pixel(35, 5) & 0xFFFFFF, 0xFFFFFFu);  // over white

  std::vector<BYTE> svg = WinMetafileToSvg(square, 40, 40, 96);
  std::string text(svg.begin(), svg.end());
  EXPECT_NE(text.find("viewBox=\"0 0 40 40\""), std::string::npos);
  EXPECT_NE(text.find("#ff0000"), std::string::npos);

  // A zero, negative or very large side gives an empty result, and so does a null metafile below.
  for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {20000, 10}}) {
    EXPECT_TRUE(WinMetafileToPng(square, w, h).empty()) << w << " " << h;
    EXPECT_TRUE(WinMetafileToSvg(square, w, h, 96).empty()) << w << " " << h;
  }
  EXPECT_TRUE(WinMetafileToPng(0, 10, 10).empty());
  // The conversions only play the metafile, so it still belongs to the test.
  DeleteMetaFile(square);
}

}  // namespace
