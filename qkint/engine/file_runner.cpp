/*
 * Turns a path or wildcard pattern into script runs, in two stages. The first stage looks for the
 * files, as written and then in some cases in the history folder, reads each into a heap block and
 * posts it through a deferred call. The second, RunFileRequest, later compiles and runs one posted
 * text with the output target redirected, then puts the earlier target back. The two share only
 * the FileRunRequest, which the run frees. Posting results pass up as 1 for posted, 0 for nothing
 * read and -1 for a failed post. The last part evaluates a single expression text and writes
 * addseq script lines from a list of texts.
 */
#include "engine/file_runner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include <fmt/format.h>

#include "engine/code_unit.h"
#include "engine/compiler.h"
#include "engine/context.h"
#include "engine/core_table.h"
#include "engine/script_texts.h"
#include "engine/sheet_lookup.h"
#include "engine/strings.h"
#include "engine/value_text.h"
#include "engine/variables.h"
#include "numerics/sequence_completion.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkproj.h"
#include "qkutl.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptExtension = ".QVS";
// Limits the expression itself; the "return " and ";" put around it are not counted.
constexpr size_t kExpressionLimit = 1024;

// Lives in zeroed raw memory with no constructor or destructor run, so the members must stay plain
// and the references are counted by hand through HoldReference and DropReference.
struct FileRunRequest {
  char* text;  // the whole file; owned
  char* path;  // owned; the context's source file name while it runs
  CQkObject* target;  // references held on all three; each may be null
  CQkObject* output;  // the output file of modes 1 and 2, finished after the run
  CQkObject* history;  // the document's history output
  // Called once after the run with data and 1 for success or 0 for failure.
  FileRunCallback callback;
  intptr_t data;
  int16_t clearGlobals;
};

// The place is emptied before the release, so a second call on it does nothing.
void DropReference(CQkObject** place) {
  if (CQkObject* held = ExchangePointer(place, nullptr)) held->ReleaseReference();
}

// The new object gains its reference before the old one loses its own; storing the object already
// held therefore cannot bring its count to zero in between.
void HoldReference(CQkObject** place, CQkObject* object) {
  if (object) object->AddReference();
  if (CQkObject* old = ExchangePointer(place, object)) old->ReleaseReference();
}

// Also serves a request that was only partly filled: the block starts zeroed, and DropReference
// skips null places.
void FreeRequest(FileRunRequest* request) {
  if (!request) return;
  UtlFree(request->text);
  UtlFree(request->path);
  DropReference(&request->target);
  DropReference(&request->output);
  DropReference(&request->history);
  UtlFree(request);
}

// A run's output goes to its target and is copied to its output object.
class RunOutputCopy : public CQkOutputSink {
 public:
  RunOutputCopy(CQkObject* target, CQkObject* copy) : target_(target), copy_(copy) {}
  void Write(std::string_view text) override {
    // No target writes where a plain object does: to the default writer.
    UtlWriteOutputText(text, target_ ? target_.get() : &plain_);
    // A copy object that is null or not an output sink is passed over; the target has had the text
    // by then.
    if (auto* sink = dynamic_cast<CQkOutputSink*>(copy_.get())) sink->Write(text);
  }

 private:
  UtlRef<CQkObject> target_;
  UtlRef<CQkObject> copy_;
  CQkObject plain_;
};

// The path cut after its directory part ("/" or "\"), and the rest.
struct PathParts {
  // Keeps its closing separator, so directory + name gives back the original path.
  std::string directory;
  std::string name;  // with its extension
  bool HasPlace() const { return !directory.empty(); }
  // The dot needs a character on both sides: "run.QVS" has an extension, ".QVS" and "run." have
  // none.
  bool HasExtension() const {
    size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
  }
};

