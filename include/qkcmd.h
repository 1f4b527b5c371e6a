// The command and object-registry library: the application's command names
// and the small records that drawing attributes are exchanged in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
int CmdCompareNames(const char* first, const char* second);  // under the compare installed now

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

// ---------------------------------------------------------------- information model
// What scripts can ask of the application's command model: the classes of
// objects, with their properties (subcommands) and their objects, a default
// one per class; the commands, with their subcommands; named value sets; and
// command records that read the subcommands' current values. The registry
// of types and commands feeds it through the registration calls; the host
// registers nothing. Names compare under CmdCompareNames.

// Subcommand flags. A subcommand's values are a range, an option list or a
// list that an option function makes; the first three flags say which.
inline constexpr uint8_t kCmdSubOptionList = 0x04;
inline constexpr uint8_t kCmdSubOptionFunction = 0x08;
inline constexpr uint8_t kCmdSubRange = 0x20;
inline constexpr uint8_t kCmdSubSynonym = 0x40;
inline constexpr uint8_t kCmdSubNoLongerUsed = 0x80;

// Kinds of value descriptors.
inline constexpr int kCmdNoValues = 0;
inline constexpr int kCmdRangeValues = 1;
inline constexpr int kCmdOptionListValues = 2;
inline constexpr int kCmdOptionFunctionValues = 3;

// Where an option function puts the options it makes.
class CQkOptionHolder : public CQkObject {
 public:
  std::vector<std::string> options;
};
using CmdOptionFunction = int (*)(CQkOptionHolder* holder, int32_t reserved);  // 1 when it filled the holder
CQkOptionHolder* CmdNewOptionHolder();  // no reference held

struct CmdValueSet {
  int kind = kCmdNoValues;
  float low = 0;  // a range's ends
  float high = 0;
  std::vector<std::string> options;      // an option list
  CmdOptionFunction function = nullptr;  // an option function
};
// "LOW..HIGH" (each as %g) for a range, the options joined by ", " for a
// list or a function's list; the kind says how the set is read. 1 with the
// text; 0 when the set holds nothing of that kind.
int CmdDescribeValueSet(const CmdValueSet& values, int kind, std::string* text);
// The options of a list (kind 2) or of a function (kind 3); 1, or 0 when
// the set gives none of that kind.
int CmdGetOptions(const CmdValueSet& values, int kind, std::vector<std::string>* options);

struct CmdSubcommand {
  int16_t number = 0;
  std::string name;
  uint8_t flags = 0;
  bool required = false;
  CmdValueSet values;
  std::string value;  // what a record of a command definition gives for it
};

struct CmdClassInfo;
class CQkInfoObject;
// Finds an object of the class by name, or the default object for a null
// name; the result holds no reference added for the caller.
using CmdObjectFinder = CQkInfoObject* (*)(const CmdClassInfo& info, const char* name);

struct CmdClassInfo {
  int32_t id = -1;
  std::string name;
  std::string displayName;
  bool hidden = false;
  std::vector<CmdSubcommand> subcommands;  // its properties, in order
  CmdObjectFinder finder = nullptr;        // null: the objects registered below
};

// An object of a class, as the model sees it. Values are read when asked;
// by default they are the texts given with SetValue.
class CQkInfoObject : public CQkObject {
 public:
  CQkInfoObject(int32_t classId, std::string name, CQkDocument* document = nullptr);  // a reference held
  ~CQkInfoObject() override;
  int32_t GetClassId() const { return classId_; }
  const std::string& GetName() const { return name_; }
  CQkDocument* GetDocument() const { return document_; }
  // The subcommand's current value: 1 with its text, 0 when there is none.
  virtual int GetValue(const CmdSubcommand& subcommand, std::string* text);
  void SetValue(int16_t number, std::string text);

 private:
  int32_t classId_;
  std::string name_;
  CQkDocument* document_;
  std::vector<std::pair<int16_t, std::string>> values_;
};

// A command's definition: the name it lists under and its subcommands.
struct CmdCommandDefinition {
  std::string name;
  std::vector<CmdSubcommand> subcommands;
};
struct CmdCommandInfo {
  std::string name;
  // A property command works on an object: its subcommands are those of the
  // object's class.
  bool property = false;
  std::shared_ptr<const CmdCommandDefinition> definition;  // null: none
};

// Registration. An entry of the same name (a class of the same id too)
// is replaced. 0, or 75 for an empty name (or a class id of -1).
int CmdRegisterClass(const CmdClassInfo& info);
// The model holds a reference to each object; a default object is also
// found by name.
int CmdAddObject(CQkInfoObject* object, bool isDefault = false);
int CmdRemoveObject(CQkInfoObject* object);  // 1 when it was there
// The name goes into the command registry too (CmdRegisterCommand), so
// scripts compile it as a command.
int CmdRegisterCommandInfo(const CmdCommandInfo& info);
int CmdRegisterValueSet(const std::string& name, const CmdValueSet& values);
// Forgets every class, object, command and value set registered here (the
// command names stay in the registry).
void CmdClearInformationModel();

// Look-ups.
int32_t CmdGetClassId(const char* name);  // -1 when there is none
std::shared_ptr<const CmdClassInfo> CmdFindClass(int32_t id);
std::vector<std::shared_ptr<const CmdClassInfo>> CmdListClasses();  // in registration order
CQkInfoObject* CmdFindObject(int32_t classId, const char* name);  // no reference added; null: none
CQkInfoObject* CmdGetDefaultInfoObject(int32_t classId);          // the same
std::shared_ptr<const CmdCommandInfo> CmdFindCommand(const char* name);
std::vector<std::shared_ptr<const CmdCommandInfo>> CmdListCommands();
// The set of that name (valid until the model changes), null when there is none.
const CmdValueSet* CmdFindValueSet(const char* name);
struct CmdNamedValueSet {
  std::string name;
  CmdValueSet values;
};
std::vector<CmdNamedValueSet> CmdListValueSets();

// The values a command record delivers, in the order of its subcommands.
class CQkValueIterator {
 public:
  virtual ~CQkValueIterator() = default;
  // 1 with the next value (empty when it has none), 0 after the last.
  virtual int NextValue(std::string* text) = 0;
};

// What one command gives for one object, or a command definition alone:
// its subcommand identifiers (their numbers, in order), their descriptors
// and their current values.
class CQkCommandRecord : public CQkObject {
 public:
  virtual void SetAccessMode(int mode) { accessMode_ = mode; }
  int GetAccessMode() const { return accessMode_; }
  virtual const std::vector<int16_t>* GetSubcommandList() = 0;  // null when it has none
  virtual CQkValueIterator* GetValueIterator() = 0;            // null when it has none; the record's
  virtual const CmdSubcommand* GetSubcommand(int16_t identifier) = 0;  // null when there is none
  // 1 with the value's text, 0 when the subcommand has none.
  virtual int GetSubcommandValue(int16_t identifier, std::string* text, const CmdSubcommand* descriptor) = 0;

 private:
  int accessMode_ = 0;
};
// The record of an object: its class's subcommands, valued by the object;
// null when its class is not registered. No reference held.
CQkCommandRecord* CmdNewObjectCommandRecord(CQkInfoObject* object);
// The record of a command's definition, valued by the definition, with the
// mode as its access mode; null when the command has none.
CQkCommandRecord* CmdNewCommandRecord(int mode, const CmdCommandInfo& command);
