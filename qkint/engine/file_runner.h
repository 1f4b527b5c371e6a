// The script and history file runner behind EXECUTESCRIPTFILE and the
// history exports (qkint.h), and the services that compile and run texts
// the library writes itself: expression texts and sequence scripts.
#pragma once

#include <cstdint>
#include <string>

#include "qkint.h"

class CQkDeferredCall;
class CQkObject;
struct COL;
struct CodeUnit;

// What each export asks of the runs it posts.
struct FileRunOptions {
  int16_t scriptCall = 0;    // 1 for EXECUTESCRIPTFILE
  int16_t outputMode = 0;    // 0 none, 1 named after the script, 2 outputName
  std::string outputName;
  int16_t clearGlobals = 0;  // globals removed when the run starts
  int16_t commandLine = 0;   // data 1 becomes 2 for the last file
};

// Where and how one call posts its runs.
struct FileRunPost {
  int16_t keepOutput = 0;
  CQkDeferredCall* call = nullptr;  // null: one is made
  int line = -1;                    // where warnings are reported
  int column = -1;
  int16_t history = 0;
  FileRunCallback callback = nullptr;
  intptr_t data = 0;
  const char* caption = nullptr;
};

int RunScriptOrHistoryFile(const char* path, FileRunPost post, const FileRunOptions& options);
// Opens and reads the whole file and posts its run: 1; 0 when it cannot be
// opened (no message) or read (reported); -1 when posting failed.
int ReadScriptFile(const char* path, const FileRunPost& post, const FileRunOptions& options);
// Takes the text and the path copy (heap blocks) whatever happens.
int PostFileRun(char* text, char* path, const FileRunPost& post, const FileRunOptions& options);
// The posted call: compiles and runs the request in the current context and
// releases it; the success the callback was given.
int RunFileRequest(void* request, intptr_t value);

// Script and include files are read whole, up to this size: a device such
// as /dev/zero would take all memory.
inline constexpr size_t kScriptFileLimit = 64u << 20;
inline constexpr int kReadTooLarge = -2;
// The whole file: 1; 0 when it cannot be opened or is a directory; -1 for
// a read error or no memory; kReadTooLarge beyond kScriptFileLimit bytes.
int ReadFileText(const char* path, std::string* text);
// The 346 text of a file that could not be read: the reason when it was too
// large, else the plain problem.
std::string ReadProblemText(const char* path, int read);

int HasWildcards(const char* text);
void MarkLastCommandLineFile(intptr_t* data, int last);
// Stores the new pointer and gives the old one.
CQkObject* ExchangePointer(CQkObject** place, CQkObject* value);
// The output file of mode 1: the file-name part's extension replaced by
// OUT, or ".OUT" appended when it has none.
std::string OutputFileNameFor(const std::string& path);

// The column an expression gives, compiled and run at once in the current
// context (no program may be running there): the caller gets one use of
// it. Null after a failure; a text over 1024 characters is 75. The unit
// slot is set to null: the program is freed here.
COL* EvalExpressionString(const char* text, CodeUnit** unitSlot);
// One line "NAME = addseq(count, start, step);\r\n" from the texts {column
// name, count, start, end, step}, one of the numbers given as Auto; count
// gets the count. A name that cannot be pasted into a script, or numbers
// that cannot be read or completed, are reported (line 0, column 0) and
// nothing is written: the message number, else 0.
int MakeAddSeqLine(std::string* line, const char* const texts[5], int32_t* count);
