// The EPS file with a TIFF preview, built from fake parts: its layout,
// where its parts are made, what each failure shows and leaves; and which
// of its three ways the graph view's export takes by row.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "../support/widget_app.h"
#include "qkeps.h"
#include "qkframe.h"
#include "qkgsys.h"
#include "qkproj.h"
#include "qkview.h"

namespace {

namespace fs = std::filesystem;

// Global because the two hooks below are plain functions without a context argument. SetUp empties
// both lists, and tests that loop over cases empty what they check again.
std::vector<std::string> g_boxes;
std::vector<std::string> g_captions;

// Takes the place of the modal loop: it keeps the text and answers at once, so a failing export
// does not wait for a user.
int RecordBox(QkModalRun* run) {
  EXPECT_STREQ(run->kind, "message");
  EXPECT_EQ(run->type & 0xFu, 0u);  // MB_OK
  g_boxes.emplace_back(run->text);
  return 1;
}

void RecordCaption(const char* caption, bool show) {
  g_captions.push_back(std::string(show ? "on " : "off ") + caption);
}

// Byte i is (7i + seed) mod 251, so seed 1 starts 1, 8, 15. The pattern repeats only after 251
// bytes, which makes a lost or repeated copy block show unless its size is a multiple of 251.
// Seeds 1 and 2 differ at each position, so swapped parts show too.
std::string Bytes(size_t size, int seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) % 251);
  return bytes;
}

// A file that cannot be opened reads as an empty string, so a comparison with expected contents
// fails instead of throwing.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary, so the file is written and closed by the
// end of the statement and can be read straight after.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reads from the highest byte down: bytes 02 01 with width 2 give 0x0102. The cast to an unsigned
// byte keeps values from 0x80 up from being sign-extended. The caller must make sure that at +
// width lies within the string.
uint32_t Little(const std::string& bytes, size_t at, int width = 4) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

std::vector<std::string> Listing(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  // A directory iterator gives names in no fixed order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// The parts a sheet would give: fixed bytes, written where asked; a row can
// be made to fail, or the EPS part to be gone after its export.
struct FakeParts {
  // These two come first because the tests set them by position, as in FakeParts{eps, tiff}.
  std::string eps, tiff;
  int16_t failRow = -1;
  bool loseEps = false;
  std::vector<std::pair<std::string, int16_t>> asked;
  // The callback handed to the exporter, with the FakeParts as its context. The request is noted
  // before the row may fail, so PathOf can still name the file in the expected message. With
  // loseEps the file is removed but the answer stays 1, so the exporter can notice the loss only
  // when it opens the part.
  static int Export(void* context, const char* path, int16_t row) {
    auto* parts = static_cast<FakeParts*>(context);
    parts->asked.emplace_back(path, row);
    if (row == parts->failRow) return 0;
    Put(path, row == kQkExportEps ? parts->eps : parts->tiff);
    if (row == kQkExportEps && parts->loseEps) fs::remove(path);
    return 1;
  }
  std::string PathOf(int16_t row) const {
    for (const auto& [path, asked] : asked)
      if (asked == row) return path;
    // A row that was never requested gives a text that no message can contain as a path, so the
    // comparison fails visibly.
    return "(not asked)";
  }
};

// Gives each test its own directories and puts the process-wide settings back afterwards: the
// temporary directory, the modal driver and the progress hook. The name includes the process id
// and the test's name, so tests running side by side do not share files.
class EpsWithTiff : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("eps_with_tiff_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    temp_ = root_ / "tmp";
    out_ = root_ / "out";
    fs::remove_all(root_);
    fs::create_directories(temp_);
    fs::create_directories(out_);
    // Kept as a string of its own, so the restore in TearDown does not rely on the library's
    // storage after the setting has changed.
    savedTemp_ = ProjGetDirectory(kProjTempDir);
    ProjSetDirectory(kProjTempDir, temp_.c_str());
    previousDriver_ = QkSetModalDriver(RecordBox);
    previousProgress_ = UtlSetProgressHook(RecordCaption);
    g_boxes.clear();
    g_captions.clear();
  }
  void TearDown() override {
    UtlSetProgressHook(previousProgress_);
    QkSetModalDriver(previousDriver_);
    ProjSetDirectory(kProjTempDir, savedTemp_.c_str());
    fs::remove_all(root_);
  }
  fs::path root_, temp_, out_;

 private:
  std::string savedTemp_;
  QkModalDriver previousDriver_ = nullptr;
  UtlProgressHook previousProgress_ = nullptr;
};