// "lib\run.QVS" gives "lib\" and "run.QVS"; "run.QVS" gives an empty directory; "lib/" gives an
// empty name.
PathParts SplitPath(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::string Slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string HistoryFolder() { return ProjGetDirectory(kProjScriptDir); }

// The name in the history folder with the default extension; "" when the
// path does not fit.
std::string HistoryPath(const char* name) {
  char buffer[kProjPathSize];
  std::string folder = HistoryFolder();
  if (!ProjBuildPath(buffer, name, folder.c_str(), kScriptExtension)) return {};
  return buffer;
}

// The runner's warnings name paths: they are filled in here, never used as formats.
void Warn(const std::string& text, int line, int column) { UtlReportMessageAt(346, text, line, column); }

std::string NotFound(const std::string& path) {
  return fmt::format("\nWARNING: The program file (history file) \"{}\" \ncould not be found.\n", path);
}

std::string NotFoundEither(const std::string& path) {
  return fmt::format(
      "\nWARNING: The program file (history file) \"{}\" \ncould not be found on either the current directory or "
      "the\ndefault history path ({}).\n",
      path, HistoryFolder());
}

std::string NoMatch(const std::string& pattern) {
  return fmt::format("\nWARNING: No program file (history file) matching \"{}\" \ncould be found.\n", pattern);
}

std::string NoMatchEither(const std::string& pattern) {
  return fmt::format(
      "\nWARNING: No program file (history file) matching \"{}\" \ncould be found on either the current directory "
      "or the\ndefault history path ({}).\n",
      pattern, HistoryFolder());
}

// "*" any run of characters, "?" one; letters match without case.
bool MatchesPattern(const char* pattern, const char* name) {
  // On a mismatch the latest star swallows one more character and matching restarts behind it. For
  // "*.qvs" against "a.b.QVS", resume moves from 0 to 1, where "." fits but "b" does not fit "q",
  // then to 2 and 3, from where ".QVS" fits to the end. Earlier stars need no second try.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    // Tested before the plain comparison, since a file name may itself contain "*", which would
    // otherwise use up the star as an ordinary character.
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && strncasecmp(pattern, name, 1) == 0)) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // The name is used up here; stars left over match nothing, but any other remaining pattern
  // character means no match.
  return *pattern == '\0';
}

// The regular files of the pattern's directory whose names match, in name
// order, each with the directory part as written; hidden files are left out.
std::vector<std::string> FindMatches(const std::string& pattern) {
  PathParts parts = SplitPath(pattern);
  std::vector<std::string> names;
  std::error_code ec;
  // Separators are converted only for opening the directory. One that cannot be opened sets ec,
  // which skips the loop and gives an empty list; an error during the walk keeps the names found
  // so far.
  fs::directory_iterator it(parts.HasPlace() ? fs::path(Slashes(parts.directory)) : fs::path("."), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code kind;
    // An entry whose type cannot be determined counts as not regular and is skipped.
    if (name.empty() || name[0] == '.' || !it->is_regular_file(kind)) continue;
    if (MatchesPattern(parts.name.c_str(), name.c_str())) names.push_back(name);
  }
  // The directory walk has no defined order, so sorting is what makes the run order repeatable. It
  // compares bytes: "B.QVS" comes before "a.QVS".
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name.insert(0, parts.directory);
  return names;
}

int RunMatches(const std::vector<std::string>& matches, FileRunPost post, const FileRunOptions& options) {
  // Results are joined bitwise: 1 and 0 give 1, while a single -1 makes the total -1 whatever else
  // is added.
  int combined = 0;
  for (size_t i = 0; i < matches.size(); ++i) {
    // post is this function's own copy, so the mark does not reach the caller. With three matches
    // and data 1, the posts carry 1, 1 and 2.
    if (options.commandLine && i + 1 == matches.size()) MarkLastCommandLineFile(&post.data, 1);
    combined |= ReadScriptFile(matches[i].c_str(), post, options);
    // A break stops further files from being posted; nothing here takes back those already posted.
    if (UtlPollUserBreak()) {
      UtlReportMessage(20273, "", kUtlNoPosition, kUtlNoPosition);
      break;
    }
    // A first file that cannot be read ends the walk; a later one does not.
    if (combined == 0) break;
  }
  return combined;
}

