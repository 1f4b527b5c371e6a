// The command and object-registry library: the application's command names
// and the small records that drawing attributes are exchanged in.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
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

// Logical rectangle; y grows upward, so (x0, y1) is the upper-left corner.
// Sheet rectangles are these in 1/455 inch.
struct QkRect {
  int16_t x0;
  int16_t y0;
  int16_t x1;
  int16_t y1;
};

// A float with a 16-bit code: a length with its unit, a position with its
// kind. Six bytes as it is stored.
#pragma pack(push, 2)
struct QkFloatCode {
  float value;
  int16_t code;
};
#pragma pack(pop)
static_assert(sizeof(QkFloatCode) == 6);

// Two floats: a point or a size in some unit (a graph point).
struct QkPointValue {
  float x;
  float y;
};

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
  int16_t flags = 0;                   // 1 once its objects were edited
};

CQkDocument* CmdGetCurrentDocument();  // null when there is none
void CmdSetCurrentDocument(CQkDocument* document);  // a reference held; null for none
// Makes the document's history output ready; afterwards the pointer is the
// object to use (it stays null when the document has none).
void CmdReadyHistoryOutput(CQkObject** output);

// ---------------------------------------------------------------- command objects
// An object of the command model: counted, with a command map through which
// its attributes are reached. Graph objects, drawers and trackers are these.
class CQkAttrValue;

inline constexpr uint16_t kCmdGetAttribute = 10000;  // + id: the get accessor's entry
inline constexpr uint16_t kCmdSetAttribute = 20000;  // + id: the set accessor's entry

class CQkCmdObject : public CQkCmdTarget {
 public:
  // One attribute by the record's id: with get non-zero the object's value
  // is copied into the record's value area, else the record's value into the
  // object. By default through the command map's entry for the id; 0 when
  // the object has no such attribute.
  virtual int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get);
  virtual void Notify(int32_t /*code*/, void* /*argument*/) {}
  virtual void SetOwner(CQkCmdObject* owner) { owner_ = owner; }  // not counted
  virtual void SetIdentifier(int16_t identifier) { identifier_ = identifier; }
  virtual CQkObject* GetAttachedObject() { return nullptr; }

  CQkCmdObject* GetOwner() const { return owner_; }
  int16_t GetIdentifier() const { return identifier_; }

  // The tracking calls of a mouse drag: a tracker gets the drag's id, a
  // listener the tracker (as its address). 1 when taken.
  virtual int BeginTrack(intptr_t /*argument*/) { return 0; }
  virtual int TrackTo(intptr_t /*argument*/) { return 0; }
  virtual int EndTrack(intptr_t /*argument*/) { return 0; }
  virtual int CommitTrack(intptr_t /*argument*/) { return 0; }

  // The class's type id (-1 for none, see CmdGetTypeId), the object above
  // it in the tree (its owner here) and the kind name of its class.
  virtual int32_t GetTypeId() { return -1; }
  virtual CQkCmdObject* GetParentObject() { return GetOwner(); }
  virtual const char* GetKindName() { return ""; }
  // A new copy of the object (no reference held), null when its class
  // makes none; and the right-click on it (mode 1 from the sheet).
  virtual CQkCmdObject* Duplicate() { return nullptr; }
  virtual int RightClick(int16_t /*mode*/) { return 0; }

 private:
  CQkCmdObject* owner_ = nullptr;
  int16_t identifier_ = 0;
};

// Type ids by type name, letter case ignored: registering gives the name's
// id (the same id when it is known already); -1 for a null or empty name,
// and from the look-up for a name never registered.
int32_t CmdRegisterType(const char* typeName);
int32_t CmdGetTypeId(const char* typeName);

// ---------------------------------------------------------------- attribute records
// The value of one attribute, read from or applied to an object. The value
// area holds the kind the record was made with; handlers of the command map
// get its address (int16_t*, float*, QkFloatCode*, CQkColors16*,
// CQkFaceNames* or QkPointValue*).
class CQkAttrValue {
 public:
  enum Kind : uint8_t { kShort, kFloat, kFloatCode, kColors, kFaces, kPoint };

  CQkAttrValue(uint16_t id, int16_t value);
  CQkAttrValue(uint16_t id, float value);
  CQkAttrValue(uint16_t id, QkFloatCode value);
  CQkAttrValue(uint16_t id, const CQkColors16& value);
  CQkAttrValue(uint16_t id, const CQkFaceNames& value);
  CQkAttrValue(uint16_t id, QkPointValue value);
  CQkAttrValue(const CQkAttrValue&) = delete;
  CQkAttrValue& operator=(const CQkAttrValue&) = delete;

