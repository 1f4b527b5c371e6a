// sheetplay --editor: the real graph view over the toy sheet's document, in
// its widget offscreen. Object lines keep sheet units; pointer lines (sent as
// Qt events), pixel, count, expose and scribble take client pixels.
//
// Lines: margins T B L R; showmargins 0|1; zoom Z; client W H; hint
// doc|other; dump pagemap; scroll h|v CODE [POS]; scroll DX DY (the device
// scroll position moved); expose X0 Y0 X1 Y1;
// scribble X0 Y0 X1 Y1 RRGGBB; key NAME; palette ID; command ID; message
// NAME [W L]; wm N [W L]; proxy none|held|active; cursor; printerase;
// close; grab F.png; answer yes|no|ok|cancel.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "play.h"
#include "qkframe.h"
#include "qkged.h"
#include "qkgedframes.h"
#include "qkgsys.h"
#include "qkproj.h"

namespace sheetplay {

namespace {

// Drives a live graph view inside its Qt widget and prints what the view and its controller do on
// the way. MakeEditorView builds window, sheet, document, ProbeView and widget; RunEditor then
// takes one line already split into words, picks a branch by its first word and acts through
// window messages, Qt events or direct calls. The controller and view overrides print a trace and
// forward to their base classes, while ToyEditor only prints and answers. Answers queued by answer
// lines are handed out by NextAnswer in the order they were given.
bool Tracing() { return TraceOn(); }

std::string Pt(const POINT& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

void Ctl(const std::string& text) {
  if (Tracing()) std::printf("ctl %s\n", text.c_str());
}

}  // namespace

// ---------------------------------------------------------------- the tracing controller

int TraceController::OnButtonDown(uint32_t flags, POINT* point) {
  // The trace is printed before the base call, so whatever the base handler prints comes after it,
  // and the point shown is the one received, before the base class could change it through the
  // pointer.
  Ctl("OnButtonDown " + std::to_string(flags) + " " + Pt(*point));
  return CQkGraphSheetController::OnButtonDown(flags, point);
}

int TraceController::OnButtonUp(uint32_t flags, POINT point) {
  Ctl("OnButtonUp " + std::to_string(flags) + " " + Pt(point));
  return CQkGraphSheetController::OnButtonUp(flags, point);
}

int TraceController::OnDoubleClick(uint32_t flags, POINT point) {
  Ctl("OnDoubleClick " + std::to_string(flags) + " " + Pt(point));
  return CQkGraphSheetController::OnDoubleClick(flags, point);
}

int TraceController::OnRightButtonDown(uint32_t flags, POINT* point) {
  Ctl("OnRightButtonDown " + std::to_string(flags) + " " + Pt(*point));
  return CQkGraphSheetController::OnRightButtonDown(flags, point);
}

int TraceController::OnMouseMove(uint32_t flags, POINT point) {
  Ctl("OnMouseMove " + std::to_string(flags) + " " + Pt(point));
  return CQkGraphSheetController::OnMouseMove(flags, point);
}

int TraceController::SelectTool(uint16_t id) {
  Ctl("SelectTool " + std::to_string(id));
  return CQkGraphSheetController::SelectTool(id);
}

// Forwards without a trace line, unlike the other overrides of this controller.
int TraceController::ActivateTool() { return CQkGraphSheetController::ActivateTool(); }

int TraceController::CopySheetToClipboard() {
  Ctl("CopySheetToClipboard");
  return CQkGraphSheetController::CopySheetToClipboard();
}

// ---------------------------------------------------------------- the editor's view

void ProbeView::SetPageSize(float width, float height, float top, float bottom, float left, float right,
                            float unitsPerInch, float zoom, int16_t showMargins) {
  if (trace_)
    std::printf("page SetPageSize %g %g %g %g %g %g %g %g %d\n", width, height, top, bottom, left, right,
                unitsPerInch, zoom, showMargins);
  CGraphView::SetPageSize(width, height, top, bottom, left, right, unitsPerInch, zoom, showMargins);
}

LRESULT ProbeView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only a WM_PAINT of an editor view under trace takes the longer path; everything else goes
  // straight to the base class.
  if (!editor_ || !trace_ || message != WM_PAINT) return CGraphView::WindowProc(message, wParam, lParam);
  std::printf("paint\n");
  LRESULT result = CGraphView::WindowProc(message, wParam, lParam);
  // With a null rectangle GetUpdateRect just tells whether an update region is left, so "validate"
  // appears only when the base class painted and left nothing to repaint.
  if (!GetUpdateRect(GetWindow(), nullptr, FALSE)) std::printf("validate\n");
  return result;
}

LRESULT ProbeView::Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Any window other than the editor's main window is printed as "view".
  if (trace_)
    std::printf("send %s 0x%04x %lu %ld\n", window == QkGetEditorMainHwnd() ? "main" : "view", message,
                static_cast<unsigned long>(wParam), static_cast<long>(lParam));
  return CGraphView::Send(window, message, wParam, lParam);
}