TEST_F(EpsWithTiff, TheFileIsTheHeaderThenBothPartsInPlace) {
  struct Case {
    size_t eps, tiff;
  };
  // The last case crosses the copy blocks of both parts.
  for (const Case& c : {Case{1000, 500}, Case{0, 0}, Case{2 * kQkEpsCopyBlock + 7, kQkEpsCopyBlock + 1}}) {
    SCOPED_TRACE(std::to_string(c.eps) + " + " + std::to_string(c.tiff));
    g_captions.clear();
    FakeParts parts{Bytes(c.eps, 1), Bytes(c.tiff, 2)};
    const fs::path destination = out_ / "GRAPH.EPS";
    ASSERT_EQ(QkExportEpsWithTiffThrough(destination.c_str(), FakeParts::Export, &parts), 1);
    const std::string file = Slurp(destination);
    ASSERT_EQ(file.size(), 34 + c.eps + c.tiff);
    EXPECT_EQ(file.substr(0, 4), "\xC5\xD0\xD3\xC6");
    EXPECT_EQ(Little(file, 4), 30u);
    // The EPS section starts at 30, so its length counts the line break before the part: 1002 for
    // 1000 bytes. The two spaces after it belong to neither section.
    EXPECT_EQ(Little(file, 8), c.eps + 2);
    // In the DOS EPS header these two fields are the place and length of a metafile preview; both
    // are zero because the preview here is a TIFF.
    EXPECT_EQ(Little(file, 12), 0u);
    EXPECT_EQ(Little(file, 16), 0u);
    EXPECT_EQ(Little(file, 20), c.eps + 34);
    EXPECT_EQ(Little(file, 24), c.tiff);
    // The checksum field, where 0xFFFF means that there is no checksum to test.
    EXPECT_EQ(Little(file, 28, 2), 0xFFFFu);
    EXPECT_EQ(file.substr(30, 2), "\r\n");
    // Compared as a bool so that a mismatch does not print the whole part.
    EXPECT_TRUE(file.compare(32, c.eps, parts.eps) == 0);
    EXPECT_EQ(file.substr(32 + c.eps, 2), "  ");
    EXPECT_TRUE(file.compare(34 + c.eps, c.tiff, parts.tiff) == 0);
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(Listing(out_), std::vector<std::string>{"GRAPH.EPS"});
    EXPECT_TRUE(Listing(temp_).empty());
    EXPECT_EQ(g_captions, (std::vector<std::string>{"on Exporting graph as EPS with TIFF... ", "off Export completed."}));
  }
}

TEST_F(EpsWithTiff, ThePartsAreNewFilesOfTheTemporaryDirectory) {
  // Files of the old fixed names stay as they are.
  Put(temp_ / "TEMPTIFF.TIF", "someone's");
  Put(temp_ / "my.v2.EPF", "someone's");
  FakeParts parts{"%!PS", "II*"};
  // The destination's name has two dots, and only the last extension may go: the EPS part is named
  // after "my.v2", not "my".
  ASSERT_EQ(QkExportEpsWithTiffThrough((out_ / "my.v2.eps").c_str(), FakeParts::Export, &parts), 1);
  ASSERT_EQ(parts.asked.size(), 2u);
  // The TIFF part is made before the EPS part, so when the TIFF fails the EPS is not asked for.
  EXPECT_EQ(parts.asked[0].second, kQkExportTiff);
  EXPECT_EQ(parts.asked[1].second, kQkExportEps);
  const std::string dir = temp_.string() + "/";
  EXPECT_TRUE(std::regex_match(parts.asked[0].first, std::regex(dir + "TEMPTIFF[A-Za-z0-9]{6}\\.TIF")))
      << parts.asked[0].first;
  EXPECT_TRUE(std::regex_match(parts.asked[1].first, std::regex(dir + "my\\.v2[A-Za-z0-9]{6}\\.EPF")))
      << parts.asked[1].first;
  // Both new parts are gone after the export, while the two files that were there before remain.
  EXPECT_EQ(Listing(temp_), (std::vector<std::string>{"TEMPTIFF.TIF", "my.v2.EPF"}));
  EXPECT_EQ(Slurp(temp_ / "TEMPTIFF.TIF"), "someone's");
}

