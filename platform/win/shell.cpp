// The editor's main window on Qt Widgets.
#include "win/shell.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>

#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <utility>

namespace {

// Builds the main window with its menu bar and MDI area, and routes menu choices to hooks that the
// application installs. A triggered item passes its id to the command hook, and the window handles
// a few ids itself when the hook declines. The update hook runs before a menu opens and before the
// event loop blocks; WinApplyActionState is the way to put text, enabled state and check marks on
// an item. Menu tables are registered by id first and shown later, and showing one rebuilds the
// whole bar. The application object must exist before the window is created.
WinCommandHook g_command = nullptr;
WinUpdateHook g_update = nullptr;
bool g_updating = false;

// Only the pointer and the count are stored, so a registered menu array must stay alive until it
// is replaced or erased.
std::map<uint16_t, std::pair<const WinMenu*, int>>& Tables() {
  static std::map<uint16_t, std::pair<const WinMenu*, int>> tables;
  return tables;
}

// Two tags tell the actions apart: this one holds the id of a command item, the next marks the
// window and sheet entries that are remade at each opening. Separators from the item arrays carry
// neither.
constexpr char kIdProperty[] = "qkCommandId";
constexpr char kHostProperty[] = "qkHostMenu";

const WinMenuItem kFileItems[] = {
    {kWinIdFileNew, "&New\tCtrl+N", "Create a new graph sheet"},
    {kWinIdFileOpen, "&Open...\tCtrl+O", "Open a graph sheet"},
    {kWinIdFileSave, "&Save\tCtrl+S", "Save the active graph sheet"},
    {kWinIdFileSaveAs, "Save &As...", "Save the active graph sheet under a new name"},
    {kWinIdFileClose, "&Close", "Close the active graph sheet"},
    {0, nullptr, nullptr},
    {kWinIdAppExit, "E&xit", "Quit the application"},
};
const WinMenuItem kViewItems[] = {
    {kWinIdPlotPalette, "&Plot Palette", "Show or hide the plot palette"},
    {kWinId3DPalette, "&3D Palette", "Show or hide the 3D palette"},
    {kWinIdSymbolPalette, "&Symbol Palette", "Show or hide the symbol palette"},
};
WinWindowEntriesHook g_windowEntries = nullptr;
WinOpenEntryHook g_openEntry = nullptr;
const WinMenuItem kWindowItems[] = {
    {kWinIdWindowCascade, "&Cascade", "Arrange windows so they overlap"},
    {kWinIdWindowTile, "&Tile", "Arrange windows as non-overlapping tiles"},
};

void RunUpdate() {
  // A pass never runs inside another (a handler that pumps events).
  if (!g_update || g_updating) return;
  g_updating = true;
  g_update();
  g_updating = false;
}

// The host's own items work without the framework; the rest are commands.
void Run(QMainWindow* window, uint16_t id) {
  // The hook is asked first and can take over even Exit, Cascade and Tile. An id that it declines
  // and that is not one of these three does nothing.
  if (g_command && g_command(id)) return;
  QMdiArea* area = WinGetMdiArea(window);
  if (id == kWinIdAppExit) window->close();
  else if (id == kWinIdWindowCascade && area) area->cascadeSubWindows();
  else if (id == kWinIdWindowTile && area) area->tileSubWindows();
}

// A menu whose mixed items (unchecked, "mixed" set) show a dashed frame
// where a check would be.
class CWinMenu : public QMenu {
 public:
  CWinMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    // The base class paints first, so the frames land on top of the finished items.
    QMenu::paintEvent(event);
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Text), 1, Qt::DashLine);
    painter.setPen(pen);
    for (QAction* action : actions()) {
      if (!action->isVisible() || action->isChecked() || !action->property("mixed").toBool()) continue;
      QRect item = actionGeometry(action);
      // The side is 12 pixels at most and leaves 6 pixels of the item's height free: a height of
      // 24 gives 12, a height of 14 gives 8. A one-pixel pen draws a rectangle one pixel larger
      // than its size, hence side - 1 below.
      int side = qMin(12, item.height() - 6);
      painter.drawRect(QRect(item.left() + 7, item.center().y() - side / 2, side - 1, side - 1));
    }
  }
};

void AddItems(QMainWindow* window, QMenu* menu, const WinMenuItem* items, int count) {
  for (int i = 0; i < count; ++i) {
    const WinMenuItem& item = items[i];
    if (item.id == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString());
    action->setProperty(kIdProperty, item.id);
    action->setStatusTip(QString::fromUtf8(item.status ? item.status : ""));
    // The action starts with an empty text, so this call sees a change and sets both the label and
    // the shortcut.
    WinApplyActionState(action, true, 0, item.text);
    // The id is captured by value, so the action does not depend on the item array after this. The
    // window as context ends the connection when it is destroyed.
    QObject::connect(action, &QAction::triggered, window, [window, id = item.id] { Run(window, id); });
  }
}

