// Built-ins that hand work to the application around the interpreter: its
// command library, documents and project paths, pauses and text files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "builtins/app_services.h"
#include "builtins/system.h"
#include "engine/arguments.h"
#include "engine/call_frame.h"
#include "engine/column_args.h"
#include "engine/command_tables.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "engine/opcodes.h"
#include "engine/strings.h"
#include "engine/token.h"
#include "engine/word_tables.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"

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

// ---------------------------------------------------------------- pause, invisible sheets and documents

namespace {

std::string TextArg(uint32_t n) {
  const char* text = GetSTRINGArg(n);
  return text ? text : "";
}

// The frame of the built-ins that call into the command library: a caught
// exception is shown and the built-in ends without a result.
template <class Body>
int16_t CommandFrame(Body body) {
  try {
    return body();
  } catch (const std::exception& error) {
    UtlShowException(error, kUtlNoPosition, kUtlNoPosition);
    return -1;
  }
}

}  // namespace

// The argument stays for the statement's CLEAR_STACK.
int16_t fn_PAUSEl() {
  int32_t seconds = GetLONGArg(1);
  if (seconds < 0) return 1;
  return CommandFrame([seconds] {
    CQkPauseTarget* target = UtlGetPauseTarget();
    if (!target) return int16_t{1};
    UtlBeginPause(target);
    UtlPauseFor(int64_t{seconds} * 1000);
    UtlEndPause(target);
    return int16_t{1};
  });
}

int16_t fn_CREATEINVISIBLEDATASHEETs() {
  std::string name = TextArg(1);
  PopArgs(1);
  return CommandFrame([&name] {
    int16_t number = 0;
    return static_cast<int16_t>(PushLONGResult(CmdCreateInvisibleDataSheet(name.c_str(), &number)) ? 1 : -1);
  });
}

int16_t fn_REMOVEINVISIBLEDATASHEETs() {
  std::string name = TextArg(1);
  PopArgs(1);
  return CommandFrame([&name] {
    if (int sheet = CmdGetInvisibleSheetId(name.c_str())) CmdRemoveInvisibleDataSheet(sheet);
    return int16_t{1};
  });
}

namespace {

// A copy of the column without its trailing missing cells; the argument
// column stays as it was.
int16_t TrimMissings() {
  return CommandFrame([] {
    int32_t length = 0;
    COL* column = GetCOLArg(1, &length, false, true);
    PopArgs(1);
    if (!column) return int16_t{-1};
    COL* copy = DsCopyColumn(column);
    if (!copy) return int16_t{-1};
    int status = DsTrimMissings(copy);
    if (status != 0) {
      DsReleaseObject(&copy);
      UtlReportMessage(45504, "");
      return int16_t{-1};
    }
    int pushed = PushCOLResult(copy->type, copy);
    DsReleaseObject(&copy);
    return static_cast<int16_t>(pushed ? 1 : -1);
  });
}

}  // namespace

int16_t fn_TRIMMISSINGSF() { return TrimMissings(); }
int16_t fn_TRIMMISSINGSS() { return TrimMissings(); }

int16_t fn_MARKDOCUMENTASMODIFIEDsl() {
  int32_t flag = GetLONGArg(1);
  std::string name = TextArg(2);
  PopArgs(2);
  return CommandFrame([&name, flag] {
    CQkInfoObject* object = CmdFindObject(CmdGetClassIdForName(name.c_str()), name.c_str());
    if (CQkDocument* document = object ? object->GetDocument() : nullptr) document->modified = flag > 0;
    return int16_t{1};
  });
}

int16_t UpdateGraphSheets(const GraphUpdateRequest* request, int16_t) {
  if (!request || request->value == 0 || !request->text || !CmdGetCurrentDocument()) return 0;
  // The graph sheets of the model stand for the current document's; each is
  // held while its document hears of the update.
  std::vector<UtlRef<CQkInfoObject>> sheets;
  for (CQkInfoObject* sheet : CmdListObjects(CmdGetClassId("GraphSheet"))) sheets.emplace_back(sheet);
  for (const UtlRef<CQkInfoObject>& sheet : sheets)
    if (CQkDocument* document = sheet->GetDocument()) document->UpdateLinkedGraph(request->value, request->text);
  return 0;
}

int16_t fn_UPDATENUMORAGRAPHls() {
  const char* text = GetSTRINGArg(1);
  std::string copy(text ? text : "");
  int32_t value = GetLONGArg(2);
  PopArgs(2);
  return CommandFrame([&] {
    if (value != 0 && text) {
      GraphUpdateRequest request{value, copy.c_str(), 0};
      UpdateGraphSheets(&request, 0);
    }
    return int16_t{1};
  });
}

