// The Insert Object dialog: a file to insert, linked when it is a picture,
// as a picture or a package. No other program's server exists here, so
// there is no creation of a new object.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "qkexport.h"
#include "qkframe.h"
#include "qkged.h"
#include "qkitem.h"
#include "qksheet.h"
#include "qkview.h"

namespace {

// Asks for a file and, on OK, puts it on the sheet as an overlay around a new container item. The
// path edit drives the dialog: a change of its text checks the file again and decides whether
// linking is offered. InsertOleObject runs the dialog, reads path and link from it, then creates,
// fills and inserts the item, giving 0 at the first step that fails. Two free functions create and
// fill the dialog for callers that cannot see its class.
constexpr int kHelpId = 40056;

bool IsPictureFile(const QString& path) {
  QFileInfo info(path);
  // Turns away an empty path, a folder and a missing file before the content is examined.
  if (path.isEmpty() || !info.isFile()) return false;
  return QkSniffImportRow(path.toLocal8Bit().constData()) != 0;
}

class InsertObjectDialog : public QDialog {
 public:
  InsertObjectDialog() {
    setWindowTitle("Insert Object");
    setObjectName(QString::number(kHelpId));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel("&File:", this);
    path_ = new QLineEdit(this);
    path_->setObjectName("path");
    path_->setMinimumWidth(260);
    label->setBuddy(path_);
    auto* browse = new QPushButton(QString::fromUtf8("&Browse\u2026"), this);
    browse->setObjectName("browse");
    link_ = new QCheckBox("&Link", this);
    link_->setObjectName("link");
    link_->setEnabled(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(path_, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(link_, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 3);
    QObject::connect(path_, &QLineEdit::textChanged, this, [this] { Update(); });
    QObject::connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  void Fill(const QString& path, bool link) {
    // The text has to go in first: its change signal runs Update at once, which enables the link
    // box for a picture. Checked the other way round, link would be dropped because the box starts
    // disabled.
    path_->setText(path);
    link_->setChecked(link && link_->isEnabled());
  }
  std::string Path() const { return path_->text().toStdString(); }
  bool Link() const { return link_->isEnabled() && link_->isChecked(); }

 private:
  void Update() {
    bool picture = IsPictureFile(path_->text());
    link_->setEnabled(picture);
    // Clears the tick as well, so that it does not come back when a picture's path is entered
    // later.
    if (!picture) link_->setChecked(false);
  }
  void Browse() {
    QFileDialog files(this, "Browse");
    files.setFileMode(QFileDialog::ExistingFile);
    if (QkRunDialog(&files) == QDialog::Accepted && !files.selectedFiles().isEmpty())
      path_->setText(files.selectedFiles().first());
  }
  QLineEdit* path_;
  QCheckBox* link_;
};

}  // namespace

// The dialog has no parent, so the caller has to delete it.
QDialog* QkNewInsertObjectDialog() { return new InsertObjectDialog; }

int QkFillInsertObject(void* dialog, const char* path, int link) {
  // The pointer must have been a QDialog pointer when it became void, as the function above
  // returns it. The dynamic cast then answers 0 for a dialog of another class.
  auto* insert = dynamic_cast<InsertObjectDialog*>(static_cast<QDialog*>(dialog));
  if (!insert || !path) return 0;
  insert->Fill(QString::fromUtf8(path), link != 0);
  return 1;
}

int CQkGraphSheetController::InsertOleObject() {
  // A dialog needs the widget application: without one nothing is inserted.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
  InsertObjectDialog dialog;
  if (QkRunDialog(&dialog) != QDialog::Accepted) return 0;
  const std::string path = dialog.Path();
  const bool link = dialog.Link();
  // Holds the item across the early returns below.
  UtlRef<CQkObject> made(CreateContainerItem());
  if (!made) return 0;
  auto* item = dynamic_cast<CQkCntrGraphItem*>(made.get());
  if (!item) return 0;
  try {
    if (!item->CreateFromFile(path, link)) return 0;
    // The view is set before the item goes onto the sheet, and the size is updated only once the
    // overlay exists.
    item->SetView(GetView());
    if (!InsertOverlay(item, 1, 0)) return 0;
    // The overlay's natural size is the item's own from the start.
    item->UpdateGraphObject(nullptr, 1);
    return 1;
  } catch (const std::exception& e) {
    // An exception from loading or inserting ends here as a message and a 0, so the caller sees an
    // ordinary failure.
    UtlShowException(e, kUtlNoPosition, kUtlNoPosition);
    return 0;
  }
}
