// The Export Graph dialog and the "Exporting Graph" status dialog as they
// show, grabbed by sheetplay over the toy sheet in a folder of their own.
#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/screenshot.h"
#include "../support/widget_app.h"
#include "qkexportgraph.h"

namespace {

struct ExportShot {
  const char* reference;
  const char* answer;  // the answer export option that grabs
};

class ExportScreenshot : public ::testing::TestWithParam<ExportShot> {};

// Runs sheetplay as a separate process without a visible window. The answer to the export dialog
// is given before command 42313 in the same script, and the process must exit with 0 before the
// PNG it wrote is loaded and compared.
TEST_P(ExportScreenshot, MatchesItsReference) {
  const ExportShot& shot = GetParam();
  // A fixed, empty folder: the dialog lists it and the status names it.
  const std::string folder = "/tmp/quva-export-shots-" + std::string(shot.reference);
  // A PNG left by an earlier run would appear in the dialog's list and could pass for this run's
  // grab.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string out = folder + "/" + shot.reference + ".png";
  // The folder and file names go into the shell line unquoted, so a reference name must hold no
  // blanks or quotes.
  std::string command = "cd " + folder + " && QT_QPA_PLATFORM=offscreen QUVA_TEST_EXTENSION=" + QUVA_TEST_EXTENSION +
                        " " + QUVA_SHEETPLAY + " --editor -e 'answer export " + shot.answer + " " + out +
                        "; command 42313' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  QImage grab(QString::fromStdString(out));
  ASSERT_FALSE(grab.isNull());
  EXPECT_TRUE(MatchesReference(grab, shot.reference));
  std::filesystem::remove_all(folder);
}

// A missing list widget gives an empty list, so the caller's comparison fails instead of a null
// pointer being followed.
QStringList Listed(CQkExportGraphDialog& dialog, const char* id) {
  QStringList texts;
  auto* list = dialog.findChild<QListWidget*>(QString::fromLatin1(id));
  for (int i = 0; list && i < list->count(); ++i) texts << list->item(i)->text();
  return texts;
}

TEST(ExportDialog, ListsTheFolderAndTheFilesOfTheChosenTypeWithoutCase) {
  const std::string folder = ::testing::TempDir() + "export-dialog-lists";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder + "/sub");
  for (const char* name : {"a.WMF", "b.wmf", "c.bmp", "d.txt"}) std::fclose(std::fopen((folder + "/" + name).c_str(), "w"));
  // The filter index is one more than the export row: 19 is the WMF row 18, 2 the BMP row 1, and 1
  // the row 0 of all graphics files. It is set before the dialog is built, which starts from it.
  QkSetExportFilterIndex(19);
  CQkExportGraphDialog dialog;
  dialog.SetFolder(folder);
  EXPECT_EQ(Listed(dialog, "1120"), QStringList({"a.WMF", "b.wmf"}));
  EXPECT_EQ(Listed(dialog, "1121"), QStringList({"..", "sub"}));
  dialog.ChooseType(2);
  EXPECT_EQ(Listed(dialog, "1120"), QStringList({"c.bmp"}));
  dialog.ChooseType(1);
  EXPECT_EQ(Listed(dialog, "1120"), QStringList({"a.WMF", "b.wmf", "c.bmp"}));
  // The choice is remembered for the next dialog.
  EXPECT_EQ(QkGetExportFilterIndex(), 1);
  // The index outlives the dialog, so it is put back to 19 for whatever runs next in this process.
  QkSetExportFilterIndex(19);
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Export, ExportScreenshot,
                         ::testing::Values(ExportShot{"export_dialog", "grab"}, ExportShot{"export_status", "status"}),
                         [](const ::testing::TestParamInfo<ExportShot>& info) {
                           // gtest takes this as part of the test's name, so references must be
                           // unique and made of letters, digits and underscores.
                           return std::string(info.param.reference);
                         });

}  // namespace