int RunPattern(const std::string& pattern, const PathParts& parts, const FileRunPost& post,
               const FileRunOptions& options) {
  std::vector<std::string> matches = FindMatches(pattern);
  if (!matches.empty()) return RunMatches(matches, post, options);
  if (parts.HasPlace() && parts.HasExtension()) {
    Warn(NoMatch(pattern), post.line, post.column);
    return 0;
  }
  std::string second = HistoryPath(pattern.c_str());
  if (!second.empty()) matches = FindMatches(second);
  if (matches.empty()) {
    Warn(NoMatchEither(pattern), post.line, post.column);
    return 0;
  }
  return RunMatches(matches, post, options);
}

int RunOneFile(const std::string& path, const PathParts& parts, FileRunPost post, const FileRunOptions& options) {
  // A single file is by definition the last one, so it is marked at once; post is a local copy.
  if (options.commandLine) MarkLastCommandLineFile(&post.data, 1);
  int result = ReadScriptFile(path.c_str(), post, options);
  if (result == 1) return 1;
  // Same rule as for patterns: "lib/run.QVS" is tried once, whereas "run" is tried as written and
  // then in the history folder with the default extension.
  if (result == 0 && parts.HasPlace() && parts.HasExtension()) {
    Warn(NotFound(path), post.line, post.column);
    return 0;
  }
  std::string second = HistoryPath(path.c_str());
  if (!second.empty()) result = ReadScriptFile(second.c_str(), post, options);
  if (result == 1) return 1;
  Warn(NotFoundEither(path), post.line, post.column);
  return second.empty() ? 0 : result;
}

// The file's bytes in a heap block. Null after a report (or with no
// report when it cannot be opened).
char* ReadWholeFile(const char* path, const FileRunPost& post) {
  std::string text;
  int read = ReadFileText(path, &text);
  if (read == 0) return nullptr;
  // Allocated only after a successful read, so one null test covers both a failed read and a
  // failed allocation. The extra byte takes the terminating zero copied below.
  char* block = read == 1 ? static_cast<char*>(UtlAlloc(static_cast<uint32_t>(text.size() + 1))) : nullptr;
  if (!block) {
    UtlReportMessageAt(346, ReadProblemText(path, read), post.line, post.column);
    return nullptr;
  }
  std::memcpy(block, text.c_str(), text.size() + 1);
  return block;
}

int16_t PostFromExport(const char* path, const FileRunPost& post, const FileRunOptions& options) {
  if (!path) return 0;
  // The result is -1, 0 or 1, so narrowing it loses nothing.
  return static_cast<int16_t>(RunScriptOrHistoryFile(path, post, options));
}

}  // namespace

// ---------------------------------------------------------------- exports

int16_t EXECUTESCRIPTFILE(const char* path, int16_t keepOutput, int16_t outputMode, const char* outputName,
                          int16_t clearGlobals, int16_t line, int16_t column) {
  FileRunPost post;
  post.keepOutput = keepOutput;
  post.line = line;
  post.column = column;
  FileRunOptions options;
  // PostFileRun heeds keepOutput only when this is set.
  options.scriptCall = 1;
  options.outputMode = outputMode;
  // Used for output mode 2 alone; mode 1 derives the name from the script's path.
  options.outputName = outputName ? outputName : "";
  options.clearGlobals = clearGlobals;
  return PostFromExport(path, post, options);
}

// The return value tells only whether files were posted. How a run went is reported through the
// callback, once for each posted file.
int16_t PROCESSHISTORYFILE(const char* path, CQkDeferredCall* call, FileRunCallback callback, intptr_t data,
                           const char* caption) {
  FileRunPost post{0, call, -1, -1, 1, callback, data, caption};
  return PostFromExport(path, post, FileRunOptions{});
}

// Differs from PROCESSHISTORYFILE in the commandLine option: when data is 1, the last file's
// callback receives 2, which lets the caller recognise the end of the series.
int16_t COMMANDLINEPROCESSHISTORYFILE(const char* path, CQkDeferredCall* call, FileRunCallback callback,
                                      intptr_t data, const char* caption) {
  FileRunPost post{0, call, -1, -1, 1, callback, data, caption};
  FileRunOptions options;
  options.commandLine = 1;
  return PostFromExport(path, post, options);
}

