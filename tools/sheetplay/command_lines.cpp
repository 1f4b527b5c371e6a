// sheetplay --editor: objects made by type through the command library, and
// the view's menu commands with their update passes and dialogs.
//
// Objects: new TYPE NAME [in PARENT] [icon ID]; set NAME ID|KEYWORD TEXT;
// get NAME ID|KEYWORD; children NAME; default TYPE ID TEXT; nodefault TYPE
// ("sheet" names the toy sheet). Commands: update ID; route ID; bind; undo; undocount;
// formattext TEXT; lockkey caps|num|scroll 0|1; dump grid; dump resolution.
// Dialogs: fill ID|KEYWORD TEXT (an edit for the next properties dialog);
// answer apply; answer gallery ID [3d] [sheet NAME]; answer grab F.png (the
// next dialog's picture).
#include <QDialog>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "play.h"
#include "qkframe.h"
#include "qkged.h"
#include "qkgsys.h"

namespace sheetplay {

namespace {

// ---------------------------------------------------------------- the probe's types
// Without the graph plug-in: a graph, two axes and a plot of the bases.
const uint16_t kAxisIds[] = {1270, 1110, 1028};

// Created through the factory registered as Graph2D, so that new, default and the other object
// lines have a graph to work on. Clone and GetTypeDefinition are defined further down because the
// latter needs Types().
class ProbeGraph : public CQkGraphBase {
 public:
  CQkCmdObject* Clone() override;
  CQkTypeDefinition* GetTypeDefinition() const override;
  const char* GetKindName() override { return GetObjectName().empty() ? "Graph2D" : GetObjectName().c_str(); }
};

// Kind is 0 for the X axis and 1 for the Y axis. Each value makes a C++ type of its own, so that
// the two GetTypeDefinition specializations below can return different definitions.
template <int Kind>
class ProbeAxis : public CQkAxisBase {
 public:
  ProbeAxis() : store_(kAxisIds) {}
  int GetAxisKind() const override { return Kind; }
  // The axis's own store is asked first. A negative result means the store did not take the
  // record, which then goes to the base; zero or more is the final result.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override {
    int mine = store_.Exchange(record, get);
    return mine >= 0 ? mine : CQkAxisBase::ExchangeAttribute(record, context, get);
  }
  CQkCmdObject* Clone() override {
    auto* copy = new ProbeAxis;
    copy->CopyBase(*this);
    copy->CopyAxisBase(*this);
    // The base copies know nothing of store_, so it is copied here. Without this line an axis that
    // new clones from a default object would lose the attributes held in the store.
    copy->store_.CopyFrom(store_);
    return copy;
  }
  CQkTypeDefinition* GetTypeDefinition() const override;

 private:
  CQkAttributeStore store_;
};

// A plot whose one value of its own is an icon id. The id comes from the icon argument of new
// through SetIcon, or from a handler through Notify.
class ProbePlot : public CQkPlotBase {
 public:
  CQkCmdObject* Clone() override {
    auto* copy = new ProbePlot;
    copy->CopyBase(*this);
    copy->icon_ = icon_;
    return copy;
  }
  CQkTypeDefinition* GetTypeDefinition() const override;
  uint16_t GetIconId(int16_t) override { return icon_; }
  // The test extension's handlers name their command id through this.
  void Notify(int32_t code, void* argument) override {
    // The argument is read as a pointer to a 16-bit id. A null argument and other codes are
    // ignored, and nothing is passed on to the base.
    if (code == 0x1C0 && argument) icon_ = *static_cast<uint16_t*>(argument);
  }
  void SetIcon(uint16_t icon) { icon_ = icon; }

