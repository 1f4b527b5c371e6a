// Built-ins that hand work to the application's command library.
#include <cstring>
#include <string>

#include "builtins/app_services.h"
#include "engine/arguments.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/strings.h"
#include "engine/opcode_handlers.h"
#include "qkcmd.h"
#include "qkint.h"

// The statement's CLEAR_STACK removes the three arguments.
int16_t fn___PARSECOM_c() {
  const char* text = GetSTRINGArg(1);
  auto column = static_cast<int16_t>(GetLONGArg(2) & 0xFFFF);
  const char* name = GetSTRINGArg(3);
  CmdRunCommandText(column, text ? text : "", name ? name : "");
  return 1;
}

// ---------------------------------------------------------------- script files

namespace {

int16_t Low16(int32_t value) { return static_cast<int16_t>(value & 0xFFFF); }

// Runs the file with the values after its name; the warnings go to the
// running statement's position.
int16_t ExecuteScriptFile(uint32_t removed, int16_t keepOutput, int16_t outputMode, const char* outputName,
                          int16_t clearGlobals) {
  const char* name = GetSTRINGArg(removed);
  std::string path(name ? name : "");
  std::string output(outputName ? outputName : "");
  PopArgs(removed);
  EXECUTESCRIPTFILE(path.c_str(), keepOutput, outputMode, outputName ? output.c_str() : nullptr, clearGlobals,
                    Low16(GetCurrentLine()), Low16(GetCurrentColumn()));
  return 1;
}

}  // namespace

int16_t fn_EXECUTESCRIPTFILEs() { return ExecuteScriptFile(1, 1, 0, nullptr, 0); }

int16_t fn_EXECUTESCRIPTFILEsl() { return ExecuteScriptFile(2, Low16(GetLONGArg(1)), 0, nullptr, 0); }

int16_t fn_EXECUTESCRIPTFILEssl() {
  const char* text = GetSTRINGArg(2);
  return ExecuteScriptFile(3, 1, 2, text ? text : "", Low16(GetLONGArg(1)));
}

int16_t fn_EXECUTESCRIPTFILEsll() {
  return ExecuteScriptFile(3, 1, GetLONGArg(2) != 0 ? 1 : 0, nullptr, Low16(GetLONGArg(1)));
}

// ---------------------------------------------------------------- output redirection

namespace {

// The redirection target that was current before the first of a run of
// file redirections (a reference held), for the end of the redirection.
CQkObject* g_savedRedirect = nullptr;
bool g_fileRedirected = false;

constexpr const char* kDefaultRedirectFile = "qvredir.out";

void FinishRedirectFile() {
  if (auto* file = dynamic_cast<CQkOutputFile*>(UtlGetRedirectTarget())) file->FinishOutput();
}

}  // namespace

int RedirectOutputToFile(const char* keyword, const char* fileName, bool trace) {
  std::string key(keyword ? keyword : "");
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (key.find("FILE") == std::string::npos) {
    UtlSetRedirectFileName(nullptr);
    if (g_fileRedirected) {
      FinishRedirectFile();
      UtlSetRedirectTarget(g_savedRedirect);
      if (CQkObject* saved = std::exchange(g_savedRedirect, nullptr)) saved->ReleaseReference();
      g_fileRedirected = false;
    }
    UtlSetRedirectTrace(0);
    return 1;
  }
  std::string name = fileName && *fileName ? fileName : kDefaultRedirectFile;
  UtlRef<CQkOutputFile> file(CmdNewOutputFile(name.c_str()));
  if (!file) {
    UtlReportMessage(-24, name);
    return -1;
  }
  if (g_fileRedirected) {
    // A file after a file: the first is finished, and the end of the
    // redirection still goes back to what was there before the first.
    FinishRedirectFile();
  } else {
    g_savedRedirect = UtlGetRedirectTarget();
    if (g_savedRedirect) g_savedRedirect->AddReference();
    g_fileRedirected = true;
  }
  UtlSetRedirectTarget(file.get());
  UtlSetRedirectFileName(name.c_str());
  if (trace) UtlSetRedirectTrace(1);
  return 1;
}

int RedirectOutputToPragmaFile(InterpContext*, char* text) {
  bool trace = std::strstr(text, "TRACE") != nullptr;
  char* at = text + std::strspn(text, " ,=");
  std::string name(at, std::strcspn(at, " ,="));
  RedirectOutputToFile("FILE", name.c_str(), trace);
  return 1;
}

// The first word, up to a blank or a comma, redirects when it holds FILE
// (FILE = NAME, or the default file when no name follows it); anything else
// (OFF) ends the redirection. TRACE anywhere in the text, in capitals,
// copies the messages too.
int16_t fn_REDIRECTOUTPUTc() {
  const char* text = GetSTRINGArg(1);
  std::string copy(text ? text : "");
  PopArgs(2);
  bool trace = copy.find("TRACE") != std::string::npos;
  size_t start = copy.find_first_not_of(" ,");
  std::string keyword;
  std::string name;
  if (start != std::string::npos) {
    size_t end = copy.find_first_of(" ,", start);
    keyword = copy.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = end == std::string::npos ? std::string::npos : copy.find_first_not_of(" ,=", end + 1);
    if (at != std::string::npos) name = copy.substr(at, copy.find_first_of(" ,=", at) - at);
  }
  return RedirectOutputToFile(keyword.c_str(), name.c_str(), trace) == 1 ? 1 : -1;
}
