// gprobe: drives the command model from a line-per-command script, with the
// test types registered and the objects under a test root that is the
// current document's root.
//
//   gprobe [--bare] [FILE]  lines from FILE, or from standard input without
//                        one; the 2D-graph plug-in is opened first, and
//                        started and bound unless --bare is given
//
// The root is a graph sheet (inches, automatic page) whose controller is
// the probe's (tools/gprobe/plugin_commands.cpp).
//
// Commands:
//   types                         listed types: "TYPE COMMAND" per line
//   new TYPE [NAME [in PATH]]     an object of TYPE under the root or PATH
//   set PATH ID TEXT              reads TEXT into attribute ID and applies it
//   get PATH ID                   the attribute in its text form ("none" without it)
//   run TEXT                      a command text, its first word the command
//   children PATH                 "ROLE NAME TYPE" per child ("." is the root)
//   stream PATH                   the tagged entries, as hex bytes
//   save F PATH                   the object's record into file F
//   load F                        a record from F under the root (replacing
//                                 the object of its name)
//   undo, undocount               one undo step; the steps there are
//   refs PATH | refs default TYPE the reference count of an object
//   sheet new NAME visible|invisible, sheet find NAME, sheet remove N
//   ds NAME COL=V,V,...           a visible data sheet of float columns ("*" missing)
//   bind P V TEXT                 plot P's vector V (0-3) to the columns TEXT
//                                 of the last ds sheet
//   vec P V                       the vector's values ("%.6g"), or "<empty>"
//   len P V, rowcount P V         the vector's length and row count
//   store P V V,V,...             a derived vector ("store P V" empties it)
//   rows P MAX V...               the rows kept by the row reader, one a line
//   chunks P SIZE V...            per chunk: its count, then the values vector
//                                 by vector
//   graphsheet new                a graph sheet becomes the root
//   graphsheet save F | load F    its file; a loaded sheet becomes the root
//   graphsheet page               the page size in inches
//   trace ..., gc ...             the graphics output (tools/gprobe/gc_commands.cpp)
//   scale ..., colspec ..., legacy ...  the graph command library
//                                 (tools/gprobe/graph_commands.cpp)
//   bindings, gallery, tree, raw, info, delete, state, redraws
//                                 the plug-in (tools/gprobe/plugin_commands.cpp)
//   compute, sync, icon, rangevec, layout, colinfo, styles, rescale,
//   takeover, lock, groupstats, pump, errorword, draw
//                                 the plot classes (tools/gprobe/plot_commands.cpp)
//   extent, adjust                a plot's extent (tools/gprobe/bar_commands.cpp)
//   range, axistexts, plotaxes, setupframe, setup, gc map, gclog, unitconv,
//   conv, framestyle, png, pixel, state2d
//                                 the 2D graph (tools/gprobe/graph2d_commands.cpp)
//   lcmd COMMAND TARGET ID=TEXT...  an older-set command by parameter ids
//                                 (tools/gprobe/lcmd_commands.cpp)
//
// Every reported message prints as "message N: TEXT". A line that is not a
// command, or names what does not exist, prints "gprobe:LINE: TEXT" on
// standard error and ends the run with status 2. Blank lines and lines that
// start with "#" are skipped.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkdsys.h"
#include "qkgsys.h"
#include "gc_commands.h"
#include "graph_commands.h"
#include "plugin_commands.h"
#include "graph2d_commands.h"
#include "lcmd_commands.h"
#include "axis_commands.h"
#include "track_commands.h"
#include "fit_commands.h"
#include "plot_commands.h"
#include "bar_commands.h"
#include "plot_test_types.h"
#include "test_types.h"

namespace {

struct Failure {
  std::string text;
};

[[noreturn]] void Fail(const std::string& text) { throw Failure{text}; }

int g_line = 0;

void PrintMessage(const UtlMessage& message, void*) {
  std::printf("message %d: %s\n", message.number, message.text.c_str());
}

void WriteStdout(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

long Number(const std::string& text, long low, long high) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    Fail("not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " + text);
  return value;
}

uint16_t AttributeId(const std::string& text) { return static_cast<uint16_t>(Number(text, 1, 65535)); }

class Probe {
 public:
  Probe() {
    document_ = new CQkDocument;
    document_->AddReference();
    root_ = new CQkCmdObject;
    root_->AddReference();
    SetRoot(new CQkGraphSheet);
    CmdSetCurrentDocument(document_);
  }
  ~Probe() {
    if (auto* sheet = dynamic_cast<CQkGraphSheet*>(root_)) sheet->DetachController(PluginProbeController());
    CmdSetCurrentDocument(nullptr);
    CmdSetDocumentRoot(document_, nullptr);
    document_->ReleaseReference();
    root_->ReleaseReference();
  }