  uint16_t GetAttributeId() const { return id_; }
  Kind GetKind() const { return static_cast<Kind>(value_.index()); }
  void* GetValue();

  // The value as its kind; asking for another kind raises std::bad_variant_access.
  int16_t& Short() { return std::get<int16_t>(value_); }
  float& Float() { return std::get<float>(value_); }
  QkFloatCode& FloatCode() { return std::get<QkFloatCode>(value_); }
  CQkColors16& Colors() { return std::get<CQkColors16>(value_); }
  CQkFaceNames& Faces() { return std::get<CQkFaceNames>(value_); }
  QkPointValue& Point() { return std::get<QkPointValue>(value_); }

  // Set by an owner whose value is computed rather than stored.
  bool IsAutomatic() const { return automatic_; }
  void SetAutomatic(bool automatic) { automatic_ = automatic; }

  // 1 when the object has the attribute and the record now holds its value.
  int Fill(CQkCmdObject* object, CQkObject* context = nullptr);
  // Gives the object the record's value on behalf of the originator; 1 when
  // the object took it.
  int Apply(CQkCmdObject* object, CQkObject* originator);

 private:
  uint16_t id_;
  bool automatic_ = false;
  std::variant<int16_t, float, QkFloatCode, CQkColors16, CQkFaceNames, QkPointValue> value_;  // in the order of Kind
};

// The draw test: 0 for a null object or one whose hide flag (attribute
// 1183) is set; 1 otherwise, also when it has no hide flag.
inline constexpr uint16_t kCmdHideFlag = 1183;
int CmdDrawTest(CQkCmdObject* object);

// ---------------------------------------------------------------- items
// What drawers and trackers share: the sheet drives every item through
// these. The defaults do nothing and answer 0 or null.
class CQkGraphObject;     // the graph system's object
class CQkConverter;       // the graph system's converters
class CQkSheetController;
class CQkFeedback;        // the graph editor's drop feedback
// Drop feedbacks collected for a drag; the collector deletes them.
using CQkFeedbackList = std::vector<CQkFeedback*>;

class CQkCmdItem : public CQkCmdObject {
 public:
  virtual CQkSheetController* GetHost() { return nullptr; }
  virtual CQkGraphObject* GetGraphObject() { return nullptr; }
  virtual void Redraw() {}
  virtual CQkCmdItem* HitTest(const POINT* /*point*/) { return nullptr; }
  virtual int GetBounds(QkRect* /*bounds*/) { return 0; }  // non-zero when filled
  virtual CQkCmdItem* CreateTracker() { return nullptr; }  // the caller's
  virtual int InvalidateBounds(int16_t /*mode*/) { return 0; }
  virtual void Render() {}
  // Appends the feedbacks that stand for this item while the data object
  // is dragged; 1 when it added one.
  virtual int CreateDragFeedback(CQkObject* /*data*/, CQkFeedbackList* /*list*/) { return 0; }
  virtual void EndDragFeedback(int32_t /*argument*/) {}
  virtual int32_t QueryInfo(intptr_t /*argument*/) { return 0; }
  // The item opened by a double-click: mode 0 from the pointer tool, 2 for
  // an object just made with a creation tool.
  virtual int DoubleClick(int16_t /*mode*/) { return 0; }
};

// ---------------------------------------------------------------- the tracker base
// The editing handles of an object: an item constructed with its state
// switch, which QueryTrackerState answers. Its host and graph object are
// its item's. The defaults do nothing and answer 0 or null.
class CQkCmdTracker : public CQkCmdItem {
 public:
  explicit CQkCmdTracker(int16_t state) : state_(state) {}
  CQkSheetController* GetHost() override;
  CQkGraphObject* GetGraphObject() override;

  virtual void UpdateFromObject() {}     // re-reads the geometry from the object
  virtual CQkCmdItem* GetItem() { return nullptr; }  // the tracked item, normally a drawer
  virtual void SetListener(CQkCmdObject* /*listener*/) {}
  virtual CQkCmdObject* GetListener() { return nullptr; }
  virtual int16_t SetTrackerState(int16_t state);  // gives the previous state
  virtual int16_t QueryTrackerState() { return state_; }
  // The offset of a point from the tracker's reference point; 1 when given.
  virtual int GetHandleOffset(const POINT* /*point*/, POINT* /*offset*/) { return 0; }
  virtual int MoveBy(POINT /*offset*/) { return 0; }

 private:
  int16_t state_;
};