// The pointer leads into the context's own string, which RunFileRequest replaces before and after
// a run; copy the text if it must outlast that.
const char* GetSourceFileName() {
  InterpContext* context = CurrentContext();
  return context ? context->sourceFileName.c_str() : "";
}

// ---------------------------------------------------------------- finding and posting

int RunScriptOrHistoryFile(const char* path, FileRunPost post, const FileRunOptions& options) {
  // Every file of the call is posted through one deferred-call object.
  UtlRef<CQkDeferredCall> call(post.call ? post.call : UtlNewDeferredCall(1, 1));
  // post carries a bare pointer, and the local reference above spans all the posting done below.
  // If it is null, PostFileRun asks for a call object of its own.
  post.call = call.get();
  std::string text(path);
  PathParts parts = SplitPath(text);
  // Only the name part is examined; a "*" or "?" in the directory part is taken literally.
  if (HasWildcards(parts.name.c_str())) return RunPattern(text, parts, post, options);
  return RunOneFile(text, parts, post, options);
}

int ReadScriptFile(const char* path, const FileRunPost& post, const FileRunOptions& options) {
  char built[kProjPathSize];
  // "\" separators and a name that differs only in case are found as well.
  const char* open = ProjBuildPath(built, path, nullptr, nullptr) ? built : path;
  char* text = ReadWholeFile(open, post);
  if (!text) return 0;
  // The request outlives this function and its stack buffer, so it needs its own copy of the path.
  char* copy = CopyText(open);
  if (!copy) {
    UtlReportMessage(45504, "", kUtlNoPosition, kUtlNoPosition);
    UtlFree(text);
    return 0;
  }
  // Both blocks belong to PostFileRun from here on, even when it fails.
  return PostFileRun(text, copy, post, options);
}

int PostFileRun(char* text, char* path, const FileRunPost& post, const FileRunOptions& options) {
  FileRunRequest* request = nullptr;
  try {
    request = static_cast<FileRunRequest*>(UtlAllocZeroed(sizeof(FileRunRequest)));
    if (!request) throw std::bad_alloc();
    // Emptying the parameters as the request takes the blocks over gives each block one owner, so
    // the handler below frees it either through the request or directly, not twice.
    request->text = std::exchange(text, nullptr);
    request->path = std::exchange(path, nullptr);
    request->callback = post.callback;
    request->data = post.data;
    request->clearGlobals = options.clearGlobals;
    UtlRef<CQkDeferredCall> call(post.call ? post.call : UtlNewDeferredCall(1, 1));
    if (!call) throw std::bad_alloc();
    // An output file and a history copy exclude each other: history is considered only when the
    // mode is neither 1 nor 2. Without a current document the run is posted with no copy.
    if (options.outputMode == 1 || options.outputMode == 2) {
      std::string name = options.outputMode == 1 ? OutputFileNameFor(request->path) : options.outputName;
      CQkOutputFile* file = CmdNewOutputFile(name.c_str());
      if (!file) throw CQkException(-24, name);
      HoldReference(&request->output, file);
    } else if (post.history) {
      if (CQkDocument* document = CmdGetCurrentDocument()) {
        CmdReadyHistoryOutput(&document->historyOutput);
        HoldReference(&request->history, document->historyOutput);
      }
    }
    // Otherwise the target stays null and RunFileRequest takes the default one when it starts.
    if (options.scriptCall && post.keepOutput) HoldReference(&request->target, UtlGetOutputTarget());
    // The request now belongs to RunFileRequest, which frees it; do not touch it after this line.
    call->Post(RunFileRequest, request, 0);
    if (post.caption && post.data) UtlSetProgressCaption(reinterpret_cast<void*>(post.data), post.caption, 1);
    return 1;
  } catch (const std::exception& error) {
    UtlShowException(error, kUtlNoPosition, kUtlNoPosition);
    FreeRequest(request);
    UtlFree(text);
    UtlFree(path);
    return -1;
  }
}

