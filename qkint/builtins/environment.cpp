// The built-ins that reach the interpreter's surroundings: TESTIF's message
// and tones, the process environment (GETENV, PUTENV), the project
// directories (GETQUVAPATH), the system's version and clock (OSVER,
// GETSECONDS) and shell commands (DOS).
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "builtins/system.h"
#include "builtins/toolbox.h"
#include "engine/arguments.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/executor.h"
#include "engine/opcode_handlers.h"
#include "engine/statement_text.h"
#include "engine/strings.h"
#include "qkproj.h"
#include "qkutl.h"

extern char** environ;

namespace {

constexpr size_t kCommandLineLimit = 128;
constexpr int kCommandLineTooLong = 238;
constexpr int kCommandNotStarted = 236;

std::string TextArg(uint32_t n) {
  const char* text = GetSTRINGArg(n);
  return text ? text : "";
}

std::string UpperCased(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

struct ProjectWord {
  const char* word;
  int directory;
};

constexpr ProjectWord kProjectWords[] = {
    {"Projects", kProjProjectDir}, {"Project", kProjProjectDir}, {"DataSheets", kProjDataDir},
    {"Data", kProjDataDir},        {"GraphSheets", kProjGraphDir}, {"Graph", kProjGraphDir},
    {"Scripts", kProjScriptDir},   {"History", kProjScriptDir},  {"Utility", kProjUtilityDir},
};

// Messages of DOS name no text and stand at the current line.
void ReportAtLine(int number) { UtlReportMessage(number, "", GetCurrentLine(), kUtlNoPosition); }

}  // namespace

// ---------------------------------------------------------------- TESTIF

int16_t fn_TESTIFlsll() {
  int32_t condition = GetLONGArg(4);
  std::string message = TextArg(3);
  int32_t tone = GetLONGArg(2);
  int32_t state = GetLONGArg(1);
  PopArgs(4);
  if (condition != 0) {
    if (!message.empty()) InterpPrintf("%s\n", message.c_str());
    if (tone != 0) {
      SoundTone(500, 0.1);
      SoundTone(1000, 0.2);
      SoundTone(700, 0.1);
    }
    // The run ends after this step, without a message of its own.
    if (state != 0) SetRunState(1);
  }
  return PushLONGResult(condition) ? 1 : -1;
}

// ---------------------------------------------------------------- environment

const char* FindEnvironmentValue(const char* name) {
  if (!name || !*name) return nullptr;
  const size_t length = std::strlen(name);
  for (char** entry = environ; entry && *entry; ++entry)
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return *entry + length + 1;
  return nullptr;
}

int16_t fn_GETENVs() {
  std::string name = TextArg(1);
  PopArgs(1);
  // The name as given, else in capitals: getenv("path") finds PATH.
  const char* value = FindEnvironmentValue(name.c_str());
  if (!value) value = FindEnvironmentValue(UpperCased(name).c_str());
  return PushSTRINGResult(value ? value : "") ? 1 : -1;
}

int16_t fn_PUTENVs() {
  const char* given = GetSTRINGArg(1);
  if (!given) {
    PopArgs(1);
    return 1;
  }
  std::string text = given;
  PopArgs(1);
  size_t equals = text.find('=');
  int32_t result = -1;
  if (equals != std::string::npos && equals > 0) {
    std::string name = text.substr(0, equals);
    // The environment keeps copies: nothing here must outlive the call.
    result = equals + 1 == text.size() ? unsetenv(name.c_str()) : setenv(name.c_str(), text.c_str() + equals + 1, 1);
    if (result != 0) result = -1;
  }
  return PushLONGResult(result) ? 1 : -1;
}

// ---------------------------------------------------------------- project directories

int ProjectDirectoryOfWord(const char* word) {
  std::string text = std::string(word ? word : "").substr(0, 31);
  const char* first = CutFirstWord(text.data());
  for (const ProjectWord& entry : kProjectWords)
    if (FoldedNameCompare(first, entry.word) == 0) return entry.directory;
  return -1;
}

int16_t fn_GETQUVAPATHs() {
  int directory = ProjectDirectoryOfWord(TextArg(1).c_str());
  PopArgs(1);
  std::string path = directory >= 0 ? ProjGetDirectory(directory) : "";
  if (!path.empty() && path.back() != '/') path += '/';
  return PushSTRINGResult(path.c_str()) ? 1 : -1;
}

// ---------------------------------------------------------------- version and clock

int16_t fn_OSVERv() {
  int major = 0, minor = 0;
  UtlGetSystemVersion(&major, &minor);
  double divisor = 1;
  if (minor > 0)
    for (divisor = 10; divisor <= minor; divisor *= 10) {
    }
  return PushFLOATResult(static_cast<float>(major + minor / divisor)) ? 1 : -1;
}

int16_t fn_GETSECONDSv() { return PushFLOATResult(static_cast<float>(UtlGetTickCount() * 0.001)) ? 1 : -1; }

// ---------------------------------------------------------------- DOS

int16_t fn_DOSc() {
  char* line = DupString(GetSTRINGArg(1) ? GetSTRINGArg(1) : "");
  if (!line) return -1;
  int error = 0;
  if (TESTFORINDIRECTION(&line, &error) == -1) {
    ReportAtLine(error);
    UtlFree(line);
    return -1;
  }
  // The command keeps its case; only the marker is found without regard to it.
  std::string command = line;
  UtlFree(line);
  int nowait = 0;
  size_t marker = UpperCased(command).find(",NOWAIT");
  if (marker != std::string::npos) {
    command.erase(marker, 7);
    nowait = 1;
  }
  if (command.size() > kCommandLineLimit) {
    ReportAtLine(kCommandLineTooLong);
    return -1;
  }
  if (!UtlRunProgram(command.c_str(), 1, 1, nowait)) {
    ReportAtLine(kCommandNotStarted);
    return -1;
  }
  return 1;
}
