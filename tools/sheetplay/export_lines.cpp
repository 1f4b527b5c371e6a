// sheetplay --editor: the Export Graph dialog's answers, full screen and its
// clock, and the export's traces.
//   answer export [name TEXT] [type N] [grab F.png] [status F.png]
//       the next Export Graph dialog: the steps in the order given, then
//       "exportdlg: NAME" and OK; grab saves the dialog as it shows, status
//       the "Exporting Graph" dialog while the export runs.
//   fullscreen DELAY     the view's sheet full screen ("fullscreen: ANSWER")
//   clock +MS            the full-screen clock moves on; each whole 500 ms
//                        the running timer ticks
//   dump fullscreen      "fullscreen: open|closed timer on|off"
//   key f2               the main window's F2 shortcut
// --trace adds caption "TEXT" for progress
// captions and "notice export SHEET FILE ROW" for the export notice.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "play.h"
#include "qkcmd.h"
#include "qkexportgraph.h"
#include "qkframe.h"
#include "qkutl.h"
#include "qkview.h"
#include "win/paint.h"
#include "win/window_procs.h"

namespace sheetplay {

namespace {

struct ExportStep {
  enum Kind { kName, kType, kGrab } kind;
  std::string text;
  int number = 0;
};
std::deque<std::vector<ExportStep>> g_exportAnswers;
std::string g_statusGrab;
uint32_t g_now = 0;
bool g_started = false;
UtlProgressHook g_previousProgress = nullptr;
CmdExportNoticeHook g_previousNotice = nullptr;

uint32_t Clock() { return g_now; }

void SayCaption(const char* caption, bool show) {
  if (g_previousProgress) g_previousProgress(caption, show);
  if (TraceOn()) std::printf("caption \"%s\"\n", caption ? caption : "");
  if (!show || g_statusGrab.empty()) return;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->objectName() == QStringLiteral("EXPORTINGSTATUS")) {
      if (!widget->grab().save(QString::fromStdString(g_statusGrab), "PNG"))
        std::printf("grab: cannot write %s\n", g_statusGrab.c_str());
      g_statusGrab.clear();
    }
}

void SayNotice(CQkObject* sheet, const CmdExportNoticeRecord* record) {
  if (g_previousNotice) g_previousNotice(sheet, record);
  if (!TraceOn()) return;
  std::string path = record->path ? record->path : "";
  size_t slash = path.find_last_of('/');
  std::printf("notice export %s %s %d\n", record->sheetName ? record->sheetName : "-",
              (slash == std::string::npos ? path : path.substr(slash + 1)).c_str(), record->row);
}

void Start() {
  if (g_started) return;
  g_started = true;
  g_previousProgress = UtlSetProgressHook(SayCaption);
  g_previousNotice = CmdSetExportNoticeHook(SayNotice);
  QkSetFullScreenClock(Clock);
}

}  // namespace

bool AnswerExport(QkModalRun* run, int* answer) {
  std::string kind = run && run->kind ? run->kind : "";
  auto* dialog = kind == "dialog" && run->dialog ? dynamic_cast<CQkExportGraphDialog*>(static_cast<QDialog*>(run->dialog))
                                                 : nullptr;
  if (!dialog) return false;
  if (g_exportAnswers.empty()) {
    *answer = Play::NextAnswer() == 1 && dialog->PressOk() ? 1 : 0;
    return true;
  }
  std::vector<ExportStep> steps = g_exportAnswers.front();
  g_exportAnswers.pop_front();
  for (const ExportStep& step : steps) {
    if (step.kind == ExportStep::kName) dialog->TypeName(step.text);
    if (step.kind == ExportStep::kType) dialog->ChooseType(step.number);
    if (step.kind == ExportStep::kGrab) {
      dialog->adjustSize();
      if (!dialog->grab().save(QString::fromStdString(step.text), "PNG"))
        std::printf("grab: cannot write %s\n", step.text.c_str());
    }
  }
  std::printf("exportdlg: %s\n", dialog->GetName().c_str());
  std::fflush(stdout);
  *answer = dialog->PressOk() ? 1 : 0;
  return true;
}

void Play::EndExport() {
  QkFreeFullScreen();
  g_exportAnswers.clear();
  if (!g_started) return;
  UtlSetProgressHook(g_previousProgress);
  CmdSetExportNoticeHook(g_previousNotice);
  QkSetFullScreenClock(nullptr);
  g_started = false;
}

bool Play::RunExport(const std::vector<std::string>& t) {
  Start();
  const std::string& op = t[0];
  if (op == "answer" && t.size() >= 2 && t[1] == "export") {
    std::vector<ExportStep> steps;
    for (size_t i = 2; i < t.size(); i += 2) {
      if (i + 1 >= t.size()) Fail("missing argument after " + t[i]);
      if (t[i] == "name") steps.push_back({ExportStep::kName, t[i + 1]});
      else if (t[i] == "type") steps.push_back({ExportStep::kType, "", static_cast<int>(Whole(t[i + 1], 1, 21))});
      else if (t[i] == "grab") steps.push_back({ExportStep::kGrab, t[i + 1]});
      else if (t[i] == "status") g_statusGrab = t[i + 1];
      else Fail("name, type, grab or status expected: " + t[i]);
    }
    g_exportAnswers.push_back(steps);
  } else if (op == "fullscreen") {
    Need(t, 2);
    long delay = Whole(t[1], -2147483647L - 1, 2147483647L);
    std::printf("fullscreen: %d\n", QkShowFullScreen(static_cast<int32_t>(delay), controller_));
  } else if (op == "clock") {
    Need(t, 2);
    if (t[1].size() < 2 || t[1][0] != '+') Fail("+MS expected: " + t[1]);
    long step = Whole(t[1].substr(1), 0, 86400000L);
    // Whole periods tick the running timer; a rest only moves the clock.
    for (; step >= 500; step -= 500) {
      g_now += 500;
      if (QkIsFullScreenTimerOn()) SendMessage(QkGetFullScreenWindow(), WM_TIMER, 3, 0);
    }
    g_now += static_cast<uint32_t>(step);
  } else if (op == "dump" && t.size() == 2 && t[1] == "fullscreen") {
    std::printf("fullscreen: %s timer %s\n", QkGetFullScreenWindow() ? "open" : "closed",
                QkIsFullScreenTimerOn() ? "on" : "off");
  } else if (op == "key" && t.size() == 2 && t[1] == "f2") {
    // As the shortcut map would: the window's action of that key.
    QAction* found = nullptr;
    if (main_)
      for (QAction* action : main_->actions())
        if (action->shortcut() == QKeySequence(Qt::Key_F2)) found = action;
    if (!found) Fail("no F2 shortcut");
    found->trigger();
  } else {
    return false;
  }
  return true;
}

}  // namespace sheetplay
