// The Insert Picture dialog: an open-file page and two attribute pages of
// the picture object, one shown at a time.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <map>
#include <memory>

#include "command_support.h"
#include "qkpicture.h"
#include "qkframe.h"

using namespace qkcmds;

namespace {

// Lets the user choose a picture file and edit the picture object's attributes, then embeds the
// file. RunInsert is the way in: SetObjects loads the controls, RunModal runs the dialog and saves
// on OK, InsertSelectedPicture embeds, and RunUntilInserted shows the dialog again after a failed
// embedding. Controls are found by a number kept as their object name, so the numbers in the page
// builders and in kExchange have to agree. The set loaded_ remembers which attributes were shown,
// and saving is limited to those.
constexpr int kOk = 1, kCancel = 2;
constexpr int kHelpButton = 57669;

// Which control shows which attribute of the picture object, in exchange
// order. The border's colour and weight follow the catalogue's meaning of
// 1050 (a colour) and 1044 (a width).
struct ExchangeRow {
  uint16_t attribute;
  // The number under which a page builder named the control, as Control looks it up.
  int control;
  int second;  // the other component's edit of a point, else 0
};
// For a point the first control shows x and the second y: 1381 puts its x in 2010 and its y in
// 2012. SaveFields applies the items in the order of these rows.
constexpr ExchangeRow kExchange[] = {
    {1133, 1152, 0}, {1142, 2021, 0}, {1144, 2023, 0}, {1325, 2025, 0}, {1047, 2030, 0}, {1050, 2028, 0},
    {1044, 2031, 0}, {1302, 2006, 2008}, {1381, 2010, 2012}, {1013, 2013, 0}, {1362, 2015, 0}, {1363, 2017, 0},
};
constexpr uint16_t kFileNameWritten = 1886;

// The catalogue's default of the attribute, as text.
std::string DefaultText(uint16_t id) {
  // The value belongs to this function. An id for which no value can be made gives an empty text.
  std::unique_ptr<CQkAttrValue> value(CmdNewAttrValue(id));
  return value ? value->WriteText() : std::string();
}

std::string Trimmed(const QString& text) { return text.trimmed().toStdString(); }

template <class T>
T* Named(T* widget, int id) {
  // This name is how Control finds the widget later, so a number must be used once within the
  // dialog.
  widget->setObjectName(QString::number(id));
  return widget;
}

QLabel* Label(const char* text, int id, QWidget* parent) { return Named(new QLabel(QString::fromUtf8(text), parent), id); }

// "*.bmp;*.cgm" as patterns matched without regard to case.
std::vector<QRegularExpression> Patterns(const std::string& list) {
  std::vector<QRegularExpression> patterns;
  // Empty parts are skipped, so an empty list gives no patterns and matches no file. The
  // expressions are anchored to the whole name: "*.bmp" takes "A.BMP" but not "a.bmp.txt".
  for (const QString& part : QString::fromStdString(list).split(';', Qt::SkipEmptyParts))
    patterns.emplace_back(QRegularExpression::wildcardToRegularExpression(part.trimmed()),
                          QRegularExpression::CaseInsensitiveOption);
  return patterns;
}

}  // namespace

CQkImportPictureDialog::CQkImportPictureDialog(const char* filterList, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kQkInsertPictureTemplate));
  setWindowTitle("Insert Picture");
  // The (description, pattern) pairs of the filter text.
  for (const char* p = filterList; p && *p;) {
    // The list is a run of zero-terminated strings closed by an empty one. "Bitmap", "*.bmp", ""
    // gives one pair. A description with no pattern after it is dropped, and a null list leaves
    // filters_ empty, which RunInsert refuses.
    std::string description = p;
    p += description.size() + 1;
    if (!*p) break;
    std::string pattern = p;
    p += pattern.size() + 1;
    filters_.emplace_back(description, pattern);
  }
  directory_ = std::filesystem::current_path().string();

  auto* layout = new QHBoxLayout(this);
  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_, 1);
  auto* filePage = new QWidget(pages_);
  auto* fillPage = new QWidget(pages_);
  auto* positionPage = new QWidget(pages_);
  // The file page fills its type list from filters_, so the filter text has to be taken apart
  // before this call.
  BuildFilePage(filePage);
  BuildFillPage(fillPage);
  BuildPositionPage(positionPage);
  pages_->addWidget(filePage);
  pages_->addWidget(fillPage);
  pages_->addWidget(positionPage);

  auto* side = new QVBoxLayout;
  layout->addLayout(side);
  auto* ok = Named(new QPushButton("OK", this), kOk);
  auto* cancel = Named(new QPushButton("Cancel", this), kCancel);
  auto* help = Named(new QPushButton("&Help", this), kHelpButton);
  ok->setDefault(true);
  side->addWidget(ok);
  side->addWidget(cancel);
  side->addWidget(help);
  side->addSpacing(12);
  buttons_ = new QButtonGroup(this);
  buttons_->setExclusive(true);
  const char* names[] = {"File Specs", "Fill", "Position"};
  for (int i = 0; i < 3; ++i) {
    // The button's id in the group, 0 to 2, is also the page's index in the stack, so names and
    // pages must stay in the same order. The object names 2000 to 2002 are separate from those
    // ids.
    auto* button = Named(new QPushButton(names[i], this), 2000 + i);
    button->setCheckable(true);
    buttons_->addButton(button, i);
    side->addWidget(button);
  }
  side->addStretch(1);
  // Checking a button from code does not send idClicked. The stack already shows its first page,
  // so the two agree from the start.
  buttons_->button(0)->setChecked(true);
  QObject::connect(buttons_, &QButtonGroup::idClicked, this, [this](int page) { ShowPage(page); });
  QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Has to come last, since it reads the type list and fills controls that the file page created.
  ListFiles();
}

