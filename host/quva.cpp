// quva: runs scripts and script texts with the interpreter library.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "extension_host.h"
#include "host_output.h"
#include "qkdsys.h"
#include "qkframe.h"
#include "qkint.h"
#include "qknum.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

const char kUsage[] =
    "usage: quva [OPTION]... FILE...\n"
    "       quva [OPTION]... -e TEXT\n"
    "       quva [OPTION]... --edit [FILE...]\n"
    "       quva [OPTION]... --export SHEET DEST [--format ROW]\n"
    "       quva [OPTION]... --print SHEET [--output FILE] [--copies N]\n"
    "Run script files, or a script text, with the interpreter, open the graph\n"
    "editor's main window, or export or print a graph-sheet file.\n"
    "\n"
    "  -e TEXT             run TEXT as a script (may be given more than once)\n"
    "  --edit [FILE...]    open the editor's main window (needs a display)\n"
    "  --export SHEET DEST export the graph-sheet file SHEET to the file DEST, in\n"
    "                      the format DEST's extension names (runs offscreen)\n"
    "  --format ROW        export in the export table's row ROW (0-20) instead\n"
    "  --print SHEET       print the graph-sheet file SHEET on one page of the\n"
    "                      default printer (runs offscreen)\n"
    "  --output FILE       print into the file FILE instead\n"
    "  --copies N          print N copies (1-32767)\n"
    "  --extension PATH    load the extension library PATH too (a bare name is\n"
    "                      looked for in the install's library directory)\n"
    "  --data-dir DIR      directory of data-sheet files      (QUVA_DATA_DIR)\n"
    "  --script-dir DIR    directory of scripts and history files (QUVA_SCRIPT_DIR)\n"
    "  --graph-dir DIR     directory of graph-sheet files     (QUVA_GRAPH_DIR)\n"
    "  --project-dir DIR   directory of projects              (QUVA_PROJECT_DIR)\n"
    "  --utility-dir DIR   directory of utility files         (QUVA_UTILITY_DIR)\n"
    "  --temp-dir DIR      directory of temporary run files   (QUVA_TEMP_DIR)\n"
    "  --block-bytes N     bytes of a column's data block (a multiple of 32 from\n"
    "                      32 to 64512), so that tests cross blocks\n"
    "  --setting N=V       give the numbered project setting N the value V\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "Script output goes to standard output, messages to standard error as\n"
    "FILE:LINE:COL: error N: TEXT; those of --export and --print name SHEET, and\n"
    "their message boxes show as quva: TEXT and take their default button. The\n"
    "exit status is 0 when every run, export or print succeeded.\n"
    "Ctrl-C interrupts the running script.\n";

struct Run {
  bool isText;
  std::string value;
};

struct DirOption {
  const char* name;
  int directory;
};

constexpr DirOption kDirOptions[] = {
    {"--data-dir", kProjDataDir},       {"--script-dir", kProjScriptDir}, {"--graph-dir", kProjGraphDir},
    {"--project-dir", kProjProjectDir}, {"--utility-dir", kProjUtilityDir}, {"--temp-dir", kProjTempDir},
};

void HostError(const std::string& text) { std::fprintf(stderr, "quva: %s\n", text.c_str()); }

// Runs one script text; true when it succeeded.
bool RunText(const std::string& text) { return INTERPSTRINGSYNCHRONOUS(text.c_str()) == 1; }

bool g_filesSucceeded = true;

void RecordFileRun(intptr_t, int16_t success) {
  if (success == 0) g_filesSucceeded = false;
}

// Posts the file (or every file a pattern matches) to run in the task's
// context; true when it was found and posted. The runs come with the pump.
bool RunFile(const std::string& name) {
  // A file that is not there has been reported by the runner's warning.
  return COMMANDLINEPROCESSHISTORYFILE(name.c_str(), nullptr, RecordFileRun, 1, nullptr) == 1;
}

// A run needs a current data sheet, as the application always has one open.
void OpenFirstDataSheet() {
  uint16_t dataSet = 0;
  int16_t sheet = 0;
  if (DsOpenDataSet(kDsMainKind, &dataSet) != 0 || DsNewDataSheet(dataSet, "Data1", &sheet, -1) != 0)
    HostError("cannot make the data sheet Data1");
}

// The window system the editor can open on; Qt would abort without one.
bool HaveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The editor's window loop, in the editor library.
using EditorShell = int (*)(int argc, char** argv, const char* const* files, int count);

// A whole decimal number of the text, else -1.
long WholeNumber(const char* text) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value >= 0 ? value : -1;
}

// --export or --print: a graph-sheet file handed to its view's export or
// print, without a window.
struct SheetCommand {
  const char* option = nullptr;  // "--export", "--print" or null
  std::string sheet, destination;
  int16_t format = -1;  // -1: from the destination's extension
  const char* output = nullptr;
  int16_t copies = 1;
  const char* exportOnly = nullptr;  // the first option that needs --export
  const char* printOnly = nullptr;   // the first option that needs --print
};