QMenu* AddMenu(QMainWindow* window, const char* title, const WinMenuItem* items, int count) {
  QMenu* menu = window->menuBar()->addMenu(new CWinMenu(QString::fromUtf8(title), window->menuBar()))->menu();
  AddItems(window, menu, items, count);
  // States are refreshed just before the menu appears. For the Window menu this slot is connected
  // ahead of the listing slot, and Qt calls slots in connection order.
  QObject::connect(menu, &QMenu::aboutToShow, window, RunUpdate);
  return menu;
}

// The Window menu ends with the list of document windows, the active one checked.
void ListWindows(QMainWindow* window, QMenu* menu) {
  // Clears the entries of the last opening, including those added by ListEntries, so this function
  // has to run first. The clearing also comes before the early return below, or old entries would
  // remain once the last window is gone. actions() returns a copy of the list, which makes removal
  // inside the loop possible.
  for (QAction* action : menu->actions())
    if (action->property(kHostProperty).toBool()) {
      menu->removeAction(action);
      action->deleteLater();
    }
  QMdiArea* area = WinGetMdiArea(window);
  if (!area || area->subWindowList().isEmpty()) return;
  QAction* separator = menu->addSeparator();
  separator->setProperty(kHostProperty, true);
  int n = 0;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    // The title is filled in last, so a "%1" inside a title is not taken for a placeholder.
    QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
    action->setProperty(kHostProperty, true);
    action->setCheckable(true);
    action->setChecked(sub == area->activeSubWindow());
    QObject::connect(action, &QAction::triggered, area, [area, sub] { area->setActiveSubWindow(sub); });
  }
}

// After the windows, the entries the hook lists (closed sheets), numbered on.
void ListEntries(QMainWindow* window, QMenu* menu) {
  std::vector<std::string> texts;
  if (!g_windowEntries || !g_windowEntries(&texts) || texts.empty()) return;
  QAction* separator = menu->addSeparator();
  separator->setProperty(kHostProperty, true);
  // Numbering goes on from the windows: with three open, the first entry here becomes "&4".
  int n = static_cast<int>(WinGetMdiArea(window) ? WinGetMdiArea(window)->subWindowList().size() : 0);
  for (const std::string& text : texts) {
    QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(QString::fromStdString(text)));
    action->setProperty(kHostProperty, true);
    // The text is copied into the handler because the vector is gone by the time the user picks an
    // entry. The open hook is looked up at that moment, not when the list is made.
    QObject::connect(action, &QAction::triggered, window, [text] {
      if (g_openEntry) g_openEntry(text.c_str());
    });
  }
}

// The order is File, the table's menus, View if the table has none, then Window. Every call makes
// new actions, so QAction pointers fetched before it no longer belong to the bar and must be
// fetched again.
void BuildBar(QMainWindow* window, const std::pair<const WinMenu*, int>* table) {
  window->menuBar()->clear();
  AddMenu(window, "&File", kFileItems, static_cast<int>(std::size(kFileItems)));
  QMenu* view = nullptr;
  if (table)
    for (int i = 0; i < table->second; ++i) {
      QMenu* menu = AddMenu(window, table->first[i].title, table->first[i].items, table->first[i].count);
      // The title must match exactly, ampersand included, for the palette items to join the
      // table's own View menu. Any other spelling leads to a second View menu.
      if (std::string(table->first[i].title) == "&View") view = menu;
    }
  if (view) {
    view->addSeparator();
    AddItems(window, view, kViewItems, static_cast<int>(std::size(kViewItems)));
  } else {
    AddMenu(window, "&View", kViewItems, static_cast<int>(std::size(kViewItems)));
  }
  // The 2 is the length of kWindowItems and has to change with it.
  QMenu* windows = AddMenu(window, "&Window", kWindowItems, 2);
  QObject::connect(windows, &QMenu::aboutToShow, window, [window, windows] {
    ListWindows(window, windows);
    ListEntries(window, windows);
  });
}

}  // namespace

void WinRegisterMenuTable(uint16_t resourceId, const WinMenu* menus, int count) {
  // A null array or a count below 1 removes the table. A bar that already shows it stays as it is,
  // since its texts and ids were copied into the actions.
  if (menus && count > 0) Tables()[resourceId] = {menus, count};
  else Tables().erase(resourceId);
}

void WinSetWindowEntriesHooks(WinWindowEntriesHook list, WinOpenEntryHook open) {
  g_windowEntries = list;
  g_openEntry = open;
}

void WinSetShellHooks(WinCommandHook command, WinUpdateHook update) {
  g_command = command;
  g_update = update;
}