CQkImportPictureDialog::~CQkImportPictureDialog() = default;

void CQkImportPictureDialog::BuildFilePage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  QLabel* nameLabel = Label("File &Name:", 1090, page);
  grid->addWidget(nameLabel, 0, 0);
  auto* name = Named(new QLineEdit(page), 1152);
  nameLabel->setBuddy(name);
  grid->addWidget(name, 1, 0);
  auto* files = Named(new QListWidget(page), 1120);
  grid->addWidget(files, 2, 0);
  QLabel* typesLabel = Label("List Files of &Type:", 1089, page);
  grid->addWidget(typesLabel, 3, 0);
  auto* types = Named(new QComboBox(page), 1136);
  typesLabel->setBuddy(types);
  for (const auto& [description, pattern] : filters_) types->addItem(QString::fromStdString(description));
  grid->addWidget(types, 4, 0);

  auto* directoriesLabel = new QLabel("&Directories:", page);
  directoriesLabel->setObjectName("directories");
  grid->addWidget(directoriesLabel, 0, 1);
  grid->addWidget(Named(new QLabel(page), 1088), 1, 1);
  auto* directories = Named(new QListWidget(page), 1121);
  directoriesLabel->setBuddy(directories);
  grid->addWidget(directories, 2, 1);
  QLabel* drivesLabel = Label("Dri&ves:", 1091, page);
  grid->addWidget(drivesLabel, 3, 1);
  auto* drives = Named(new QComboBox(page), 1137);
  drivesLabel->setBuddy(drives);
  drives->addItem("/");
  grid->addWidget(drives, 4, 1);
  auto* readOnly = Named(new QCheckBox("Read Only", page), 1040);
  readOnly->hide();  // the dialog hides the read-only box

  // Connected after the list was filled, so adding the first entry does not start a listing while
  // the page is still being built.
  QObject::connect(types, &QComboBox::currentIndexChanged, this, [this](int) { ListFiles(); });
  QObject::connect(files, &QListWidget::currentTextChanged, name, &QLineEdit::setText);
  QObject::connect(directories, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // The list holds "..", which is resolved here like a folder name: from /a/b it gives /a/b/..,
    // and SetDirectory reduces that to /a.
    SetDirectory(QDir(QString::fromStdString(directory_)).absoluteFilePath(item->text()).toStdString());
  });
}

void CQkImportPictureDialog::BuildFillPage(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  struct Row {
    const char* text;
    int label, combo;
    uint16_t attribute;
  };
  auto group = [&](int id, const char* title, const std::vector<Row>& rows) {
    auto* box = Named(new QGroupBox(title, page), id);
    auto* grid = new QGridLayout(box);
    int r = 0;
    for (const Row& row : rows) {
      QLabel* label = Label(row.text, row.label, box);
      // The combo starts with the catalogue's default text. LoadFields replaces it when the object
      // supplies the attribute.
      QComboBox* combo = Named(QkAttributeCombo(row.attribute, DefaultText(row.attribute), box), row.combo);
      // A width is a number: the table's entries, or one typed in.
      if (row.combo == 2031) combo->setEditable(true);
      label->setBuddy(combo);
      grid->addWidget(label, r, 0);
      grid->addWidget(combo, r++, 1);
    }
    column->addWidget(box);
  };
  group(2018, "Fill",
        {{"Fill &Color:", 2020, 2021, 1142}, {"Fill &Pattern:", 2022, 2023, 1144}, {"Pattern &Color:", 2024, 2025, 1325}});
  group(2019, "Border", {{"&Style:", 2026, 2030, 1047}, {"&Color:", 2027, 2028, 1050}, {"&Weight:", 2029, 2031, 1044}});
  column->addStretch(1);
}