  void Run(const std::string& line) {
    std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') return;
    const std::string& c = w[0];
    if (c == "types" && w.size() == 1) return Types();
    if (c == "new" && w.size() == 2) return New(w[1], "", ".");
    if (c == "new" && (w.size() == 3 || (w.size() == 5 && w[3] == "in"))) return New(w[1], w[2], w.size() == 5 ? w[4] : ".");
    if (c == "set" && w.size() >= 4) return Set(w[1], AttributeId(w[2]), Rest(line, 3));
    if (c == "get" && w.size() == 3) return Get(w[1], AttributeId(w[2]));
    if (c == "run" && w.size() >= 2) return RunText(Rest(line, 1));
    if (c == "children" && w.size() == 2) return Children(w[1]);
    if (c == "stream" && w.size() == 2) return Stream(w[1]);
    if (c == "save" && w.size() == 3) return Save(w[1], w[2]);
    if (c == "load" && w.size() == 2) return Load(w[1]);
    if (c == "undo" && w.size() == 1) return (void)CmdUndo(root_);
    if (c == "undocount" && w.size() == 1) return Print(std::to_string(CmdGetUndoCount(root_)));
    if (c == "refs" && w.size() == 2) return Print(std::to_string(Object(w[1])->ReferenceCount()));
    if (c == "refs" && w.size() == 3 && w[1] == "default") return RefsOfDefault(w[2]);
    if (c == "sheet" && w.size() == 4 && w[1] == "new" && (w[3] == "visible" || w[3] == "invisible"))
      return NewSheet(w[2], w[3] == "visible");
    if (c == "sheet" && w.size() == 3 && w[1] == "find") return Print(std::to_string(CmdFindDataSheet(w[2].c_str())));
    if (c == "sheet" && w.size() == 3 && w[1] == "remove")
      return Print(std::to_string(CmdRemoveInvisibleSheet(static_cast<int>(Number(w[2], 1, 32767)))));
    if (bool handled = false; true) {  // the plot classes' lines
      auto find = [this](const std::string& path) { return Object(path); };
      if (std::string error = RunPlotCommand(w, find, &handled); !error.empty()) Fail(error);
      if (handled) return;
    }
    if (bool handled = false; true) {  // a plot's extent (tools/gprobe/bar_commands.cpp)
      if (std::string error = RunBarCommand(w, [this](const std::string& p) { return Object(p); }, &handled); !error.empty()) Fail(error);
      if (handled) return;
    }
    if (bool handled = false; true) {  // the curve-fit plots' lines
      auto find = [this](const std::string& path) { return Object(path); };
      if (std::string error = RunFitCommand(w, find, &handled); !error.empty()) Fail(error);
      if (handled) return;
    }
    if (bool handled = false; true) {  // the 2D graph's lines
      auto find = [this](const std::string& path) { return Object(path); };
      if (std::string error = RunGraph2DCommand(w, find, &handled); !error.empty()) Fail(error);
      if (handled) return;
    }
    if (bool handled = false; true) {  // the older command set's commands
      auto find = [this](const std::string& path) { return Object(path); };
      if (std::string error = RunLegacyCommandLine(w, find, &handled); !error.empty()) Fail(error);
      if (handled) return;
    }
    if (bool handled = false; true) {  // the axis, label and title drawing lines
      auto find = [this](const std::string& path) { return Object(path); };
      if (std::string error = RunAxisCommand(w, find, &handled); !error.empty()) Fail(error);
      if (handled) return;
    }
    if (bool handled = false; true) {  // trackers and drops
      auto find = [this](const std::string& path) { return Object(path); };
      if (std::string error = RunTrackCommand(w, find, &handled); !error.empty()) Fail(error);
      if (handled) return;
    }
    if (c == "trace" || c == "gc") {
      if (std::string error = RunGcCommand(w); !error.empty()) Fail(error);
      return;
    }
    if (c == "scale" || c == "colspec" || c == "legacy") {
      auto find = [this](const std::string& path) { return Object(path); };
      if (std::string error = RunGraphCommand(w, find); !error.empty()) Fail(error);
      return;
    }
    if (IsPluginCommand(c)) {
      auto find = [this](const std::string& path) { return Object(path); };
      if (std::string error = RunPluginCommand(w, find, root_); !error.empty()) Fail(error);
      return;
    }
    if (c == "graphsheet" && w.size() == 2 && w[1] == "new") return SetRoot(new CQkGraphSheet);
    if (c == "graphsheet" && w.size() == 2 && w[1] == "page") return Page();
    if (c == "graphsheet" && w.size() == 3 && w[1] == "save") return (void)GsysSaveGraphSheet(Sheet(), w[2]);
    if (c == "graphsheet" && w.size() == 3 && w[1] == "load") {
      if (CQkGraphSheet* loaded = GsysLoadGraphSheet(w[2])) SetRoot(loaded);
      return;
    }
    if (c == "ds" && w.size() >= 2) return DataSheet(w);
    if (c == "bind" && w.size() >= 4) return Bind(w[1], VectorNumber(w[2], 3), Unquoted(Rest(line, 3)));
    if (c == "vec" && w.size() == 3) return Vec(w[1], VectorNumber(w[2], 32767));
    if (c == "len" && w.size() == 3) return Print(std::to_string(Plot(w[1])->GetVectorLength(VectorNumber(w[2], 32767))));
    if (c == "rowcount" && w.size() == 3)
      return Print(std::to_string(Plot(w[1])->GetVectorRowCount(VectorNumber(w[2], 32767))));
    if (c == "store" && (w.size() == 3 || w.size() == 4)) return Store(w);
    if (c == "rows" && w.size() >= 4) return Rows(w);
    if (c == "chunks" && w.size() >= 4) return Chunks(w);
    Fail("unknown command or wrong arguments: " + line);
  }