// ---------------------------------------------------------------- the sheet controller base
// What stands behind a view of a graph sheet, as its drawers and trackers
// see it (their host). Counted. The defaults do nothing and answer 0 or
// null; a controller overrides them and gives the eight abstract ones.
using QkItemVisitFn = int (*)(CQkCmdItem* tracker, void* context);  // 0 stops
using QkHighlightVisitFn = int (*)(CQkCmdItem* tracker, int16_t first, int16_t second);

class CQkSheetController : public CQkObject, public CQkTaskAllocated {
 public:
  virtual CQkDocument* GetDocument() { return nullptr; }  // the sheet's document

  virtual int CutSelection() { return 0; }
  virtual int CopySelection() { return 0; }
  virtual int Paste() { return 0; }
  virtual int DeleteCommand() { return 0; }
  virtual int AttachObject(CQkGraphObject* /*object*/) { return 0; }
  virtual int DetachObject(CQkGraphObject* /*object*/) { return 0; }
  virtual int OnObjectChanged(CQkGraphObject* /*object*/) { return 0; }
  virtual int QueueObjectRedraw(CQkGraphObject* /*object*/) { return 0; }
  virtual int SuppressDrawers() { return 0; }
  virtual CQkCmdItem* GetDrawer(CQkGraphObject* /*object*/) { return nullptr; }
  virtual int ValidateView() { return 0; }
  virtual int OnRegionInvalidated() { return 0; }
  virtual int InvalidateFeedbackRect(const QkRect* /*rect*/) { return 0; }
  virtual int InvalidateDrawer(CQkCmdItem* /*drawer*/) { return 0; }
  virtual int Select(CQkCmdItem* /*entry*/) { return 0; }
  virtual int Deselect(CQkCmdItem* /*entry*/) { return 0; }
  virtual int ClearSelection() { return 0; }
  virtual CQkGraphObject* GetFirstSelected() { return nullptr; }
  virtual CQkGraphObject* GetSelectedObject(int /*index*/) { return nullptr; }
  virtual int GetSelectionCount() { return 0; }
  virtual CQkCmdItem* GetTracker(CQkCmdItem* /*entry*/) { return nullptr; }
  virtual int ReservedQueryA() { return 0; }  // kept for their slots
  virtual int ReservedQueryB() { return 0; }
  virtual int ForEachSelected(int /*order*/, QkItemVisitFn /*visit*/, void* /*context*/) { return 1; }
  virtual int ForEachHighlighted(int /*order*/, QkHighlightVisitFn /*visit*/, int16_t /*first*/,
                                 int16_t /*second*/) {
    return 1;
  }
  virtual int Highlight(CQkCmdItem* /*entry*/) { return 0; }
  virtual int Unhighlight(CQkCmdItem* /*entry*/) { return 0; }
  virtual int ClearHighlights() { return 0; }
  virtual int ShowHandles() { return 0; }
  virtual int HideHandles() { return 0; }
  virtual int AreHandlesShown() { return 0; }
  virtual int OnButtonDown(uint32_t /*flags*/, POINT* /*point*/) { return 0; }
  virtual int OnButtonUp(uint32_t /*flags*/, POINT /*point*/) { return 0; }
  virtual int OnDoubleClick(uint32_t /*flags*/, POINT /*point*/) { return 0; }
  virtual int OnRightButtonDown(uint32_t /*flags*/, POINT* /*point*/) { return 0; }
  virtual void ReservedHandlerA() {}  // kept for their slots
  virtual void ReservedHandlerB() {}
  virtual int OnMouseMove(uint32_t /*flags*/, POINT /*point*/) { return 0; }
  virtual int FillClipboardData(CQkObject* /*dataSource*/, CQkGraphObject* /*object*/) { return 0; }
  virtual CQkObject* CreateContainerItem() { return nullptr; }  // new, the caller's
  virtual int InsertOleObject() { return 0; }
  virtual int InsertOverlay() { return 0; }

  // The surface on the view's window, null without a view; the caller takes
  // its own reference.
  virtual CQkDrawingSurface* GetSheetSurface() = 0;
  virtual void SetPassSurface(CQkDrawingSurface* surface) = 0;
  virtual CQkConverter* GetConverter() = 0;  // sheet coordinates and inches
  virtual void SetConverter(CQkConverter* converter) = 0;
  virtual void SetSnapGrid(const SIZE* steps) = 0;
  virtual void SnapPoint(POINT* point) = 0;
  virtual CQkCmdItem* GetSelectedAncestor(CQkCmdItem* entry) = 0;
  virtual int DeleteSelection() = 0;
};

// ---------------------------------------------------------------- message sinks
// The "Messages" pane: keeps its title and the lines written to it until
// the editor shows it. The last line may still be open.
class CQkMessagesPane : public CQkOutputSink {
 public:
  CQkMessagesPane(std::string title, void* parent, int flags, int position);
  void Write(std::string_view text) override;
  const std::string& Title() const { return title_; }
  const std::vector<std::string>& Lines() const { return lines_; }
  void* Parent() const { return parent_; }

