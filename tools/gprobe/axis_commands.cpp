// gprobe's lines of the axis, label and title drawing:
//
//   paint PATH                 the object's drawer paints (no surface)
//   draw PATH                  the drawer renders its contents, then paints
//   bounds PATH                its rectangle "X0 Y0 X1 Y1", or "none"
//   secondbounds PATH          the opposite line's rectangle, or "none"
//   hit PATH X Y               "hit" when the drawer takes the point, else "none"
//   title PATH TEXT            the title's text
//   resolve PATH               the title's text as shown, "(false)" for none
//   defpos PATH L T            the title's default place for L by T, or "(false)"
//   coldesc SHEET COL TEXT     a column's description
//   curds SHEET                the current data sheet
//
// Each object keeps one drawer, made on first use, whose host is the
// probe's controller.
#include "axis_commands.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include <QGuiApplication>

#include <unistd.h>

#include "axis_drawing.h"
#include "plugin_commands.h"
#include "probe_words.h"
#include "qkdsys.h"

namespace {

using namespace probe;

std::map<CQkGraphObject*, CQkCmdItem*>& Drawers() {
  static std::map<CQkGraphObject*, CQkCmdItem*> drawers;
  return drawers;
}

CQkGraphObject* ObjectAt(const GraphObjectFinder& find, const std::string& path) {
  auto* object = dynamic_cast<CQkGraphObject*>(find(path));
  if (!object) throw Bad{"not a graph object: " + path};
  return object;
}

CQkDrawer* DrawerAt(const GraphObjectFinder& find, const std::string& path) {
  auto* drawer = dynamic_cast<CQkDrawer*>(ProbeDrawerOf(ObjectAt(find, path)));
  if (!drawer) throw Bad{"no drawer: " + path};
  return drawer;
}

CQkTitleBase* TitleAt(const GraphObjectFinder& find, const std::string& path) {
  auto* title = dynamic_cast<CQkTitleBase*>(find(path));
  if (!title) throw Bad{"not a title: " + path};
  return title;
}

void Rect(int got, const QkRect& r) {
  Print(got ? std::to_string(r.x0) + " " + std::to_string(r.y0) + " " + std::to_string(r.x1) + " " +
                  std::to_string(r.y1)
            : "none");
}

int SecondBounds(CQkDrawer* drawer, QkRect* r) {
  if (auto* axis = dynamic_cast<CQkAxis2DDrawer*>(drawer)) return axis->GetSecondBounds(r);
  if (auto* label = dynamic_cast<CQkAxis2DLabelDrawer*>(drawer)) return label->GetSecondBounds(r);
  return 0;
}

int g_currentSheet = 0;
std::unique_ptr<QGuiApplication> g_application;
std::string g_runtimeDirectory;

// The words after the first two as one text, without the quotes around it.
std::string TextFrom(const std::vector<std::string>& w, size_t first) {
  std::string text;
  for (size_t i = first; i < w.size(); ++i) text += (i > first ? " " : "") + w[i];
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

CQkCmdItem* ProbeDrawerOf(CQkGraphObject* object) {
  if (!object) return nullptr;
  auto it = Drawers().find(object);
  if (it != Drawers().end()) return it->second;
  CQkCmdItem* drawer = object->CreateDrawer(PluginProbeController());
  if (drawer) drawer->AddReference();
  Drawers()[object] = drawer;
  return drawer;
}

void EndAxisCommands() {
  for (auto& [object, drawer] : Drawers())
    if (drawer) drawer->ReleaseReference();
  Drawers().clear();
  g_application.reset();
  if (!g_runtimeDirectory.empty()) rmdir(g_runtimeDirectory.c_str());
  g_runtimeDirectory.clear();
}

void ProbeEnsureGuiApplication() {
  static int argc = 1;
  static char name[] = "gprobe";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance()) return;
  // The window system wants a private runtime directory; without one it
  // warns on standard error.
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    char pattern[] = "/tmp/gprobe-runtime-XXXXXX";
    if (mkdtemp(pattern)) {
      g_runtimeDirectory = pattern;
      setenv("XDG_RUNTIME_DIR", pattern, 1);
    }
  }
  g_application = std::make_unique<QGuiApplication>(argc, argv);
}

std::string RunAxisCommand(const std::vector<std::string>& w, const GraphObjectFinder& find, bool* handled) {
  *handled = true;
  const std::string& c = w[0];
  try {
    if (c == "paint" && w.size() == 2) return DrawerAt(find, w[1])->Paint(nullptr), "";
    if (c == "draw" && w.size() == 2) {
      CQkDrawer* drawer = DrawerAt(find, w[1]);
      drawer->Render();
      drawer->Paint(nullptr);
      return "";
    }
    if (c == "bounds" && w.size() == 2) {
      QkRect r{};
      return Rect(DrawerAt(find, w[1])->GetBounds(&r), r), "";
    }
    if (c == "secondbounds" && w.size() == 2) {
      QkRect r{};
      return Rect(SecondBounds(DrawerAt(find, w[1]), &r), r), "";
    }
    if (c == "hit" && w.size() == 4) {
      CQkDrawer* drawer = DrawerAt(find, w[1]);
      POINT p{static_cast<int16_t>(Whole(w[2], -32767, 32767)), static_cast<int16_t>(Whole(w[3], -32767, 32767))};
      return Print(drawer->HitTest(&p) ? "hit" : "none"), "";
    }
    if (c == "title" && w.size() >= 3) return TitleAt(find, w[1])->SetText(TextFrom(w, 2)), "";
    if (c == "resolve" && w.size() == 2) {
      CQkTitleBase* title = TitleAt(find, w[1]);
      CString shown;
      return Print(title->ResolveText(&shown, title->GetText(), 1) ? std::string(shown) : "(false)"), "";
    }
    if (c == "defpos" && w.size() == 4) {
      CQkTitleBase* title = TitleAt(find, w[1]);
      float x = 0, y = 0;
      int got = title->GetDefaultPosition(static_cast<float>(Real(w[2])), static_cast<float>(Real(w[3])), &x, &y);
      return Print(got ? G(x) + " " + G(y) : "(false)"), "";
    }
    if (c == "coldesc" && w.size() >= 4) {
      int sheet = CmdFindDataSheet(w[1].c_str());
      if (sheet <= 0) throw Bad{"no data sheet " + w[1]};
      int column = static_cast<int>(Whole(w[2], 1, 32767));
      if (DsSetColumnDescription(sheet, column, TextFrom(w, 3).c_str()) != 0) throw Bad{"no column " + w[2]};
      return "";
    }
    if (c == "curds" && w.size() == 2) {
      g_currentSheet = CmdFindDataSheet(w[1].c_str());
      if (g_currentSheet <= 0) throw Bad{"no data sheet " + w[1]};
      CmdEngineHooks hooks = CmdGetEngineHooks();
      hooks.fetchCurrentDataSheet = [] { return g_currentSheet; };
      CmdSetEngineHooks(hooks);
      return "";
    }
  } catch (const Bad& bad) {
    return bad.text;
  }
  *handled = false;
  return "";
}