 private:
  static void Print(const std::string& text) { std::printf("%s\n", text.c_str()); }

  // The line after its first n words, leading blanks dropped.
  static std::string Rest(const std::string& line, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
      at = line.find_first_not_of(" \t", at);
      at = line.find_first_of(" \t", at);
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at);
  }

  CQkCmdObject* Object(const std::string& path) {
    CQkCmdObject* object = path == "." ? root_ : root_->FindPath(path);
    if (!object) Fail("no object " + path);
    return object;
  }

  void Types() {
    for (CQkTypeDefinition* type : CmdListedTypes())
      if (!type->IsAbstract()) Print(type->GetTypeName() + " " + type->GetCommandName());
  }

  void New(const std::string& type, const std::string& name, const std::string& path) {
    int32_t id = CmdGetTypeId(type.c_str());
    if (id < 0) Fail("no type " + type);
    CQkCmdObject* parent = Object(path);
    CQkCmdObject* made = CmdCreateObject(id, parent, name.c_str(), -1);
    if (!made) Fail("cannot make " + name);
    // A graph object joins the graph sheet it was made on, as an insertion does.
    if (auto* sheet = dynamic_cast<CQkGraphSheet*>(root_))
      if (auto* object = dynamic_cast<CQkGraphObject*>(made)) sheet->AddObject(object, dynamic_cast<CQkGraphObject*>(parent));
  }

  void Set(const std::string& path, uint16_t id, const std::string& text) {
    CQkCmdObject* object = Object(path);
    CQkAttrValue record(id);
    if (!record.Fill(object)) return Print("none");
    if (!record.ReadText(text)) return Print("illegal");
    if (!record.Apply(object, nullptr)) Print("refused");
  }

  void Get(const std::string& path, uint16_t id) {
    CQkAttrValue record(id);
    Print(record.Fill(Object(path)) ? record.WriteText() : "none");
  }

  void RunText(const std::string& text) {
    size_t end = text.find_first_of(" \t");
    std::string name = text.substr(0, end);
    std::string rest = end == std::string::npos ? std::string() : text.substr(end + 1);
    // The command's text starts after "run ", the name and its blank.
    CmdRunCommandText(static_cast<int>(4 + name.size() + 1), rest.c_str(), name.c_str());
  }

  void Children(const std::string& path) {
    CQkCmdObject* object = Object(path);
    for (int i = 0; i < object->GetChildCount(); ++i) {
      CQkCmdObject* child = object->GetChild(i);
      CQkTypeDefinition* type = child->GetTypeDefinition();
      Print(object->GetChildRole(i) + " " + child->GetObjectName() + " " + (type ? type->GetTypeName() : "-"));
    }
  }

  void Stream(const std::string& path) {
    CArchive archive;
    CmdStoreTaggedEntries(archive, Object(path));
    std::string hex;
    char byte[4];
    for (BYTE b : archive.Stored()) {
      std::snprintf(byte, sizeof byte, "%02x", b);
      hex += (hex.empty() ? "" : " ") + std::string(byte);
    }
    Print(hex);
  }