int RunFileRequest(void* argument, intptr_t) {
  auto* request = static_cast<FileRunRequest*>(argument);
  int success = 1;
  // A stop left from posting (a break between the files of a pattern) must
  // not refuse this run.
  ResetRunStop();
  // Held by reference so that the target can be put back even if its other holders let go during
  // the run.
  UtlRef<CQkObject> earlier(UtlGetOutputTarget());
  if (!request->target) request->target = DefaultOutputTarget();
  CQkObject* copy = request->output ? request->output : request->history;
  // The splitting wrapper is made only when there is something to copy to; otherwise output goes
  // straight to the target.
  UtlRef<CQkObject> target(copy ? new RunOutputCopy(request->target, copy) : request->target);
  UtlSetOutputTarget(target.get());
  // Cleared now, not when posted: the script that posted the run has ended.
  if (request->clearGlobals) RemoveGlobalScalars(nullptr);
  InterpContext* context = CurrentContext();
  if (!context) {
    success = 0;
  } else {
    // Saved because this run may start while another source name is set; it is put back whether or
    // not the compile succeeds.
    std::string previous = context->sourceFileName;
    context->sourceFileName = request->path;
    CodeUnit* program = nullptr;
    if (!CompileString(context, request->text, &program)) {
      success = 0;
    } else if (program->code && program->code->count != 0) {
      // A file that compiles to no code skips this and still counts as a success.
      success = PrepareProgram(context, program) == 0 && RunProgram(context) == 1 ? 1 : 0;
    }
    FreeProgram(context, &program);
    context->sourceFileName = previous;
  }
  // Called while the run's output target is still set and before the output file is finished, and
  // also with 0 when there was no context.
  if (request->callback) request->callback(request->data, static_cast<int16_t>(success));
  // Must come before FreeRequest, which drops the request's reference to the file. With no output
  // file the cast gives null and nothing happens.
  if (auto* file = dynamic_cast<CQkOutputFile*>(request->output)) file->FinishOutput();
  FreeRequest(request);
  UtlEndBusy();
  UtlSetOutputTarget(earlier.get());
  // A failed file must not refuse every later compile.
  ResetRunStop();
  return success;
}

// ---------------------------------------------------------------- small helpers

int HasWildcards(const char* text) { return text && std::strpbrk(text, "*?") ? 1 : 0; }

// Changes only the value 1; any other data passes through untouched.
void MarkLastCommandLineFile(intptr_t* data, int last) {
  if (last && *data == 1) *data = 2;
}

// Leaves the reference counts alone: whoever receives the old pointer also takes over its
// reference.
CQkObject* ExchangePointer(CQkObject** place, CQkObject* value) { return std::exchange(*place, value); }

// "lib/run.QVS" gives "lib/run.OUT". Dots in the directory are ignored, so "v1.2/run" gives
// "v1.2/run.OUT", and a leading dot is no extension: ".run" gives ".run.OUT".
std::string OutputFileNameFor(const std::string& path) {
  PathParts parts = SplitPath(path);
  size_t dot = parts.name.rfind('.');
  if (dot == std::string::npos || dot == 0) return path + ".OUT";
  return parts.directory + parts.name.substr(0, dot) + ".OUT";
}

// Returns 1 for success, 0 when the path cannot be opened or is a directory, kReadTooLarge, or -1
// for a read or memory failure.
int ReadFileText(const char* path, std::string* text) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  struct stat status {};
  // Opening a directory for reading can succeed, so it is ruled out here and treated like a
  // missing file.
  if (fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return 0;
  }
  // In a loop up to the end: a pipe reports no length.
  text->clear();
  int result = 1;
  try {
    char buffer[65536];
    size_t n;
    while (result == 1 && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      // Subtracting avoids a sum that could overflow, and the text never exceeds the limit, so the
      // difference cannot wrap. A file of exactly the limit is accepted.
      if (n > kScriptFileLimit - text->size()) result = kReadTooLarge;
      else text->append(buffer, n);
    }
  } catch (const std::bad_alloc&) {
    result = -1;
  }
  // fread returns 0 at the end and on an error alike; only ferror tells them apart.
  if (result == 1 && std::ferror(file)) result = -1;
  std::fclose(file);
  // Swapping with an empty string gives the memory back, which clear() need not do, and no partial
  // text reaches the caller.
  if (result != 1) std::string().swap(*text);
  return result;
}