ToyEditor::ToyEditor(bool trace) {
  // The flag is set before Create, so a message arriving during creation already finds it.
  window_.trace = trace;
  window_.Create(1, 1);
}

// Answers 1 whether or not it prints.
int ToyEditor::Say(const std::string& call) {
  if (window_.trace) std::printf("proxy %s\n", call.c_str());
  return 1;
}

// Swallows each message: it is printed under trace, answered with 0 and not passed to a base
// class.
LRESULT ToyEditor::Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (trace)
    std::printf("held 0x%04x %lu %ld\n", message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
  return 0;
}

// ---------------------------------------------------------------- set-up

void Play::MakeEditorView(View& made, CQkDocument* document) {
  // The one-time set-up hangs on main_ being unset, and setting it below makes each later call
  // skip that part.
  const bool first = !main_;
  if (first) {
    // Loaded here, ahead of MakeToyFrame further down, which binds the extension only if it is
    // already loaded.
    LoadTestExtension();
    WinSetScreenDpi(options_.dpi);
    // The editor as quva --edit starts it: an application object and its main window.
    CmdSetApp(UtlRef<CQkWinApp>(new CQkWinApp).get());
    main_ = QkCreateEditorWindow();
  }
  made.window = CreateClientWindow(options_.width, options_.height);
  if (!made.window) Fail("cannot make the window");
  // A given document brings its own sheet, so the new view shows the same one; without a document
  // a fresh ToySheet is made.
  if (document) {
    made.sheet = UtlRef<ToySheet>(dynamic_cast<ToySheet*>(document->root));
    made.document = UtlRef<CQkDocument>(document);
  } else {
    made.sheet = UtlRef<ToySheet>(new ToySheet);
    for (uint16_t id : {kQkAttrMarginBottom, kQkAttrMarginLeft, kQkAttrMarginRight, kQkAttrMarginTop})
      made.sheet->Set(id, 0.0);
    made.sheet->Set(kQkAttrShowMargins, 0);
    if (first) {
      // The first toy sheet is the project sheet "Toy", open in its own frame.
      ProjSetCurrentProject(new CQkProject);
      INITQKEXTENSION();
      auto* sheetDocument = new CQkGraphSheetDocument;
      made.document = UtlRef<CQkDocument>(sheetDocument);
      ProjGetCurrentProject()->AddObject(kGsysGraphSheetType, "Toy", made.sheet.get());
      made.sheet->SetObjectName("Toy");  // its own name too, which its file keeps
      sheetDocument->SetSheet(made.sheet.get());
    } else {
      made.document = UtlRef<CQkDocument>(new CQkDocument);
      CmdSetDocumentRoot(made.document.get(), made.sheet.get());
    }
  }
  // Each view's controller attaches itself to the sheet.
  made.ownsSheet = true;
  CmdSetCurrentDocument(made.document.get());
  made.view = std::make_unique<ProbeView>(made.window, made.document.get(), options_.trace);
  QAbstractScrollArea* area = WinCreateWindowView(made.window, nullptr);
  made.widget.reset(area);
  // Only the first view without a given document goes into the toy frame; other views become
  // widgets of their own. document_ must be set before MakeToyFrame, which reads it.
  if (first && !document) {
    document_ = made.document;
    widget_ = area;
    MakeToyFrame(made, area);
    StartCommands();
  } else {
    area->resize(options_.width, options_.height);
    area->show();
  }
  // Handles the pending show and resize events first, so that OnInitialUpdate runs with the widget
  // already laid out.
  QCoreApplication::processEvents();
  made.view->GetController()->SetHandlesShown(1);
  made.view->OnInitialUpdate();
  made.attached = true;
}

// ---------------------------------------------------------------- pointer and keys