  void Save(const std::string& file, const std::string& path) {
    CArchive archive;
    if (!CmdStoreRecord(archive, Object(path))) Fail("cannot store " + path);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.Stored().data()), static_cast<std::streamsize>(archive.Stored().size()));
    if (!out) Fail("cannot write " + file);
  }

  void Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail("cannot read " + file);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CArchive archive(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    CQkCmdObject* object = CmdLoadRecord(archive);
    if (!object) return;
    UtlRef<CQkCmdObject> hold(object);
    CQkCmdObject* old = root_->FindChildByName(object->GetObjectName());
    int position = old ? root_->IndexOfChild(old) : -1;
    std::string role = old ? root_->GetChildRole(position) : std::string(object->GetKindName());
    if (old) root_->RemoveChild(old);
    root_->AddChild(object, role, object->GetObjectName(), position);
  }

  void RefsOfDefault(const std::string& type) {
    int32_t id = CmdGetTypeId(type.c_str());
    if (id < 0) Fail("no type " + type);
    CQkCmdObject* object = CmdGetDefaultObject(id, 1);
    Print(object ? std::to_string(object->ReferenceCount()) : "none");
  }

  void NewSheet(const std::string& name, bool visible) {
    if (!visible) return Print(std::to_string(CmdNewInvisibleSheet(name.c_str())));
    int16_t number = 0;
    int status = CmdNewDataSheet(name.c_str(), 1, &number);
    Print(status ? "error " + std::to_string(status) : std::to_string(number));
  }

  static std::string Unquoted(std::string text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
  }

  static int16_t VectorNumber(const std::string& text, long high) { return static_cast<int16_t>(Number(text, 0, high)); }

  static float Value(const std::string& text) {
    if (text == "*") return UtlMissingValue();
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) Fail("not a number: " + text);
    return value;
  }

  static std::vector<float> Values(const std::string& list) {
    std::vector<float> values;
    std::istringstream in(list);
    for (std::string v; std::getline(in, v, ',');) values.push_back(Value(v));
    return values;
  }

  static std::string Format(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return text;
  }

  CQkPlotBase* Plot(const std::string& path) {
    auto* plot = dynamic_cast<CQkPlotBase*>(Object(path));
    if (!plot) Fail("not a plot: " + path);
    if (CString sheet; plot->GetDataSheet(&sheet) && sheet.empty() && !lastSheet_.empty()) plot->SetDataSheet(&lastSheet_);
    return plot;
  }

  void DataSheet(const std::vector<std::string>& w) {
    int16_t sheet = 0;
    if (CmdNewDataSheet(w[1].c_str(), 1, &sheet) != 0) Fail("cannot make the sheet " + w[1]);
    lastSheet_ = w[1];
    for (size_t i = 2; i < w.size(); ++i) {
      size_t eq = w[i].find('=');
      if (eq == std::string::npos || eq == 0) Fail("not NAME=VALUES: " + w[i]);
      int column = DsAppendColumn(sheet, 'F');
      if (column <= 0 || DsSetColumnName(sheet, column, w[i].substr(0, eq).c_str()) != 0) Fail("cannot make " + w[i]);
      std::vector<float> values = Values(w[i].substr(eq + 1));
      for (size_t r = 0; r < values.size(); ++r) DsSetCellFloat(sheet, column, static_cast<int32_t>(r + 1), values[r]);
    }
  }

  void SetRoot(CQkCmdObject* root) {
    root->AddReference();
    // A graph sheet makes itself the root when it is activated.
    if (auto* old = dynamic_cast<CQkGraphSheet*>(root_)) old->DetachController(PluginProbeController());
    if (auto* sheet = dynamic_cast<CQkGraphSheet*>(root)) {
      sheet->SetDocument(document_);
      sheet->Activate();
      if (CQkSheetController* controller = PluginProbeController()) sheet->AttachController(controller);
    } else {
      CmdSetDocumentRoot(document_, root);
    }
    root_->ReleaseReference();
    root_ = root;
  }

  CQkGraphSheet* Sheet() {
    auto* sheet = dynamic_cast<CQkGraphSheet*>(root_);
    if (!sheet) Fail("the root is not a graph sheet");
    return sheet;
  }

  void Page() {
    float width = 0, height = 0;
    Sheet()->GetPageSizeInches(&width, &height);
    Print(Format(width) + " x " + Format(height));
  }

  void Bind(const std::string& path, int16_t vector, CString text) { Plot(path)->SetColumnText(vector, &text); }

  void Vec(const std::string& path, int16_t vector) {
    std::vector<float> values = Plot(path)->ReadVector(vector);
    std::string line;
    for (float v : values) line += (line.empty() ? "" : " ") + Format(v);
    Print(values.empty() ? "<empty>" : line);
  }

  void Store(const std::vector<std::string>& w) {
    std::vector<float> values = w.size() == 4 ? Values(w[3]) : std::vector<float>();
    if (!Plot(w[1])->StoreDerivedVector(VectorNumber(w[2], 32767), values)) Print("refused");
  }

  // The buffers of the vectors named from w[3] on, each of the size given.
  static std::vector<std::vector<float>> Buffers(const std::vector<std::string>& w, long size,
                                                 std::vector<QkVectorBuffer>& requests) {
    std::vector<std::vector<float>> buffers(w.size() - 3, std::vector<float>(static_cast<size_t>(size)));
    for (size_t i = 3; i < w.size(); ++i) requests.push_back({VectorNumber(w[i], 32767), buffers[i - 3]});
    return buffers;
  }

  void Rows(const std::vector<std::string>& w) {
    long maximum = Number(w[2], 0, 1000000);
    std::vector<QkVectorBuffer> requests;
    std::vector<std::vector<float>> buffers = Buffers(w, maximum, requests);
    int32_t first = 0, last = 0;
    int32_t n = Plot(w[1])->ReadVectorRows(&first, &last, static_cast<int32_t>(maximum), 1, requests);
    for (int32_t r = 0; r < n; ++r) {
      std::string line;
      for (const auto& b : buffers) line += (line.empty() ? "" : " ") + Format(b[r]);
      Print(line);
    }
  }

  struct ChunkPrinter : CQkVectorChunkSink {
    std::vector<std::vector<float>>* buffers = nullptr;
    int OnVectorChunk(int32_t count, void*) override {
      std::string line = std::to_string(count);
      for (const auto& b : *buffers)
        for (int32_t k = 0; k < count; ++k) line += " " + Format(b[k]);
      Print(line);
      return 1;
    }
  };

  void Chunks(const std::vector<std::string>& w) {
    long size = Number(w[2], 1, 1000000);
    std::vector<QkVectorBuffer> requests;
    std::vector<std::vector<float>> buffers = Buffers(w, size, requests);
    ChunkPrinter printer;
    printer.buffers = &buffers;
    Plot(w[1])->ReadVectorsInChunks(&printer, nullptr, static_cast<int32_t>(size), 0, requests);
  }

  CQkCmdObject* root_;
  CQkDocument* document_;
  CString lastSheet_;
};

