// The editor's Qt dialogs: the properties dialog (the provider of the
// properties operation) and the graph and plot gallery; and the plain
// drawer of the annotation objects.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

#include "command_support.h"
#include "qkgrc.h"
#include "qkproj.h"
#include "qktrackers.h"
#include "win/toolwindows.h"

using namespace qkcmds;

namespace {

// Runs the properties dialog and the plot gallery, and draws annotation objects in a plain form.
// RunProperties builds the fields from the property sections, shows the dialog through QkRunModal
// and hands changed texts to TakeFields, which writes them into the attribute items and applies
// them to their objects. While that dialog runs, this list holds the sections' items for
// QkGetDialogItems to give out. QkFillPropertiesField and QkChooseGalleryEntry set the same
// widgets from code, so a driven run ends in the same reading path as a user's.
// QkInstallEditorDialogs must be called before the rest of the editor can reach the properties
// dialog or the drawer.
std::vector<UtlRef<CQkAttrItem>> g_dialogItems;

// Stands for a point component without a value. It lies just under the largest float, about
// 3.4028e38, and is tested with >=.
constexpr float kNotSetMarker = 3.4e38f;

// The decimal id serves as the editor widget's object name, so a field can be found by its
// attribute id.
QString FieldName(uint16_t id) { return QString::number(id); }

// A colour swatch for a colour entry, by the colour's name.
QIcon Swatch(const char* name) {
  QPixmap pixmap(14, 14);
  // Qt's colour names have no spaces, so "Light Blue" is looked up as "LightBlue". A name Qt does
  // not know gets a white swatch.
  QColor colour = QColor::fromString(QString::fromLatin1(name).remove(' '));
  pixmap.fill(colour.isValid() ? colour : QColor(Qt::white));
  return QIcon(pixmap);
}

}  // namespace

// The values of the attribute's text table (colours with their swatch),
// the current text chosen; a current text outside the table is added.
QComboBox* qkcmds::QkAttributeCombo(uint16_t id, const std::string& current, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  const CmdAttributeRow* row = CmdFindAttribute(id);
  if (row && row->table) {
    const CmdTableText* texts = nullptr;
    int count = CmdGetTableTexts(row->table, &texts);
    for (int i = 0; i < count; ++i) {
      // Synonyms are other spellings of an entry and would show the same value twice.
      if (texts[i].synonym) continue;
      if (row->form == CmdTextForm::Color) combo->addItem(Swatch(texts[i].text), texts[i].text);
      else combo->addItem(texts[i].text);
    }
  }
  // Also covers an id without a row or table: the box then holds just the current text.
  QkSetAttributeComboText(combo, current);
  return combo;
}

void qkcmds::QkSetAttributeComboText(QComboBox* combo, const std::string& text) {
  // The match is exact and case-sensitive, so a text that differs only in case gets an entry of
  // its own. Calling again with the same text finds that entry and adds nothing.
  int at = combo->findText(QString::fromStdString(text));
  if (at < 0) {
    combo->addItem(QString::fromStdString(text));
    at = combo->count() - 1;
  }
  combo->setCurrentIndex(at);
}