 private:
  uint16_t icon_ = 0;
};

const uint16_t kGraphParams[] = {1166, 1167, 1341, 1014, 0};
// The same three ids as kAxisIds, which the axis's store is built from, so a change to one list
// has to be made in the other.
const uint16_t kAxisParams[] = {1270, 1110, 1028, 0};
const uint16_t kNoParams[] = {0};
// The counts include the closing 0: four ids and the 0 make 5 here, three and the 0 make 4 for an
// axis, and the plot's empty list still counts 1.
const QKPARAMLIST kGraphList = {5, kGraphParams};
const QKPARAMLIST kAxisList = {4, kAxisParams};
const QKPARAMLIST kPlotList = {1, kNoParams};

// Owns the definitions. CmdListType is given plain pointers to them, so they have to live as long
// as the type list is in use.
struct ProbeTypes {
  std::unique_ptr<CQkTypeDefinition> graph, xAxis, yAxis, plot;
};
// Kept past exit, as the command library's tables would go first.
ProbeTypes& Types() {
  static ProbeTypes* types = new ProbeTypes;
  return *types;
}

CQkCmdObject* ProbeGraph::Clone() {
  auto* copy = new ProbeGraph;
  copy->CopyBase(*this);
  copy->CopyGraphBase(*this);
  return copy;
}
// Null until RegisterProbeTypes has filled Types().
CQkTypeDefinition* ProbeGraph::GetTypeDefinition() const { return Types().graph.get(); }
template <>
CQkTypeDefinition* ProbeAxis<0>::GetTypeDefinition() const {
  return Types().xAxis.get();
}
template <>
CQkTypeDefinition* ProbeAxis<1>::GetTypeDefinition() const {
  return Types().yAxis.get();
}
CQkTypeDefinition* ProbePlot::GetTypeDefinition() const { return Types().plot.get(); }

// Gives a plain function for each type, whose address can serve as a QkObjectFactory.
template <class T>
CQkCmdObject* Make() {
  return new T;
}

void RegisterProbeTypes() {
  ProbeTypes& t = Types();
  // A second start finds the graph definition in place and registers nothing twice. If a Graph2D
  // type is already listed, none of the four probe types is added.
  if (t.graph || CmdGetTypeId("Graph2D") >= 0) return;
  auto list = [](const char* name, const char* command, const QKPARAMLIST* params, QkObjectFactory factory) {
    auto type = std::make_unique<CQkTypeDefinition>(name, command, params, nullptr, 0, factory, 0, CmdRunSetCommand, 1);
    // The list gets the raw pointer before ownership moves to Types(). Moving the unique_ptr
    // leaves the definition at the same address, so the listed pointer stays good.
    CmdListType(type.get());
    return type;
  };
  t.graph = list("Graph2D", "SetProbeGraph2D", &kGraphList, Make<ProbeGraph>);
  t.xAxis = list("Axis2dX", "SetProbeAxis2dX", &kAxisList, Make<ProbeAxis<0>>);
  t.yAxis = list("Axis2dY", "SetProbeAxis2dY", &kAxisList, Make<ProbeAxis<1>>);
  t.plot = list("TestPlot", "SetProbeTestPlot", &kPlotList, Make<ProbePlot>);
}

// ---------------------------------------------------------------- dialogs and traces

struct Fill {
  uint16_t id;
  std::string text;
};
// Filled by the fill lines and emptied by the next properties dialog, which takes the whole queue.
std::deque<Fill> g_fills;
struct GalleryAnswer {
  uint16_t id;
  bool is3d;
  std::string sheet;
  // Tells a missing sheet argument from a name, so that QkChooseGalleryEntry gets a null pointer
  // and not an empty string when no sheet was given.
  bool hasSheet;
};
std::deque<GalleryAnswer> g_galleryAnswers;
// Travels in the same queue as the plain answers. A properties dialog turns it into result 2,
// while a gallery treats it like any other value that is not 1.
constexpr int kApplyAnswer = 100;
std::string g_grab;  // where the next dialog's picture goes

// Serves one dialog for each path. Without a path or a dialog it does nothing, and the path is
// kept for a later one. Once a picture has been tried the path is cleared, even if the file could
// not be written.
void GrabDialog(QkModalRun* run) {
  if (g_grab.empty() || !run->dialog) return;
  auto* dialog = static_cast<QDialog*>(run->dialog);
  // Sizes the dialog to its contents first, since grab renders it at its current size.
  dialog->adjustSize();
  if (!dialog->grab().save(QString::fromStdString(g_grab), "PNG")) std::printf("grab: cannot write %s\n", g_grab.c_str());
  g_grab.clear();
}
bool g_trace = false;

void PrintTraceLine(const std::string& line) {
  if (g_trace) std::printf("%s\n", line.c_str());
}

// In the order caps, num, scroll. The lockkey line writes by the same indexes that LockKey reads.
int16_t g_lockKeys[3] = {0, 0, 0};
int16_t LockKey(int key) {
  return key == VK_CAPITAL ? g_lockKeys[0] : key == VK_NUMLOCK ? g_lockKeys[1] : key == VK_SCROLL ? g_lockKeys[2] : 0;
}

// The first character decides: a leading digit means a numeric id, anything else a keyword. Both
// ways the id must be a known attribute, and the code after Fail relies on Fail not returning.
uint16_t AttributeId(const std::string& t) {
  if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) {
    auto id = static_cast<uint16_t>(Whole(t, 0, 65535));
    if (!CmdFindAttribute(id)) Fail("unknown attribute: " + t);
    return id;
  }
  const CmdAttributeRow* row = CmdFindAttributeByKeyword(t);
  if (!row) Fail("unknown attribute: " + t);
  return row->id;
}

