// sheetplay --editor: the toy sheet's frame with its toolbar, the
// graph-sheet template over the current project, the palettes and the
// in-place frame.
//
// Set-up: screen W H; inplace CX CY W H; closequery 0|1; project NAME
// [PATH]; failnext document|frame|toolbar; unbind. Actions and queries:
// toggle ID; userclose ID; pclick ID INDEX; palettes; toolbar; droplist ID
// TEXT|-; helpcontext X Y; sizechild W H; extquery ID; titles; countdocs
// FLAG; match PATH; openbyname NAME FLAG [X Y]; frames; closeframe N;
// saveas PATH; open PATH; grabwindow frame|inplace|palette ID F.png.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "play.h"
#include "qkframe.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "qkproj.h"
#include "win/shell.h"

namespace sheetplay {

namespace {

// Runs the lines about what surrounds the view: its frame, toolbar and palettes, the graph-sheet
// template, the project and the in-place frame. LoadTestExtension and MakeToyFrame set this up,
// RunFrames picks a branch by the line's first word and mostly prints "WORD: VALUE", and EndFrames
// takes it all down. The state lives in file-level variables, because hooks and callbacks such as
// ScreenMetrics, MakeProbeView and CollectTitle are plain functions with no Play to ask.
int g_screenWidth = 0, g_screenHeight = 0;
// Answers the screen size from the last screen line and 0 for every other metric. It is in force
// only once that line has installed it.
int ScreenMetrics(int index) {
  if (index == SM_CXSCREEN) return g_screenWidth;
  if (index == SM_CYSCREEN) return g_screenHeight;
  return 0;
}

// A copy of the trace option, for the views MakeProbeView creates.
bool g_trace = false;
CGraphView* MakeProbeView(HWND window, CQkDocument* document) { return new ProbeView(window, document, g_trace); }

// The test extension binds when its path is given, as the host binds it.
void* g_extension = nullptr;
// Looks the named entry up in the loaded library and calls it with the registry. It returns 1 if
// the entry was found, whatever the entry itself returned, and 0 without a library or such a
// symbol. Binding and unbinding both use it.
int BindTestExtension(const char* name, CQkExtensionRegistry* registry) {
  if (!g_extension) return 0;
  using Entry = int (*)(CQkExtensionRegistry*);
  auto entry = reinterpret_cast<Entry>(dlsym(g_extension, name));
  return entry ? (entry(registry), 1) : 0;
}

// Empty unless an inplace line has put the view in place; several lines test it for that.
UtlRef<CQkGedInPlaceFrame> g_inPlace;
// The in-place frame is given this item's address, so it has to outlive the frame.
QkServerItem g_item;
// The frame of the first toy sheet, set by MakeToyFrame and dropped when closeframe closes it.
CQkGedFrame* g_toyFrame = nullptr;

// Palettes belong to the in-place frame while there is one, otherwise to the main window.
CQkPaletteSet* PaletteOwner() { return g_inPlace ? &g_inPlace->GetPalettes() : QkGetMainPalettes(); }

// Tries both kinds of frame that have toolbars. With no active frame both casts give null, and so
// does the function.
CQkToolBarManager* ActiveToolBars() {
  CQkFrameWnd* frame = CmdGetActiveFrame();
  if (auto* ged = dynamic_cast<CQkGedFrame*>(frame)) return ged->GetToolBarManager();
  if (auto* inPlace = dynamic_cast<CQkGedInPlaceFrame*>(frame)) return inPlace->GetToolBarManager();
  return nullptr;
}

uint16_t Id(const std::string& t) { return static_cast<uint16_t>(Whole(t, 0, 65535)); }

// Stops with Fail instead of returning null, so callers use the result unchecked.
CQkGraphSheetTemplate* Template() {
  CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate();
  if (!docTemplate) Fail("no graph-sheet template");
  return docTemplate;
}

std::string g_titles;
// Keeps only titles of kind 1, each with a leading space, which is why the titles line prints
// nothing between its colon and the list.
int CollectTitle(int32_t, const char* title, int kind, int32_t) {
  if (kind == 1) g_titles += std::string(" ") + title;
  return 1;
}

}  // namespace

void Play::LoadTestExtension() {
  // Without the variable g_extension stays null, and BindTestExtension then answers 0 to every
  // request.
  if (const char* path = std::getenv("QUVA_TEST_EXTENSION")) {
    // RTLD_NOW resolves the library's symbols at once, so an unresolved one fails here with a
    // message and not later inside a call.
    g_extension = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!g_extension) Fail(std::string("cannot load the test extension: ") + dlerror());
  }
}