int Main(std::istream& in, bool bare) {
  UtlInit();
  DsInit();
  UtlSetMessageSink(PrintMessage, nullptr);
  UtlSetDefaultWriter(WriteStdout);
  CmdEngineHooks hooks;
  hooks.currentLine = [] { return g_line; };
  CmdSetEngineHooks(hooks);
  if (std::string error = LoadPlugin(bare); !error.empty()) {
    std::fprintf(stderr, "gprobe: %s\n", error.c_str());
    return 2;
  }
  QkRegisterTestTypes();
  QkRegisterPlotTestTypes();
  int status = 0;
  {
    Probe probe;
    std::string line;
    try {
      while (std::getline(in, line)) {
        ++g_line;
        probe.Run(line);
        UtlResetRunStop();
      }
    } catch (const Failure& failure) {
      std::fflush(stdout);
      std::fprintf(stderr, "gprobe:%d: %s\n", g_line, failure.text.c_str());
      status = 2;
    }
  }
  std::fflush(stdout);
  EndGcCommands();
  EndAxisCommands();
  QkUnregisterPlotTestTypes();
  EndPlugin();
  QkUnregisterTestTypes();
  CmdSetEngineHooks(CmdEngineHooks{});
  DsExit();
  UtlExit();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bool bare = argc > 1 && std::string(argv[1]) == "--bare";
  int first = bare ? 2 : 1;
  if (argc > first + 1 || (argc == first + 1 && argv[first][0] == '-' && argv[first][1] != '\0')) {
    std::fprintf(stderr, "usage: gprobe [--bare] [FILE]\n");
    return 2;
  }
  if (argc == first + 1 && std::string(argv[first]) != "-") {
    std::ifstream file(argv[first]);
    if (!file) {
      std::fprintf(stderr, "gprobe: cannot read %s\n", argv[first]);
      return 2;
    }
    return Main(file, bare);
  }
  return Main(std::cin, bare);
}
