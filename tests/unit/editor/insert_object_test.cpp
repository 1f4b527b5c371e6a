// The Insert Object dialog: its "Link" box follows the file it names, and
// its picture against the reference.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <string>

#include "../support/screenshot.h"
#include "../support/widget_app.h"
#include "qkitem.h"

namespace {

// The test's files in a folder of its own, the current one while it runs.
class InFolder {
 public:
  InFolder() {
    // mkdtemp writes the chosen name over the six X's, so it needs a writable buffer, and pattern
    // holds the folder's name afterwards. On failure the files go into the shared temporary folder
    // instead.
    std::string pattern = ::testing::TempDir() + "insertXXXXXX";
    folder_ = mkdtemp(pattern.data()) ? pattern : ::testing::TempDir();
    char here[4096];
    // Kept so that the destructor can go back; the tests name their files relative to the current
    // folder.
    previous_ = getcwd(here, sizeof here) ? here : ".";
    EXPECT_EQ(chdir(folder_.c_str()), 0);
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save("p.bmp", "BMP");
    QFile notes("notes.txt");
    notes.open(QIODevice::WriteOnly);
    notes.write("notes\n");
  }
  ~InFolder() {
    // The files go first and the folder is left before rmdir, which removes only empty folders.
    std::remove("p.bmp");
    std::remove("notes.txt");
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    rmdir(folder_.c_str());
  }

 private:
  std::string folder_, previous_;
};

TEST(InsertObjectDialog, TheLinkBoxIsOnlyForAPictureFile) {
  InFolder files;
  std::unique_ptr<QDialog> dialog(QkNewInsertObjectDialog());
  auto* link = dialog->findChild<QCheckBox*>("link");
  auto* path = dialog->findChild<QLineEdit*>("path");
  ASSERT_TRUE(link && path);
  EXPECT_EQ(dialog->windowTitle(), "Insert Object");
  EXPECT_TRUE(dialog->findChild<QPushButton*>("browse"));
  struct Row {
    const char* file;
    int link;
    bool enabled, checked;
  };
  // The box is enabled only for a picture that exists, and takes the asked link value only then:
  // notes.txt and missing.bmp ask for 1 and stay unchecked. The later p.bmp row shows that a
  // refusal does not stick.
  const Row rows[] = {{"p.bmp", 1, true, true}, {"notes.txt", 1, false, false}, {"missing.bmp", 1, false, false},
                      {"p.bmp", 0, true, false}, {"", 1, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    ASSERT_EQ(QkFillInsertObject(dialog.get(), row.file, row.link), 1);
    EXPECT_EQ(link->isEnabled(), row.enabled);
    EXPECT_EQ(link->isChecked(), row.checked);
  }
  // Another dialog is not filled.
  QDialog other;
  EXPECT_EQ(QkFillInsertObject(&other, "p.bmp", 1), 0);
  EXPECT_EQ(QkFillInsertObject(dialog.get(), nullptr, 1), 0);
}

TEST(InsertObjectDialog, MatchesItsReference) {
  InFolder files;
  std::unique_ptr<QDialog> dialog(QkNewInsertObjectDialog());
  QkFillInsertObject(dialog.get(), "p.bmp", 1);
  // The dialog is not shown before the grab, so its size is settled here by hand.
  dialog->adjustSize();
  dialog->resize(dialog->sizeHint());
  EXPECT_TRUE(MatchesReference(dialog->grab().toImage(), "insert_object"));
}

}  // namespace
