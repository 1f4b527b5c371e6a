// Image files of the system's own format: their page, size and upright
// window through a test renderer, and their refusal without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QStackedWidget>

#include "../support/screenshot.h"
#include "../support/widget_app.h"
#include "qkexport.h"
#include "qkgsys.h"
#include "qkpicture.h"
#include "qkview.h"

namespace {

// Checks the rendering of an image file format through a replaceable renderer, and the dialog that
// picks a picture file. SheetView supplies the window, document, sheet and view that rendering
// works with. TestRenderer takes the library's place, records its arguments in g_call and draws a
// line; ReadWindowRecords then reads the coordinate records of the resulting metafile. The dialog
// is tested both directly, through its control ids, and as a picture taken by a separate process.
// The renderer and the message sink outlive a test, so tests that change them put the previous
// ones back.
struct SheetView {
  SheetView() : window(CreateClientWindow(400, 300)) {
    CmdSetDocumentRoot(document.get(), sheet.get());
    view = std::make_unique<CGraphView>(window, document.get());
    view->OnInitialUpdate();
  }
  ~SheetView() {
    // The view goes first because it was made from the window and the document, which must outlast
    // it; the references to sheet and document are released after this body.
    view.reset();
    CmdSetDocumentRoot(document.get(), nullptr);
    DestroyWindow(window);
  }
  HWND window;
  UtlRef<CQkDocument> document{new CQkDocument};
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
  std::unique_ptr<CGraphView> view;
};

struct RendererCall {
  int calls = 0;
  std::string path;
  int16_t mode = -1, portrait = -1;
  double x = -1, y = -1, height = -1;
  bool hadSurface = false;
} g_call;

// Draws one line through the current surface, as the library would.
int TestRenderer(const char* path, int16_t mode, double x, double y, double height, int16_t portrait) {
  // The old count is read before the assignment replaces the whole record. The values follow the
  // struct's field order, where portrait comes before x, unlike the parameters.
  g_call = {g_call.calls + 1, path, mode, portrait, x, y, height, UtlGetTaskData()->pCurrentSurface != nullptr};
  if (CQkDrawingSurface* surface = UtlGetTaskData()->pCurrentSurface) {
    POINT line[2] = {{0, 0}, {100, 100}};
    surface->DrawPolyline(line, 2);
  }
  return 1;
}

// The window origin and extent records of a metafile's bits, as (x, y).
struct WindowRecords {
  POINT origin{0, 0}, extent{0, 0};
  int origins = 0, extents = 0;
};
WindowRecords ReadWindowRecords(const std::vector<BYTE>& bits) {
  WindowRecords found;
  // Joins two bytes, low byte first, and keeps the sign, so that an extent of -3118 reads back as
  // such.
  auto word = [&](size_t at) { return static_cast<int16_t>(bits[at] | bits[at + 1] << 8); };
  size_t at = 18;  // after the header
  while (at + 6 <= bits.size()) {
    // Record sizes count 16-bit words. A window record of 5 words fills 10 bytes: size in bytes 0
    // to 3, function in 4 and 5, y at 6 and x at 8, and the next record starts 10 bytes on.
    uint32_t size = static_cast<uint32_t>(bits[at] | bits[at + 1] << 8 | bits[at + 2] << 16 | bits[at + 3] << 24);
    uint16_t function = static_cast<uint16_t>(word(at + 4));
    // A record has at least 3 words, its size and function. Stopping at less keeps a size of 0
    // from looping for ever, and the second test keeps reads within the bits.
    if (size < 3 || at + size * 2 > bits.size()) break;
    // Parameters come last first: y, then x.
    if (function == 0x020B) found.origin = {word(at + 8), word(at + 6)}, ++found.origins;
    if (function == 0x020C) found.extent = {word(at + 8), word(at + 6)}, ++found.extents;
    at += size * 2;
  }
  return found;
}

TEST(ImageFile, ComesOutUprightOnItsPageThroughTheRenderer) {
  SheetView s;
  QkImageFileRenderer previous = QkSetImageFileRenderer(TestRenderer);
  g_call = {};
  int32_t width = 0, height = 0;
  HMETAFILE metafile = QkRenderImageFile(s.view.get(), "a.imf", 0, &width, &height);
  ASSERT_NE(metafile, HMETAFILE{});
  EXPECT_EQ(width, 22860);
  // The height agrees with the renderer's 6.854: 6.854 x 2540 is 17409.16, as 9 x 2540 is 22860
  // for the width.
  EXPECT_EQ(height, 17409);
  EXPECT_EQ(g_call.calls, 1);
  EXPECT_EQ(g_call.path, "a.imf");
  EXPECT_EQ(g_call.mode, 0);
  EXPECT_EQ(g_call.portrait, 0);
  EXPECT_DOUBLE_EQ(g_call.height, 6.854);
  EXPECT_TRUE(g_call.hadSurface);
  EXPECT_EQ(UtlGetTaskData()->pCurrentSurface, nullptr);  // put back
  WindowRecords records = ReadWindowRecords(GetMetaFileBits(metafile));
  EXPECT_EQ(records.origins, 1);
  EXPECT_EQ(records.extents, 1);
  EXPECT_EQ(records.origin.x, 0);
  // Origin 3118 with extent -3118 turns the y axis over: logical 3118 falls on the top edge and 0
  // on the bottom. The proportions are the page's, 4095 x 6.854 / 9 being 3118.6.
  EXPECT_EQ(records.origin.y, 3118);
  EXPECT_EQ(records.extent.x, 4095);
  EXPECT_EQ(records.extent.y, -3118);

  HMETAFILE portrait = QkRenderImageFile(s.view.get(), "a.imf", 1, &width, &height);
  ASSERT_NE(portrait, HMETAFILE{});
  EXPECT_EQ(width, 17409);
  EXPECT_EQ(height, 22860);
  EXPECT_EQ(g_call.portrait, 1);
  DeleteMetaFile(portrait);
  QkSetImageFileRenderer(previous);
}

void Capture(const UtlMessage& message, void* data) { static_cast<std::vector<UtlMessage>*>(data)->push_back(message); }

TEST(ImageFile, IsNotAvailableWithoutARenderer) {
  SheetView s;
  QkImageFileRenderer previous = QkSetImageFileRenderer(nullptr);
  std::vector<UtlMessage> messages;
  UtlSinkBinding saved = UtlSetMessageSink(Capture, &messages);
  // Starting at 7 shows that the refusal itself writes the zeros.
  int32_t width = 7, height = 7;
  EXPECT_EQ(QkRenderImageFile(s.view.get(), "a.imf", 0, &width, &height), HMETAFILE{});
  // Put back before the assertions: a failing ASSERT leaves the test at once, and the sink would
  // keep pointing to the dead local vector.
  UtlSetMessageSink(saved.sink, saved.data);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].number, 10246);
  EXPECT_EQ(messages[0].argument, "The graphic format Welkspar ImageFile (*.IMF) is not available on this system.");
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(QkRenderImageFile(nullptr, "a.imf", 0, &width, &height), HMETAFILE{});
  QkSetImageFileRenderer(previous);
}