namespace {

// One item's editor and the text it started with.
struct Field {
  CQkAttrItem* item = nullptr;
  CQkCmdObject* target = nullptr;  // the object the item is of
  QLineEdit* edit = nullptr;
  QLineEdit* second = nullptr;
  QComboBox* combo = nullptr;
  std::string initial;
  // Gives the current content in the same form as initial, since TakeFields finds changes by
  // comparing the two. A point is joined as "x, y" with both parts trimmed.
  std::string Text() const {
    if (combo) return combo->currentText().toStdString();
    if (second) return edit->text().trimmed().toStdString() + ", " + second->text().trimmed().toStdString();
    return edit->text().toStdString();
  }
};

// Tabbed form with one page for each non-empty section and, for a graph with option 1, one for
// each plot. Its fields are all created in the constructor, so pointers from Find stay valid as
// long as the dialog does.
class PropertiesDialog : public QDialog {
 public:
  PropertiesDialog(CQkCmdObject* object, int option, std::vector<QkPropertySection>& sections) {
    setObjectName("properties");
    setWindowTitle(QString::fromStdString(object->GetObjectName() + " Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    for (QkPropertySection& section : sections) {
      if (section.items.empty()) continue;
      auto* page = new QWidget(tabs);
      auto* form = new QFormLayout(page);
      for (auto& item : section.items) AddField(page, form, item.get(), object);
      // Section id 0, or an id without an attribute row, gives the tab the title "General".
      const CmdAttributeRow* row = section.id ? CmdFindAttribute(section.id) : nullptr;
      tabs->addTab(page, row ? QString::fromLatin1(row->keyword) : QStringLiteral("General"));
    }
    // A graph's summary: a tab for each of its plots.
    for (int i = 0; option == 1 && IsGraph(object) && i < object->GetChildCount(); ++i) {
      CQkCmdObject* plot = object->GetChild(i);
      if (!IsPlot(plot)) continue;
      auto* page = new QWidget(tabs);
      auto* form = new QFormLayout(page);
      for (auto& item : CmdGetItems(plot)) {
        // The fields keep raw item pointers, so the dialog holds a reference to each plot item
        // itself.
        plotItems_.push_back(item);
        AddField(page, form, item.get(), plot);
      }
      tabs->addTab(page, QString::fromStdString(plot->GetObjectName()));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Apply exists only with option 1; otherwise ApplyButton returns null and the caller must
    // check for that.
    if (option == 1) apply_ = buttons->addButton(QDialogButtonBox::Apply);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }
  QPushButton* ApplyButton() const { return apply_; }
  std::vector<Field>& Fields() { return fields_; }
  // Several plots can have an attribute with the same id; the first field wins, so a later plot's
  // field is not reached this way. An unknown id gives null.
  Field* Find(uint16_t id) {
    for (Field& f : fields_)
      if (f.item->GetId() == id) return &f;  // the object's own come first
    return nullptr;
  }

 private:
  void AddField(QWidget* page, QFormLayout* form, CQkAttrItem* item, CQkCmdObject* target) {
    const CmdAttributeRow* row = CmdFindAttribute(item->GetId());
    // An item without an attribute row gets no field and so cannot be changed here.
    if (!row) return;
    Field field;
    field.item = item;
    field.target = target;
    field.initial = item->Value().WriteText();
    QWidget* editor = nullptr;
    const bool listed = row->form == CmdTextForm::Enumeration || row->form == CmdTextForm::Color;
    // An enumeration or colour without a text table falls through to the editors below.
    if (listed && row->table) {
      field.combo = QkAttributeCombo(item->GetId(), field.initial, page);
      editor = field.combo;
    } else if (row->type == CmdValueType::Point) {
      auto* pair = new QWidget(page);
      auto* row2 = new QHBoxLayout(pair);
      row2->setContentsMargins(0, 0, 0, 0);
      QkPointValue p = item->Value().Point();
      field.edit = new QLineEdit(QString::fromStdString(CmdFormatFloat(p.x)), pair);
      field.second = new QLineEdit(QString::fromStdString(CmdFormatFloat(p.y)), pair);
      row2->addWidget(field.edit);
      row2->addWidget(field.second);
      // Taken again from the two edits, because WriteText may format a point differently; without
      // this an untouched point could look changed.
      field.initial = field.Text();
      editor = pair;
    } else {
      field.edit = new QLineEdit(QString::fromStdString(field.initial), page);
      editor = field.edit;
    }
    editor->setObjectName(FieldName(item->GetId()));
    form->addRow(QString::fromLatin1(row->keyword), editor);
    fields_.push_back(field);
  }

  std::vector<Field> fields_;
  std::vector<UtlRef<CQkAttrItem>> plotItems_;
  QPushButton* apply_ = nullptr;
};

// "*" in a component leaves it without a value of its own.
bool ReadPointText(const std::string& text, QkPointValue* value) {
  size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  auto part = [](std::string s, float* out) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    s = a == std::string::npos ? "" : s.substr(a, b - a + 1);
    if (s == "*") return *out = kNotSetMarker, true;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || *end || !std::isfinite(v)) return false;
    *out = static_cast<float>(v);
    return true;
  };
  return part(text.substr(0, comma), &value->x) && part(text.substr(comma + 1), &value->y);
}

// The changed fields become the items' values (state 2) and the object
// takes those that hold values of their own, as one undo step.
void TakeFields(PropertiesDialog& dialog, CQkCmdObject* object) {
  CQkCmdObject* root = object->GetRoot();
  // The object itself is always in the list, so its sheet gets a report even when no field
  // changed.
  std::vector<CQkCmdObject*> changed{object};
  CmdBeginChange(root, 0);
  for (Field& f : dialog.Fields()) {
    std::string text = f.Text();
    // Only edited fields are written, which leaves the other items' states alone.
    if (text == f.initial) continue;
    CQkAttrValue& value = f.item->Value();
    bool open = false;
    if (value.GetKind() == CQkAttrValue::kPoint) {
      QkPointValue p{0, 0};
      // Text that cannot be read is skipped without a message. Its initial text stays as it was,
      // so the field is tried again at the next apply or OK.
      if (!ReadPointText(text, &p)) continue;
      value.Point() = p;
      open = p.x >= kNotSetMarker || p.y >= kNotSetMarker;
    } else if (!value.ReadText(text)) {
      continue;
    }
    f.item->SetState(kCmdItemChanged);
    // The applied text becomes the new starting point, so OK after Apply sends only what changed
    // since.
    f.initial = text;
    // A point with an open component is kept in the item and marked as changed, but is not applied
    // to the object.
    if (open) continue;
    f.item->Apply(f.target, 1);
    if (f.target != object) changed.push_back(f.target);
  }
  // The loop has no early return, so each begin is matched by this end. The sheets are told only
  // after the change is closed.
  CmdEndChange(root, 0);
  for (CQkCmdObject* target : changed)
    if (CQkGraphSheet* sheet = GsysFindSheetOf(target))
      if (auto* graphObject = dynamic_cast<CQkGraphObject*>(target)) sheet->ReportChange(graphObject);
}

// Reports to the completion with 2 for each apply, then once with 1 for OK or 0 for anything else.
// The return value is 1 either way and says only that the dialog ran.
int RunProperties(CQkCmdObject* object, int option, std::vector<QkPropertySection>& sections,
                  QkPropertiesCompletion completion, void* context) {
  Trace("props " + object->GetObjectName() + " " + std::to_string(option) + " " + (completion ? "done" : "none"));
  // Keeps the object alive while the modal loop runs other code.
  UtlRef<CQkCmdObject> hold(object);
  PropertiesDialog dialog(object, option, sections);
  g_dialogItems.clear();
  for (QkPropertySection& section : sections)
    for (auto& item : section.items) g_dialogItems.push_back(item);
  // Used by the Apply button and by the driver loop below, so both write the fields first and then
  // report 2.
  auto applied = [&]() {
    TakeFields(dialog, object);
    if (completion) completion(2, context);
  };
  if (QPushButton* apply = dialog.ApplyButton()) QObject::connect(apply, &QPushButton::clicked, applied);
  // The run keeps only a pointer to the caption, so the string has to live as long as the run.
  std::string caption = dialog.windowTitle().toStdString();
  QkModalRun run;
  run.kind = "properties";
  run.caption = caption.c_str();
  run.dialog = &dialog;
  run.exec = [](QkModalRun* self) { return static_cast<QDialog*>(self->dialog)->exec(); };
  int result = QkRunModal(&run);
  // A driver answers apply as 2 and is asked again.
  while (result == 2 && option == 1) {
    applied();
    result = QkRunModal(&run);
  }
  // A 2 without option 1 also ends up here and counts as cancel.
  result = result == 1 ? 1 : 0;
  if (result) TakeFields(dialog, object);
  if (completion) completion(result, context);
  // Cleared after the last completion call, so the completion can still read the items.
  g_dialogItems.clear();
  return 1;
}

// ---------------------------------------------------------------- the gallery

constexpr uint16_t kGalleryIds[] = {28050, 28051, 28052, 28053, 28054, 28055, 28056, 28057, 28058, 28059,
                                    28060, 28061, 28062, 28063, 28064, 28065, 28066, 28067, 28068, 28069,
                                    28070, 28071, 28072, 28073, 28151, 28153, 28154, 28156};

QString GalleryLabel(uint16_t id) {
  const char* tip = UtlGetToolTip(id);
  // Without a tool tip the label is made from the number, such as "Plot 28050".
  return tip ? QString::fromLatin1(tip) : QStringLiteral("Plot %1").arg(id);
}

// Icon list of the registered plot types, with a graph sheet box in mode 1 only. Chosen and Sheet
// give the result after the dialog closes; Choose and SetSheet let a driver fill it in beforehand.
class GalleryDialog : public QDialog {
 public:
  GalleryDialog(int mode, uint16_t preselected, const std::string& sheet) {
    setObjectName("gallery");
    setWindowTitle(mode == 1 ? "Insert Graph" : mode == 2 ? "Insert Plot" : "Change Plot Type");
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(48, 48));
    list_->setGridSize(QSize(96, 80));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    CQkExtensionRegistry* registry = QkGetExtensionRegistry();
    for (uint16_t id : kGalleryIds) {
      CQkObject* entry = nullptr;
      // Types the registry does not hold are left out of the list.
      if (!UtlLookupById(registry, static_cast<int16_t>(id), &entry)) continue;
      QPixmap icon;
      icon.loadFromData(QByteArray::fromStdString(WinToolIconSvg(28002, id)), "SVG");
      auto* row = new QListWidgetItem(QIcon(icon), GalleryLabel(id), list_);
      row->setData(Qt::UserRole, id);
      if (id == preselected) list_->setCurrentItem(row);
    }
    // Falls back to the first entry when nothing was preselected or the preselected type is not
    // listed, so OK has something to return.
    if (!list_->currentItem() && list_->count() > 0) list_->setCurrentRow(0);
    layout->addWidget(list_);
    if (mode == 1) {
      sheet_ = new QComboBox(this);
      sheet_->setObjectName("sheet");
      sheet_->setEditable(true);
      if (CQkProject* project = ProjGetCurrentProject())
        if (CQkProjectIterator* it = project->GetObjectsOfType(kGsysGraphSheetType)) {
          while (CQkObject* o = it->Next()) {
            if (const char* name = project->GetObjectName(o)) sheet_->addItem(QString::fromUtf8(name));
          }
          // The iterator is handed over to the caller and must be deleted here.
          delete it;
        }
      // Must follow the filling: the first item added to an empty box becomes current and puts its
      // name into the edit line.
      sheet_->setEditText(QString::fromStdString(sheet));
      auto* row = new QHBoxLayout;
      row->addWidget(new QLabel("Graph sheet:", this));
      row->addWidget(sheet_, 1);
      layout->addLayout(row);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(460, 320);
  }
  uint16_t Chosen() const {
    // A forced id goes before the list's selection; 0 means nothing is chosen.
    if (forced_) return forced_;
    return list_->currentItem() ? static_cast<uint16_t>(list_->currentItem()->data(Qt::UserRole).toUInt()) : 0;
  }
  // A driver's choice stands even for an id the registry does not hold.
  void Choose(uint16_t id) {
    // Set first and cleared again once a row with this id is selected, so it stays only for an id
    // that is not listed.
    forced_ = id;
    for (int i = 0; i < list_->count(); ++i)
      if (list_->item(i)->data(Qt::UserRole).toUInt() == id) list_->setCurrentRow(i), forced_ = 0;
  }
  std::string Sheet() const { return sheet_ ? sheet_->currentText().toStdString() : std::string(); }
  void SetSheet(const char* name) {
    // Without the box, in modes 2 and 3, the name is ignored.
    if (sheet_) sheet_->setEditText(QString::fromUtf8(name));
  }

