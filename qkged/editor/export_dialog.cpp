// The Export Graph dialog: name, folder and format, the remembered format,
// and the hand-over to the active graph view.
#include "qkexportgraph.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>

#include <cstring>
#include <functional>
#include <strings.h>
#include <unistd.h>

#include "qkexport.h"
#include "qkframe.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "qkutl.h"
#include "qkview.h"
#include "win/shell.h"

namespace {

// The library instance's memory of the last format.
int16_t g_filterIndex = 19;
// Set while the name's extension came from a type choice, not typed.
bool g_extensionSet = false;

// Rows count from 0 and g_filterIndex from 1, so row = g_filterIndex - 1; the starting 19 means
// row 18. Each conversion between the two has to keep that offset.
constexpr int16_t kRows = kQkExportFormatCount;

// A row's pattern from the filter text's (description, pattern) pairs.
std::string RowPattern(int16_t row) {
  // The text is a run of NUL-ended strings closed by an empty one. For row 1 the loop steps over
  // the first description and pattern and returns the second pair's pattern.
  const char* text = QkExportFilterList();
  for (int16_t n = 0; text && *text; ++n) {
    const char* pattern = text + std::strlen(text) + 1;
    if (n == row) return pattern;
    text = pattern + std::strlen(pattern) + 1;
  }
  // A row past the last pair, or -1 when the type list has no selection, shows all files.
  return "*.*";
}

// These are the three rows that share the EPS extension, so the extension alone can't tell which
// of them is meant.
bool IsEpsRow(int16_t row) { return row >= 4 && row <= 6; }

// The name with its last extension (from the last dot after the last
// folder separator) replaced; a name without one is kept.
bool ReplaceExtension(std::string* name, const std::string& extension) {
  // The separator is looked up so that a dot in a folder name isn't taken for an extension:
  // "/a.b/plot" is refused and left as it was, while "plot.old.bmp" with "TIF" becomes
  // "plot.old.TIF".
  size_t slash = name->find_last_of('/');
  size_t dot = name->rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  *name = name->substr(0, dot + 1) + extension;
  return true;
}

// The extension of the name's last part, "" for none.
std::string ExtensionOf(const std::string& name) {
  // "plot" and "plot." both give "", so a caller that must tell them apart has to look at the last
  // character itself, as PressOk does.
  size_t slash = name.find_last_of('/');
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return name.substr(dot + 1);
}

// The view is handed out only when its document is a graph sheet document, so view and document
// are either both set or both null.
CQkGraphSheetDocument* ActiveSheetDocument(CGraphView** view) {
  CGraphView* active = QkGetActiveGraphView();
  auto* document = active ? dynamic_cast<CQkGraphSheetDocument*>(active->GetDocument()) : nullptr;
  if (view) *view = document ? active : nullptr;
  return document;
}

// Runs the message box through QkRunModal and returns its result. The run record points into text,
// so both must stay alive until QkRunModal returns.
int AskBox(const std::string& text, unsigned type) {
  QkModalRun run;
  run.kind = "message";
  run.caption = "Export Graph";
  run.text = text.c_str();
  run.type = type;
  run.exec = [](QkModalRun* self) { return WinMessageBox(nullptr, self->caption, self->text, self->type); };
  return QkRunModal(&run);
}

// Focus leaving a control: the type list's and the name field's own rules.
class FocusWatch : public QObject {
 public:
  FocusWatch(QObject* parent, std::function<void()> lost) : QObject(parent), lost_(std::move(lost)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The callback runs before the control handles the event. The base class filter then returns
    // false, so the control still gets its focus change.
    if (event->type() == QEvent::FocusOut) lost_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> lost_;
};

}  // namespace

// Gives the extension to write in a file name where it differs from the format's own code. Rows
// with WPB and WPV share WPG, so that extension doesn't identify one row.
std::string QkExportDefaultExtension(int16_t row) {
  const char* extension = QkExportFormatExtension(row);
  if (std::strcmp(extension, "PICT") == 0) return "PCT";
  if (std::strcmp(extension, "WPB") == 0 || std::strcmp(extension, "WPV") == 0) return "WPG";
  return extension;
}

// Builds the name from the active document's title and the remembered format. A title with a dot
// has the part after its last dot replaced; one without gets the extension added. With no graph
// document the problem is reported and the name stays empty.
std::string QkExportDefaultFileName() {
  CQkGraphSheetDocument* document = ActiveSheetDocument(nullptr);
  if (!document) {
    UtlInternalReport(false, "can't find graph document");
    return "";
  }
  std::string name = document->GetTitle();
  if (name.empty()) return name;
  std::string extension = QkExportDefaultExtension(static_cast<int16_t>(g_filterIndex - 1));
  if (!ReplaceExtension(&name, extension)) name += "." + extension;
  return name;
}

int16_t QkGetExportFilterIndex() { return g_filterIndex; }

// Takes the one-based number; values outside 1 to kRows are ignored and the earlier choice stays.
void QkSetExportFilterIndex(int16_t index) {
  if (index >= 1 && index <= kRows) g_filterIndex = index;
}

// Builds the controls, selects the remembered type, connects the handlers, and only then fills in
// the name and the lists. FillLists reads both folder_ and the type list's selection, so it has to
// come last.
CQkExportGraphDialog::CQkExportGraphDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Export Graph"));
  setObjectName(QStringLiteral("2110"));
  char here[4096];
  folder_ = getcwd(here, sizeof here) ? here : "/";
  auto* grid = new QGridLayout(this);
  auto label = [this](const char* text, QWidget* buddy) {
    auto* made = new QLabel(QString::fromUtf8(text), this);
    made->setBuddy(buddy);
    return made;
  };
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("1152"));
  files_ = new QListWidget(this);
  files_->setObjectName(QStringLiteral("1120"));
  folderLabel_ = new QLabel(this);
  folderLabel_->setObjectName(QStringLiteral("1088"));
  folders_ = new QListWidget(this);
  folders_->setObjectName(QStringLiteral("1121"));
  types_ = new QComboBox(this);
  types_->setObjectName(QStringLiteral("1136"));
  places_ = new QComboBox(this);
  places_->setObjectName(QStringLiteral("1137"));
  // Items are added in row order, so the list's index is the format row. OnTypeChanged, FillLists
  // and ChooseType rely on that.
  for (int16_t row = 0; row < kRows; ++row) {
    std::string description;
    QkExportFilterDescription(row, &description);
    types_->addItem(QString::fromStdString(description));
  }
  places_->addItem(QStringLiteral("Home"), QDir::homePath());
  places_->addItem(QStringLiteral("Root"), QStringLiteral("/"));
  grid->addWidget(label("File &Name:", name_), 0, 0);
  grid->addWidget(name_, 1, 0);
  grid->addWidget(files_, 2, 0);
  grid->addWidget(label("&Directories:", folders_), 0, 1);
  grid->addWidget(folderLabel_, 1, 1);
  grid->addWidget(folders_, 2, 1);
  grid->addWidget(label("Save File as &Type:", types_), 3, 0);
  grid->addWidget(types_, 4, 0);
  grid->addWidget(label("&Places:", places_), 3, 1);
  grid->addWidget(places_, 4, 1);
  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  buttons->addButton(QDialogButtonBox::Ok);
  buttons->addButton(QDialogButtonBox::Cancel);
  QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("1038"));
  auto* readOnly = new QCheckBox(QStringLiteral("&Read Only"), this);
  readOnly->setObjectName(QStringLiteral("1040"));
  readOnly->hide();  // the dialog hides it
  grid->addWidget(buttons, 0, 2, 3, 1);
  grid->addWidget(readOnly, 4, 2);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { PressOk(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  types_->setCurrentIndex(g_filterIndex - 1);
  // The activated signal comes only from a choice by the user, not from setCurrentIndex, so
  // selecting the remembered type above doesn't count as a change.
  connect(types_, QOverload<int>::of(&QComboBox::activated), this, [this](int selection) { OnTypeChanged(selection); });
  types_->installEventFilter(new FocusWatch(this, [this] { OnTypeFocusLost(); }));
  // This runs for typed text and for setText alike, so code that sets the name itself must put the
  // two flags right afterwards.
  connect(name_, &QLineEdit::textChanged, this, [this] {
    nameEdited_ = true;
    g_extensionSet = false;
  });
  name_->installEventFilter(new FocusWatch(this, [this] { nameEdited_ = false; }));
  connect(files_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { name_->setText(item->text()); });
  // The item may be "..": from "/a/b" the path becomes "/a/b/..", which SetFolder cleans to "/a".
  connect(folders_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    SetFolder(QDir(QString::fromStdString(folder_)).absoluteFilePath(item->text()).toStdString());
  });
  connect(places_, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { SetFolder(places_->itemData(index).toString().toStdString()); });
  // The name field starts with the sheet's name in the remembered format.
  name_->setText(QString::fromStdString(QkExportDefaultFileName()));
  // The setText above has just run the textChanged handler; the suggested name must not count as
  // an edit.
  nameEdited_ = false;
  FillLists();
}