 private:
  std::string title_;
  void* parent_;
  int flags_;
  int position_;
  std::vector<std::string> lines_;
  bool open_ = false;  // the last line has no end yet
};

// A new pane (no reference held).
CQkMessagesPane* CmdCreateMessagesPane(const char* title, void* parent, int flags, int position);

// An output object that passes what it gets to the output it wraps
// (counted); text is dropped when it wraps none.
class CQkOutputObject : public CQkOutputSink {
 public:
  CQkOutputObject(int kind, CQkObject* output);
  ~CQkOutputObject() override;
  void Write(std::string_view text) override;
  int Kind() const { return kind_; }
  CQkObject* Output() const { return output_; }

 private:
  int kind_;
  CQkObject* output_;
};

// Kind 1 wraps the given output, normally the utility library's current
// one (no reference held on the new object).
CQkOutputObject* CmdNewOutputObject(int kind, CQkObject* output);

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

// ---------------------------------------------------------------- data sheets
// A new sheet of the main data set (name null or empty: unnamed), which
// becomes the data set's current sheet: its number, or the data system's
// code made negative.
int CmdNewDataSheet(const char* name);

// ---------------------------------------------------------------- edits of objects
// The edit command of one object, which its sheet gives: the trackers of
// the object report to it, and format commands are applied through it.
class CQkEditCommand : public CQkCmdObject {
 public:
  virtual int Begin(CQkObject* /*originator*/) { return 0; }  // 1 when the edit may go on
  virtual int Commit() { return 0; }
  virtual void Refresh() {}  // the object was replaced
};

// A command that gives objects a value, such as the view's colour, pattern
// and line commands.
class CQkValueCommand : public CQkCmdObject {
 public:
  // Whether the object takes the command; when it does, the command now
  // holds the object's value.
  virtual int Accepts(CQkCmdObject* /*object*/, int32_t /*first*/, int32_t /*second*/) { return 0; }
  virtual CString GetText() { return CString(); }  // the value held, as text
  virtual int ApplyTo(CQkEditCommand* /*edit*/, CQkObject* /*originator*/, int16_t /*flag*/) { return 0; }
};

// The change record of one object (counted): Begin and End bracket its
// changes, Apply applies a value as one of them (with the record as
// originator when none is given).
class CQkChangeRecord : public CQkObject {
 public:
  explicit CQkChangeRecord(CQkCmdObject* object);
  ~CQkChangeRecord() override;
  int Begin(int mode, int flags = 0);
  int Apply(CQkAttrValue* value, CQkObject* originator = nullptr);
  int End(int mode, int flags = 0);  // 1 when a bracket was open
  CQkCmdObject* GetObject() const { return object_; }

 private:
  CQkCmdObject* object_;
  int open_ = 0;
};

// Object insertion: kind 1 inserts a copy (Duplicate) of the object into the
// parent, any other kind the object itself, at the position (-1 the end).
// The name, the five 16-bit flags and the two last values are the owner's;
// this layer passes the position on and reads none of them. The object
// joins through the insertion handler, which the owner of the objects (the
// graph system) installs. 1 with the inserted object and a change record
// of it, each with one reference for the caller; 0 when there is no copy,
// no handler or the handler refused.
int CmdInsertNewObject(int16_t kind, CQkCmdObject* object, CQkCmdObject* parent, CQkCmdObject** inserted,
                       const char* name, int16_t position, int16_t a, int16_t b, int16_t c, int16_t d, int16_t e,
                       CQkChangeRecord** record, int32_t f, int32_t g);
using CmdInsertHandler = int (*)(CQkCmdObject* object, CQkCmdObject* parent, int16_t position);  // 1 when it joined
CmdInsertHandler CmdSetInsertHandler(CmdInsertHandler handler);  // gives the previous one

// The object command: an edit of an object given by eight 16-bit words,
// carried out by the handler the owner of the objects installs; 0 without
// one. The words 1, 4, 0, 2, 1, 0, 0, 0 delete the object.
inline constexpr int16_t kCmdDeleteWords[8] = {1, 4, 0, 2, 1, 0, 0, 0};
int CmdRunObjectCommand(CQkCmdObject* object, const int16_t (&words)[8]);
using CmdObjectCommandHandler = int (*)(CQkCmdObject* object, const int16_t* words);
CmdObjectCommandHandler CmdSetObjectCommandHandler(CmdObjectCommandHandler handler);  // gives the previous one