 private:
  QListWidget* list_ = nullptr;
  QComboBox* sheet_ = nullptr;
  uint16_t forced_ = 0;
};

// ---------------------------------------------------------------- the plain drawer

// An annotation object's rectangle: its position and size in inches.
class PlainDrawer : public CQkDrawer {
 public:
  PlainDrawer(CQkGraphObject* object, CQkSheetController* host) : CQkDrawer(object, host) {}
  // Fails when either attribute cannot be read. Position (1, 2) with size (3, 0.5) gives corners
  // at (1, 2) and (4, 2.5) inches, converted to sheet units. A null pointer only asks whether
  // there are bounds.
  int GetBounds(QkRect* bounds) override {
    QkPointValue at{0, 0}, size{0, 0};
    if (!ReadPoint(GetGraphObject(), kGsysObjectPosition, &at) || !ReadPoint(GetGraphObject(), kGsysObjectSize, &size))
      return 0;
    if (bounds) {
      *bounds = {GsysInchesToSheet(at.x), GsysInchesToSheet(at.y), GsysInchesToSheet(at.x + size.x),
                 GsysInchesToSheet(at.y + size.y)};
    }
    return 1;
  }
  int Paint(CQkDrawingSurface* surface) override {
    QkRect rect{0, 0, 0, 0};
    // An object that is not to be drawn, or has no bounds, still counts as painted.
    if (!CmdDrawTest(GetGraphObject()) || !GetBounds(&rect)) return 1;
    int16_t fill = 0, line = 0, style = 1;
    ReadShort(GetGraphObject(), 1142, &fill);
    ReadShort(GetGraphObject(), 1050, &line);
    surface->SetFillColor(&fill);
    surface->SetLineColor(&line);
    surface->SetLineStyle(&style);
    const std::string type = GsysAnnotationType(GetGraphObject());
    // The forms are simplified: an arc becomes the full ellipse of its rectangle, and an arrow or
    // error bar a bare line between two opposite corners. Types not named here get a rectangle,
    // unless they are overlays whose item can be drawn.
    if (type == "Ellipse" || type == "Arc") {
      surface->DrawEllipse(&rect);
    } else if (type == "Line" || type == "Arrow" || type == "Radius" || type == "ErrorBar") {
      POINT a{rect.x0, rect.y0}, b{rect.x1, rect.y1};
      surface->MoveTo(&a);
      surface->LineTo(&b);
    } else if (CQkGraphObject* item = GetGraphObject()->GetOverlayItem()) {
      // An overlay shows its item, scaled into its rectangle.
      if (auto* drawn = dynamic_cast<CQkContainerItem*>(item); !drawn || !surface->DrawOleItem(drawn, &rect, 1))
        surface->DrawRectangle(&rect);
    } else {
      surface->DrawRectangle(&rect);
    }
    return 1;
  }
  // A double click on an overlay runs its item's primary verb.
  int DoubleClick(int16_t mode) override {
    auto* item = dynamic_cast<CQkContainerItem*>(GetGraphObject()->GetOverlayItem());
    // Other modes and objects without a container item return 0, as not handled.
    if (mode != 0 || !item) return 0;
    auto* controller = dynamic_cast<CQkGraphSheetController*>(GetHost());
    // The verb's own result is not passed on: the double click counts as handled even if the verb
    // does nothing.
    item->ExecuteVerb(0, controller ? controller->GetView() : nullptr, nullptr);
    return 1;
  }
  CQkCmdItem* HitTest(const POINT* point) override {
    QkRect bounds{0, 0, 0, 0};
    // The point is tested for null before it is used. The whole rectangle counts as a hit, also
    // for lines and ellipses.
    return point && GetBounds(&bounds) && GsysPointInRect(bounds, *point) ? this : nullptr;
  }
  CQkCmdItem* CreateTracker() override {
    // The tracker is given the same two attributes that GetBounds reads.
    return new CQkRectTracker(this, 1, kGsysObjectPosition, kGsysObjectSize, 0, 0, 0);
  }
};

CQkCmdItem* MakePlainDrawer(CQkGraphObject* object, CQkSheetController* host) {
  return new PlainDrawer(object, host);
}

}  // namespace

