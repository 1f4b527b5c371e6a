// Palettes, toolbars, drop lists and the object-query record on Qt widgets.
#include "win/toolwindows.h"

#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWidgetAction>

#include <cstring>

#include "qkutl.h"

namespace {

// The shell reads a command id from this property (WinGetActionId).
constexpr char kIdProperty[] = "qkCommandId";
// The code stores 'b' or 'c' here and reads it back through toInt(), so the character travels as
// its number.
constexpr char kKindProperty[] = "qkToolKind";  // 'b' button, 'c' combo
constexpr char kOwnerProperty[] = "qkOwner";
constexpr char kBitmapProperty[] = "qkBitmap";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case is folded for A to Z only; other bytes must match exactly. An empty prefix matches every
// text.
bool StartsWith(const std::string& text, const char* prefix) {
  size_t n = std::strlen(prefix);
  // The length check keeps the loop from reading past the end of a shorter text.
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

// What a button's picture shows: the tool tip's capitals, else the id's
// last digits.
std::string Glyph(uint16_t id) {
  if (const char* tip = UtlGetToolTip(id)) {
    std::string letters;
    // Stops at two capitals, so a tip "Align Left Edge" gives "AL". A tip without capitals falls
    // through to the digits.
    for (const char* p = tip; *p && letters.size() < 2; ++p)
      if (*p >= 'A' && *p <= 'Z') letters += *p;
    if (!letters.empty()) return letters;
  }
  // At most three digits, without leading zeros: 28015 gives "15".
  return std::to_string(id % 1000);
}

QIcon IconOf(uint16_t bitmap, uint16_t id) {
  QSvgRenderer renderer(QByteArray::fromStdString(WinToolIconSvg(bitmap, id)));
  QPixmap pixmap(24, 24);
  // A new pixmap's pixels are undefined until filled, and the SVG leaves the margin around its
  // rectangle unpainted.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return QIcon(pixmap);
}

// Packs the id into the low word and the code into the high word, as WM_COMMAND expects: id 5 with
// code 28002 (0x6D62) gives 0x6D620005. Without an owner nothing is sent.
void SendCommand(HWND owner, uint16_t id, uint16_t code) {
  if (owner) SendMessage(owner, WM_COMMAND, static_cast<WPARAM>(id) | (static_cast<WPARAM>(code) << 16), 0);
}

// Positions count separators too, so they match the indexes of the ids given to
// WinSetToolBarButtons.
QAction* ActionAt(QToolBar* toolbar, int position) {
  QList<QAction*> actions = toolbar->actions();
  return position >= 0 && position < actions.size() ? actions[position] : nullptr;
}

UtlObjectQueryHook g_queryHook = nullptr;

}  // namespace

// ---------------------------------------------------------------- list boxes

int QkListBox::FindPrefix(int start, const char* prefix) const {
  int count = GetCount();
  if (!prefix || count == 0) return -1;
  int first = start < 0 || start >= count ? 0 : start + 1;
  for (int n = 0; n < count; ++n) {
    int i = (first + n) % count;
    if (StartsWith(items_[static_cast<size_t>(i)], prefix)) return i;
  }
  return -1;
}

LRESULT QkListBox::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The narrowing to a signed int turns a WPARAM made from -1 back into -1, which LB_FINDSTRING
  // and LB_SETCURSEL both treat specially.
  auto index = static_cast<int>(static_cast<intptr_t>(wParam));
  bool inRange = index >= 0 && index < GetCount();
  switch (message) {
    case LB_ADDSTRING:
      if (!lParam) return LB_ERR;
      items_.emplace_back(reinterpret_cast<const char*>(lParam));
      return GetCount() - 1;
    case LB_GETCOUNT: return GetCount();
    case LB_FINDSTRING: return FindPrefix(index, reinterpret_cast<const char*>(lParam));
    case LB_GETTEXTLEN: return inRange ? static_cast<LRESULT>(items_[static_cast<size_t>(index)].size()) : LB_ERR;
    case LB_GETTEXT: {
      if (!inRange || !lParam) return LB_ERR;
      const std::string& text = items_[static_cast<size_t>(index)];
      // The terminator is copied too, so the caller's buffer needs the LB_GETTEXTLEN answer plus
      // one byte.
      std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case LB_SETCURSEL:
      if (index == -1) {
        selection_ = -1;
        return LB_ERR;  // as the list box answers for "none"
      }
      // A bad index leaves the earlier selection in place; only -1 clears it.
      if (!inRange) return LB_ERR;
      selection_ = index;
      return index;
    case LB_GETCURSEL: return selection_;
    default: return LB_ERR;
  }
}

void QkListBox::Clear() {
  items_.clear();
  // An old index would otherwise point into a list that no longer has the item.
  selection_ = -1;
}

// ---------------------------------------------------------------- toolbars

std::string WinToolIconSvg(uint16_t bitmap, uint16_t id) {
  std::string glyph = Glyph(id);
  // Each bitmap has its own tint, so the palettes tell apart at a glance.
  const char* tint = bitmap == 107 ? "#2f5f9f" : bitmap == 104 ? "#2f7f4f" : bitmap == 109 ? "#7f4f2f" : "#404040";
  // Three digits need the smaller type to fit the 20 unit wide box; one or two characters get the
  // larger.
  std::string size = glyph.size() > 2 ? "8" : "11";
  // The glyph goes in unescaped, which works because Glyph yields only capitals A to Z or digits.
  return "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24'>"
         "<rect x='2' y='2' width='20' height='20' rx='3' fill='#f4f4f4' stroke='" +
         std::string(tint) +
         "' stroke-width='1.5'/>"
         "<text x='12' y='16' font-family='Liberation Sans' font-size='" +
         size + "' font-weight='bold' text-anchor='middle' fill='" + tint + "'>" + glyph + "</text></svg>";
}

std::vector<std::string> WinGetFontFamilies() {
  std::vector<std::string> families;
  for (const QString& family : QFontDatabase::families()) families.push_back(family.toStdString());
  return families;
}

// The toolbar is a Qt child of parent and is deleted with it unless WinDestroyToolBar comes first.
// The style is only stored as a property and does not change the look here.
QToolBar* UtlCreateToolBar(QWidget* parent, uint32_t style, uint16_t id) {
  if (!parent) return nullptr;
  auto* toolbar = new QToolBar(parent);
  toolbar->setProperty("style", style);
  toolbar->setProperty("childId", id);
  toolbar->setIconSize(QSize(16, 16));
  toolbar->setMovable(false);
  return toolbar;
}

void WinDestroyToolBar(QToolBar* toolbar) { delete toolbar; }

// Clears the caller's pointer when the toolbar goes, whether through WinDestroyToolBar or with its
// parent. The slot must stay valid until then, because the lambda writes through it.
void WinWatchToolBar(QToolBar* toolbar, QToolBar** slot) {
  if (toolbar && slot) QObject::connect(toolbar, &QObject::destroyed, [slot] { *slot = nullptr; });
}

// Only records the number, which WinSetToolBarButtons reads when it makes the icons. Any bitmap
// but 28002 is refused with 0.
int UtlLoadToolBarBitmap(QToolBar* toolbar, uint16_t bitmap) {
  if (!toolbar || bitmap != 28002) return 0;
  toolbar->setProperty(kBitmapProperty, bitmap);
  return 1;
}

void WinSetToolBarOwner(QToolBar* toolbar, HWND owner) {
  if (toolbar) toolbar->setProperty(kOwnerProperty, QVariant::fromValue<qulonglong>(owner));
}

namespace {
// Read at each click and not when the buttons are made, so the owner can be set or changed later.
// A toolbar without one yields 0, and SendCommand then sends nothing.
HWND OwnerOf(QToolBar* toolbar) { return static_cast<HWND>(toolbar->property(kOwnerProperty).toULongLong()); }
}  // namespace

// Replaces the whole content, so combos and drop buttons must be set up again after each call. An
// id of 0 stands for a separator.
int WinSetToolBarButtons(QToolBar* toolbar, const uint16_t* ids, int count) {
  if (!toolbar || !ids || count < 0) return 0;
  toolbar->clear();
  auto bitmap = static_cast<uint16_t>(toolbar->property(kBitmapProperty).toUInt());
  for (int i = 0; i < count; ++i) {
    uint16_t id = ids[i];
    if (id == 0) {
      toolbar->addSeparator();
      continue;
    }
    QAction* action = toolbar->addAction(IconOf(bitmap, id), QString());
    action->setProperty(kIdProperty, id);
    action->setProperty(kKindProperty, 'b');
    if (const char* tip = UtlGetToolTip(id)) action->setToolTip(QString::fromUtf8(tip));
    QObject::connect(action, &QAction::triggered, toolbar, [toolbar, id] { SendCommand(OwnerOf(toolbar), id, 0); });
  }
  return 1;
}

// Swaps the action at position for a combo; the count of actions stays the same, so other
// positions remain valid. Returns 0 when there is no action there.
int WinSetToolBarCombo(QToolBar* toolbar, int position, uint16_t id, bool editable,
                       const std::vector<std::string>& texts) {
  QAction* old = toolbar ? ActionAt(toolbar, position) : nullptr;
  if (!old) return 0;
  auto* combo = new QComboBox;
  combo->setEditable(editable);
  for (const std::string& text : texts) combo->addItem(QString::fromStdString(text));
  combo->setCurrentIndex(-1);  // nothing chosen until a selection says
  // A font name takes more room than a size; neither takes the focus from the view.
  combo->setFixedWidth(texts.size() > 20 ? 120 : 48);
  combo->setFocusPolicy(Qt::ClickFocus);
  // Only an editable combo has a line edit, and that has a focus policy of its own.
  if (QLineEdit* edit = combo->lineEdit()) edit->setFocusPolicy(Qt::ClickFocus);
  auto* action = new QWidgetAction(toolbar);
  action->setDefaultWidget(combo);
  action->setProperty(kIdProperty, id);
  action->setProperty(kKindProperty, 'c');
  // The new action goes in before the old one is removed, because old marks the place.
  toolbar->insertAction(old, action);
  toolbar->removeAction(old);
  // Deletion waits for the event loop, in case old is still in use further up the call stack.
  old->deleteLater();
  // textActivated fires on a user's choice and not on setCurrentIndex, so showing a value from
  // code sends no command. The command carries the id alone, not the text.
  QObject::connect(combo, &QComboBox::textActivated, toolbar, [toolbar, id](const QString&) {
    SendCommand(OwnerOf(toolbar), id, 0);
  });
  return 1;
}

// Turns an existing button into one that drops a list, so WinSetToolBarButtons has to run first.
// The context is kept for later clicks and must outlive the button's use.
int WinSetToolBarDropButton(QToolBar* toolbar, uint16_t id, WinDropFill fill, WinDropPick pick, void* context) {
  QAction* action = WinFindToolBarAction(toolbar, id);
  if (!action || !fill || !pick) return 0;
  // Removes the handler that sends the plain command, and also that of an earlier call, so a click
  // does one thing.
  QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
  QObject::connect(action, &QAction::triggered, toolbar, [toolbar, id, fill, pick, context] {
    QkListBox list;
    // The list is filled anew at each click, so the popup shows the state of that moment.
    fill(context, id, &list);
    auto* popup = new QListWidget(toolbar);
    popup->setWindowFlags(Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    for (const std::string& text : list.GetItems()) popup->addItem(QString::fromStdString(text));
    if (list.GetSelection() >= 0) popup->setCurrentRow(list.GetSelection());
    QObject::connect(popup, &QListWidget::itemClicked, popup, [popup, id, pick, context](QListWidgetItem* item) {
      // The text is copied before the close because the item belongs to the popup, which
      // WA_DeleteOnClose disposes of.
      std::string text = item->text().toStdString();
      popup->close();
      pick(context, id, text.c_str());
    });
    QWidget* button = toolbar->widgetForAction(toolbar->actions().value(toolbar->actions().indexOf(
        WinFindToolBarAction(toolbar, id))));
    // Opens just below the button, or at the toolbar's top left corner when the action has no
    // widget.
    QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : toolbar->mapToGlobal(QPoint(0, 0));
    popup->move(at);
    popup->show();
  });
  return 1;
}

std::vector<WinToolBarEntry> WinGetToolBarEntries(QToolBar* toolbar) {
  std::vector<WinToolBarEntry> entries;
  if (!toolbar) return entries;
  for (QAction* action : toolbar->actions()) {
    if (action->isSeparator()) {
      entries.push_back({'s', 0});
      continue;
    }
    char kind = static_cast<char>(action->property(kKindProperty).toInt());
    entries.push_back({kind == 'c' ? 'c' : 'b', static_cast<uint16_t>(action->property(kIdProperty).toUInt())});
  }
  return entries;
}

QAction* WinFindToolBarAction(QToolBar* toolbar, uint16_t id) {
  if (!toolbar) return nullptr;
  // Separators carry no id and would read as 0, so they are skipped. With duplicate ids the first
  // one wins.
  for (QAction* action : toolbar->actions())
    if (!action->isSeparator() && action->property(kIdProperty).toUInt() == id) return action;
  return nullptr;
}

// Combos are left out, while drop buttons are included since they keep the kind 'b'.
std::vector<QAction*> WinGetToolBarActions(QToolBar* toolbar) {
  std::vector<QAction*> actions;
  if (!toolbar) return actions;
  for (QAction* action : toolbar->actions())
    if (!action->isSeparator() && action->property(kKindProperty).toInt() == 'b') actions.push_back(action);
  return actions;
}

// ---------------------------------------------------------------- palettes

class WinPalette : public QWidget {
 public:
  // Lays the buttons out row by row; columns must be above 0, which UtlCreatePalette checks. Here
  // an id of 0 makes a button like any other, so indexes into actions_ match those of ids.
  WinPalette(HWND owner, uint16_t bitmap, const uint16_t* ids, int count, int columns)
      : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), owner_(owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Rounds up so that a partly filled last row has room: 7 buttons in 3 columns take (7 + 2) / 3
    // = 3 rows.
    int rows = (count + columns - 1) / columns;
    setFixedSize(columns * kWinPaletteButton, rows * kWinPaletteButton);
    for (int i = 0; i < count; ++i) {
      uint16_t id = ids[i];
      auto* action = new QAction(IconOf(bitmap, id), QString(), this);
      action->setProperty(kIdProperty, id);
      action->setCheckable(true);
      if (const char* tip = UtlGetToolTip(id)) action->setToolTip(QString::fromUtf8(tip));
      QObject::connect(action, &QAction::triggered, this, [this, id] {
        // A palette button is no toggle of its own: its check is the update pass's.
        SendCommand(owner_, id, 28002);
      });
      auto* button = new QToolButton(this);
      button->setDefaultAction(action);
      button->setAutoRaise(true);
      button->setIconSize(QSize(20, 20));
      button->setGeometry((i % columns) * kWinPaletteButton, (i / columns) * kWinPaletteButton, kWinPaletteButton,
                          kWinPaletteButton);
      actions_.push_back(action);
    }
  }
  std::vector<QAction*> actions_;

 private:
  HWND owner_;
};

// The palette starts hidden and has no Qt parent, so it lives until UtlDestroyPalette.
WinPalette* UtlCreatePalette(HWND owner, uint16_t bitmap, const uint16_t* ids, int count, int columns, int x, int y) {
  if (!ids || count <= 0 || columns <= 0) return nullptr;
  auto* palette = new WinPalette(owner, bitmap, ids, count, columns);
  palette->move(x, y);
  return palette;
}

int UtlShowPalette(WinPalette* palette, int show) {
  if (!palette) return 0;
  palette->setVisible(show != 0);
  return 1;
}

int UtlIsPaletteVisible(WinPalette* palette) { return palette && palette->isVisible() ? 1 : 0; }

// Both move() and pos() count the window frame, so a position read here can be passed to
// UtlCreatePalette again. Either pointer may be null; a null palette leaves both values untouched.
void UtlGetPalettePosition(WinPalette* palette, int16_t* x, int16_t* y) {
  if (!palette) return;
  QPoint at = palette->pos();
  if (x) *x = static_cast<int16_t>(at.x());
  if (y) *y = static_cast<int16_t>(at.y());
}

void UtlDestroyPalette(WinPalette* palette, uint16_t) { delete palette; }

// Closing only hides the palette, as WA_DeleteOnClose is not set; the pointer stays valid and
// UtlShowPalette can show it again.
void WinClosePalette(WinPalette* palette) {
  if (palette) palette->close();
}

int WinClickPalette(WinPalette* palette, int index) {
  if (!palette || index < 0 || index >= static_cast<int>(palette->actions_.size())) return 0;
  // Takes the same path as a user's click. Qt ignores trigger() on a disabled action, yet the
  // answer is still 1.
  palette->actions_[static_cast<size_t>(index)]->trigger();
  return 1;
}

std::vector<QAction*> WinGetPaletteActions(WinPalette* palette) {
  return palette ? palette->actions_ : std::vector<QAction*>{};
}

QWidget* WinPaletteWidget(WinPalette* palette) { return palette; }

// ---------------------------------------------------------------- object queries

void UtlSetObjectQueryHook(UtlObjectQueryHook hook) { g_queryHook = hook; }

// The record holds a reference for its whole life, so the object is still there when GetAnswer
// runs.
UtlObjectQueryRecord::UtlObjectQueryRecord(CQkObject* object, int first, int second)
    : object_(object), first_(first), second_(second) {
  if (object_) object_->AddReference();
}

UtlObjectQueryRecord::~UtlObjectQueryRecord() {
  if (object_) object_->ReleaseReference();
}

// Asks the hook at each call, so the answer is current and not the one from when the record was
// made. Without an object or hook it is 0.
int16_t UtlObjectQueryRecord::GetAnswer() const {
  return object_ && g_queryHook ? g_queryHook(object_, first_, second_) : 0;
}
