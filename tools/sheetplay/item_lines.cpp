// sheetplay --editor lines of the container items:
//   answer object FILE [link]   fills and accepts the next Insert Object dialog
//   item NAME                   "item: static|linked|package CX CY" (HIMETRIC)
//   itemrect NAME               "itemrect: L T R B" (device, normalised)
//   verb NAME                   the item's primary verb, as a double click runs it
//   filecopy SRC DST            DST's bytes become SRC's (written in place)
// With --trace a package's launch prints "launch PROGRAM ARGS"; the probe
// never runs it.
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>

#include <QDialog>

#include "play.h"
#include "qkframe.h"
#include "qkitem.h"

namespace sheetplay {
namespace {

struct ObjectAnswer {
  std::string path;
  bool link = false;
};
std::deque<ObjectAnswer> g_objectAnswers;
bool g_traceLaunch = false;

int RecordLaunch(const std::string& program, const std::vector<std::string>& arguments) {
  if (g_traceLaunch) {
    std::string line = "launch " + program;
    for (const std::string& a : arguments) line += " " + a;
    std::printf("%s\n", line.c_str());
  }
  return 1;
}

CQkCmdObject* Named(CQkCmdObject* root, const std::string& name) {
  for (int i = 0; root && i < root->GetChildCount(); ++i) {
    CQkCmdObject* child = root->GetChild(i);
    if (child->GetObjectName() == name) return child;
    if (CQkCmdObject* found = Named(child, name)) return found;
  }
  return nullptr;
}

const char* KindName(QkItemKind kind) {
  switch (kind) {
    case QkItemKind::kStatic: return "static";
    case QkItemKind::kLinked: return "linked";
    case QkItemKind::kPackage: return "package";
    default: return "empty";
  }
}

}  // namespace

bool Play::AnswerItemDialog(QkModalRun* run, int* answer) {
  if (!run || !run->dialog || !run->caption || std::string(run->caption) != "Insert Object") return false;
  if (g_objectAnswers.empty()) return false;
  ObjectAnswer next = g_objectAnswers.front();
  g_objectAnswers.pop_front();
  *answer = QkFillInsertObject(run->dialog, next.path.c_str(), next.link ? 1 : 0) ? QDialog::Accepted
                                                                                  : QDialog::Rejected;
  return true;
}

bool Play::RunItemLines(const std::vector<std::string>& t) {
  g_traceLaunch = options_.trace;
  QkSetLaunchHook(RecordLaunch);
  const std::string& op = t[0];
  if (op == "answer" && t.size() >= 2 && t[1] == "object") {
    if (t.size() < 3 || t.size() > 4 || (t.size() == 4 && t[3] != "link")) Fail("answer object FILE [link] expected");
    g_objectAnswers.push_back({t[2], t.size() == 4});
    return true;
  }
  if (op == "filecopy") {
    Need(t, 3);
    std::ifstream in(t[1], std::ios::binary);
    if (!in) Fail("cannot read " + t[1]);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::ofstream out(t[2], std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
      Fail("cannot write " + t[2]);
    return true;
  }
  if (op != "item" && op != "itemrect" && op != "verb") return false;
  Need(t, 2);
  CQkCmdObject* object = sheet_ ? Named(sheet_->GetRoot(), t[1]) : nullptr;
  if (!object) Fail("no object " + t[1]);
  auto* shown = dynamic_cast<CQkGraphObject*>(object);
  auto* item = dynamic_cast<CQkCntrGraphItem*>(shown && shown->GetOverlayItem() ? shown->GetOverlayItem() : object);
  if (!item) Fail(t[1] + " shows no item");
  if (op == "item") {
    QkItemExtent extent = item->GetItemExtent();
    std::printf("item: %s %d %d\n", KindName(item->GetKind()), extent.cx, extent.cy);
  } else if (op == "itemrect") {
    if (!item->GetView()) item->SetView(view_);
    RECT rect{0, 0, 0, 0};
    item->OnGetItemPosition(&rect);
    std::printf("itemrect: %d %d %d %d\n", rect.left, rect.top, rect.right, rect.bottom);
  } else {
    item->ExecuteVerb(0, view_, nullptr);
  }
  return true;
}

}  // namespace sheetplay