void CQkImportPictureDialog::BuildPositionPage(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* rectangle = Named(new QGroupBox("Rectangle", page), 2004);
  auto* grid = new QGridLayout(rectangle);
  const std::pair<const char*, int> rows[] = {{"&X:", 2005}, {"&Y:", 2007}, {"&Width:", 2009}, {"&Height:", 2011}};
  int r = 0;
  for (const auto& [text, label] : rows) {
    QLabel* caption = Label(text, label, rectangle);
    // An edit's number is its label's plus one: "&Width:" is 2009 and its edit 2010. The exchange
    // table counts on these even numbers for the four coordinates.
    QLineEdit* edit = Named(new QLineEdit(rectangle), label + 1);
    caption->setBuddy(edit);
    grid->addWidget(caption, r, 0);
    grid->addWidget(edit, r++, 1);
  }
  column->addWidget(rectangle);
  auto* axes = Named(new QGroupBox("Attach to Axes", page), 2032);
  auto* grid2 = new QGridLayout(axes);
  grid2->addWidget(Named(new QCheckBox("Use &Axes Units:", axes), 2013), 0, 0, 1, 2);
  for (int label : {2014, 2016}) {
    QLabel* caption = Label(label == 2014 ? "&X Axis:" : "&Y Axis:", label, axes);
    // The same step of one applies here: labels 2014 and 2016 give the edits 2015 and 2017, which
    // hold 1362 and 1363.
    QLineEdit* edit = Named(new QLineEdit(axes), label + 1);
    caption->setBuddy(edit);
    grid2->addWidget(caption, label == 2014 ? 1 : 2, 0);
    grid2->addWidget(edit, label == 2014 ? 1 : 2, 1);
  }
  column->addWidget(axes);
  column->addStretch(1);
}

// Searches nested widgets as well, so a control is found whichever page is showing. The result is
// null for an unknown number, and the callers' static casts rely on each number keeping its widget
// type.
QWidget* CQkImportPictureDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

// With window updates held, the old page goes and the new one shows, its
// button pressed and the old one not.
void CQkImportPictureDialog::ShowPage(int page) {
  if (page < 0 || page > 2) return;
  setUpdatesEnabled(false);
  pages_->setCurrentIndex(page);
  // Needed when the page is changed from code and not by a click. It does not send idClicked, so
  // ShowPage is not entered again.
  for (int i = 0; i < 3; ++i) buttons_->button(i)->setChecked(i == page);
  page_ = page;
  setUpdatesEnabled(true);
  update();
}

void CQkImportPictureDialog::SetDirectory(const std::string& directory) {
  QDir dir(QString::fromStdString(directory));
  // Stored as an absolute path, so later file names do not depend on the process's working
  // directory.
  directory_ = dir.absolutePath().toStdString();
  ListFiles();
}

std::string CQkImportPictureDialog::GetDirectory() const { return directory_; }

void CQkImportPictureDialog::SetFileName(const std::string& name) {
  auto* files = static_cast<QListWidget*>(Control(1120));
  QList<QListWidgetItem*> found = files->findItems(QString::fromStdString(name), Qt::MatchExactly);
  if (!found.isEmpty()) files->setCurrentItem(found.front());
  // Selecting the list entry already copies its text into the edit. Setting it again covers a name
  // that is not in the list, or whose entry was selected before.
  static_cast<QLineEdit*>(Control(1152))->setText(QString::fromStdString(name));
}

// Counts from 1, and gives 0 when the type list is empty.
int CQkImportPictureDialog::GetFilterIndex() const { return static_cast<QComboBox*>(Control(1136))->currentIndex() + 1; }

void CQkImportPictureDialog::SetFilterIndex(int index) {
  auto* types = static_cast<QComboBox*>(Control(1136));
  // An index out of range leaves the choice alone. A changed index lists the files again through
  // the combo's signal.
  if (index >= 1 && index <= types->count()) types->setCurrentIndex(index - 1);
}

std::string CQkImportPictureDialog::GetFilterDescription(int n) const {
  // Takes a position counted from 0, unlike the two filter index methods above.
  return n >= 0 && n < static_cast<int>(filters_.size()) ? filters_[static_cast<size_t>(n)].first : std::string();
}