namespace qkcmds {
// Refers to the live list, which is empty when no properties dialog runs; copy what must outlast
// the dialog.
const std::vector<UtlRef<CQkAttrItem>>& QkGetDialogItems() { return g_dialogItems; }
}  // namespace qkcmds

// Takes *id as the preselection in mode 3 only, and writes the outputs only after OK with a type
// chosen. Each pointer may be null. On 0 the caller's values are unchanged.
int CQkGallery::Run(uint16_t* id, int16_t* is3d, std::string* sheet, CQkCmdObject*) {
  GalleryDialog dialog(mode_, mode_ == 3 && id ? *id : 0, sheet ? *sheet : std::string());
  std::string caption = dialog.windowTitle().toStdString();
  QkModalRun run;
  run.kind = "gallery";
  run.caption = caption.c_str();
  run.dialog = &dialog;
  run.exec = [](QkModalRun* self) { return static_cast<QDialog*>(self->dialog)->exec(); };
  if (QkRunModal(&run) != 1) return 0;
  const uint16_t chosen = dialog.Chosen();
  if (!chosen) return 0;
  if (id) *id = chosen;
  if (is3d) *is3d = 0;  // no gallery entry is a 3D type
  // Only mode 1 has a sheet box; in the other modes Sheet() is empty and would wipe the caller's
  // name.
  if (sheet && mode_ == 1) *sheet = dialog.Sheet();
  Trace("gallery " + std::to_string(mode_) + " " + std::to_string(chosen) + " \"" + (sheet ? *sheet : "") + "\"");
  return 1;
}

