// gprobe's lines of the 2D-graph plug-in:
//
//   bindings                     the command ids bound, in the order their
//                                handlers were made
//   gallery ID [NAME in PATH]    the bound handler's object: its type name,
//                                or "null"; with NAME it is inserted into PATH
//   tree PATH                    the objects below PATH depth first, "NAME TYPE
//                                ROLE", two blanks a level
//   raw PATH ID                  the attribute's value as numbers: floats
//                                "%.6g", graph values "CODE VALUE", points "X Y"
//   info PATH                    "icon: I0 I1" (flag 0 and 1), "flags: 0x%08x",
//                                "kind: K", "category: C", "parents: T ..."
//   delete PATH                  takes the object out as one undo step
//   state NAME                   a field of the graphics state ("%.6g")
//   redraws [reset]              the redraws asked of the root's controller
//                                since the last "redraws"
#include "plugin_commands.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "qkgc.h"
#include "qkgsys.h"
#include "qkview.h"

#ifndef QUVA_QKGR2_LIBRARY
#error "the plug-in's path is given by the build"
#endif

namespace {

// Thrown by the helpers below for a bad argument or a failed step; LoadPlugin and RunPluginCommand
// catch it and return its text.
struct Bad {
  std::string text;
};

using StartEntry = int (*)();
using BindEntry = int (*)(CQkExtensionRegistry*);

// Counts the redraws asked of it; its view maps 1:1 and draws nowhere.
class ProbeController : public CQkSheetController {
 public:
  // The controller holds one reference on the converter for its whole life and gives it back in
  // the destructor, so GetConverter stays valid as long as the controller does.
  ProbeController() : converter_(new CQkCoordConverter) { converter_->AddReference(); }
  ~ProbeController() override { converter_->ReleaseReference(); }
  // Both kinds of request raise the same counter, and the comma expression then answers 1 whatever
  // the count is.
  int OnObjectChanged(CQkGraphObject*) override { return ++redraws_, 1; }
  int QueueObjectRedraw(CQkGraphObject*) override { return ++redraws_, 1; }
  CQkDrawingSurface* GetSheetSurface() override { return nullptr; }
  void SetPassSurface(CQkDrawingSurface*) override {}
  CQkConverter* GetConverter() override { return converter_; }
  void SetConverter(CQkConverter*) override {}
  void SetSnapGrid(const SIZE*) override {}
  void SnapPoint(POINT*) override {}
  CQkCmdItem* GetSelectedAncestor(CQkCmdItem* entry) override { return entry; }
  int DeleteSelection() override { return 0; }

  // Reads and zeroes the counter in one step, so each redraw is reported once.
  int TakeRedraws() { return std::exchange(redraws_, 0); }