std::string CQkImportPictureDialog::GetPathName() const {
  std::string name = Trimmed(static_cast<QLineEdit*>(Control(1152))->text());
  if (name.empty()) return {};
  // A relative name is joined to the current folder and an absolute one is kept: in /pics, "a.bmp"
  // gives /pics/a.bmp, while "/tmp/a.bmp" stays as it is.
  return QDir(QString::fromStdString(directory_)).absoluteFilePath(QString::fromStdString(name)).toStdString();
}

// The folder's files that the chosen type's patterns take, and its
// subfolders.
void CQkImportPictureDialog::ListFiles() {
  auto* files = static_cast<QListWidget*>(Control(1120));
  auto* directories = static_cast<QListWidget*>(Control(1121));
  auto* where = static_cast<QLabel*>(Control(1088));
  if (!files || !directories || !where) return;
  files->clear();
  directories->clear();
  QDir dir(QString::fromStdString(directory_));
  where->setText(dir.absolutePath());
  // Back to a position counted from 0; an empty type list gives -1, which selects no patterns, and
  // then only folders are listed.
  int index = GetFilterIndex() - 1;
  std::vector<QRegularExpression> patterns =
      index >= 0 && index < static_cast<int>(filters_.size()) ? Patterns(filters_[static_cast<size_t>(index)].second)
                                                              : std::vector<QRegularExpression>{};
  // NoDot leaves out "." but keeps "..", which is the user's way up to the parent folder.
  for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDot, QDir::Name | QDir::IgnoreCase)) {
    if (entry.isDir()) {
      directories->addItem(entry.fileName());
      continue;
    }
    for (const QRegularExpression& pattern : patterns)
      if (pattern.match(entry.fileName()).hasMatch()) {
        files->addItem(entry.fileName());
        // One match is enough; without the break, a name that fits two patterns would be listed
        // twice.
        break;
      }
  }
}

void CQkImportPictureDialog::SetObjects(CQkGraphObject* picture, CQkCmdObject* attributes) {
  // Both objects are held by reference for as long as the dialog keeps them. They may be one and
  // the same object, as when an overlay is inserted.
  picture_ = UtlRef<CQkGraphObject>(picture);
  attributes_ = UtlRef<CQkCmdObject>(attributes);
  LoadFields();
}

int CQkImportPictureDialog::SetAttributeText(uint16_t id, const std::string& text) {
  for (const ExchangeRow& row : kExchange) {
    if (row.attribute != id) continue;
    // The text is converted to a value before it is shown, so text the attribute cannot take
    // answers 0 and leaves the control unchanged.
    std::unique_ptr<CQkAttrValue> value(CmdNewAttrValue(id));
    if (!value || !value->ReadText(text)) return 0;
    ShowValue(&row, *value);
    // Marks the attribute as shown, so that SaveFields writes it even if the object did not supply
    // it. The object itself changes only on OK.
    loaded_.insert(id);
    return 1;
  }
  return 0;
}

void CQkImportPictureDialog::LoadFields() {
  loaded_.clear();
  if (!attributes_) return;
  for (const ExchangeRow& row : kExchange) {
    std::unique_ptr<CQkAttrValue> value(CmdNewAttrValue(row.attribute));
    // An attribute the object does not supply is left out of loaded_. Its control keeps what it
    // had, and SaveFields will not write it.
    if (!value || !value->Fill(attributes_.get())) continue;
    loaded_.insert(row.attribute);
    ShowValue(&row, *value);
  }
}

void CQkImportPictureDialog::ShowValue(const void* rowRef, CQkAttrValue& value) {
  // The pointer must refer to an ExchangeRow; that type is local to this source, so the method
  // takes it untyped.
  const ExchangeRow& row = *static_cast<const ExchangeRow*>(rowRef);
  QWidget* control = Control(row.control);
  // Points are handled first, because their controls are line edits too and would otherwise match
  // the last branch with both components in one field.
  if (row.second) {
    QkPointValue p = value.Point();
    static_cast<QLineEdit*>(control)->setText(QString::fromStdString(CmdFormatFloat(p.x)));
    static_cast<QLineEdit*>(Control(row.second))->setText(QString::fromStdString(CmdFormatFloat(p.y)));
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    QkSetAttributeComboText(combo, value.WriteText());
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    check->setChecked(value.WriteText() == "Yes");
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(QString::fromStdString(value.WriteText()));
  }
}

