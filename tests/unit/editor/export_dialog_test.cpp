// The Export Graph dialog and the "Exporting Graph" status dialog as they
// show, grabbed by sheetplay over the toy sheet in a folder of their own.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/screenshot.h"
#include "../support/widget_app.h"

namespace {

struct ExportShot {
  const char* reference;
  const char* answer;  // the answer export option that grabs
};

class ExportScreenshot : public ::testing::TestWithParam<ExportShot> {};

TEST_P(ExportScreenshot, MatchesItsReference) {
  const ExportShot& shot = GetParam();
  // A fixed, empty folder: the dialog lists it and the status names it.
  const std::string folder = "/tmp/quva-export-shots-" + std::string(shot.reference);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string out = folder + "/" + shot.reference + ".png";
  std::string command = "cd " + folder + " && QT_QPA_PLATFORM=offscreen QUVA_TEST_EXTENSION=" + QUVA_TEST_EXTENSION +
                        " " + QUVA_SHEETPLAY + " --editor -e 'answer export " + shot.answer + " " + out +
                        "; command 42313' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  QImage grab(QString::fromStdString(out));
  ASSERT_FALSE(grab.isNull());
  EXPECT_TRUE(MatchesReference(grab, shot.reference));
  std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Export, ExportScreenshot,
                         ::testing::Values(ExportShot{"export_dialog", "grab"}, ExportShot{"export_status", "status"}),
                         [](const ::testing::TestParamInfo<ExportShot>& info) {
                           return std::string(info.param.reference);
                         });

}  // namespace