void Play::MakeToyFrame(View& made, QWidget* widget) {
  g_trace = options_.trace;
  // g_trace is set before the factory, since each view the factory makes reads it.
  QkSetViewFactory(MakeProbeView);
  if (g_extension) BINDEXTENSIONS(BindTestExtension);
  // A missing template is accepted here, unlike in Template().
  if (CQkGraphSheetTemplate* docTemplate = QkGetGraphSheetTemplate()) docTemplate->AddDocument(document_.get());
  auto* area = static_cast<QAbstractScrollArea*>(widget);
  // The fixed size makes adjustSize below fit the frame around exactly the client size asked for.
  area->setFixedSize(options_.width, options_.height);
  // The main window gets room around the view: a client of 400 by 300 gives 480 by 460.
  WinShowMainWindow(main_, options_.width + 80, options_.height + 160);
  g_toyFrame = QkShowDocumentInFrame(document_.get(), made.view.get(), area);
  g_toyFrame->adjustSize();
  (void)made;
}

void Play::EndFrames() {
  // The view leaves the in-place frame before that frame is destroyed, and the reference goes
  // last, once the frame is no longer current.
  if (g_inPlace) {
    g_inPlace->ReleaseView();
    g_inPlace->DestroyFrame();
    CmdMakeCurrent(nullptr);
    g_inPlace = UtlRef<CQkGedInPlaceFrame>();
  }
  // Documents close while the project is still there; only then is it taken away.
  QkCloseAllDocuments();
  ProjSetCurrentProject(nullptr);
  QkSetViewFactory(nullptr);
  // Puts back -1, a value the closequery line cannot set.
  QkSetCloseQueryAnswer(-1);
  if (g_extension) UNBINDEXTENSIONS(BindTestExtension);
  WinSetMetricsHook(nullptr);
}