void Play::SendPointer(const std::string& kind, POINT at, UINT keys) {
  QWidget* viewport = static_cast<QAbstractScrollArea*>(widget_)->viewport();
  // Only the shift and control bits of keys become modifiers, other bits are dropped: MK_SHIFT |
  // MK_CONTROL gives both, MK_LBUTTON gives none.
  Qt::KeyboardModifiers modifiers;
  if (keys & MK_SHIFT) modifiers |= Qt::ShiftModifier;
  if (keys & MK_CONTROL) modifiers |= Qt::ControlModifier;
  QPointF local(at.x, at.y), global = viewport->mapToGlobal(local);
  // As in Qt, button is the one that caused the event and buttons the set still held after it. A
  // left release therefore passes LeftButton and NoButton, a move NoButton and LeftButton.
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, local, global, button, buttons, modifiers);
    QApplication::sendEvent(viewport, &event);
  };
  // The cursor is placed before the event goes out, so a handler that asks for the cursor position
  // finds this same point.
  SetCursorPos(at.x, at.y);
  if (kind == "press") {
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  } else if (kind == "move") {
    // A move is sent as a drag, with the left button held.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
  } else if (kind == "release") {
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  } else if (kind == "dblclick") {
    // Follows Qt's own sequence for a double click, where the second press arrives as
    // MouseButtonDblClick instead of MouseButtonPress.
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  } else {
    // Every other kind ends here as a right press, with no release after it.
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
  }
}

namespace {

struct KeyName {
  const char* name;
  int key;
  const char* text;
};
// The text is what the key event carries beside the key code; arrows, home, end and delete type
// nothing, so theirs is empty.
constexpr KeyName kKeys[] = {
    {"delete", Qt::Key_Delete, ""}, {"escape", Qt::Key_Escape, "\x1b"}, {"return", Qt::Key_Return, "\r"},
    {"tab", Qt::Key_Tab, "\t"},     {"backspace", Qt::Key_Backspace, "\b"}, {"space", Qt::Key_Space, " "},
    {"left", Qt::Key_Left, ""},     {"right", Qt::Key_Right, ""},         {"up", Qt::Key_Up, ""},
    {"down", Qt::Key_Down, ""},     {"home", Qt::Key_Home, ""},           {"end", Qt::Key_End, ""},
};

// Turns the word into the Win32 dialog result: IDYES 6, IDNO 7, IDOK 1, IDCANCEL 2. Any other word
// ends in Fail.
int AnswerCode(const std::string& t) {
  if (t == "yes") return 6;
  if (t == "no") return 7;
  if (t == "ok") return 1;
  if (t == "cancel") return 2;
  Fail("yes, no, ok or cancel expected: " + t);
}

}  // namespace

// ---------------------------------------------------------------- the lines

void Play::DumpPageMap() {
  UtlRef<CQkDrawingSurface> surface(controller_->GetSheetSurface());  // maps the window afresh
  const QkPageMapping& mapping = view_->GetMapping();
  // Read after the surface was fetched, so it holds the map made by that call.
  QkPageMap m = view_->GetLastMap();
  // low takes the lower end of both ranges and is not printed; only the upper ends are.
  int low = 0, rangeX = 0, rangeY = 0;
  GetScrollRange(window_, SB_HORZ, &low, &rangeX);
  GetScrollRange(window_, SB_VERT, &low, &rangeY);
  std::printf(
      "pagemap: mode %d window %d %d viewport %d %d origin %d %d total %d %d step %d %d %d %d scroll %d %d range "
      "%d %d\n",
      mapping.Mode(), m.windowExtX, m.windowExtY, m.viewportExtX, m.viewportExtY, m.viewportOrgX, m.viewportOrgY,
      mapping.TotalDevice(0), mapping.TotalDevice(1), mapping.PageStep(0), mapping.PageStep(1), mapping.LineStep(0),
      mapping.LineStep(1), GetScrollPos(window_, SB_HORZ), GetScrollPos(window_, SB_VERT), rangeX, rangeY);
}

