// The graph-sheet frames' parts: toolbar 2 and the format toolbar's lists,
// the list box, the project, the extension query's object, a document's
// question before it closes, and the frames' screenshots.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/screenshot.h"
#include "../support/widget_app.h"
#include "extension_host.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "qkproj.h"
#include "win/shell.h"

namespace {

// Asks the manager for its static description of toolbar 2 first, then builds the real window and
// compares what ended up in Qt.
TEST(ToolBar2, IsTheFormatToolBarOfBitmap28002) {
  UtlRef<CQkGedToolBarManager> manager(new CQkGedToolBarManager);
  uint16_t bitmap = 0;
  const uint16_t* buttons = nullptr;
  int count = 0;
  EXPECT_EQ(manager->GetToolBarInfo(2, &bitmap, &buttons, &count), 1);
  EXPECT_EQ(bitmap, 28002);
  EXPECT_EQ(count, 21);
  // The assertion stops the test here on a null table, because the next lines index it; 5 and 20
  // lie within the 21 entries counted above.
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons[5], 41302);
  EXPECT_EQ(buttons[20], 41314);
  // Other numbers are the base's, which knows none.
  EXPECT_EQ(manager->GetToolBarInfo(1, &bitmap, &buttons, &count), 0);

  // The tips are registered before the toolbar is built, since the check on button 41302 further
  // down reads its tool tip.
  QkRegisterFormatToolTips();
  QWidget parent;
  ASSERT_EQ(manager->CreateToolBar(2, nullptr, &parent, nullptr), 1);
  CQkToolBar* toolbar = manager->GetToolBar(2);
  ASSERT_NE(toolbar, nullptr);
  QToolBar* window = toolbar->GetWindow();
  EXPECT_EQ(window->windowTitle().toStdString(), "TBAR2");
  EXPECT_EQ(window->property("style").toUInt(), 0x50002800u);
  EXPECT_EQ(window->property("childId").toUInt(), 0xE800u);
  QAction* bold = WinFindToolBarAction(window, 41302);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->toolTip().toStdString(), "Bold");
  // Another number is refused and leaves no toolbar.
  EXPECT_EQ(manager->CreateToolBar(1, nullptr, &parent, nullptr), 0);
  EXPECT_EQ(manager->GetToolBar(1), nullptr);
}

TEST(FormatToolBar, DropButtonsChooseTheirAttributes) {
  CQkFormatToolBar toolbar;
  EXPECT_EQ(toolbar.GetFontNameId(), 41300);
  EXPECT_EQ(toolbar.GetFontSizeId(), 41301);
  const struct {
    uint16_t command, attribute;
  } table[] = {{41307, 1061}, {41308, 1062}, {41309, 1331}, {41310, 1332}, {41318, 1330}, {41302, 0}};
  // Command 41302, the Bold button of the test above, is no drop button, so its row expects
  // attribute 0. The command is streamed so that a failure names its row.
  for (const auto& row : table) EXPECT_EQ(toolbar.GetCommandAttribute(row.command), row.attribute) << row.command;
  EXPECT_EQ(toolbar.GetDropStyle(41310), 5);
  EXPECT_EQ(toolbar.GetDropListFlag(41310, 0, 0), 0);
  EXPECT_NE(toolbar.GetDropListFlag(41307, 0, 0), 0);
  // A null text fills the weights and selects none.
  QkListBox list;
  EXPECT_EQ(toolbar.FillDropList(41310, &list, nullptr), 1);
  EXPECT_EQ(list.GetCount(), 13);
  // -1 means that no entry is selected, which differs from 0, the index of "Hairline".
  EXPECT_EQ(list.GetSelection(), -1);
  EXPECT_EQ(list.GetItems().front(), "Hairline");
  EXPECT_EQ(list.GetItems().back(), "12");
}

