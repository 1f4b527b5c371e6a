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
    "Run script files, or a script text, with the interpreter, or open the\n"
    "graph editor's main window.\n"
    "\n"
    "  -e TEXT             run TEXT as a script (may be given more than once)\n"
    "  --edit [FILE...]    open the editor's main window (needs a display)\n"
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
    "FILE:LINE:COL: error N: TEXT. The exit status is 0 when every run succeeded.\n"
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<Run> runs;
  std::vector<std::string> extensions;
  bool edit = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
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
  if (edit) {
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
  UtlRef<CQkWinApp> app(edit ? new CQkWinApp : nullptr);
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