using HeadlessExport = int (*)(int argc, char** argv, const char* sheet, const char* destination, int16_t format);
using HeadlessPrint = int (*)(int argc, char** argv, const char* sheet, const char* output, int16_t copies);

// The button a message box takes by default: its MB_DEFBUTTONn of its set.
int DefaultButton(unsigned type) {
  static const int kButtons[6][3] = {{1, 0, 0}, {1, 2, 0}, {3, 4, 5}, {6, 7, 2}, {6, 7, 0}, {4, 2, 0}};
  unsigned set = type & 0xF, which = (type >> 8) & 0xF;
  if (set >= 6) return 1;
  int answer = which < 3 ? kButtons[set][which] : 0;
  return answer ? answer : kButtons[set][0];
}

// No one to ask: a message box is written out and takes its default, a
// dialog is cancelled.
int AnswerWithoutUser(QkModalRun* run) {
  if (std::strcmp(run->kind, "message") != 0) return 0;
  UtlFlushOutput();
  HostError(run->text ? run->text : "");
  return DefaultButton(run->type);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Run> runs;
  std::vector<std::string> extensions;
  bool edit = false;
  SheetCommand command;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--export") == 0 || std::strcmp(arg, "--print") == 0) {
      bool exporting = arg[2] == 'e';
      if (command.option) {
        HostError(std::string(arg) + " cannot go with " + command.option);
        return 2;
      }
      int needed = exporting ? 2 : 1;
      if (i + needed >= argc || !*argv[i + 1] || (exporting && !*argv[i + 2])) {
        HostError(exporting ? "--export needs a graph-sheet file and a destination" : "--print needs a graph-sheet file");
        return 2;
      }
      command.option = exporting ? "--export" : "--print";
      command.sheet = argv[++i];
      if (exporting) command.destination = argv[++i];
      continue;
    }
    if (std::strcmp(arg, "--format") == 0) {
      long row = i + 1 < argc ? WholeNumber(argv[++i]) : -1;
      if (row < 0 || row > 20) {
        HostError("--format needs an export row from 0 to 20");
        return 2;
      }
      command.format = static_cast<int16_t>(row);
      if (!command.exportOnly) command.exportOnly = "--format";
      continue;
    }
    if (std::strcmp(arg, "--output") == 0) {
      if (i + 1 >= argc || !*argv[i + 1]) {
        HostError("--output needs a file");
        return 2;
      }
      command.output = argv[++i];
      if (!command.printOnly) command.printOnly = "--output";
      continue;
    }
    if (std::strcmp(arg, "--copies") == 0) {
      long copies = i + 1 < argc ? WholeNumber(argv[++i]) : -1;
      if (copies < 1 || copies > INT16_MAX) {
        HostError("--copies needs a number from 1 to 32767");
        return 2;
      }
      command.copies = static_cast<int16_t>(copies);
      if (!command.printOnly) command.printOnly = "--copies";
      continue;
    }
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("quva %s\n", QUVA_VERSION);
      return 0;
    }
    if (std::strcmp(arg, "-e") == 0) {
      if (i + 1 >= argc) {
        HostError("-e needs a script text");
        return 2;
      }
      runs.push_back({true, argv[++i]});
      continue;
    }
    if (std::strcmp(arg, "--edit") == 0) {
      edit = true;
      continue;
    }
    if (std::strcmp(arg, "--extension") == 0) {
      if (i + 1 >= argc || !*argv[i + 1]) {
        HostError("--extension needs the path of a library");
        return 2;
      }
      extensions.emplace_back(argv[++i]);
      continue;
    }
    if (std::strcmp(arg, "--setting") == 0) {
      if (i + 1 >= argc || !ProjSetSettingFromText(argv[i + 1])) {
        HostError("--setting needs N=V, N a positive number");
        return 2;
      }
      ++i;
      continue;
    }
    if (std::strcmp(arg, "--block-bytes") == 0) {
      // Set before the first column exists (Data1 holds none).
      long bytes = i + 1 < argc ? WholeNumber(argv[++i]) : -1;
      if (bytes < 0 || bytes > UINT32_MAX || DsSetBlockBytes(static_cast<uint32_t>(bytes)) != 0) {
        HostError("--block-bytes needs a multiple of 32 from 32 to 64512");
        return 2;
      }
      continue;
    }
    bool matched = false;
    for (const DirOption& option : kDirOptions) {
      if (std::strcmp(arg, option.name) == 0) {
        if (i + 1 >= argc) {
          HostError(std::string(option.name) + " needs a directory");
          return 2;
        }
        ProjSetDirectory(option.directory, argv[++i]);
        matched = true;
      }
    }
    if (matched) continue;
    if (std::strcmp(arg, "--") == 0) {
      for (++i; i < argc; ++i) runs.push_back({false, argv[i]});
      break;
    }
    if (arg[0] == '-' && arg[1] != '\0') {
      HostError(std::string("unknown option ") + arg + " (see quva --help)");
      return 2;
    }
    runs.push_back({false, arg});
  }
  const bool exporting = command.option && command.option[2] == 'e';
  if (command.exportOnly && !exporting) {
    HostError(std::string(command.exportOnly) + " goes only with --export");
    return 2;
  }
  if (command.printOnly && (!command.option || exporting)) {
    HostError(std::string(command.printOnly) + " goes only with --print");
    return 2;
  }
  if (command.option) {
    if (edit || !runs.empty()) {
      HostError(std::string(command.option) + " takes one graph-sheet file; " +
                (edit ? "--edit" : runs.front().isText ? "-e" : "script files") + " cannot go with it");
      return 2;
    }
    // Nothing shows: the offscreen platform serves with or without a display.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  } else if (edit) {
    for (const Run& run : runs) {
      if (run.isText) {
        HostError("--edit opens files; -e cannot go with it");
        return 2;
      }
    }
    if (!HaveDisplay()) {
      HostError("the editor needs a display (DISPLAY or WAYLAND_DISPLAY), or QT_QPA_PLATFORM=offscreen");
      return 1;
    }
  } else if (runs.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  UtlInit();
  // The task's numerics work record, which the library reaches through the
  // task slot and never makes itself.
  static NumericsWork numericsWork{};
  UtlGetTaskData()->pSharedContext = &numericsWork;
  InstallHostSink();
  // Messages of a file's code name that file.
  SetSourceFileProvider(GetSourceFileName);
  InstallProgress();
  InstallBeep();
  InstallBreakHandler();
  // Scripts' pauses wait only while the host has a pause object.
  UtlSetPauseTarget(new CQkPauseTarget);
  QKINTINIT();
  OpenFirstDataSheet();
  UtlStartTask();

  // The editor library and the extensions: only the editor makes an
  // application object, but scripts get the bound handlers too.
  QkExtensionHost libraries;
  std::string loadError;
  if (!libraries.Load(QkExtensionHost::LibraryDirectory(), extensions, &loadError)) {
    HostError(loadError);
    UtlEndTask();
    QKINTEXIT();
    UtlSetPauseTarget(nullptr);
    UtlExit();
    return 1;
  }
  UtlRef<CQkWinApp> app(edit || command.option ? new CQkWinApp : nullptr);
  CmdSetApp(app.get());
  libraries.Start();

  bool ok = true;
  if (edit) {
    auto shell = reinterpret_cast<EditorShell>(libraries.EditorEntry("QkRunEditorShell"));
    std::vector<const char*> files;
    for (const Run& run : runs) files.push_back(run.value.c_str());
    if (!shell) {
      HostError("the editor library has no window loop");
      ok = false;
    } else {
      ok = shell(argc, argv, files.data(), static_cast<int>(files.size())) == 0;
    }
    runs.clear();
  }
  if (command.option) {
    SetReportFile(command.sheet);
    // No script runs: the messages have no line in SHEET.
    UtlPositionProvider line = UtlSetLineProvider(nullptr), column = UtlSetColumnProvider(nullptr);
    QkModalDriver previous = QkSetModalDriver(AnswerWithoutUser);
    auto exportSheet = reinterpret_cast<HeadlessExport>(libraries.EditorEntry("QkRunHeadlessExport"));
    auto printSheet = reinterpret_cast<HeadlessPrint>(libraries.EditorEntry("QkRunHeadlessPrint"));
    if (exporting ? !exportSheet : !printSheet) {
      HostError("the editor library cannot export or print");
      ok = false;
    } else {
      try {
        ok = (exporting ? exportSheet(argc, argv, command.sheet.c_str(), command.destination.c_str(), command.format)
                        : printSheet(argc, argv, command.sheet.c_str(), command.output, command.copies)) == 1;
      } catch (const std::bad_alloc&) {
        UtlReportMessage(20046, "", kUtlNoPosition, kUtlNoPosition);
        ok = false;
      }
    }
    UtlFlushOutput();
    QkSetModalDriver(previous);
    UtlSetLineProvider(line);
    UtlSetColumnProvider(column);
  }
  for (const Run& run : runs) {
    SetReportFile(run.isText ? "<text>" : run.value);
    bool succeeded = false;
    try {
      succeeded = run.isText ? RunText(run.value) : RunFile(run.value);
      UtlPumpDeferredCalls();
    } catch (const std::bad_alloc&) {
      // What the library's own edges did not catch.
      UtlReportMessage(20046, "", kUtlNoPosition, kUtlNoPosition);
    }
    UtlFlushOutput();
    ok = ok && succeeded && g_filesSucceeded;
    // The executor ends a run at a break without a message of its own.
    bool reported = false;
    if (TakeInterrupt(&reported)) {
      if (!reported) UtlReportMessage(kUserBreakMessage, "", kUtlNoPosition, kUtlNoPosition);
      ok = false;
      break;
    }
  }

  libraries.Stop();
  CmdSetApp(nullptr);
  UtlEndTask();
  QKINTEXIT();
  UtlSetPauseTarget(nullptr);
  UtlExit();
  UtlFlushOutput();
  return ok ? 0 : 1;
}
