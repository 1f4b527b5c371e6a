// The include directive: another file's statements compiled into the unit
// where the directive stands, with that file's name and lines in messages.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/file_runner.h"
#include "engine/lexer.h"
#include "engine/opcodes.h"
#include "engine/symbols.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

constexpr size_t kIncludeNameLimit = 259;
constexpr size_t kIncludeDepthLimit = 16;

// The canonical paths of the files whose include directives are being
// compiled, outermost first.
std::vector<std::string> g_including;

std::string Canonical(const std::string& path) {
  if (path.empty()) return {};
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The name as given, else in the script directory with ".HST": 1 with the
// path opened and its text; 0 when neither opens; -1 when the one that
// opened could not be read (reported).
int FindIncludeFile(InterpContext* context, const std::string& name, std::string* path, std::string* text) {
  char built[kProjPathSize];
  for (int place = 0; place < 2; ++place) {
    bool made = place == 0 ? ProjBuildPath(built, name.c_str(), nullptr, nullptr)
                           : ProjBuildPath(built, name.c_str(), ProjGetDirectory(kProjScriptDir), ".HST");
    int read = made ? ReadFileText(built, text) : 0;
    if (read == 1) {
      *path = built;
      return 1;
    }
    if (read != 0) {
      UtlReportMessage(346, ReadProblemText(built, read), context->line, kUtlNoPosition);
      return -1;
    }
  }
  return 0;
}

bool EmitSourceName(InterpContext* context, const std::string& name) {
  if (!context->lineNumbers) return true;
  CORE_TABLE* code = CompilingUnit(context)->code;
  return PushCodeINDEX(code, static_cast<uint16_t>(Instruction::HISTORY_FILE_NAME)) == 1 &&
         PushCodeSTRING(code, name.c_str()) == 1;
}

struct IncludeInput {
  LexerPosition position;
  std::string sourceFileName;
};

IncludeInput SaveInput(const InterpContext* context) {
  return {SaveLexerPosition(context), context->sourceFileName};
}

void RestoreInput(InterpContext* context, const IncludeInput& saved) {
  RestoreLexerPosition(context, saved.position);
  context->sourceFileName = saved.sourceFileName;
}

// The included file's statements from its first token, with its name and
// lines in the messages; the input as it was afterwards.
int CompileIncludedText(InterpContext* context, const std::string& path, const std::string& text) {
  IncludeInput saved = SaveInput(context);
  context->inputText = text.c_str();
  context->line = 1;
  context->column = context->tokenColumn = 0;
  context->lineEndPending = 0;
  context->directivePosition = nullptr;
  context->sourceFileName = path;
  int status;
  {
    // Left by the pop even when memory runs out inside.
    struct ChainEntry {
      explicit ChainEntry(std::string path) { g_including.push_back(std::move(path)); }
      ~ChainEntry() { g_including.pop_back(); }
    } entry(Canonical(saved.sourceFileName));
    status = EmitSourceName(context, path) && NextToken(context) == 1 ? CompileStatementList(context) : -1;
  }
  FreeTokenValue(&context->token);
  RestoreInput(context, saved);
  if (!EmitSourceName(context, saved.sourceFileName)) status = -1;
  // The included statements showed their own failures.
  return status == 1 ? 1 : kStatementRecovered;
}

}  // namespace

int IncludeScriptFile(InterpContext* context, char* text) {
  const char* open = std::strchr(text, '"');
  const char* close = open ? std::strchr(open + 1, '"') : nullptr;
  if (!close) {
    UtlReportMessage(568, text);
    return -1;
  }
  std::string name;
  for (const char* c = open + 1; c < close; ++c)
    if (*c != ' ' && *c != '\t') name += *c;
  std::string path;
  std::string contents;
  int found = name.size() > kIncludeNameLimit ? 0 : FindIncludeFile(context, name, &path, &contents);
  if (found == 0) UtlReportMessage(569, name, context->line, kUtlNoPosition);
  if (found != 1) return -1;
  // A file that includes itself, directly or through others, would never end.
  std::string canonical = Canonical(path);
  bool openInChain = !canonical.empty() && canonical == Canonical(context->sourceFileName);
  for (const std::string& including : g_including) openInChain = openInChain || including == canonical;
  if (openInChain || g_including.size() >= kIncludeDepthLimit) {
    UtlReportMessage(75, name);
    return -1;
  }
  return CompileIncludedText(context, path, contents);
}
