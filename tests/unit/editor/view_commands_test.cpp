// The view's commands on a real graph sheet: the update rules' one report
// for a view without a sheet, the command table, and placing graphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "../support/screenshot.h"
#include "qkframe.h"
#include "qkgsys.h"
#include "qkview.h"

namespace {

// Runs the view's commands against real documents and sheets, and the dialogs in a separate
// process whose grabbed picture is compared with a reference. Messages go to a global list while a
// scoped object holds the message sink. Where a test builds a view, it does so in an inner block,
// so the view is gone before its window is destroyed.
std::vector<std::string> g_messages;
void Collect(const UtlMessage& m, void*) { g_messages.push_back(std::to_string(m.number) + " " + m.text); }

// Takes over the message sink for its lifetime. The list is emptied on construction, not on
// destruction, so a test starts clean whatever ran before it.
class Messages {
 public:
  Messages() : previous_(UtlSetMessageSink(Collect, nullptr)) { g_messages.clear(); }
  ~Messages() { UtlSetMessageSink(previous_.sink, previous_.data); }

 private:
  // Sink and data pointer are kept together because the destructor must restore both.
  UtlSinkBinding previous_;
};

class Graph : public CQkGraphBase {};

// The update pass runs at every idle turn: a view that lost its sheet says
// so once, and again only after it had one.
TEST(ViewCommands, AViewWithoutASheetReportsOnceUntilItHasOneAgain) {
  Messages messages;
  HWND window = CreateClientWindow(100, 100);
  UtlRef<CQkDocument> document(new CQkDocument);
  {
    CGraphView view(window, document.get());
    CQkCmdUI item(42321);
    item.Enable(true);
    // Three passes without a sheet account for just the first of the two expected messages.
    for (int pass = 0; pass < 3; ++pass) view.UpdateCurrentGraph(&item);
    EXPECT_TRUE(item.IsEnabled());  // left as it was
    UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
    CmdSetDocumentRoot(document.get(), sheet.get());
    view.UpdateCurrentGraph(&item);
    EXPECT_FALSE(item.IsEnabled());  // a sheet without graphs
    CmdSetDocumentRoot(document.get(), nullptr);
    // The plot and graph rules share one report: these two calls, again without a sheet, add a
    // single message.
    view.UpdateCurrentPlot(&item);
    view.UpdateCurrentGraph(&item);
  }
  DestroyWindow(window);
  EXPECT_EQ(g_messages, (std::vector<std::string>{"75 Internal error: can't find graph document",
                                                  "75 Internal error: can't find graph document"}));
}

TEST(ViewCommands, EveryCommandIdIsListedOnce) {
  for (const QkViewCommand& command : QkGetViewCommands()) {
    EXPECT_TRUE(command.run || command.update) << command.id;
    // The search must return the address of this very entry. If two entries had the same id, the
    // search would give one of them for both, and the other would fail here.
    EXPECT_EQ(QkFindViewCommand(command.id), &command) << command.id;
  }
  EXPECT_EQ(QkFindViewCommand(1), nullptr);
  for (uint16_t id : {42316, 57643, 42050, 46171, 41302, 42322, 28115, 42348}) EXPECT_NE(QkFindViewCommand(id), nullptr);
}

TEST(ViewCommands, PlacingAGraphScalesItsPlotAreaUnlessTheOldSizeIsZero) {
  struct Row {
    QkPointValue size, origin, plot;
    QkPointValue newOrigin, newPlot;
  };
  // First row: a 4 x 2 graph placed at 2 x 3 scales x by 0.5 and y by 1.5, so origin (2, 1)
  // becomes (1, 1.5). In the second row the old width is zero, so x stays while y still scales.
  const Row rows[] = {
      {{4, 2}, {2, 1}, {1, 0.5f}, {1, 1.5f}, {0.5f, 0.75f}},
      {{0, 2}, {2, 1}, {1, 0.5f}, {2, 1.5f}, {1, 0.75f}},
      {{0, 0}, {2, 1}, {1, 0.5f}, {2, 1}, {1, 0.5f}},
  };
  HWND window = CreateClientWindow(100, 100);
  UtlRef<CQkDocument> document(new CQkDocument);
  UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
  CmdSetDocumentRoot(document.get(), sheet.get());
  {
    CGraphView view(window, document.get());
    for (const Row& row : rows) {
      UtlRef<Graph> graph(new Graph);
      sheet->AddObject(graph.get());
      graph->SetPoint(kGsysGraphSize, row.size);
      graph->SetPoint(kGsysPlotOrigin, row.origin);
      graph->SetPoint(kGsysPlotSize, row.plot);
      view.PlaceGraph(graph.get(), sheet.get(), 2, 3, 0.5f, 0.25f);
      QkPointValue o = graph->GetPoint(kGsysPlotOrigin), p = graph->GetPoint(kGsysPlotSize);
      EXPECT_FLOAT_EQ(o.x, row.newOrigin.x);
      EXPECT_FLOAT_EQ(o.y, row.newOrigin.y);
      EXPECT_FLOAT_EQ(p.x, row.newPlot.x);
      EXPECT_FLOAT_EQ(p.y, row.newPlot.y);
      EXPECT_FLOAT_EQ(graph->GetPoint(kGsysGraphPosition).x, 0.5f);
      EXPECT_FLOAT_EQ(graph->GetPoint(kGsysGraphSize).y, 3.0f);
      sheet->RemoveObject(graph.get());
    }
  }
  CmdSetDocumentRoot(document.get(), nullptr);
  DestroyWindow(window);
}

}  // namespace

namespace {

// The dialogs as the probe answers them, against their reference pictures.
struct DialogShot {
  const char* reference;
  // Steps are separated by semicolons. The script ends up inside single quotes on a shell command
  // line, so it can't contain a single quote.
  const char* script;
};

class DialogScreenshot : public ::testing::TestWithParam<DialogShot> {};

TEST_P(DialogScreenshot, MatchesItsReference) {
  const DialogShot& shot = GetParam();
  std::string out = ::testing::TempDir() + shot.reference + ".png";
  // The grab is queued before the command that opens the dialog.
  std::string command = std::string("QT_QPA_PLATFORM=offscreen QUVA_TEST_EXTENSION=") + QUVA_TEST_EXTENSION + " " +
                        QUVA_SHEETPLAY + " --editor -e 'answer grab " + out + "; " + shot.script + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  QImage grab(QString::fromStdString(out));
  ASSERT_FALSE(grab.isNull());
  EXPECT_TRUE(MatchesReference(grab, shot.reference));
  std::remove(out.c_str());
}

// The reference name is also the test's name, so it must be unique here and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogScreenshot,
                         ::testing::Values(DialogShot{"props_box", "new Box B; set B 1142 Red; select B; command 42227"},
                                           DialogShot{"gallery_plot", "new Graph2D Ga; command 42321"}),
                         [](const ::testing::TestParamInfo<DialogShot>& info) { return std::string(info.param.reference); });

}  // namespace
