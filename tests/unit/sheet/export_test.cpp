// The export table's look-ups, the temporary picture files and the two
// formats that have writers here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qkexport.h"
#include "support/temp_dir.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

// The object gives its own address to the sink, so it must stay where it was built while it is
// installed; a copy would not receive the messages. The destructor puts back the sink that was
// there before, so nested captures have to end in reverse order.
struct Captured {
  std::vector<UtlMessage> messages;
  UtlSinkBinding previous;
  Captured() {
    previous = UtlSetMessageSink(
        [](const UtlMessage& m, void* self) { static_cast<Captured*>(self)->messages.push_back(m); }, this);
  }
  ~Captured() { UtlSetMessageSink(previous.sink, previous.data); }
};

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the next reader sees the whole text. An existing file is truncated.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The row is both input and output. With a start of 0 the extension chooses the row without regard
// to case, and 0 comes back when nothing matches; "dir.bmp/pic" fails because the text after its
// last dot is "bmp/pic". A start of 7 wins over the unknown "xyz" and comes back as it is.
TEST(ExportFormats, PathsNameTheirRowByTheTextAfterTheLastDot) {
  struct Case {
    const char* path;
    int16_t start;
    int answer;
    int16_t row;
  } cases[] = {
      {"a.bmp", 0, 1, 1},          {"A.WMF", 0, 1, 18},     {"dir.x/pic.Pict", 0, 1, 14},
      {"pic.tar.tif", 0, 1, 16},   {"pic.eps", 0, 1, 4},    {"pic.pct", 0, 0, 0},
      {"dir.bmp/pic", 0, 0, 0},    {"pic.", 0, 0, 0},       {"pic", 0, 0, 0},
      {"pic.xyz", 7, 1, 7},
  };
  for (const Case& c : cases) {
    int16_t row = c.start;
    EXPECT_EQ(QkExportFormatFromPath(c.path, &row), c.answer) << c.path;
    EXPECT_EQ(row, c.row) << c.path;
  }
}

TEST(ExportFormats, RowsGiveTheirKindAndExtensionAndRowsPastTheTableAreInternalErrors) {
  EXPECT_EQ(QkExportFormatIsVector(18), 1);
  EXPECT_EQ(QkExportFormatIsVector(1), 0);
  EXPECT_EQ(QkExportFormatIsVector(14), 1);
  EXPECT_STREQ(QkExportFormatExtension(5), "EPS");
  EXPECT_STREQ(QkExportFormatExtension(0), "");
  EXPECT_STREQ(QkExportFormatDescription(20), "WordPerfect Vector (*.WPG)");
  Captured captured;
  // Rows 21 and -1 lie just outside the table at either end. Each look-up returns its empty
  // answer, 0 or "", and sends one message, hence the two counted below.
  EXPECT_EQ(QkExportFormatIsVector(21), 0);
  EXPECT_STREQ(QkExportFormatExtension(-1), "");
  ASSERT_EQ(captured.messages.size(), 2u);
  EXPECT_EQ(captured.messages[0].number, 75);
  UtlResetRunStop();
}

TEST(ExportFiles, TemporariesAreNewPrivateFilesInTheTemporaryDirectory) {
  TempDir dir;
  std::string a, b;
  ASSERT_EQ(QkMakeTempPictureFile(&a), 1);
  ASSERT_EQ(QkMakeTempPictureFile(&b), 1);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(dir.path + "/hmf", 0), 0u) << a;
  struct stat info {};
  ASSERT_EQ(stat(a.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions: read and write for
  // the owner, nothing for the group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
}

TEST(ExportFiles, TheDestinationIsReplacedOnlyByAWholeWrite) {
  TempDir dir;
  std::string source = dir.path + "/source", target = dir.path + "/out.bmp";
  Write(source, "BM picture");
  Write(target, "old");
  EXPECT_EQ(QkExportThroughFilter(source.c_str(), target.c_str(), kQkExportBmp), 1);
  EXPECT_EQ(Contents(target), "BM picture");
  Write(source, "BM by extension");
  EXPECT_EQ(QkExportThroughFilter(source.c_str(), target.c_str(), 0), 1);  // row 0: the destination's
  EXPECT_EQ(Contents(target), "BM by extension");
  // A source that cannot be read leaves the old destination and no sibling.
  std::string missing = dir.path + "/none";
  EXPECT_EQ(QkExportThroughFilter(missing.c_str(), target.c_str(), kQkExportWmf), 0);
  EXPECT_EQ(Contents(target), "BM by extension");
  std::string nowhere = dir.path + "/no/such/dir/out.wmf";
  EXPECT_EQ(QkExportThroughFilter(source.c_str(), nowhere.c_str(), kQkExportWmf), 0);
  unlink(source.c_str());
  unlink(target.c_str());
  // With both known files unlinked, an empty directory shows that neither the good writes nor the
  // failed ones left a working file behind.
  EXPECT_EQ(dir.Entries(), 0);
}

TEST(ExportFiles, FormatsWithoutAWriterReportAndWriteNothing) {
  TempDir dir;
  std::string source = dir.path + "/source", target = dir.path + "/out.sdw";
  Write(source, "picture");
  Captured captured;
  // Row 15 is named by the caller and described from the table. Row 0 below falls back to the
  // extension, and with no row for it the message is built from the extension in capitals,
  // "*.XYZ".
  EXPECT_EQ(QkExportThroughFilter(source.c_str(), target.c_str(), 15), 0);
  std::string unknown = dir.path + "/out.xyz";
  EXPECT_EQ(QkExportThroughFilter(source.c_str(), unknown.c_str(), 0), 0);
  ASSERT_EQ(captured.messages.size(), 2u);
  EXPECT_EQ(captured.messages[0].number, 10246);
  EXPECT_EQ(captured.messages[0].argument, "The graphic format Ami Draw (*.SDW) is not available on this system.");
  EXPECT_EQ(captured.messages[1].argument, "The graphic format *.XYZ is not available on this system.");
  EXPECT_NE(access(target.c_str(), F_OK), 0);
  EXPECT_NE(access(unknown.c_str(), F_OK), 0);
  UtlResetRunStop();
}

}  // namespace