// ---------------------------------------------------------------- text files, paths and commands

namespace {

// Files of this size or more are not loaded.
constexpr int64_t kLoadLimit = 65535;

// The whole file into text: 1, or 0 after a message (-24 with the name when
// it cannot be opened, is too large or gives nothing; 45504 without memory).
int LoadFileIntoBuffer(const char* name, std::string* text) {
  char path[kProjPathSize];
  int file = ProjBuildPath(path, name, nullptr, nullptr) ? open(path, O_RDONLY | O_CLOEXEC) : -1;
  struct stat info {};
  if (file < 0 || fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size >= kLoadLimit) {
    if (file >= 0) close(file);
    UtlReportMessage(-24, name);
    return 0;
  }
  try {
    text->assign(static_cast<size_t>(info.st_size), '\0');
  } catch (const std::bad_alloc&) {
    close(file);
    UtlReportMessage(45504, "");
    return 0;
  }
  // A read may stop short of what was asked; the file ends at 0.
  size_t got = 0;
  while (got < text->size()) {
    ssize_t n = read(file, text->data() + got, text->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(file);
  text->resize(got);
  if (got == 0) {
    UtlReportMessage(-24, name);
    return 0;
  }
  return 1;
}

}  // namespace

// The text up to its first NUL, as the string result keeps it.
int16_t fn_LOADFILEINTOSTRINGs() {
  std::string name = TextArg(1);
  std::string text;
  LoadFileIntoBuffer(name.c_str(), &text);
  PopArgs(1);
  return PushSTRINGResult(text.c_str()) ? 1 : -1;
}

int16_t fn_SETQUVAPATHss() {
  std::string word = TextArg(2);
  std::string directory = TextArg(1);
  PopArgs(2);
  int number = ProjectDirectoryOfWord(word.c_str());
  if (number < 0) {
    UtlReportMessage(75, "setquvapath: no project directory is called " + word);
    return -1;
  }
  ProjSetDirectory(number, directory.c_str());
  return 1;
}

// An own command runs its handler on the two arguments a command statement
// pushes; what it leaves above them is the result, else the empty string.
int16_t fn_EXECUTECOMMANDss() {
  std::string text = TextArg(1);
  std::string name = TextArg(2);
  PopArgs(2);
  InterpContext* context = CurrentContext();
  CallFrame* frame = context ? context->currentFrame : nullptr;
  const uint32_t base = GetArgCount();
  Token token;
  if (!frame || !FindCommandWord(name.c_str(), &token)) return PushSTRINGResult("") ? 1 : -1;
  if (token.code == 0) {
    CmdRunCommandText(1, text.c_str(), name.c_str());
  } else {
    if (!PushLONGResult(1) || !PushSTRINGResult(text.c_str())) return -1;
    int opcode = CommandOpcode(token.code);
    if (opcode > 0) CallOpcodeHandler(opcode);
    const uint32_t count = GetArgCount();
    uint16_t result = 0;
    bool kept = count > base + 2 && GetArgRecord(1, &result);
    if (count > base) PopArgs(count - base);
    if (kept) PushArgIndex(frame->argStack, result);
  }
  if (GetArgCount() <= base) return PushSTRINGResult("") ? 1 : -1;
  return 1;
}

// ---------------------------------------------------------------- built-ins without function
// Each takes its arguments and gives the empty value of its result type.

int16_t fn_GETUSERSTRINGSS() {
  PopArgs(1);
  COL* column = DsNewColumn(1, 'S');
  int pushed = column && PushCOLResult('S', column);
  DsReleaseObject(&column);
  return pushed ? 1 : -1;
}

int16_t fn_GETUSERSTRINGSs() { return PopArgsPushSTRINGResult(1, "") ? 1 : -1; }
int16_t fn_GETUSERSTRINGSSs() { return PopArgsPushSTRINGResult(2, "") ? 1 : -1; }
int16_t fn_LOADFILEINTOSTRINGss() { return PopArgsPushSTRINGResult(2, "") ? 1 : -1; }
int16_t fn_DISPLAYDIALOGsSS() { return PopArgsPushLONGResult(3, 0) ? 1 : -1; }

int16_t fn__FINDMEMLEAKl() { return 1; }

int16_t fn__FINDMEMLEAKsll() {
  PopArgs(3);
  return 1;
}