void WinEnsureWidgetApplication(int argc, char** argv) {
  if (QCoreApplication::instance()) return;
  // Qt keeps the count and the arguments for the application's life.
  static int count = argc;
  new QApplication(count, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // Uses the palette that belongs to the Fusion style, so this must follow setStyle.
  QApplication::setPalette(QApplication::style()->standardPalette());
}

// Without an application there is no loop to run, and the result is 1; otherwise it is the loop's
// exit code.
int WinRunEventLoop() { return QCoreApplication::instance() ? QCoreApplication::exec() : 1; }

void WinShowMainWindow(QMainWindow* window, int width, int height) {
  if (!window) return;
  window->resize(width, height);
  window->show();
}

void WinDestroyMainWindow(QMainWindow* window) { delete window; }

QMainWindow* WinCreateMainWindow() {
  auto* window = new QMainWindow;
  // Closing only hides the window. The object lives until WinDestroyMainWindow deletes it, so Qt
  // must not delete it on close as well.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* area = new QMdiArea(window);
  window->setCentralWidget(area);
  window->statusBar()->showMessage(QStringLiteral("Ready"));
  BuildBar(window, nullptr);
  // Once per idle turn: just before the loop waits for the next event.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, window, RunUpdate);
  return window;
}

QMdiArea* WinGetMdiArea(QMainWindow* window) {
  return window ? qobject_cast<QMdiArea*>(window->centralWidget()) : nullptr;
}

// Id 0 brings back the bar without a table. An id that is not registered returns 0 and leaves the
// current bar untouched.
int WinShowMenuTable(QMainWindow* window, uint16_t resourceId) {
  if (!window) return 0;
  if (resourceId == 0) {
    BuildBar(window, nullptr);
    return 1;
  }
  auto found = Tables().find(resourceId);
  if (found == Tables().end()) return 0;
  BuildBar(window, &found->second);
  return 1;
}

// Returns the number of command items even when it exceeds the capacity, so a call with a null
// array measures and a second one fills, as WinFindAction does. Only the direct items of each menu
// on the bar are visited.
int WinGetActions(QMainWindow* window, QAction** actions, int capacity) {
  if (!window) return 0;
  int n = 0;
  for (QAction* top : window->menuBar()->actions()) {
    QMenu* menu = top->menu();
    if (!menu) continue;
    for (QAction* action : menu->actions()) {
      // Separators and the listed windows and sheets have no command id and are left out.
      if (!action->property(kIdProperty).isValid()) continue;
      if (actions && n < capacity) actions[n] = action;
      ++n;
    }
  }
  return n;
}

// If an id appears in several menus, the first one in bar order is returned.
QAction* WinFindAction(QMainWindow* window, uint16_t id) {
  int count = WinGetActions(window, nullptr, 0);
  std::vector<QAction*> actions(static_cast<size_t>(count));
  WinGetActions(window, actions.data(), count);
  for (QAction* action : actions)
    if (WinGetActionId(action) == id) return action;
  return nullptr;
}

uint16_t WinGetActionId(QAction* action) {
  return action ? static_cast<uint16_t>(action->property(kIdProperty).toUInt()) : 0;
}

void WinShowStatusText(QMainWindow* window, const char* text) {
  if (!window) return;
  if (text && *text) window->statusBar()->showMessage(QString::fromUtf8(text));
  else window->statusBar()->clearMessage();
}

int WinMessageBox(QMainWindow* window, const char* caption, const char* text, unsigned type) {
  QMessageBox box(window);
  box.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
  box.setText(QString::fromUtf8(text ? text : ""));
  // The second hex digit picks the icon and the lowest one the buttons: 0x34 gives a warning with
  // Yes and No.
  unsigned icon = type & 0xF0u;
  box.setIcon(icon == 0x10u ? QMessageBox::Critical : icon == 0x30u ? QMessageBox::Warning : QMessageBox::Information);
  // MB_OK (0), MB_OKCANCEL (1) and MB_YESNO (4); answers IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7.
  switch (type & 0x0Fu) {
    case 1: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case 4: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Cancel: return 2;
    case QMessageBox::Yes: return 6;
    case QMessageBox::No: return 7;
    default: return 1;
  }
}

// The check value is 0 for unchecked, 1 for checked and 2 for mixed; a null text leaves the label
// and shortcut alone.
void WinApplyActionState(QAction* action, bool enabled, int check, const char* text) {
  if (!action) return;
  if (text) {
    QString given = QString::fromUtf8(text);
    if (action->text() != given) {
      action->setText(given);
      qsizetype tab = given.indexOf(QLatin1Char('\t'));
      // The part after the tab is the shortcut: in "&New\tCtrl+N" the tab is at index 4, and
      // mid(5) gives "Ctrl+N". A text without a tab clears the old shortcut.
      action->setShortcut(tab >= 0 ? QKeySequence(given.mid(tab + 1)) : QKeySequence());
    }
  }
  action->setEnabled(enabled);
  // A mixed item keeps the menu's check column, where its frame is drawn.
  if (check != 0) action->setCheckable(true);
  // Mixed counts as unchecked for Qt, and the property set next makes CWinMenu draw its frame.
  // Once checkable, an item stays so, and a later 0 just clears the mark.
  action->setChecked(check == 1);
  action->setProperty("mixed", check == 2);
}