int QkFillPropertiesField(void* dialog, uint16_t id, const char* text) {
  // The pointer must be that of a QDialog; the dynamic cast then tells the properties dialog from
  // others, which give 0.
  auto* properties = dynamic_cast<PropertiesDialog*>(static_cast<QDialog*>(dialog));
  Field* field = properties ? properties->Find(id) : nullptr;
  if (!field || !text) return 0;
  if (field->combo) {
    // Ignores case and accepts listed entries only, unlike QkSetAttributeComboText, which adds a
    // missing text.
    int at = field->combo->findText(QString::fromUtf8(text), Qt::MatchFixedString);
    if (at < 0) return 0;
    field->combo->setCurrentIndex(at);
  } else if (field->second) {
    std::string t = text;
    size_t comma = t.find(',');
    // A point needs both parts; without a comma neither edit is touched. Whether the parts are
    // numbers is checked only when TakeFields reads them.
    if (comma == std::string::npos) return 0;
    field->edit->setText(QString::fromStdString(t.substr(0, comma)).trimmed());
    field->second->setText(QString::fromStdString(t.substr(comma + 1)).trimmed());
  } else {
    field->edit->setText(QString::fromUtf8(text));
  }
  return 1;
}

int QkChooseGalleryEntry(void* dialog, uint16_t id, int, const char* sheet) {
  auto* gallery = dynamic_cast<GalleryDialog*>(static_cast<QDialog*>(dialog));
  if (!gallery) return 0;
  // Returns 1 even for an id that is not listed, since Choose keeps it as the forced choice.
  gallery->Choose(id);
  if (sheet) gallery->SetSheet(sheet);
  return 1;
}

void QkInstallEditorDialogs() {
  QkSetPropertiesProvider(RunProperties);
  GsysSetPlainDrawerFactory(MakePlainDrawer);
}