// The rows the object showed go back to it, the file name as 1886.
bool CQkImportPictureDialog::SaveFields() {
  // With no attribute object there is nothing to save, and that counts as success.
  if (!attributes_) return true;
  std::vector<UtlRef<CQkAttrItem>> items;
  for (const ExchangeRow& row : kExchange) {
    if (!loaded_.count(row.attribute)) continue;
    uint16_t id = row.attribute == 1133 ? kFileNameWritten : row.attribute;
    UtlRef<CQkAttrItem> item(new CQkAttrItem(id));
    QWidget* control = Control(row.control);
    std::string text;
    // Comes before the control types, since the name is a line edit as well. The full path is
    // written instead of the typed name, in quotes for the text conversion.
    if (row.attribute == 1133) {
      text = "\"" + GetPathName() + "\"";
    } else if (row.second) {
      // The two edits are joined into the text form of a point: "1.5" and "2" become "1.5, 2".
      text = Trimmed(static_cast<QLineEdit*>(control)->text()) + ", " +
             Trimmed(static_cast<QLineEdit*>(Control(row.second))->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      text = combo->currentText().toStdString();
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      text = check->isChecked() ? "Yes" : "No";
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      text = Trimmed(edit->text());
    }
    // No item is applied until each row has converted, so a bad entry leaves the object as it was.
    if (!item->Value().ReadText(text)) return false;  // a row that does not convert fails the exchange
    items.push_back(item);
  }
  CQkCmdObject* root = attributes_->GetRoot();
  CmdBeginChange(root, 0);
  for (auto& item : items) {
    // Each item is marked as changed before it is applied, and the whole set falls within one
    // change of the root.
    item->SetState(kCmdItemChanged);
    item->Apply(attributes_.get(), 1);
  }
  CmdEndChange(root, 0);
  return true;
}

int CQkImportPictureDialog::RunModal() {
  std::string caption = windowTitle().toStdString();
  QkModalRun run;
  run.kind = "picture";
  // Points into caption, which therefore has to outlive the run.
  run.caption = caption.c_str();
  run.dialog = this;
  run.exec = [](QkModalRun* self) { return static_cast<QDialog*>(self->dialog)->exec(); };
  int result = QkRunModal(&run);
  // Whatever is not exactly 1 becomes a cancel, so callers have two results to tell apart.
  modalResult_ = result == kOk ? kOk : kCancel;
  // OK first saves the controls into the attributes.
  if (modalResult_ == kOk && !SaveFields()) modalResult_ = kCancel;
  return modalResult_;
}

int CQkImportPictureDialog::RunInsert(CQkGraphObject* picture, CQkCmdObject* attributes) {
  if (!picture) {
    Report75("no picture object from view");
    return kCancel;
  }
  // Checked before the dialog is shown: without filters there would be no type to choose, and the
  // row computed for the embedding would be -1.
  if (filters_.empty()) {
    Report75("can't load graphic import filters");
    return kCancel;
  }
  // The objects must be set before the run, because loading the fields and saving them on OK both
  // go through attributes_.
  SetObjects(picture, attributes);
  ShowPage(0);
  if (RunModal() != kOk) return kCancel;
  // Only an OK that inserted a picture answers 1.
  return RunUntilInserted(static_cast<int16_t>(InsertSelectedPicture())) ? kOk : kCancel;
}

// A flag other than 0 means that the first attempt worked, and the loop is skipped. Otherwise each
// round shows the dialog again with the user's entries in place, saves them on OK and tries once
// more, until the embedding works or the user cancels.
int CQkImportPictureDialog::RunUntilInserted(int16_t flag) {
  int inserted = flag;
  while (!inserted) {
    if (RunModal() != kOk) return 0;
    inserted = InsertSelectedPicture();
  }
  return 1;
}

int CQkImportPictureDialog::InsertSelectedPicture() {
  // The position of the chosen type in the filter list is used as the import row. The first type
  // gives 0, which makes QkEmbedPicture identify the format from the file; the third gives row 2.
  int16_t row = static_cast<int16_t>(GetFilterIndex() - 1);
  std::string path = GetPathName();
  std::string caption = "Inserting a picture of type " + GetFilterDescription(row) + "... ";
  UtlSetProgressCaption(nullptr, caption.c_str(), 1);
  // The path is built from the controls, not read back from the object, so it is the name the user
  // sees in the dialog.
  int inserted = QkEmbedPicture(picture_.get(), attributes_.get(), row, path.c_str());
  UtlSetProgressCaption(nullptr, "Insert completed.", 0);
  return inserted;
}