void CQkExportGraphDialog::SetFolder(const std::string& folder) {
  QDir dir(QString::fromStdString(folder));
  // A folder that doesn't exist leaves the current folder and both lists unchanged.
  if (!dir.exists()) return;
  folder_ = QDir::cleanPath(dir.absolutePath()).toStdString();
  FillLists();
}

// The folder's subfolders and its files of the chosen type's patterns,
// matched without case.
void CQkExportGraphDialog::FillLists() {
  QDir dir(QString::fromStdString(folder_));
  folderLabel_->setText(QString::fromStdString(folder_));
  folders_->clear();
  if (!dir.isRoot()) folders_->addItem(QStringLiteral(".."));
  folders_->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
  // One row may hold several patterns separated by semicolons, such as "*.a;*.b"; each becomes a
  // filter of its own.
  QStringList patterns =
      QString::fromStdString(RowPattern(static_cast<int16_t>(types_->currentIndex()))).split(QLatin1Char(';'));
  files_->clear();
  files_->addItems(dir.entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// Remembers the chosen format at once, even if the dialog is cancelled later, gives the name the
// new extension if it has one, and lists the files again for the new patterns.
void CQkExportGraphDialog::OnTypeChanged(int selection) {
  if (selection < 0) return;
  typeChanged_ = true;
  g_filterIndex = static_cast<int16_t>(selection + 1);
  std::string name = name_->text().toStdString();
  if (name.find('.') != std::string::npos &&
      ReplaceExtension(&name, QkExportDefaultExtension(static_cast<int16_t>(selection)))) {
    name_->setText(QString::fromStdString(name));
    // Set by hand because setText sends no textChanged when the new name equals the old one.
    nameEdited_ = true;
  }
  // Must follow setText, whose textChanged handler clears g_extensionSet.
  g_extensionSet = nameEdited_;
  FillLists();
}

void CQkExportGraphDialog::OnTypeFocusLost() {
  // typeChanged_ lets this act once for each type choice; merely passing through the list with the
  // focus changes nothing.
  if (!typeChanged_) return;
  g_extensionSet = nameEdited_;
  if (types_->currentIndex() >= 0) g_filterIndex = static_cast<int16_t>(types_->currentIndex() + 1);
  typeChanged_ = false;
}

// Takes the one-based number. setCurrentIndex doesn't send activated, so the change handler is
// called directly.
void CQkExportGraphDialog::ChooseType(int index) {
  if (index < 1 || index > kRows) return;
  types_->setCurrentIndex(index - 1);
  OnTypeChanged(index - 1);
}

void CQkExportGraphDialog::TypeName(const std::string& name) { name_->setText(QString::fromStdString(name)); }

std::string CQkExportGraphDialog::GetName() const { return name_->text().toStdString(); }

std::string CQkExportGraphDialog::GetPath() const {
  std::string name = GetName();
  if (!name.empty() && name[0] == '/') return name;
  // The root folder already ends in a slash: "/" and "a.wmf" give "/a.wmf", while "/home" and
  // "a.wmf" give "/home/a.wmf".
  return folder_ + (folder_.size() > 1 ? "/" : "") + name;
}

// The save dialog's own checks: a name, a folder that exists, the default
// extension on a bare name, and a question before an existing file goes.
bool CQkExportGraphDialog::PressOk() {
  nameEdited_ = false;
  g_extensionSet = false;
  std::string name = GetName();
  if (name.empty()) return false;
  std::string extension = QkExportDefaultExtension(static_cast<int16_t>(g_filterIndex - 1));
  // A name that ends in a dot is kept without an extension: "plot" gets the remembered format's
  // extension, "plot." stays. The field is updated because GetPath below reads the name from
  // there.
  if (ExtensionOf(name).empty() && name.back() != '.' && !extension.empty()) {
    name += "." + extension;
    name_->setText(QString::fromStdString(name));
  }
  QFileInfo target(QString::fromStdString(GetPath()));
  if (!target.dir().exists()) {
    AskBox(target.dir().path().toStdString() + " is not a folder that exists.", 0x30);
    return false;
  }
  // Only answer 6 goes on to replace the file; any other keeps the dialog open with the name in
  // place.
  if (target.exists() &&
      AskBox(target.fileName().toStdString() + " already exists. Do you want to replace it?", 0x34) != 6)
    return false;
  // The base class is named on purpose: a plain accept() would come back to PressOk and never end.
  QDialog::accept();
  return true;
}

// Routes every accept call through the same checks as the OK button.
void CQkExportGraphDialog::accept() { PressOk(); }

// Runs the dialog, settles the format from the typed extension or the type list, and passes the
// path to the active view. The result is 0 only when the dialog wasn't accepted; 1 doesn't tell
// whether a file was written.
int CQkExportGraphDialog::DoModal() {
  if (QkRunDialog(this) != 1) return 0;
  CGraphView* view = nullptr;
  ActiveSheetDocument(&view);
  std::string name = GetName(), path = GetPath();
  int16_t nameRow = -1;
  // Only the first three characters are looked up, so "tiff" is searched as "tif".
  std::string typed = ExtensionOf(name).substr(0, 3);
  if (!typed.empty() && !g_extensionSet) {
    int16_t row = 0;
    if (strcasecmp(typed.c_str(), "EPS") == 0) {
      // An EPS name keeps an EPS entry; with any other entry it takes the
      // one with the TIFF preview.
      if (!IsEpsRow(static_cast<int16_t>(g_filterIndex - 1))) {
        // With index 19 (row 18) chosen, an EPS name moves to index 5 (row 4). With index 7 (row
        // 6) it stays, since that is an EPS row already.
        g_filterIndex = 5;
        nameRow = 4;
      }
    } else if (QkExportFormatFromExtension(typed.c_str(), &row)) {
      g_filterIndex = static_cast<int16_t>(row + 1);
      nameRow = row;
    }
  }
  // Index 1 is row 0, which stands for no format of its own. It gets here when the extension
  // didn't select another row; the memory then goes back to the starting format.
  if (g_filterIndex == 1) {
    AskBox("File export can't be done because you haven't specified a valid file extension or file type.", 0x30);
    g_filterIndex = 19;
    return 1;
  }
  // A nameRow of -1 makes ExportToFile take the description for its captions from the format
  // itself.
  if (view) view->ExportToFile(g_filterIndex, path.c_str(), nameRow);
  return 1;
}