TEST(ListBox, FindsAPrefixAfterTheStartAndWraps) {
  QkListBox list;
  // The order of adding fixes the indexes used below: "Hairline" is 0, "1/4" is 1, "1" is 2 and
  // "10" is 3. LPARAM is an integer, hence the cast of each pointer.
  for (const char* text : {"Hairline", "1/4", "1", "10"}) list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // The search begins at the item after start, ignores case and ends with start itself. From 3 it
  // wraps past "Hairline" to "1/4", giving 1; from 0, "hair" goes all the way round and finds 0
  // again. A start of 9, past the end, begins at the top, an empty prefix matches the first item,
  // and -1 reports no match.
  const struct {
    int start;
    const char* prefix;
    int found;
  } table[] = {{-1, "1", 1}, {1, "1", 2}, {2, "1", 3}, {3, "1", 1}, {-1, "HAIR", 0},
               {0, "hair", 0}, {-1, "7", -1}, {-1, "", 0}, {9, "1", 1}};
  for (const auto& row : table)
    EXPECT_EQ(list.SendMessage(LB_FINDSTRING, static_cast<WPARAM>(row.start), reinterpret_cast<LPARAM>(row.prefix)),
              row.found)
        << row.start << " " << row.prefix;
  char text[16];
  // The result is the text's length without its terminator, 3 for "1/4", so the buffer must have
  // room for one character more.
  EXPECT_EQ(list.SendMessage(LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 3);
  EXPECT_STREQ(text, "1/4");
  // Four items make 3 the last valid index, so 4 is the first one refused.
  EXPECT_EQ(list.SendMessage(LB_GETTEXT, 4, reinterpret_cast<LPARAM>(text)), LB_ERR);
  EXPECT_EQ(list.SendMessage(LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(list.SendMessage(LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(list.SendMessage(LB_SETCURSEL, 7, 0), LB_ERR);
  // The refused selection of 7 has left the earlier one in place.
  EXPECT_EQ(list.GetSelection(), 2);
}

TEST(Project, ObjectsByTypeInOrderAndByNameWithoutCase) {
  CQkProject project;
  UtlRef<CQkObject> a(new CQkObject), b(new CQkObject), c(new CQkObject);
  EXPECT_EQ(project.AddObject("GraphSheet", "Graph1", a.get(), "dir/Graph1.qvg"), 1);
  EXPECT_EQ(project.AddObject("DataSheet", "Data1", b.get()), 1);
  EXPECT_EQ(project.AddObject("GraphSheet", "graph2", c.get()), 1);
  // An object can be in the project just once: a second add is refused even under a new name.
  EXPECT_EQ(project.AddObject("GraphSheet", "again", a.get()), 0);
  // One reference is held by a and one by the project; the refused add took none.
  EXPECT_EQ(a->ReferenceCount(), 2);
  EXPECT_EQ(project.FindObject("GraphSheet", "GRAPH2"), c.get());
  // Type and name must both match: "Data1" exists, but as a DataSheet.
  EXPECT_EQ(project.FindObject("GraphSheet", "Data1"), nullptr);
  EXPECT_STREQ(project.GetObjectPath(a.get()), "dir/Graph1.qvg");
  EXPECT_STREQ(project.GetObjectName(c.get()), "graph2");
  // The caller owns the iterator, so a unique_ptr frees it. It yields the objects in the order
  // they were added, skips other types and ends with null.
  std::unique_ptr<CQkProjectIterator> walk(project.GetObjectsOfType("GraphSheet"));
  ASSERT_TRUE(walk);
  EXPECT_EQ(walk->Next(), a.get());
  EXPECT_EQ(walk->Next(), c.get());
  EXPECT_EQ(walk->Next(), nullptr);
  // A type without objects gives a null iterator, not an empty one, so callers must test the
  // pointer before walking.
  EXPECT_EQ(project.GetObjectsOfType("Nothing"), nullptr);
  EXPECT_EQ(project.RemoveObject(a.get()), 1);
  EXPECT_EQ(project.RemoveObject(a.get()), 0);
}

// ---------------------------------------------------------------- a document's question

std::string g_asked;
// The reply that AnswerQuestion gives to each modal run; a test sets it before it triggers the
// question.
int g_answer = 0;
int AnswerQuestion(QkModalRun* run) {
  // A yes goes on to the Save As dialog, which the same answer refuses.
  if (std::string(run->kind) == "message") g_asked = run->text;
  return g_answer;
}

TEST(Document, AChangedSheetAsksBeforeItCloses) {
  // The driver is global, so the previous one is kept and put back at the end; otherwise later
  // tests would get their answers from here.
  QkModalDriver previous = QkSetModalDriver(AnswerQuestion);
  UtlRef<CQkGraphSheetDocument> document(new CQkGraphSheetDocument);
  document->SetTitle("GRAPH1");
  g_asked.clear();
  EXPECT_EQ(document->SaveModified(), 1);
  EXPECT_EQ(g_asked, "");  // nothing changed: nothing asked
  // Set once for all three rows: none of the answers clears the flag, so each pass of the loop
  // asks again.
  document->modified = true;
  const struct {
    int answer, goesOn;
  } table[] = {{7, 1}, {2, 0}, {6, 0}};  // no, cancel, yes (the save has no file to write)
  for (const auto& row : table) {
    g_answer = row.answer;
    g_asked.clear();
    EXPECT_EQ(document->SaveModified(), row.goesOn) << row.answer;
    EXPECT_EQ(g_asked, "Save changes to GRAPH1?");
  }
  QkSetModalDriver(previous);
}

// ---------------------------------------------------------------- the extension query

int TestExtensionCount(const char* entry) {
  // RTLD_NOLOAD gives a handle only if the library is already in the process, so this reads the
  // counters of the copy the host loaded and never loads one itself. Without it, or without the
  // entry, the result is -1.
  void* stub = dlopen(QUVA_TEST_EXTENSION, RTLD_NOW | RTLD_NOLOAD);
  auto count = stub ? reinterpret_cast<int (*)()>(dlsym(stub, entry)) : nullptr;
  int n = count ? count() : -1;
  // A successful dlopen adds a reference even with RTLD_NOLOAD; this gives it back and leaves the
  // host's own in place.
  if (stub) dlclose(stub);
  return n;
}

TEST(InPlaceFrame, TheExtensionQueryReleasesTheObjectItMade) {
  QkExtensionHost host;
  std::string error;
  ASSERT_TRUE(host.Load(QkExtensionHost::LibraryDirectory(), {QUVA_TEST_EXTENSION}, &error)) << error;
  host.Start();
  {
    // The inner block releases this frame before the host is stopped.
    UtlRef<CQkGedInPlaceFrame> frame(new CQkGedInPlaceFrame);
    // The counter runs on through the process, so the checks compare differences from this value.
    int before = TestExtensionCount("QkTestExtensionDestroyedObjects");

    // Command 41260 returns the extension's answer, and the count rises by one because the object
    // made for the query is destroyed before SendMessage returns.
    EXPECT_EQ(SendMessage(frame->GetSafeHwnd(), 0x0A00, 41260, 0), -24276);
    EXPECT_EQ(TestExtensionCount("QkTestExtensionDestroyedObjects") - before, 1);
    // 41261 answers 0 and destroys nothing further, so the difference stays at 1.
    EXPECT_EQ(SendMessage(frame->GetSafeHwnd(), 0x0A00, 41261, 0), 0);
    EXPECT_EQ(TestExtensionCount("QkTestExtensionDestroyedObjects") - before, 1);
    // Without a server item a resize changes nothing.
    RECT rect{0, 0, 10, 10};
    EXPECT_EQ(frame->OnSizeChild(&rect), 0);
  }
  host.Stop();
  // Without a registry the query answers 0.
  UtlRef<CQkGedInPlaceFrame> frame(new CQkGedInPlaceFrame);
  EXPECT_EQ(SendMessage(frame->GetSafeHwnd(), 0x0A00, 41260, 0), 0);
  CmdSetApp(nullptr);
}

// ---------------------------------------------------------------- opening files

class Sheets : public ::testing::Test {
 protected:
  // The application is made current before the extensions and the editor window are set up, and
  // the project comes after the window. TearDown undoes the window, the project, the extensions
  // and the application in that order.
  void SetUp() override {
    app_ = UtlRef<CQkWinApp>(new CQkWinApp);
    CmdSetApp(app_.get());
    INITQKEXTENSION();
    window_ = QkCreateEditorWindow();
    ProjSetCurrentProject(new CQkProject);
    previousSink_ = UtlSetMessageSink([](const UtlMessage& m, void*) { g_messages.push_back(m.number); }, nullptr);
    // The list is static and survives from one test to the next, so it is emptied here.
    g_messages.clear();
    // One directory per test and process: the tests run side by side, and
    // one's clean-up must not remove another's files.
    dir_ = ::testing::TempDir() + "sheets_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    UtlSetMessageSink(previousSink_.sink, previousSink_.data);
    QkDestroyEditorWindow(window_);
    ProjSetCurrentProject(nullptr);
    EXITQKEXTENSION();
    CmdSetApp(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // Writes a new, empty graph sheet into the test's directory and returns its full path. It uses
  // EXPECT because the ASSERT macros cannot be used in a function that returns a value.
  std::string Saved(const std::string& name) {
    UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
    std::string path = dir_ + name;
    EXPECT_EQ(GsysSaveGraphSheet(sheet.get(), path), 1);
    return path;
  }
  static std::vector<std::string> FrameTitles() {
    std::vector<std::string> titles;
    for (CQkGedFrame* frame : CQkGedFrame::AllFrames()) titles.push_back(frame->windowTitle().toStdString());
    return titles;
  }
  // Static because the sink is a lambda without captures, as a plain function pointer requires,
  // and so cannot reach a member of the fixture object.
  static inline std::vector<int> g_messages;
  UtlRef<CQkWinApp> app_;
  QMainWindow* window_ = nullptr;
  UtlSinkBinding previousSink_;
  std::string dir_;
};

TEST_F(Sheets, EditFilesOpenEachOneAndReportOnesThatCannotBeRead) {
  std::string first = Saved("first.qvg"), second = Saved("Second.grf");
  std::string bad = dir_ + "bad.qvg";
  std::FILE* out = std::fopen(bad.c_str(), "wb");
  std::fputs("not a sheet", out);
  std::fclose(out);
  // The unreadable file stands in the middle, to show that a failure does not keep the files after
  // it from opening. The result counts the sheets opened, 2 of 3, and message 346 comes once.
  const char* files[] = {first.c_str(), bad.c_str(), second.c_str()};
  EXPECT_EQ(QkOpenEditorFiles(files, 3), 2);
  EXPECT_EQ(g_messages, std::vector<int>{346});
  EXPECT_EQ(FrameTitles(), (std::vector<std::string>{"first.qvg", "Second.grf"}));
  // Opening one again activates its frame and makes no other.
  EXPECT_EQ(QkOpenEditorFiles(files, 1), 1);
  EXPECT_EQ(FrameTitles().size(), 2u);
  EXPECT_EQ(CmdGetActiveDocument()->GetTitle(), "first.qvg");
}

TEST_F(Sheets, ClosedSheetsAreListedUnderWindowAndOpenFromThere) {
  // The temporary reference ends with this statement; the project's own keeps the sheet alive.
  ProjGetCurrentProject()->AddObject("GraphSheet", "g", UtlRef<CQkGraphSheet>(new CQkGraphSheet).get(),
                                     "dir/Graph1.qvg");
  // A closed sheet is found by the file name in its path, without regard to case: "GRAPH1.QVG"
  // matches "dir/Graph1.qvg", while the object's name is "g".
  ASSERT_EQ(QkOpenClosedSheet("GRAPH1.QVG"), 1);
  EXPECT_EQ(FrameTitles(), std::vector<std::string>{"Graph1.qvg"});
  EXPECT_EQ(QkOpenClosedSheet("GRAPH1.QVG"), 0);  // open now: no longer a closed sheet
  // File Close leaves it in the project, closed again.
  EXPECT_EQ(CmdRouteCommand(kWinIdFileClose), 1);
  EXPECT_TRUE(FrameTitles().empty());
  EXPECT_EQ(QkOpenClosedSheet("GRAPH1.QVG"), 1);
}

TEST_F(Sheets, TheArrowButtonIsCheckedWhileTheArrowIsTheTool) {
  ASSERT_EQ(CmdRouteCommand(kWinIdFileNew), 1);
  ASSERT_EQ(CmdRouteCommand(kWinIdSymbolPalette), 1);  // the main window's palettes
  WinPalette* palette = QkGetMainPalettes()->GetPalette(41314);
  ASSERT_NE(palette, nullptr);
  // The buttons take their enabled and checked states from an update pass, so it must run after
  // the palette exists and before they are read.
  CmdRunUpdatePass();
  std::vector<QAction*> buttons = WinGetPaletteActions(palette);
  ASSERT_EQ(buttons.size(), 32u);
  EXPECT_TRUE(buttons[0]->isEnabled());
  EXPECT_TRUE(buttons[0]->isChecked());   // 41250, the arrow
  EXPECT_TRUE(buttons[1]->isEnabled());
  EXPECT_FALSE(buttons[1]->isChecked());
  // The View entry toggles it off again.
  EXPECT_EQ(CmdRouteCommand(kWinIdSymbolPalette), 1);
  EXPECT_EQ(QkGetMainPalettes()->GetPalette(41314), nullptr);
}

std::string g_pick;
std::string g_filter;
// Plays the user of a file dialog: it notes the first filter, selects g_pick and accepts. The cast
// is unchecked, so install this driver only around commands whose modal runs are file dialogs.
int PickFile(QkModalRun* run) {
  auto* dialog = static_cast<QFileDialog*>(run->dialog);
  g_filter = dialog->nameFilters().value(0).toStdString();
  dialog->selectFile(QString::fromStdString(g_pick));
  return QDialog::Accepted;
}

TEST_F(Sheets, FileNewOpenAndSaveAsGoThroughTheTemplate) {
  EXPECT_EQ(CmdRouteCommand(kWinIdFileNew), 1);
  EXPECT_EQ(FrameTitles(), std::vector<std::string>{"Graph1"});
  QkModalDriver previous = QkSetModalDriver(PickFile);
  g_pick = dir_ + "saved";
  EXPECT_EQ(CmdRouteCommand(kWinIdFileSaveAs), 1);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "saved.qvg"));  // the extension is added
  EXPECT_EQ(FrameTitles(), std::vector<std::string>{"saved.qvg"});
  // Saved writes the file directly, without a dialog, and its path becomes the next pick.
  g_pick = Saved("OTHER.GRF");
  EXPECT_EQ(CmdRouteCommand(kWinIdFileOpen), 1);
  EXPECT_EQ(g_filter, "Graph Sheets (*.qvg,*.grf)");
  EXPECT_EQ(FrameTitles(), (std::vector<std::string>{"saved.qvg", "OTHER.GRF"}));
  QkSetModalDriver(previous);
}

// ---------------------------------------------------------------- screenshots

void GrabThroughProbe(const std::string& script, const std::string& name, const char* size = "400x300") {
  std::string out = ::testing::TempDir() + name + ".png";
  std::string command = std::string("QT_QPA_PLATFORM=offscreen QUVA_TEST_EXTENSION=") + QUVA_TEST_EXTENSION + " " +
                         QUVA_SHEETPLAY + " --editor --window " + size + " -e '" + script + " " + out + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  QImage grab(QString::fromStdString(out));
  ASSERT_FALSE(grab.isNull());
  EXPECT_TRUE(MatchesReference(grab, name));
  std::remove(out.c_str());
}

TEST(FramesScreenshot, TheToyFrameWithItsToolBar) {
  // Wide enough for every button of the toolbar.
  GrabThroughProbe("box 1 455 455 1365 1365 12; pump; grabwindow frame", "frame_toolbar", "640x300");
}

TEST(FramesScreenshot, EachPalette) {
  // Each palette gets a probe process of its own, so no palette is open from an earlier round, and
  // a reference named after its number, such as palette_41007.
  for (const char* id : {"41007", "41008", "41314"})
    GrabThroughProbe(std::string("screen 640 480; toggle ") + id + "; grabwindow palette " + id,
                     std::string("palette_") + id);
}

TEST(FramesScreenshot, TheInPlaceFrame) {
  GrabThroughProbe("inplace 5000 2500 400 300; pump; grabwindow inplace", "inplace_frame");
}

}  // namespace
