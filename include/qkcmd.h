// The command and object-registry library: the application's command names
// and the small records that drawing attributes are exchanged in.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "qkutl.h"
#include "win/win.h"

// Runs an application command: the column at which its text starts in the
// script line, the text as written and the command's name as written.
using CmdCommandHandler = int (*)(int column, const char* text, const char* name);

// Non-zero when the word names one of the application's commands. The
// registry starts empty.
int CmdIsCommand(const char* name);
// Hosts and plug-ins register their command names, each with its handler;
// a name given twice is kept once (a handler given again replaces the old).
void CmdRegisterCommand(const char* name, CmdCommandHandler handler = nullptr);
// Hands the text to the handler of the name and gives its result; a name
// without a handler reports 346 "ERROR: The application command "NAME" is
// not available." and gives -1.
int CmdRunCommandText(int column, const char* text, const char* name);
// Names compare like strcmp under the compare installed here: by default
// A-Z equal a-z. The interpreter moves it with its own name compares. Null
// restores the default; the previous one is given back.
using CmdNameCompareFn = int (*)(const char* first, const char* second);
CmdNameCompareFn CmdSetNameCompare(CmdNameCompareFn compare);

// Four font faces, selected by the markup codes as faces 1-4.
class CQkFaceNames {
 public:
  CQkFaceNames();
  CQkFaceNames(const CQkFaceNames& other);
  CQkFaceNames& operator=(const CQkFaceNames& other);
  std::string names[4];
};

// Sixteen colours, the custom colours of colour indices 16-31. A new record
// is all black.
class CQkColors16 {
 public:
  CQkColors16();
  CQkColors16(const CQkColors16& other);
  CQkColors16& operator=(const CQkColors16& other);
  COLORREF colors[16];
};

// The interpreter tells the command library that a script run ended.
void CmdEndRun();
int CmdGetRunEndCount();  // runs ended so far

// ---------------------------------------------------------------- output files
// A file that script output is written to, made anew (emptied) when it is
// created. Finishing flushes and closes it; output after that is dropped.
class CQkOutputFile : public CQkOutputSink {
 public:
  explicit CQkOutputFile(std::FILE* file) : file_(file) {}
  ~CQkOutputFile() override;
  void Write(std::string_view text) override;
  void Flush();
  void FinishOutput();

 private:
  std::FILE* file_;
};

// Null when the file cannot be created.
CQkOutputFile* CmdNewOutputFile(const char* name);

// ---------------------------------------------------------------- documents
// The application's current document, as far as script runs see it: the
// object history runs write to. The host has none; tests install one.
class CQkDocument : public CQkObject {
 public:
  ~CQkDocument() override;
  CQkObject* historyOutput = nullptr;  // a reference held; may be null
};

CQkDocument* CmdGetCurrentDocument();  // null when there is none
void CmdSetCurrentDocument(CQkDocument* document);  // a reference held; null for none
// Makes the document's history output ready; afterwards the pointer is the
// object to use (it stays null when the document has none).
void CmdReadyHistoryOutput(CQkObject** output);

// ---------------------------------------------------------------- data sheets
// A new sheet of the main data set (name null or empty: unnamed), which
// becomes the data set's current sheet: its number, or the data system's
// code made negative.
int CmdNewDataSheet(const char* name);