// A 24-bit bitmap file of w x h black pixels at 3937 pixels per metre.
void WriteBitmap(const std::string& path, int w, int h) {
  // 54 is the 14-byte file header plus the 40-byte info header. Bitmap rows are padded to 4 bytes
  // and no padding is added here, so w must be a multiple of 4: 200 pixels make 600 bytes a row.
  std::vector<uint8_t> file(54 + static_cast<size_t>(w) * 3 * h, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<uint32_t>(w * 3 * h), 4);
  // 3937 per metre is 100 dots per inch.
  put(38, 3937, 4);
  put(42, 3937, 4);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The dialog as the probe shows it over a folder of a fixed name, so that
// the folder line reads the same on every machine.
class InsertPictureScreenshot : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(InsertPictureScreenshot, MatchesItsReference) {
  const auto& [reference, answer] = GetParam();
  const std::string folder = "/tmp/qkpicture-shots";
  std::filesystem::create_directories(folder);
  WriteBitmap(folder + "/p.bmp", 200, 100);
  WriteBitmap(folder + "/big.bmp", 400, 200);
  std::ofstream(folder + "/notes.txt") << "notes\n";
  std::string out = ::testing::TempDir() + reference + ".png";
  // The place for the grab and the dialog's answers are given before the command that uses them.
  // The single quotes shield the semicolons from the shell, so the paths must hold no quote or
  // space.
  std::string command = std::string("QT_QPA_PLATFORM=offscreen QUVA_TEST_EXTENSION=") + QUVA_TEST_EXTENSION + " " +
                        QUVA_SHEETPLAY + " --editor -e 'answer grab " + out + "; answer picture " + folder +
                        "/p.bmp " + answer + "; command 42347' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  QImage grab(QString::fromStdString(out));
  ASSERT_FALSE(grab.isNull());
  EXPECT_TRUE(MatchesReference(grab, reference));
  std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(Pages, InsertPictureScreenshot,
                         ::testing::Values(std::make_pair("insert_picture_file", "type 2"),
                                           std::make_pair("insert_picture_fill", "type 2 page 1")),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(InsertPictureDialog, EveryControlIsNamedByItsTemplateIdAndThePagesSwitchByTheirButtons) {
  CQkImportPictureDialog dialog(QkImportFilterList());
  for (int id : {1090, 1152, 1120, 1089, 1136, 1088, 1121, 1091, 1137, 1040, 2000, 2001, 2002, 2018, 2020, 2021,
                 2022, 2023, 2024, 2025, 2019, 2026, 2030, 2027, 2028, 2029, 2031, 2004, 2005, 2006, 2007, 2008,
                 2009, 2010, 2011, 2012, 2032, 2013, 2014, 2015, 2016, 2017, 1, 2, 57669})
    EXPECT_NE(dialog.Control(id), nullptr) << id;
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Insert Picture");
  auto* types = static_cast<QComboBox*>(dialog.Control(1136));
  ASSERT_EQ(types->count(), 23);
  EXPECT_EQ(types->itemText(0).toStdString(), "All Graphics Files");
  // Descriptions count from 0, so 1 is the second entry; SetFilterIndex in the next test counts
  // from 1 and calls the same filter 2.
  EXPECT_EQ(dialog.GetFilterDescription(1), "Windows Bitmap (*.BMP)");
  // The border's weight is the widths' editor, open to any number.
  auto* weight = static_cast<QComboBox*>(dialog.Control(2031));
  EXPECT_TRUE(weight->isEditable());
  EXPECT_EQ(weight->currentText().toStdString(), "0");
  auto pressed = [&](int id) { return static_cast<QAbstractButton*>(dialog.Control(id))->isChecked(); };
  EXPECT_TRUE(pressed(2000));
  // Page 0 starts pressed and so comes last, which makes each click a real change. Button ids are
  // 2000 plus the page.
  for (int page : {1, 2, 0}) {
    static_cast<QAbstractButton*>(dialog.Control(2000 + page))->click();
    EXPECT_EQ(dialog.GetCurrentPage(), page);
    EXPECT_EQ(dialog.findChild<QStackedWidget*>()->currentIndex(), page);
    for (int other = 0; other < 3; ++other) EXPECT_EQ(pressed(2000 + other), other == page);
  }
}

TEST(InsertPictureDialog, TheTypeListsPatternsMatchWithoutRegardToCase) {
  const std::string folder = ::testing::TempDir() + "insert_picture_types";
  // Files left by an earlier run would show up in the exact lists below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/sub");
  for (const char* name : {"a.BMP", "b.bmp", "c.Jpg", "d.txt"}) std::ofstream(folder + "/" + name) << "x";
  CQkImportPictureDialog dialog(QkImportFilterList());
  dialog.SetDirectory(folder);
  auto listed = [&](int id) {
    std::vector<std::string> names;
    auto* list = static_cast<QListWidget*>(dialog.Control(id));
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->text().toStdString());
    return names;
  };
  dialog.SetFilterIndex(2);  // *.BMP
  EXPECT_EQ(listed(1120), (std::vector<std::string>{"a.BMP", "b.bmp"}));
  dialog.SetFilterIndex(1);  // every graphics extension
  EXPECT_EQ(listed(1120), (std::vector<std::string>{"a.BMP", "b.bmp", "c.Jpg"}));
  EXPECT_EQ(listed(1121), (std::vector<std::string>{"..", "sub"}));
  dialog.SetFileName("b.bmp");
  EXPECT_EQ(dialog.GetPathName(), folder + "/b.bmp");
  std::filesystem::remove_all(folder);
}

TEST(InsertPictureDialog, SetupFailuresReportAndCancel) {
  std::vector<UtlMessage> messages;
  UtlSinkBinding saved = UtlSetMessageSink(Capture, &messages);
  CQkImportPictureDialog withFilters(QkImportFilterList());
  EXPECT_EQ(withFilters.RunInsert(nullptr, nullptr), 2);
  const char empty[] = "\0";
  CQkImportPictureDialog withoutFilters(empty);
  // With a picture object the second run gets past the first check, so what stops it is the lack
  // of filters.
  UtlRef<CQkGraphObject> picture(new CQkGraphObject);
  EXPECT_EQ(withoutFilters.RunInsert(picture.get(), nullptr), 2);
  UtlSetMessageSink(saved.sink, saved.data);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].number, 75);
  EXPECT_EQ(messages[0].argument, "no picture object from view");
  EXPECT_EQ(messages[1].argument, "can't load graphic import filters");
}

}  // namespace