// The rest of the line from the token on, without surrounding braces.
std::string Rest(const std::vector<std::string>& t, size_t from) {
  std::string text;
  for (size_t i = from; i < t.size(); ++i) text += (i > from ? " " : "") + t[i];
  // The size test comes first because front and back need a non-empty text. Only one outer pair
  // goes: "{a b}" gives "a b", "{}" gives an empty text, and "{a} {b}" gives "a} {b".
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
  return text;
}

// Writes a tab as a visible \t, so that a menu text holding one can be read in the update line's
// output.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\t' ? std::string("\\t") : std::string(1, c);
  return out;
}

// A persistent item per id, so that an update that leaves it unchanged
// shows the last pass's state; a routed command starts enabled.
class ProbeItem : public CQkCmdUI {
 public:
  using CQkCmdUI::CQkCmdUI;
};
std::map<uint16_t, std::unique_ptr<ProbeItem>> g_items;

// An object the commands made: the first of the name below the root.
CQkCmdObject* FindNamed(CQkCmdObject* root, const std::string& name) {
  // Goes depth first: a child is compared before its own descendants, and those before the next
  // sibling. The root itself is not compared, and a null root finds nothing.
  for (int i = 0; root && i < root->GetChildCount(); ++i) {
    CQkCmdObject* child = root->GetChild(i);
    if (child->GetObjectName() == name) return child;
    if (CQkCmdObject* found = FindNamed(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

// The item and export dialogs get the first try, and a nonzero answer from either ends the search.
// The rest is chosen by kind; a message box prints its text and then takes the next plain answer
// at the end, as an unknown kind does.
int Play::AnswerDialog(QkModalRun* run) {
  if (int answered = 0; AnswerItemDialog(run, &answered)) return answered;
  if (int answer = 0; AnswerExport(run, &answer)) return answer;
  std::string kind = run && run->kind ? run->kind : "";
  if (kind == "message") std::printf("box: %s\n", run->text ? run->text : "");
  if (kind == "print") return AnswerPrint(run);
  if (kind == "picture") {
    int answer = AnswerPicture(run);
    // Grabbed after AnswerPicture, so the picture shows the dialog as filled in. The gallery and
    // properties dialogs below are grabbed before their answers are put in.
    GrabDialog(run);
    return answer;
  }
  if (kind == "gallery" || kind == "properties") GrabDialog(run);
  if (kind == "gallery") {
    // With no gallery answer queued, the next plain answer decides: 1 accepts, anything else gives
    // 0.
    if (g_galleryAnswers.empty()) return Play::NextAnswer() == 1 ? 1 : 0;
    GalleryAnswer answer = g_galleryAnswers.front();
    g_galleryAnswers.pop_front();
    if (!QkChooseGalleryEntry(run->dialog, answer.id, answer.is3d, answer.hasSheet ? answer.sheet.c_str() : nullptr))
      return 0;
    return 1;
  }
  if (kind == "properties") {
    // All queued fills go into this one dialog, in order, so fills meant for a later dialog must
    // be given after this one has run. A refused field is reported and the others still go in.
    while (!g_fills.empty()) {
      Fill fill = g_fills.front();
      g_fills.pop_front();
      if (!QkFillPropertiesField(run->dialog, fill.id, fill.text.c_str()))
        std::printf("fill: %u refused\n", static_cast<unsigned>(fill.id));
    }
    int answer = Play::NextAnswer();
    return answer == kApplyAnswer ? 2 : answer == 1 ? 1 : 0;
  }
  return Play::NextAnswer();
}

// Installs process-wide hooks that EndCommands takes out again, so the two calls belong in pairs.
// The trace hook is set with or without --trace; g_trace decides whether its lines are printed.
void Play::StartCommands() {
  g_trace = options_.trace;
  RegisterProbeTypes();
  GsysRegisterAnnotationTypes();
  QkInstallEditorDialogs();
  QkRegisterContainerItemClass();
  QkSetCommandTraceHook(PrintTraceLine);
  WinSetKeyStateHook(LockKey);
}

// Items and unused answers are dropped here, so that the next play does not start with enabled
// states, fills or gallery choices left from this one.
void Play::EndCommands() {
  GsysUnregisterAnnotationTypes();
  g_items.clear();
  g_fills.clear();
  g_galleryAnswers.clear();
  QkSetCommandTraceHook(nullptr);
  WinSetKeyStateHook(nullptr);
}

// Returns false for a line it does not know, so that the caller can offer it elsewhere; answer
// picture, which RunDrops takes, ends that way. The line must have at least one token.
bool Play::RunCommands(const std::vector<std::string>& t) {
  const std::string& op = t[0];
  // Objects made by new win over objects of the same name that commands made, as the tree is
  // searched only after objects_. The result is not null, since an unknown name fails.
  auto target = [&](const std::string& name) -> CQkCmdObject* {
    if (name == "sheet") return sheet_;
    if (objects_.count(name)) return Object(name);
    CQkCmdObject* found = FindNamed(sheet_, name);
    if (!found) Fail("unknown object: " + name);
    return found;
  };
  if (op == "new") {
    if (t.size() < 3) Fail("new TYPE NAME [in PARENT] [icon ID] expected");
    CQkGraphObject* parent = nullptr;
    uint16_t icon = 0;
    // The options are read in pairs, so a leftover word without its value fails before anything is
    // made.
    for (size_t i = 3; i < t.size(); i += 2) {
      if (i + 1 >= t.size()) Fail("missing argument");
      if (t[i] == "in") parent = Object(t[i + 1]);
      else if (t[i] == "icon") icon = static_cast<uint16_t>(Whole(t[i + 1], 0, 65535));
      else Fail("in or icon expected: " + t[i]);
    }
    if (objects_.count(t[2])) Fail("name taken: " + t[2]);
    int32_t type = CmdGetTypeId(t[1].c_str());
    CQkTypeDefinition* definition = CmdGetTypeDefinition(type);
    if (!definition || !definition->GetFactory()) Fail("unknown type: " + t[1]);
    CQkCmdObject* made = nullptr;
    // Cloning the type's default object carries the values set by default lines into the new one.
    // With no such object, or a Clone that returns null, the factory makes it.
    if (CQkCmdObject* model = CmdGetDefaultObject(type, 0)) {
      made = model->Clone();
    }
    if (!made) made = definition->GetFactory()();
    auto* object = dynamic_cast<CQkGraphObject*>(made);
    if (!object) Fail("not a graph object: " + t[1]);
    // Holds a reference of its own while the object is named and added, until objects_ takes one.
    UtlRef<CQkGraphObject> hold(object);
    object->SetObjectName(t[2]);
    // Runs even without an icon argument, so 0 then replaces an icon copied from the default
    // object. For other types the icon is ignored.
    if (auto* plot = dynamic_cast<ProbePlot*>(object)) plot->SetIcon(icon);
    sheet_->AddObject(object, parent);
    objects_[t[2]] = UtlRef<CQkGraphObject>(object);
  } else if (op == "set" && t.size() >= 4) {
    CQkCmdObject* object = target(t[1]);
    std::unique_ptr<CQkAttrValue> record(CmdNewAttrValue(AttributeId(t[2])));
    // The text is read before the change begins, so an illegal value leaves the object untouched
    // and no change open.
    if (!record || !record->ReadText(Rest(t, 3))) Fail("illegal value: " + Rest(t, 3));
    CmdBeginChange(object, 0);
    int took = record->Apply(object, nullptr);
    // Closes the change before the result is tested. Failing first would leave the change begun
    // above without its end.
    CmdEndChange(object, 0);
    if (!took) Fail(t[1] + " has no attribute " + t[2]);
    if (auto* graphObject = dynamic_cast<CQkGraphObject*>(object)) sheet_->ReportChange(graphObject);
  } else if (op == "get") {
    Need(t, 3);
    std::unique_ptr<CQkAttrValue> record(CmdNewAttrValue(AttributeId(t[2])));
    if (!record || !record->Fill(target(t[1]))) Fail(t[1] + " has no attribute " + t[2]);
    std::printf("get: %s\n", record->WriteText().c_str());
  } else if (op == "children") {
    Need(t, 2);
    CQkCmdObject* object = target(t[1]);
    std::string names;
    // Lists direct children, not deeper ones. The leading spaces make "children: a b", and " -"
    // stands for none.
    for (int i = 0; i < object->GetChildCount(); ++i) names += " " + object->GetChild(i)->GetObjectName();
    std::printf("children:%s\n", names.empty() ? " -" : names.c_str());
  } else if (op == "default") {
    if (t.size() < 4) Fail("default TYPE ID TEXT expected");
    int32_t type = CmdGetTypeId(t[1].c_str());
    CQkCmdObject* model = type >= 0 ? CmdGetDefaultObject(type, 1) : nullptr;
    if (!model) Fail("no default object of " + t[1]);
    UtlRef<CQkCmdObject> hold(model);
    std::unique_ptr<CQkAttrValue> record(CmdNewAttrValue(AttributeId(t[2])));
    // The value is exchanged straight into the default object, without the begin and end of a
    // change that set uses.
    if (!record || !record->ReadText(Rest(t, 3)) || !model->ExchangeAttribute(record.get(), nullptr, 0))
      Fail("illegal default: " + Rest(t, 3));
  } else if (op == "nodefault") {
    Need(t, 2);
    if (!CmdDropDefaultObject(CmdGetTypeId(t[1].c_str()))) Fail("no default object of " + t[1]);
  } else if (op == "update") {
    Need(t, 2);
    auto id = static_cast<uint16_t>(Whole(t[1], 0, 65535));
    // The index makes an empty slot on first use. Only then is the route searched and the enabled
    // state set; later updates start from what the item last held.
    auto& item = g_items[id];
    if (!item) {
      item = std::make_unique<ProbeItem>(id);
      bool routed = false;
      for (CQkCmdTarget* route : CmdGetCommandRoute()) routed |= CmdFindRouteHandler(route, id, 0) != nullptr;
      item->Enable(routed);
    }
    CmdUpdateCommandUI(item.get());
    // A dash stands for a check or text that was not set: "update: 120 on - -" is an enabled item
    // with neither.
    std::string check = item->HasCheck() ? std::to_string(item->GetCheck()) : "-";
    std::string text = item->HasText() ? "\"" + Escaped(item->GetText()) + "\"" : "-";
    std::printf("update: %u %s %s %s\n", static_cast<unsigned>(id), item->IsEnabled() ? "on" : "off", check.c_str(),
                text.c_str());
  } else if (op == "route") {
    // As a menu sends it: through the framework's route, not the view's window.
    Need(t, 2);
    CmdRouteCommand(static_cast<uint16_t>(Whole(t[1], 0, 65535)));
  } else if (op == "undo") {
    Need(t, 1);
    std::printf("undo: %d\n", CmdUndo(sheet_->GetRoot()));
  } else if (op == "undocount") {
    Need(t, 1);
    std::printf("undocount: %d\n", CmdGetUndoCount(sheet_->GetRoot()));
  } else if (op == "formattext") {
    if (t.size() < 2) Fail("missing argument");
    CmdSetFormatText(Rest(t, 1).c_str());
  } else if (op == "lockkey") {
    Need(t, 3);
    int which = t[1] == "caps" ? 0 : t[1] == "num" ? 1 : t[1] == "scroll" ? 2 : -1;
    if (which < 0) Fail("caps, num or scroll expected: " + t[1]);
    g_lockKeys[which] = static_cast<int16_t>(Switch(t[2]));
  } else if (op == "dump" && t.size() == 2 && t[1] == "grid") {
    SIZE steps = view_->GetGridSteps();
    std::printf("grid: %ld %ld snap %d\n", static_cast<long>(steps.cx), static_cast<long>(steps.cy),
                view_->GetSnapToGrid() ? 1 : 0);
  } else if (op == "dump" && t.size() == 2 && t[1] == "resolution") {
    std::printf("resolution: %d\n", controller_->displayResolution);
  } else if (op == "fill") {
    if (t.size() < 3) Fail("fill ID|KEYWORD TEXT expected");
    // The attribute is looked up now, so a wrong id or keyword fails at the fill line and not
    // later inside the dialog.
    g_fills.push_back({AttributeId(t[1]), Rest(t, 2)});
  } else if (op == "answer" && t.size() >= 2 && t[1] == "grab") {
    Need(t, 3);
    // Holds one path; a second grab line before the next dialog replaces it.
    g_grab = t[2];
  } else if (op == "answer" && t.size() >= 2 && t[1] == "apply") {
    Need(t, 2);
    answers_.push_back(kApplyAnswer);
  } else if (op == "answer" && t.size() >= 3 && t[1] == "gallery") {
    GalleryAnswer answer{static_cast<uint16_t>(Whole(t[2], 0, 65535)), false, "", false};
    for (size_t i = 3; i < t.size(); ++i) {
      if (t[i] == "3d") {
        answer.is3d = true;
      } else if (t[i] == "sheet" && i + 1 < t.size()) {
        // Takes the next token as the name whatever it is, so "sheet 3d" means a sheet called 3d
        // and leaves is3d false.
        answer.sheet = t[++i];
        answer.hasSheet = true;
      } else {
        Fail("3d or sheet NAME expected: " + t[i]);
      }
    }
    g_galleryAnswers.push_back(answer);
  } else {
    return false;
  }
  return true;
}

}  // namespace sheetplay