 private:
  CQkCoordConverter* converter_;
  int redraws_ = 0;
};

// The state shared by loading, binding and the command lines. LoadPlugin fills it, Bind adds the
// registry and the order, and EndPlugin releases the registry and the controller but keeps the
// library handle.
struct Plugin {
  void* library = nullptr;
  bool started = false;
  CQkExtensionRegistry* registry = nullptr;
  std::vector<uint16_t> boundOrder;  // the command ids, as their handlers were made
  ProbeController* controller = nullptr;
  std::vector<InfoLines> infoLines;
};

// The one instance, built on first use and kept until the program exits.
Plugin& P() {
  static Plugin plugin;
  return plugin;
}

// Gives the address of one of the plug-in's own entry points, or null when the library is not
// open, the name is not found, or the name was found in another library.
void* Entry(const char* name) {
  if (!P().library) return nullptr;
  void* entry = dlsym(P().library, name);
  if (!entry) return nullptr;
  // dlsym also searches the library's dependencies, and the editor library
  // exports some of the same names: the entry must be the plug-in's own.
  link_map* mine = nullptr;
  // dladdr1 gives the link map of the object that holds the address; comparing it with the
  // handle's own link map tells the plug-in's symbol from a dependency's symbol of the same name.
  link_map* found = nullptr;
  Dl_info info;
  if (dlinfo(P().library, RTLD_DI_LINKMAP, &mine) != 0 ||
      !dladdr1(entry, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) || found != mine)
    return nullptr;
  return entry;
}

// The blocks the allocation hook gave while the handlers were made, in order.
std::vector<void*>* g_allocations = nullptr;
void* (*g_previousAlloc)(uint32_t) = nullptr;

// Takes the place of the task's allocation hook while Bind runs: it passes the request on to the
// hook it replaced and notes the block. Failed allocations are not noted, so the list holds only
// real addresses.
void* RecordingAlloc(uint32_t size) {
  void* block = g_previousAlloc ? g_previousAlloc(size) : UtlAlloc(size);
  if (block && g_allocations) g_allocations->push_back(block);
  return block;
}

// Binds the plug-in's handlers into a new registry and works out the order they were made in. The
// registry can only be asked by id, so the blocks recorded during the call, which are in order of
// creation, are matched by address with the handlers found afterwards.
void Bind() {
  auto bind = reinterpret_cast<BindEntry>(Entry("BINDGEDEXTENSIONS"));
  if (!bind) throw Bad{"the plug-in has no BINDGEDEXTENSIONS"};
  Plugin& p = P();
  p.registry = new CQkExtensionRegistry;
  p.registry->AddReference();
  std::vector<void*> blocks;
  QkTaskData* task = UtlGetTaskData();
  // The former hook must be saved before the recording one is set, since RecordingAlloc forwards
  // to it. It is put back right after the call, and g_allocations is cleared because it points to
  // a local vector.
  g_previousAlloc = task->pfnAlloc;
  g_allocations = &blocks;
  task->pfnAlloc = RecordingAlloc;
  bind(p.registry);
  task->pfnAlloc = g_previousAlloc;
  g_allocations = nullptr;
  std::map<void*, uint16_t> byBlock;
  // The counter is an int because a 16-bit one would wrap after 0xFFFF and never end the loop. The
  // lookup takes a signed id with the same bits: 40000 is passed as -25536 and stored again as
  // 40000. The cast to void* gives the start of the complete object, which is the address the
  // allocator returned, even if the CQkObject part lies further in.
  for (int id = 0; id <= 0xFFFF; ++id)
    if (CQkObject** entry = UtlLookupEntry(p.registry, static_cast<int16_t>(id)); entry && *entry)
      byBlock[dynamic_cast<void*>(*entry)] = static_cast<uint16_t>(id);
  // Blocks that are no handler, such as other memory taken during the call, are not in the map and
  // are passed over.
  for (void* block : blocks)
    if (auto it = byBlock.find(block); it != byBlock.end()) p.boundOrder.push_back(it->second);
  // Every handler found must have a recorded block, or the order would be incomplete: 12 handlers
  // with 11 matched blocks end here.
  if (p.boundOrder.size() != byBlock.size()) throw Bad{"a handler was not made through the allocation hook"};
}

// Six significant digits: 0.1 stored as a float prints as 0.1, and 1234567 prints as 1.23457e+06.
std::string Format(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// The whole text must be one number within the limits, both included. With 1 to 65535, "0", "12x",
// "+5" and the empty text all throw.
long Whole(const std::string& text, long low, long high) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    throw Bad{"not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + text};
  return value;
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

// Gives "-" for a null object, for one without a type definition and for an abstract type, so that
// a printed line keeps its number of words.
std::string TypeName(CQkCmdObject* object) {
  CQkTypeDefinition* type = object ? object->GetTypeDefinition() : nullptr;
  return type && !type->IsAbstract() ? type->GetTypeName() : "-";
}

// Prints a child before going down into it. The role is asked of the parent by index, because it
// belongs to the place and not to the child.
void Tree(CQkCmdObject* object, const std::string& indent) {
  for (int i = 0; i < object->GetChildCount(); ++i) {
    CQkCmdObject* child = object->GetChild(i);
    Print(indent + child->GetObjectName() + " " + TypeName(child) + " " + object->GetChildRole(i));
    Tree(child, indent + "  ");
  }
}

// The record takes its kind from the id, and Fill then reads the value from the object; when Fill
// fails, "none" is printed. Kinds without a case of their own are printed as the text the record
// writes.
void Raw(CQkCmdObject* object, uint16_t id) {
  CQkAttrValue record(id);
  if (!record.Fill(object)) return Print("none");
  switch (record.GetKind()) {
    case CQkAttrValue::kShort: return Print(std::to_string(record.Short()));
    case CQkAttrValue::kLong: return Print(std::to_string(record.Long()));
    case CQkAttrValue::kFloat: return Print(Format(record.Float()));
    case CQkAttrValue::kFloatCode:
      return Print(std::to_string(record.FloatCode().code) + " " + Format(record.FloatCode().value));
    case CQkAttrValue::kCountCode:
      return Print(std::to_string(record.CountCode().code) + " " + std::to_string(record.CountCode().count));
    case CQkAttrValue::kPoint: return Print(Format(record.Point().x) + " " + Format(record.Point().y));
    default: return Print(record.WriteText());
  }
}

void Info(CQkCmdObject* object) {
  auto* graphObject = dynamic_cast<CQkGraphObject*>(object);
  if (!graphObject) throw Bad{"not a graph object: " + object->GetPath()};
  Print("icon: " + std::to_string(graphObject->GetIconId(0)) + " " + std::to_string(graphObject->GetIconId(1)));
  char flags[32];
  std::snprintf(flags, sizeof flags, "flags: 0x%08x", static_cast<unsigned>(graphObject->GetObjectFlags()));
  Print(flags);
  Print(std::string("kind: ") + graphObject->GetKindName());
  Print(std::string("category: ") + graphObject->GetCategoryName());
  std::string parents = "parents:";
  // The array of names ends with a null pointer. A null array is allowed too and leaves "parents:"
  // alone on the line.
  if (const char* const* names = graphObject->GetAllowedParents())
    for (; *names; ++names) parents += std::string(" ") + *names;
  Print(parents);
  for (const InfoLines& lines : P().infoLines) lines(object);
}

// Looks the id up in the probe's registry and lets the handler make an object. A missing registry,
// as after a bare load, an id without an entry, or an entry that is no CQkExtensionHandler prints
// "null" and raises no error.
void Gallery(const std::vector<std::string>& w, const PluginObjectFinder& find) {
  auto id = static_cast<uint16_t>(Whole(w[1], 0, 65535));
  CQkGraphObject* made = nullptr;
  if (P().registry)
    if (CQkObject** entry = UtlLookupEntry(P().registry, static_cast<int16_t>(id)); entry && *entry)
      if (auto* handler = dynamic_cast<CQkExtensionHandler*>(*entry)) made = handler->CreateObject();
  UtlRef<CQkGraphObject> hold(made);
  Print(made ? TypeName(made) : "null");
  // The type name is already printed when the insertion is tried, so a failed insertion gives both
  // that line and the error text. When nothing was made, the name and path are ignored.
  if (w.size() == 5 && made && !CmdInsertObject(kCmdInsertPlot, made, find(w[4]), w[2].c_str(), -1))
    throw Bad{"cannot insert " + w[2]};
}

}  // namespace

std::string LoadPlugin(bool bare) {
  Plugin& p = P();
  // RTLD_NOW resolves the functions at once, so a missing symbol fails here and not in the middle
  // of a later command. RTLD_LOCAL keeps the plug-in's names out of the lookups of libraries
  // loaded afterwards.
  p.library = dlopen(QUVA_QKGR2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!p.library) {
    const char* error = dlerror();
    return std::string("cannot load the plug-in: ") + (error ? error : "unknown error");
  }
  p.controller = new ProbeController;
  p.controller->AddReference();
  if (bare) return "";
  try {
    auto init = reinterpret_cast<StartEntry>(Entry("INITQKEXTENSION"));
    if (!init) return "the plug-in has no INITQKEXTENSION";
    init();
    // Set before Bind, so that EndPlugin still calls the exit entry when binding throws.
    p.started = true;
    Bind();
  } catch (const Bad& bad) {
    return bad.text;
  }
  return "";
}

// The registry is released before the exit entry runs, while the plug-in is still started. The
// pointers are cleared as they are released and started is reset, so a second call releases
// nothing twice.
void EndPlugin() {
  Plugin& p = P();
  if (p.registry) std::exchange(p.registry, nullptr)->ReleaseReference();
  if (p.started)
    if (auto exit = reinterpret_cast<StartEntry>(Entry("EXITQKEXTENSION"))) exit();
  p.started = false;
  if (p.controller) std::exchange(p.controller, nullptr)->ReleaseReference();
  p.infoLines.clear();
}

// Null until LoadPlugin has opened the library, and null again after EndPlugin.
CQkSheetController* PluginProbeController() { return P().controller; }

void AddInfoLines(InfoLines lines) { P().infoLines.push_back(std::move(lines)); }

// Looks at the first word only; a wrong number of arguments is reported by RunPluginCommand.
bool IsPluginCommand(const std::string& word) {
  static const char* const kWords[] = {"bindings", "gallery", "tree", "raw", "info", "delete", "state", "redraws"};
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// Needs at least one word. Each branch tests the word count together with the command, so a known
// command with wrong arguments falls through to the last branch, which repeats the line in its
// message.
std::string RunPluginCommand(const std::vector<std::string>& w, const PluginObjectFinder& find, CQkCmdObject*) {
  try {
    const std::string& c = w[0];
    if (c == "bindings" && w.size() == 1) {
      std::string line;
      for (uint16_t id : P().boundOrder) line += (line.empty() ? "" : " ") + std::to_string(id);
      Print(line);
    } else if (c == "gallery" && (w.size() == 2 || (w.size() == 5 && w[3] == "in"))) {
      Gallery(w, find);
    } else if (c == "tree" && w.size() == 2) {
      Tree(find(w[1]), "");
    } else if (c == "raw" && w.size() == 3) {
      Raw(find(w[1]), static_cast<uint16_t>(Whole(w[2], 1, 65535)));
    } else if (c == "info" && w.size() == 2) {
      Info(find(w[1]));
    } else if (c == "delete" && w.size() == 2) {
      if (!CmdDeleteObject(find(w[1]))) throw Bad{"cannot delete " + w[1]};
    } else if (c == "state" && w.size() == 2) {
      double value = 0;
      if (!QkGcGetStateField(w[1], &value)) throw Bad{"no state field " + w[1]};
      Print(Format(value));
    } else if (c == "redraws" && (w.size() == 1 || (w.size() == 2 && w[1] == "reset"))) {
      // Both forms zero the counter; "reset" only leaves out the printing. After three redraws
      // "redraws" prints 3, and a second one straight after prints 0.
      int redraws = P().controller ? P().controller->TakeRedraws() : 0;
      if (w.size() == 1) Print(std::to_string(redraws));
    } else {
      std::string line;
      for (const std::string& word : w) line += (line.empty() ? "" : " ") + word;
      return "unknown command or wrong arguments: " + line;
    }
  } catch (const Bad& bad) {
    return bad.text;
  }
  return "";
}