bool Play::RunFrames(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  // Labels the value with the line's own word, so "countdocs 0" prints "countdocs: N".
  auto say = [&](long value) { std::printf("%s: %ld\n", op.c_str(), value); };
  if (op == "screen") {
    Need(t, 3);
    g_screenWidth = static_cast<int>(Whole(t[1], 1, 32767));
    g_screenHeight = static_cast<int>(Whole(t[2], 1, 32767));
    // Installed after both sizes are stored, so the hook does not report a half-set screen.
    WinSetMetricsHook(ScreenMetrics);
  } else if (op == "inplace") {
    Need(t, 5);
    if (g_inPlace) Fail("the view is in place already");
    g_item.extent = {static_cast<int16_t>(Whole(t[1], 0, 32767)), static_cast<int16_t>(Whole(t[2], 0, 32767))};
    auto w = static_cast<int16_t>(Whole(t[3], 0, 4096)), h = static_cast<int16_t>(Whole(t[4], 0, 4096));
    g_item.position = {0, 0, w, h};
    auto* area = static_cast<QAbstractScrollArea*>(widget_);
    // The widget has to leave the frame that shows it before the in-place frame can take it over.
    for (CQkGedFrame* frame : CQkGedFrame::AllFrames())
      if (frame->GetViewWidget() == area) frame->ReleaseView();
    g_inPlace = UtlRef<CQkGedInPlaceFrame>(new CQkGedInPlaceFrame);
    // Undoes the fixed size set by MakeToyFrame, which would otherwise stop the widget from
    // following the in-place window.
    area->setMinimumSize(1, 1);
    area->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    g_inPlace->SetView(view_, area);
    g_inPlace->SetDocument(document_.get(), &g_item);
    view_->SetInPlace(true);
    QWidget* window = g_inPlace->GetWindow();
    // A size of 0 is raised to 1, and 32 pixels are added to the height: 300 200 gives a window of
    // 300 by 232, and 0 0 one of 1 by 33.
    window->resize(std::max<int>(w, 1), std::max<int>(h, 1) + 32);
    window->show();
    CmdMakeCurrent(g_inPlace.get());
    QCoreApplication::processEvents();
  } else if (op == "closequery") {
    Need(t, 2);
    QkSetCloseQueryAnswer(Switch(t[1]));
  } else if (op == "project") {
    if (t.size() != 2 && t.size() != 3) Fail("project NAME [PATH] expected");
    UtlRef<CQkGraphSheet> sheet(new CQkGraphSheet);
    // The path is optional, and null is passed when the line has none.
    if (!ProjGetCurrentProject()->AddObject(kGsysGraphSheetType, t[1].c_str(), sheet.get(),
                                            t.size() == 3 ? t[2].c_str() : nullptr))
      Fail("cannot add " + t[1]);
  } else if (op == "failnext") {
    Need(t, 2);
    if (t[1] == "document") QkSetFailNext(QkFailNext::kDocument);
    else if (t[1] == "frame") QkSetFailNext(QkFailNext::kFrame);
    else if (t[1] == "toolbar") QkSetFailNext(QkFailNext::kToolBar);
    else Fail("document, frame or toolbar expected: " + t[1]);
  } else if (op == "unbind") {
    Need(t, 1);
    UNBINDEXTENSIONS(BindTestExtension);
  } else if (op == "bind") {
    Need(t, 1);
    BINDEXTENSIONS(BindTestExtension);
  } else if (op == "toggle") {
    Need(t, 2);
    // Checks that the ID is known at all, not that the palette exists yet; userclose and pclick
    // below need an existing one.
    if (!QkFindPalette(Id(t[1]))) Fail("no palette " + t[1]);
    say(PaletteOwner()->TogglePalette(Id(t[1])));
  } else if (op == "userclose" || op == "pclick") {
    Need(t, op == "pclick" ? 3 : 2);
    WinPalette* palette = PaletteOwner()->GetPalette(Id(t[1]));
    if (!palette) Fail("palette " + t[1] + " is not there");
    if (op == "userclose") {
      WinClosePalette(palette);
      say(1);
    } else {
      say(WinClickPalette(palette, static_cast<int>(Whole(t[2], 0, 1000))));
    }
  } else if (op == "palettes") {
    Need(t, 1);
    // Goes through a fixed list of IDs, so the order of output is stable, and leaves out palettes
    // that do not exist.
    for (uint16_t id : {41007, 41008, 41314})
      if (WinPalette* palette = PaletteOwner()->GetPalette(id)) {
        int16_t x = 0, y = 0;
        UtlGetPalettePosition(palette, &x, &y);
        std::printf("palette %u %d %d %s\n", id, x, y, UtlIsPaletteVisible(palette) ? "visible" : "hidden");
      }
  } else if (op == "toolbar") {
    Need(t, 1);
    CQkToolBarManager* toolbars = ActiveToolBars();
    CQkToolBar* toolbar = toolbars ? toolbars->GetToolBar(2) : nullptr;
    // No active frame, no such toolbar and a toolbar without a window all give the same answer,
    // "none".
    if (!toolbar || !toolbar->GetWindow()) {
      std::printf("toolbar: none\n");
    } else {
      std::string line = "toolbar: " + toolbar->GetWindow()->windowTitle().toStdString();
      // Entries of kind 'c' get a c before their ID, so a script can tell them from the others.
      for (const WinToolBarEntry& entry : WinGetToolBarEntries(toolbar->GetWindow()))
        line += entry.kind == 'c' ? " c" + std::to_string(entry.id) : " " + std::to_string(entry.id);
      std::printf("%s\n", line.c_str());
    }
  } else if (op == "droplist") {
    Need(t, 3);
    CQkToolBarManager* toolbars = ActiveToolBars();
    auto* toolbar = dynamic_cast<CQkFormatToolBarBase*>(toolbars ? toolbars->GetToolBar(2) : nullptr);
    // Stands in when the active frame has no format toolbar, so the list can be filled without
    // one.
    CQkFormatToolBar spare;
    if (!toolbar) toolbar = &spare;
    QkListBox list;
    // "-" stands for no text and is passed as null.
    toolbar->FillDropList(Id(t[1]), &list, t[2] == "-" ? nullptr : t[2].c_str());
    std::string selected = list.GetSelection() < 0 ? "none" : std::to_string(list.GetSelection());
    std::printf("droplist: count %d selected %s\n", list.GetCount(), selected.c_str());
  } else if (op == "helpcontext") {
    Need(t, 3);
    auto* frame = dynamic_cast<CQkGedFrame*>(CmdGetActiveFrame());
    if (!frame) Fail("no active frame");
    long x = Whole(t[1], -32768, 32767), y = Whole(t[2], -32768, 32767);
    // x keeps its sign across the whole WPARAM, while y is cut to its low 16 bits: -1 travels as
    // 0xFFFF.
    LRESULT answer = SendMessage(frame->GetSafeHwnd(), QkGetGedMessage(kQkMessageHelpContext),
                                 static_cast<WPARAM>(static_cast<intptr_t>(x)), static_cast<LPARAM>(y & 0xFFFF));
    // The mask keeps the output at eight hex digits where long has 64 bits.
    std::printf("helpcontext: 0x%08lx\n", static_cast<unsigned long>(answer) & 0xFFFFFFFFul);
  } else if (op == "sizechild" || op == "extquery") {
    Need(t, op == "sizechild" ? 3 : 2);
    if (!g_inPlace) Fail("no in-place frame");
    if (op == "extquery") {
      say(static_cast<long>(SendMessage(g_inPlace->GetSafeHwnd(), 0x0A00, Id(t[1]), 0)));
    } else {
      // Left and top are 0, so right and bottom are the width and height themselves.
      RECT rect{0, 0, static_cast<int16_t>(Whole(t[1], 0, 4096)), static_cast<int16_t>(Whole(t[2], 0, 4096))};
      SendMessage(g_inPlace->GetSafeHwnd(), WM_SIZECHILD, 0, reinterpret_cast<LPARAM>(&rect));
      // Printed after the message was handled, so it shows the extent as the frame left it.
      std::printf("extent: %d %d\n", g_item.extent.cx, g_item.extent.cy);
    }
  } else if (op == "titles") {
    Need(t, 1);
    // CollectTitle only appends, so titles from an earlier line must go first.
    g_titles.clear();
    Template()->EnumTitles(CollectTitle, 0, 0);
    std::printf("titles:%s\n", g_titles.c_str());
  } else if (op == "countdocs") {
    Need(t, 2);
    say(Template()->CountDocuments(0, 0, static_cast<int>(Whole(t[1], 0, 1))));
  } else if (op == "match") {
    Need(t, 2);
    // Receives the matching document, but only the returned value is printed.
    CQkDocument* document = nullptr;
    say(Template()->MatchDocType(t[1].c_str(), &document));
  } else if (op == "openbyname") {
    if (t.size() != 3 && t.size() != 5) Fail("openbyname NAME FLAG [X Y] expected");
    // Without X and Y the call gets 1 and 0.
    int x = t.size() == 5 ? static_cast<int>(Whole(t[3], -32768, 32767)) : 1;
    int y = t.size() == 5 ? static_cast<int>(Whole(t[4], -32768, 32767)) : 0;
    say(Template()->OpenSheetByName(t[1].c_str(), static_cast<int>(Whole(t[2], -32768, 32767)), x, y));
  } else if (op == "frames") {
    Need(t, 1);
    // Numbers run from 1 in the order of AllFrames, the same numbers closeframe takes; closing a
    // frame can shift those after it.
    int n = 0;
    for (CQkGedFrame* frame : CQkGedFrame::AllFrames())
      std::printf("frame %d %s %s %s\n", ++n, frame->windowTitle().toStdString().c_str(),
                  CmdGetActiveFrame() == frame ? "active" : "inactive", frame->isMinimized() ? "minimized" : "normal");
  } else if (op == "closeframe") {
    Need(t, 2);
    const auto& frames = CQkGedFrame::AllFrames();
    long n = Whole(t[1], 1, 1000);
    if (n > static_cast<long>(frames.size())) Fail("no frame " + t[1]);
    CQkGedFrame* frame = frames[static_cast<size_t>(n - 1)];
    // Dropped before the frame closes, so a later "grabwindow frame" ends in "no such window"
    // instead of using a closed frame.
    if (frame == g_toyFrame) g_toyFrame = nullptr;
    SendMessage(frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
    say(1);
  } else if (op == "saveas") {
    Need(t, 2);
    CQkDocument* document = CmdGetActiveDocument();
    if (!document) Fail("no active document");
    // A toy sheet gets this call before the save; a document with another root is saved directly.
    if (auto* toy = dynamic_cast<ToySheet*>(document->root)) toy->KeepPageForFile();
    say(QkSaveDocumentAs(document, t[1].c_str()));
  } else if (op == "grabwindow") {
    // grabwindow frame|inplace|palette ID F.png: the window as it shows.
    if (t.size() < 3) Fail("grabwindow frame|inplace|palette ID F.png expected");
    QCoreApplication::processEvents();
    QWidget* window = nullptr;
    // Each kind needs its exact word count. A wrong kind or count leaves window null and ends in
    // the Fail below, and the file name is the last word in every form.
    if (t[1] == "frame" && t.size() == 3) window = g_toyFrame;
    else if (t[1] == "inplace" && t.size() == 3 && g_inPlace) window = g_inPlace->GetWindow();
    else if (t[1] == "palette" && t.size() == 4) window = WinPaletteWidget(PaletteOwner()->GetPalette(Id(t[2])));
    if (!window) Fail("no such window");
    if (!window->grab().save(QString::fromStdString(t.back()), "PNG")) Fail("cannot write " + t.back());
  } else if (op == "open") {
    Need(t, 2);
    // The result is reduced to 1 for an opened document and 0 for none.
    say(Template()->OpenDocumentFile(t[1].c_str()) ? 1 : 0);
  } else {
    // Tells the caller that the word is not one of these lines.
    return false;
  }
  return true;
}

}  // namespace sheetplay