bool Play::RunEditor(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  // Reads a word that must exist, so a branch checks the word count before using it.
  auto whole = [&](size_t i, long low, long high) { return Whole(t[i], low, high); };
  // A missing word counts as 0. The lower limit is written as a subtraction because 2147483648
  // does not fit a 32-bit long.
  auto param = [&](size_t i) { return i < t.size() ? Whole(t[i], -2147483647L - 1, 2147483647L) : 0L; };
  auto* area = static_cast<QAbstractScrollArea*>(widget_);
  if (op == "margins") {
    Need(t, 5);
    // The ids stand in the order of the line's words, T B L R, so that ids[i] pairs with t[1 + i].
    const uint16_t ids[4] = {kQkAttrMarginTop, kQkAttrMarginBottom, kQkAttrMarginLeft, kQkAttrMarginRight};
    for (int i = 0; i < 4; ++i) sheet_->Set(ids[i], Real(t[1 + i]));
  } else if (op == "showmargins") {
    Need(t, 2);
    sheet_->Set(kQkAttrShowMargins, Switch(t[1]));
  } else if (op == "zoom") {
    Need(t, 2);
    float zoom = Real(t[1]);
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(zoom >= 0) || zoom > 100) Fail("zoom from 0 to 100 expected: " + t[1]);
    view_->SetZoom(zoom);
  } else if (op == "client") {
    Need(t, 3);
    area->resize(static_cast<int>(whole(1, 1, 4096)), static_cast<int>(whole(2, 1, 4096)));
    // Lets the resize take effect before the next line runs.
    QCoreApplication::processEvents();
  } else if (op == "hint") {
    Need(t, 2);
    if (t[1] != "doc" && t[1] != "other") Fail("doc or other expected: " + t[1]);
    // An object unrelated to the document, to be passed as the hint for "other"; this reference
    // holds it until the branch ends.
    UtlRef<CQkObject> other(new CQkObject);
    view_->OnUpdate(nullptr, 0, t[1] == "doc" ? static_cast<CQkObject*>(document_.get()) : other.get());
  } else if (op == "dump" && t.size() == 2 && t[1] == "pagemap") {
    // Only "dump pagemap" comes here; any other dump line runs down the chain and returns false.
    DumpPageMap();
  } else if (op == "scroll" && t.size() >= 3 && (t[1] == "h" || t[1] == "v")) {
    if (t.size() > 4) Fail("unexpected argument: " + t[4]);
    auto code = static_cast<int>(whole(2, 0, 8));
    auto position = static_cast<int>(t.size() == 4 ? whole(3, -32768, 32767) : 0);
    // The code goes into the low word and the position into the high word: code 4 with position
    // 100 gives 0x00640004, and position -1 fills the high word with 0xFFFF.
    SendMessage(window_, t[1] == "h" ? WM_HSCROLL : WM_VSCROLL, MAKELONG(code, position), 0);
  } else if (op == "scroll") {
    // scroll DX DY: the view's device scroll position moves by that much.
    Need(t, 3);
    POINT at = view_->GetDeviceScrollPos();
    // The sum is clamped before it is cut to 16 bits, so 32000 plus 1000 stops at 32767 instead of
    // wrapping to a negative position.
    at.x = static_cast<int16_t>(std::clamp<long>(at.x + whole(1, -32768, 32767), -32768, 32767));
    at.y = static_cast<int16_t>(std::clamp<long>(at.y + whole(2, -32768, 32767), -32768, 32767));
    view_->ScrollToDevicePos(at);
  } else if (op == "expose" || op == "scribble") {
    Need(t, op == "expose" ? 5 : 6);
    RECT r{static_cast<int16_t>(whole(1, -32768, 32767)), static_cast<int16_t>(whole(2, -32768, 32767)),
           static_cast<int16_t>(whole(3, -32768, 32767)), static_cast<int16_t>(whole(4, -32768, 32767))};
    if (op == "expose") {
      // Only marks the area for repainting, with the background to be erased.
      InvalidateRect(window_, &r, TRUE);
    } else {
      QImage* image = WinWindowImage(window_);
      std::vector<uint8_t> rgb = HexBytes(t[5]);
      if (rgb.size() != 3) Fail("rrggbb expected: " + t[5]);
      QRgb v = qRgb(rgb[0], rgb[1], rgb[2]);
      QPainter p(image);
      // The rectangle excludes its right and bottom edge, but a QRect made from two points
      // includes both, hence the -1: 10 10 20 20 fills pixels 10 to 19, ten each way.
      p.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), QColor::fromRgb(v));
    }
  } else if (op == "key") {
    Need(t, 2);
    int key = 0;
    QString text;
    for (const KeyName& k : kKeys)
      if (t[1] == k.name) key = k.key, text = QString::fromLatin1(k.text);
    // A single letter or digit missing from the table is its own key. Qt's letter codes are the
    // capitals, while the text keeps its case: "a" gives key 0x41 with text "a". No shift modifier
    // is sent for a capital.
    if (!key && t[1].size() == 1 && std::isalnum(static_cast<unsigned char>(t[1][0]))) {
      key = std::toupper(static_cast<unsigned char>(t[1][0]));
      text = QString::fromStdString(t[1]);
    }
    if (!key) Fail("unknown key: " + t[1]);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // Sent to the scroll area itself, not to its viewport as pointer events are, and without a
    // matching release.
    QApplication::sendEvent(area, &press);
  } else if (op == "palette" || op == "command") {
    Need(t, 2);
    auto id = static_cast<WPARAM>(whole(1, 0, 65535));
    // The two words differ only in lParam: palette puts 28002 in its high word, command sends 0.
    SendMessage(window_, WM_COMMAND, id, op == "palette" ? MAKELONG(0, 28002) : 0);
  } else if (op == "message" || op == "wm") {
    // W and L come together or not at all; left out, both are sent as 0.
    if (t.size() != 2 && t.size() != 4) Fail(t.size() < 2 ? "missing argument" : "W and L expected");
    // wm takes the message number as it stands, while message registers the name and uses the
    // number that gives.
    UINT message = op == "wm" ? static_cast<UINT>(whole(1, 0, 0xFFFF)) : RegisterWindowMessage(t[1].c_str());
    LRESULT answer = SendMessage(window_, message, static_cast<WPARAM>(param(2)), static_cast<LPARAM>(param(3)));
    std::printf("answer: %ld\n", static_cast<long>(answer));
  } else if (op == "proxy") {
    Need(t, 2);
    CQkItemProxy* proxy = view_->GetItemProxy();
    if (!proxy) Fail("the view has no proxy");
    if (t[1] == "none") {
      proxy->SetHeldObject(nullptr);
    } else if (t[1] == "held" || t[1] == "active") {
      proxy->SetHeldObject(new ToyEditor(options_.trace));
      // "active" is "held" plus this call, which needs the object set just before.
      if (t[1] == "active") proxy->BeginEdit(0, nullptr, 0);
    } else {
      Fail("none, held or active expected: " + t[1]);
    }
  } else if (op == "cursor") {
    Need(t, 1);
    HCURSOR cursor = GetCursor();
    // The plain handle is the answer when no known cursor matches; one from the 41250 to 41270
    // scan is shown by its resource id.
    std::string name = std::to_string(cursor);
    if (cursor == LoadCursor(0, IDC_ARROW)) name = "arrow";
    else if (cursor == LoadCursor(kWinResourceModule, IDC_IBEAM)) name = "ibeam";
    else if (cursor == LoadCursor(kWinResourceModule, kQkBusyCursor)) name = "busy";
    else
      for (int id = 41250; id <= 41270; ++id)
        if (cursor && cursor == LoadCursor(kWinResourceModule, id)) name = std::to_string(id);
    std::printf("cursor: %s\n", name.c_str());
  } else if (op == "printerase") {
    Need(t, 1);
    // The process id keeps runs at the same time from sharing the file.
    std::string path = "/tmp/sheetplay-erase-" + std::to_string(getpid()) + ".pdf";
    HDC dc = CreatePdfDC(path.c_str(), 816, 1056, 96);
    if (!dc) Fail("cannot make the printer DC");
    // Only the view's answer to erasing on a printer DC is wanted, so the PDF is removed once the
    // DC that writes it is deleted.
    LRESULT answer = SendMessage(window_, WM_ERASEBKGND, dc, 0);
    DeleteDC(dc);
    std::remove(path.c_str());
    std::printf("printerase: %ld\n", static_cast<long>(answer));
  } else if (op == "close") {
    Need(t, 1);
    SendMessage(window_, WM_CLOSE, 0, 0);
    // The view keeps its entry in views_; only the flag set by MakeEditorView is cleared.
    views_.at(current_).attached = false;
  } else if (op == "grab") {
    Need(t, 2);
    // Pending events run first, so the picture includes paints still waiting.
    QCoreApplication::processEvents();
    if (!area->grab().save(QString::fromStdString(t[1]), "PNG")) Fail("cannot write " + t[1]);
  } else if (op == "answer") {
    Need(t, 2);
    answers_.push_back(AnswerCode(t[1]));
  } else {
    return false;
  }
  return true;
}

// Takes the oldest queued answer off the queue. With no current Play or an empty queue the answer
// is 1, so a script need only queue the others.
int Play::NextAnswer() {
  if (!current || current->answers_.empty()) return 1;  // OK
  int answer = current->answers_.front();
  current->answers_.pop_front();
  return answer;
}

}  // namespace sheetplay