std::string ReadProblemText(const char* path, int read) {
  if (read == kReadTooLarge)
    return fmt::format("There is a problem reading the file \"{}\": it holds more than {} MB.\n", path,
                       kScriptFileLimit >> 20);
  return fmt::format("There is a problem reading the file \"{}\".\n", path);
}

// ---------------------------------------------------------------- expression texts

COL* EvalExpressionString(const char* text, CodeUnit** unitSlot) {
  // The program is freed before returning, so the slot is set to null on every path.
  if (unitSlot) *unitSlot = nullptr;
  if (!text) return nullptr;
  if (std::strlen(text) > kExpressionLimit) {
    UtlReportMessage(75, "", kUtlNoPosition, kUtlNoPosition);
    return nullptr;
  }
  InterpContext* context = CurrentContext();
  if (!context) return nullptr;
  // The text "a+b" is compiled as "return a+b;", which leaves its value in the context's result.
  std::string source = std::string("return ") + text + ";";
  CodeUnit* program = nullptr;
  COL* column = nullptr;
  // Each test relies on the one before it. A result of another kind than kVarObject, such as a
  // plain number, gives null.
  if (CompileString(context, source.c_str(), &program) && program->code && program->code->count != 0 &&
      PrepareProgram(context, program) == 0 && RunProgram(context) == 1 &&
      VariableKind(context->result) == kVarObject) {
    // The result's use of the column goes to the caller.
    column = context->result.column;
    // Blanked before the release below, which would otherwise give up the column now owned by the
    // caller.
    context->result = VariableRecord{};
  }
  ReleaseVariableValue(&context->result);
  context->result = VariableRecord{};
  FreeProgram(context, &program);
  return column;
}

// ---------------------------------------------------------------- sequence scripts

namespace {

// A text starting with the character of code 1 counts as not given, like null or an empty one.
bool Given(const char* text) { return text && *text && text[0] != 1; }

// 0 when the name may stand in a script as a column: a plain name or a
// column number; else the message number.
int CheckPastedColumnName(const char* name, int* kind) {
  *kind = 0;
  int code = CheckColumnNameText(name, kind);
  // Kind 1 passes the general name check but is refused here with message 55.
  return code == 0 && *kind == 1 ? 55 : code;
}

// 0 when the name may stand in a script as a data sheet's.
int CheckPastedSheetName(const char* name) {
  int code = DsCheckSheetName(name, 0);
  // The code from the sheet check wins; the pattern test is made only on names that passed it.
  return code == 0 && ClassifyNamePattern(name) != 2 ? kDsBadSheetName : code;
}

// A number text; a blank or a star stands for Auto.
std::string NumberText(const char* text) {
  // Null is read as blank. For " * " the trimmed part is "*", giving "auto"; " 5 " is returned
  // with its blanks.
  std::string value(text ? text : "");
  size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos || value.substr(first, value.find_last_not_of(" \t") - first + 1) == "*")
    return "auto";
  return value;
}

// Six significant digits hide the noise of widening a float: 0.1f prints as "0.1". Larger values
// are rounded too, 1234567 becoming "1.23457e+06".
std::string G(float value) { return fmt::format("{:g}", static_cast<double>(value)); }

}  // namespace