TEST_F(EpsWithTiff, AFailureShowsOneBoxAndLeavesTheOldFile) {
  struct Case {
    const char* name;
    int16_t failRow;
    bool loseEps;
    bool noTemporaryDirectory;
    bool noDestinationDirectory;
    const char* box;  // {tiff} and {eps}: the parts' paths, {temp} the directory, {dest} the destination
  };
  // A failing row names the part by the path the callback was given. Without a temporary directory
  // no TIFF file could be created, so the box shows the name pattern with its six X's still in
  // place.
  const Case cases[] = {
      {"TIFF export", kQkExportTiff, false, false, false, "Can't open the temporary export file {tiff}"},
      {"EPS export", kQkExportEps, false, false, false, "Can't open the temporary export file {eps}"},
      {"EPS part gone", -1, true, false, false, "Can't open the temporary export file {eps}"},
      {"no temporary directory", -1, false, true, false,
       "Can't open the temporary export file {temp}/TEMPTIFFXXXXXX.TIF"},
      {"no destination directory", -1, false, false, true, "Can't create the destination export file {dest}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_boxes.clear();
    g_captions.clear();
    const fs::path temp = c.noTemporaryDirectory ? root_ / "gone" : temp_;
    ProjSetDirectory(kProjTempDir, temp.c_str());
    const fs::path destination = c.noDestinationDirectory ? root_ / "gone" / "GRAPH.EPS" : out_ / "GRAPH.EPS";
    // Written anew for each case, so a case that damaged the file cannot affect the next one.
    Put(out_ / "GRAPH.EPS", "old contents");
    FakeParts parts{"%!PS", "II*"};
    parts.failRow = c.failRow;
    parts.loseEps = c.loseEps;
    EXPECT_EQ(QkExportEpsWithTiffThrough(destination.c_str(), FakeParts::Export, &parts), 0);
    std::string box = c.box;
    // Fills the placeholder with this run's path, since the six random characters are not known
    // beforehand. Keys that the text does not hold are skipped, and the ending common to all boxes
    // is added below.
    for (auto [key, value] : {std::pair<std::string, std::string>{"{tiff}", parts.PathOf(kQkExportTiff)},
                              {"{eps}", parts.PathOf(kQkExportEps)},
                              {"{temp}", temp.string()},
                              {"{dest}", destination.string()}})
      if (size_t at = box.find(key); at != std::string::npos) box.replace(at, key.size(), value);
    EXPECT_EQ(g_boxes, std::vector<std::string>{box + ". Can't continue with export."});
    EXPECT_EQ(Slurp(out_ / "GRAPH.EPS"), "old contents");
    EXPECT_EQ(Listing(out_), std::vector<std::string>{"GRAPH.EPS"});
    EXPECT_TRUE(Listing(temp_).empty());
    ASSERT_FALSE(g_captions.empty());
    // The caption must be taken down on failure too, and its text is the same as after a success.
    EXPECT_EQ(g_captions.back(), "off Export completed.");
  }
  ProjSetDirectory(kProjTempDir, temp_.c_str());
}

TEST_F(EpsWithTiff, AssemblingNamesTheFileItCannotRead) {
  Put(out_ / "part.EPF", "%!PS");
  const fs::path missing = temp_ / "missing.TIF";
  // The EPS part is readable and the TIFF is not, so the box has to name the second path. No
  // destination is left behind, and the EPS part stays: assembling does not remove its inputs
  // here.
  EXPECT_EQ(QkAssembleEpsFile((out_ / "part.EPF").c_str(), missing.c_str(), (out_ / "g.eps").c_str()), 0);
  EXPECT_EQ(g_boxes, std::vector<std::string>{"Can't open the temporary export file " + missing.string() +
                                              ". Can't continue with export."});
  EXPECT_EQ(Listing(out_), std::vector<std::string>{"part.EPF"});
}

// ---------------------------------------------------------------- the view's three ways

// A view whose driver export only counts its calls.
class DriverView : public CGraphView {
 public:
  using CGraphView::CGraphView;
  // Replaces the real driver export, so a test can tell from the calls whether this way was taken.
  // A null destination is noted as "(null)", since a string cannot be built from a null pointer.
  int ExportEpsThroughDriver(const char* destination, const QkPrintOptions* options) override {
    calls.emplace_back(destination ? destination : "(null)");
    EXPECT_EQ(options, nullptr);
    return answer;
  }
  std::vector<std::string> calls;
  // Neither 0 nor 1, so a test can see whether ExportGraph passes it on or turns it into 1.
  int answer = 7;
};

// Adds a view with a document, a sheet and a captured output to the directories and hooks of the
// base. The sheet is the document root but is not attached, so exports that need its drawing fail,
// and the tests use how they fail to tell the ways apart.
class GraphViewExport : public EpsWithTiff {
 protected:
  void SetUp() override {
    EpsWithTiff::SetUp();
    window_ = CreateClientWindow(400, 300);
    CmdSetDocumentRoot(document_.get(), sheet_.get());
    view_ = std::make_unique<DriverView>(window_, document_.get());
    previousOutput_ = UtlGetOutputTarget();
    UtlSetOutputTarget(output_.get());
  }
  // Undoes SetUp backwards: the previous output target returns while the sink still exists, the
  // view goes before its window, and the base comes last.
  void TearDown() override {
    UtlSetOutputTarget(previousOutput_);
    view_.reset();
    DestroyWindow(window_);
    EpsWithTiff::TearDown();
  }
  // A format of -1 leaves the choice to the destination's extension; any other value passed here
  // names the row directly.
  int Export(const char* sheetName, const char* destination, int16_t format) {
    QkGraphExportOptions options;
    options.sheetName = sheetName;
    options.destination = destination;
    options.format = format;
    return view_->ExportGraph(&options);
  }
  HWND window_ = 0;
  UtlRef<CQkDocument> document_{new CQkDocument};
  UtlRef<CQkGraphSheet> sheet_{new CQkGraphSheet};
  std::unique_ptr<DriverView> view_;
  UtlRef<CQkCaptureSink> output_{new CQkCaptureSink};
  CQkObject* previousOutput_ = nullptr;
};

TEST_F(GraphViewExport, TheDriverRowAnswersOneOrZero) {
  // The driver answers 7 and the export answers 1: any nonzero result counts as success.
  EXPECT_EQ(Export("Toy", "g.eps", kQkExportEpsDriver), 1);
  view_->answer = 0;
  EXPECT_EQ(Export("Toy", "h.eps", kQkExportEpsDriver), 0);
  EXPECT_EQ(view_->calls, (std::vector<std::string>{"g.eps", "h.eps"}));
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(GraphViewExport, AnExtensionOfNoRowIsWrittenOutAndAnswersZero) {
  const std::string text =
      "The graphic export format for the graphsheet \"%s\" cannot be determined from the information specified. The "
      "format must be specified explicitly, or it must be specified in the file extension, and it must match one of "
      "the allowable types.\n";
  // Puts the name where the message has %s. A null sheet name is expected as an empty one, leaving
  // just the two quotes.
  auto expected = [&](const std::string& name) {
    std::string line = text;
    return line.replace(line.find("%s"), 2, name);
  };
  EXPECT_EQ(Export("Toy", (out_ / "g.xyz").c_str(), -1), 0);
  EXPECT_EQ(Export(nullptr, (out_ / "noextension").c_str(), -1), 0);
  // The sink gathers the text of both calls, so the messages stand one after the other in call
  // order.
  EXPECT_EQ(output_->Text(), expected("Toy") + expected(""));
  EXPECT_TRUE(Listing(out_).empty());
  EXPECT_TRUE(view_->calls.empty());
}

TEST_F(GraphViewExport, EpsFromTheExtensionIsTheTiffPreviewWay) {
  // The sheet is not attached, so its first part fails: the box says which
  // way ran.
  EXPECT_EQ(Export("Toy", (out_ / "g.eps").c_str(), -1), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_TRUE(std::regex_match(g_boxes[0], std::regex("Can't open the temporary export file .*/TEMPTIFF[A-Za-z0-9]{6}"
                                                       "\\.TIF\\. Can't continue with export\\.")))
      << g_boxes[0];
  // The plain EPS row goes to the controller's export, which shows no box.
  g_boxes.clear();
  // Same destination as above but with the row given, so the extension no longer decides and no
  // preview is made. Both calls answer 0; only the box tells them apart.
  EXPECT_EQ(Export("Toy", (out_ / "g.eps").c_str(), kQkExportEps), 0);
  EXPECT_TRUE(g_boxes.empty());
  EXPECT_TRUE(view_->calls.empty());
  EXPECT_TRUE(Listing(out_).empty());
  EXPECT_TRUE(Listing(temp_).empty());
}

TEST_F(GraphViewExport, NoRecordNoExport) {
  EXPECT_EQ(view_->ExportGraph(nullptr), 0);
  // The driver row would succeed with any destination, as its answer is 7, so the 0 and the empty
  // call list show that a null destination is turned away before the driver is reached.
  EXPECT_EQ(Export("Toy", nullptr, kQkExportEpsDriver), 0);
  EXPECT_TRUE(view_->calls.empty());
}

}  // namespace