// Returns 0, or the number of a message it has already reported; on failure line and count keep
// their old values, which BuildSequenceScript uses to recognise a missing line.
int MakeAddSeqLine(std::string* line, const char* const texts[5], int32_t* count) {
  const char* name = texts[0] ? texts[0] : "";
  int kind = 0;
  if (int code = CheckPastedColumnName(name, &kind)) {
    UtlReportMessage(code, name, 0, 0);
    return code;
  }
  std::string joined = fmt::format("{}, {}, {}, {}", NumberText(texts[1]), NumberText(texts[2]),
                                   NumberText(texts[3]), NumberText(texts[4]));
  int error = 0;
  FLOATMAT* numbers = ParseNumberList(joined.c_str(), kValueAuto | kValueReferences, &error);
  int16_t completion = 0;
  // The completion code matters only when completing fails; a list that did not parse keeps the
  // parser's own error, with 75 standing in for none.
  if (numbers && !CompleteSequenceSpec(numbers, &completion)) error = completion;
  if (!numbers || error) {
    UtlReportMessage(error ? error : 75, "", 0, 0);
    FreeFLOATMAT(&numbers);
    return error ? error : 75;
  }
  const float* v = numbers->Values();
  // A column number gets a backslash in front, so "3" is written as "\3"; other names are cut with
  // a limit of 31. Of the four completed values, the third is not written to the line.
  std::string column = kind == 2 && std::atol(name) != 0 ? std::string("\\") + name : CutToCharacter(name, 31);
  *line = fmt::format("{} = addseq({}, {}, {});\r\n", column, G(v[0]), G(v[1]), G(v[3]));
  if (count) *count = static_cast<int32_t>(v[0]);
  FreeFLOATMAT(&numbers);
  return 0;
}

int BuildSequenceScript(std::string* output, CQkSequenceSource* source) {
  output->clear();
  const char* t[13] = {};
  // Positions matter: 0 to 4 describe the first sequence, 5 is the pairing switch, 6 to 10 the
  // second sequence, 11 the sheet and 12 a closing statement.
  for (const char*& text : t) source->NextText(&text);
  const char* const* first = t;
  const char* const* second = t + 6;
  const char* sheet = t[11];
  // Nothing is written unless every name can stand in the script as it is.
  int kind = 0;
  for (const char* name : {first[0], second[0]}) {
    if (!Given(name)) continue;
    if (int code = CheckPastedColumnName(name, &kind)) {
      UtlReportMessage(code, name, 0, 0);
      return 0;
    }
  }
  if (Given(sheet)) {
    if (int code = CheckPastedSheetName(sheet)) {
      UtlReportMessage(code, sheet, 0, 0);
      return 0;
    }
  }
  std::string sheetLine;
  if (Given(sheet)) {
    // -9 leads to a line that creates the sheet, another sheet than the current one to a line that
    // switches to it, and the current sheet to no line.
    int found = FindDataSheetByName(sheet);
    if (found == -9)
      sheetLine = fmt::format("Create DataSheet Name = {};\r\n", sheet);
    else if (found != FetchCurrentDataSheet())
      sheetLine = fmt::format("CurrentDS {};\r\n", sheet);
  }
  std::string line1;
  std::string line2;
  int32_t count1 = 0;
  int32_t count2 = 0;
  // If the numbers are refused, the line stays empty and the rest of the script is still built.
  if (Given(first[0])) MakeAddSeqLine(&line1, first, &count1);
  if (Given(second[0])) MakeAddSeqLine(&line2, second, &count2);
  // Paired, the two columns hold the points of a count 1 by count 2 grid.
  long pairing = t[5] && t[5][0] != 1 ? std::atol(t[5]) : 0;
  if (pairing != 0 && !line1.empty() && !line2.empty()) {
    // The text is cut at the closing parenthesis to add a fifth argument. With counts 3 and 4,
    // "addseq(3, 1, 1);" becomes "addseq(3, 1, 1, 4);" and the second line ends in ", -3);".
    line1 = line1.substr(0, line1.find(')')) + fmt::format(", {});\r\n", count2);
    line2 = line2.substr(0, line2.find(')')) + fmt::format(", {});\r\n", -count1);
  }
  std::string extra(t[12] ? t[12] : "");
  // "x = 1  " becomes "x = 1;", while "x = 1;  " is kept as it stands, trailing blanks included.
  size_t last = extra.find_last_not_of(" \t");
  // A statement of blanks alone is none.
  if (last == std::string::npos) extra.clear();
  else if (extra[last] != ';') extra = extra.substr(0, last + 1) + ";";
  *output = sheetLine + line1 + line2 + extra;
  return 1;
}
