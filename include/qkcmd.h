// The command and object-registry library: the application's command names,
// the attribute catalogue and its text forms, the registry of object types
// and their attribute-setting commands, command objects held in a tree with
// their value records, changes, undo and stored records, data sheets by
// name, and the information model that scripts query.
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
// Takes the name and its handler out of the registry; 1 when it was there.
int CmdUnregisterCommand(const char* name);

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
// object history runs write to. The host has none; tests install one. In
// the editor it is the active document, and a target of routed commands.
class CQkDocument : public CQkCmdTarget {
 public:
  ~CQkDocument() override;
  // A graph sheet's document is told that a script updated what its linked
  // graph shows: a value and a text, both the script's.
  virtual void UpdateLinkedGraph(int32_t /*value*/, const char* /*text*/) {}
  CQkObject* historyOutput = nullptr;  // a reference held; may be null
  bool modified = false;               // changed since it was last saved
  CQkObject* root = nullptr;           // the root of its objects (CmdSetDocumentRoot)
  int16_t flags = 0;                   // 1 once its objects were edited
  // Non-zero while it serves another program: jobs then run synchronously.
  virtual int IsServerMode() { return serverMode; }
  int16_t serverMode = 0;

  // Opening, saving and closing (the framework's document part, in
  // qkframe.h's library file). The title is what frames show; the path
  // the file the document was read from or saved to ("" for none).
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  const std::string& GetPathName() const { return path_; }
  virtual void SetPathName(const std::string& path);  // the title becomes its last component
  virtual int IsModified() { return modified ? 1 : 0; }
  virtual int OnNewDocument() { return 1; }
  virtual int OnOpenDocument(const char* /*path*/) { return 0; }
  virtual int OnSaveDocument(const char* /*path*/) { return 0; }
  // Asks the user where to save (Save As); 0 when that was cancelled.
  virtual int PromptSavePath(std::string* /*path*/) { return 0; }
  // Saves to the path, or asks for one when it is null; 1 when saved.
  int DoSave(const char* path);
  // "Save changes to TITLE?" when modified: 1 to go on (saved or not), 0 to stay.
  virtual int SaveModified();
  // Whether the frame may close: the last frame of a modified document asks.
  virtual int CanCloseFrame(class CQkFrameWnd* frame);
  // Destroys the frames and leaves the template's list.
  virtual void OnCloseDocument();
  // Its frames, oldest first (not counted: each frame adds and removes itself).
  std::vector<class CQkFrameWnd*> frames;
  class CQkMultiDocTemplate* docTemplate = nullptr;  // not counted

 private:
  std::string title_;
  std::string path_;
};

CQkDocument* CmdGetCurrentDocument();  // null when there is none
void CmdSetCurrentDocument(CQkDocument* document);  // a reference held; null for none
class CQkCmdObject;
// The page size in inches of an object's sheet when the sheet leaves it to
// the printer: here always 11 x 8.5 in. 1 when answered.
int CmdGetPageSize(CQkCmdObject* object, float* width, float* height);
// Makes the document's history output ready; afterwards the pointer is the
// object to use (it stays null when the document has none).
void CmdReadyHistoryOutput(CQkObject** output);

// ---------------------------------------------------------------- engine hooks
// The interpreter installs these at its first initialisation: the script
// line that is running (for the positions of messages about command texts)
// and its current data sheet (its FetchCurrentDataSheet). Without them the
// line is unknown (-1) and there is no current sheet (0).
struct CmdEngineHooks {
  int (*currentLine)() = nullptr;
  int (*fetchCurrentDataSheet)() = nullptr;
};
void CmdSetEngineHooks(const CmdEngineHooks& hooks);
const CmdEngineHooks& CmdGetEngineHooks();
int CmdCurrentLine();

// ---------------------------------------------------------------- values
// The graph objects' name for a float with a code (QkFloatCode above).
using CQkGraphValue = QkFloatCode;

// A 16-bit count with a 16-bit code (Auto and the like).
struct QkCountCode {
  int16_t count;
  int16_t code;
};
// Two floats with a code: an axis spacing (an interval or two counts).
struct QkSpacingValue {
  float first;
  float second;
  int16_t code;
};
// A point component above this is not set; it is stored as the largest float.
inline constexpr float kCmdNotSetAbove = 3.2326822e38f;

// ---------------------------------------------------------------- attribute catalogue
// Every attribute, parameter and page-section id, with its keyword, value
// type, text form, default, range and flags; sorted by id. docs/attributes.md
// is made from it (tools/attrdoc).
enum class CmdAttrKind : uint8_t { Attribute, Parameter, Group };
enum class CmdValueType : uint8_t {
  Int16,
  Int32,
  Float,
  GraphValue,  // QkFloatCode
  CountCode,   // QkCountCode; stored as code, then count
  Decimals,    // QkCountCode; stored as its 4 bytes
  Spacing,     // QkSpacingValue
  Point,       // QkPointValue
  Text,        // CString
  Units,       // QkFloatCode with a unit code
  Colors,      // CQkColors16
  Faces,       // CQkFaceNames
  None,        // groups
};
enum class CmdTextForm : uint8_t { Number, Enumeration, Color, Text, Point, Coded, Record };

inline constexpr uint8_t kCmdAttrRequired = 0x01;
inline constexpr uint8_t kCmdAttrSynonym = 0x02;
inline constexpr uint8_t kCmdAttrNoLongerUsed = 0x04;

struct CmdAttributeRow {
  uint16_t id;
  const char* keyword;
  CmdAttrKind kind;
  CmdValueType type;
  CmdTextForm form;
  int table;  // text table, 0 for none
  double defaultValue;
  double defaultSecond;
  int16_t defaultCode;
  const char* defaultText;
  bool hasRange;
  double low;
  double high;
  uint8_t flags;
  const char* members;  // a group's member ids, blank-separated
  const char* meaning;
};

int CmdGetAttributeCount();
const CmdAttributeRow* CmdGetAttributeRow(int index);  // null out of range
const CmdAttributeRow* CmdFindAttribute(uint16_t id);  // null for an id not in the catalogue
const CmdAttributeRow* CmdFindAttributeByKeyword(std::string_view keyword);  // ASCII case ignored
// A group's members, groups among them expanded in place.
std::vector<uint16_t> CmdExpandGroup(uint16_t id);
// Bytes of a value of the type in a tagged stream; -1 for texts and face
// names, whose archive strings carry their own lengths.
int CmdStreamSize(CmdValueType type);
const char* CmdValueTypeName(CmdValueType type);
const char* CmdTextFormName(CmdTextForm form);
const char* CmdAttrKindName(CmdAttrKind kind);

// Text tables: which text stands for which value (or code).
struct CmdTableText {
  int32_t value;
  const char* text;
  bool synonym;  // read, never written
};
int CmdGetTextTableCount();           // tables 1 .. count
const char* CmdTextTableName(int table);      // "" for 0 or out of range
const char* CmdTextTableValueSet(int table);  // the value set it offers, "" for none
int CmdGetTableTexts(int table, const CmdTableText** texts);  // count
int CmdFindTextTable(std::string_view valueSet);  // by value set name, case ignored; 0 none

// ---------------------------------------------------------------- text forms
// Numbers are read and written in the C locale; floats as the shortest text
// that reads back to the same float. Enumeration texts compare trimmed and
// without ASCII case; any integer reads as itself and a value without a text
// is written as its number. Points are written "x, y" and read "{x, y}",
// "*" standing for a component that is not set. A text value may be quoted.
std::string CmdFormatFloat(float value);
// A text made safe to stand as one value in a command: quoted when it holds
// a blank, comma, "=", brace or parenthesis (a quote in it doubled).
std::string CmdQuoteValueText(std::string_view text);

// ---------------------------------------------------------------- command objects
// An object of the command model: counted, with a command map through which
// its attributes are reached. Graph objects, drawers and trackers are these.
// Objects live in a tree: each child has a role and an instance name, in an
// order; the owner pointer does not own, and removal clears it.
class CQkAttrValue;
class CQkTypeDefinition;
class CQkChangeRecord;
struct CmdRootState;

inline constexpr uint16_t kCmdGetAttribute = 10000;  // + id: the get accessor's entry
inline constexpr uint16_t kCmdSetAttribute = 20000;  // + id: the set accessor's entry
inline constexpr uint16_t kCmdStateVersionMismatch = 16;  // loaded from another class version

// A move of one of a container's objects: begun before the object takes its
// new place, committed after. This one always begins and commits.
class CQkMoveTransaction {
 public:
  virtual ~CQkMoveTransaction() = default;
  virtual int Begin(void* /*visitor*/) { return 1; }
  virtual int Commit(void* /*visitor*/) { return 1; }
};

class CQkCmdObject : public CQkCmdTarget {
 public:
  CQkCmdObject();
  ~CQkCmdObject() override;
  CQkCmdObject(const CQkCmdObject&) = delete;
  CQkCmdObject& operator=(const CQkCmdObject&) = delete;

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

  // Class records. Classes registered with the command library answer their
  // run-time class and type definition; Clone makes an equal new object
  // (no reference held), null when the class cannot.
  virtual const CRuntimeClass* GetRuntimeClass() const { return nullptr; }
  virtual CQkTypeDefinition* GetTypeDefinition() const { return nullptr; }
  virtual CQkCmdObject* Clone() { return nullptr; }
  virtual CQkCmdObject* Duplicate() { return Clone(); }
  // Copies this base part from another object: its name and state.
  void CopyBase(const CQkCmdObject& other);

  // Storage. A class's Serialize writes (or reads and checks) its version
  // word and then runs its base's; this base part holds the instance name,
  // the state word, the tagged attributes ended by id 0 and the children.
  // A class's SerializeAttribute stores its own attributes after its base's
  // when called with id 0 while storing, and reads the value of one of its
  // own ids when loading; other ids go to the base. Here an id that no class
  // took is skipped by its catalogue size, and one the catalogue does not
  // know raises CQkRecordError. Short archives raise CArchiveException.
  virtual void Serialize(CArchive& archive);
  virtual int SerializeAttribute(CArchive& archive, uint16_t id);
  // Reads the class version word and marks a mismatch with state flag 16.
  void SerializeVersion(CArchive& archive);

  // State: flags (16: loaded from another class version) and the instance
  // state word set when a copy of a default object becomes an object.
  virtual void SetStateFlags(uint16_t flags) { stateFlags_ |= flags; }
  uint16_t GetStateFlags() const { return stateFlags_; }
  virtual void SetInstanceState(int16_t state) { instanceState_ = state; }
  int16_t GetInstanceState() const { return instanceState_; }

  // The role a new child of this class gets, and the kind name of its
  // class: its type name by default.
  virtual const char* GetKindName();
  // The class's type id (-1 for none, see CmdGetTypeId): its type
  // definition's by default. The object above it in the tree: its owner here.
  virtual int32_t GetTypeId();
  virtual CQkCmdObject* GetParentObject() { return GetOwner(); }

  // The tracking calls of a mouse drag: a tracker gets the drag's id, a
  // listener the tracker (as its address). 1 when taken.
  virtual int BeginTrack(intptr_t /*argument*/) { return 0; }
  virtual int TrackTo(intptr_t /*argument*/) { return 0; }
  virtual int EndTrack(intptr_t /*argument*/) { return 0; }
  virtual int CommitTrack(intptr_t /*argument*/) { return 0; }

  // The right-click on the object (mode 1 from the sheet); 1 when taken.
  virtual int RightClick(int16_t /*mode*/) { return 0; }

  // The transaction that moving one of its objects runs in; null refuses.
  virtual std::unique_ptr<CQkMoveTransaction> NewMoveTransaction(CQkCmdObject* /*object*/) {
    return std::make_unique<CQkMoveTransaction>();
  }

  // The clipboard. A copied object is stored as its tag and the record of
  // its archive form (null: it cannot be stored). A paste target first
  // tests the clipboard's data and is then told to paste it; 1 when it
  // accepts or pasted. By default nothing is taken.
  virtual uint32_t GetClipboardTag() { return 0; }
  virtual CQkCmdObject* GetArchiveForm() { return this; }
  virtual int CanPasteData(COleDataObject* /*data*/) { return 0; }
  virtual int PasteData(COleDataObject* /*data*/) { return 0; }

  // Base behaviour graph classes fall back to: taking over another object's
  // attributes. Every attribute both answer takes the other's value, as one
  // change; gives this object, or null for a null other.
  virtual CQkCmdObject* TakeOverAttributes(CQkCmdObject* other);

  // Names and the tree.
  const std::string& GetObjectName() const { return name_; }
  void SetObjectName(std::string_view name);
  std::string GetPath() const;  // instance names from below the root, joined by "\"
  int GetChildCount() const { return static_cast<int>(children_.size()); }
  CQkCmdObject* GetChild(int index) const;
  const std::string& GetChildRole(int index) const;
  int IndexOfChild(const CQkCmdObject* child) const;  // -1 when it is not a child
  // Adds with a reference at the position (0xFFFF, -1 or past the end
  // appends); an empty name becomes the type name and the smallest free
  // number ("TestItem2"). 1, or 0 for a null child or one that has an owner.
  int AddChild(CQkCmdObject* child, std::string_view role, std::string_view name, int position = -1);
  int RemoveChild(CQkCmdObject* child);  // drops the reference; 1 when it was a child
  CQkCmdObject* FindChildByName(std::string_view name) const;  // case ignored
  CQkCmdObject* FindChild(std::string_view role, int index) const;  // index from 1
  // Children of a type name (derived types count) or, when no type has the
  // name, of that role. 1 with the count, 0 when neither names anything.
  int CountChildren(std::string_view typeOrRole, int* count) const;
  // The object at a path of instance names below this one ("A\B"), case
  // ignored; null when a name is missing.
  CQkCmdObject* FindPath(std::string_view path);
  CQkCmdObject* GetRoot() {
    CQkCmdObject* o = this;
    while (o->owner_) o = o->owner_;
    return o;
  }
  // Whether the object's type is the given one or derives from it.
  bool IsKindOf(const CQkTypeDefinition* type) const;

  // The undo stack and change listeners of a root, made on first use.
  CmdRootState* GetRootState();
  CmdRootState* PeekRootState() const { return rootState_; }

 private:
  struct Child {
    CQkCmdObject* object;
    std::string role;
  };
  struct NameIndex;
  void Rename(std::string name);  // keeps the owner's name index
  std::string FreeName(const std::string& base);  // base and the smallest number no child has
  CQkCmdObject* owner_ = nullptr;
  int16_t identifier_ = 0;
  int16_t instanceState_ = 0;
  uint16_t stateFlags_ = 0;
  std::string name_;
  std::vector<Child> children_;
  NameIndex* names_ = nullptr;  // the children's names, made when a free name is first sought
  CmdRootState* rootState_ = nullptr;
};

// Raised by loading for what a record must not hold; the text names it.
class CQkRecordError : public std::exception {
 public:
  explicit CQkRecordError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// ---------------------------------------------------------------- attribute records
// The value of one attribute, read from or applied to an object. The value
// area holds the kind the record was made with; handlers of the command map
// get its address (int16_t*, float*, QkFloatCode*, CQkColors16*,
// CQkFaceNames*, int32_t*, QkCountCode*, QkSpacingValue*, QkPointValue* or
// CString*). A record made with the id alone takes the kind of the id's
// catalogue type and starts at its default.
class CQkAttrValue {
 public:
  enum Kind : uint8_t {
    kShort,
    kFloat,
    kFloatCode,
    kColors,
    kFaces,
    kLong,
    kCountCode,
    kSpacing,
    kPoint,
    kText,
  };

  explicit CQkAttrValue(uint16_t id);
  CQkAttrValue(uint16_t id, int16_t value);
  CQkAttrValue(uint16_t id, float value);
  CQkAttrValue(uint16_t id, QkFloatCode value);
  CQkAttrValue(uint16_t id, const CQkColors16& value);
  CQkAttrValue(uint16_t id, const CQkFaceNames& value);
  CQkAttrValue(uint16_t id, int32_t value);
  CQkAttrValue(uint16_t id, QkCountCode value);
  CQkAttrValue(uint16_t id, QkSpacingValue value);
  CQkAttrValue(uint16_t id, QkPointValue value);
  CQkAttrValue(uint16_t id, const CString& value);
  CQkAttrValue(const CQkAttrValue&) = delete;
  CQkAttrValue& operator=(const CQkAttrValue&) = delete;

  uint16_t GetAttributeId() const { return id_; }
  Kind GetKind() const { return static_cast<Kind>(value_.index()); }
  void* GetValue() {
    return std::visit([](auto& v) -> void* { return &v; }, value_);
  }
  // Another record's value and automatic flag; the kinds must be the same.
  void CopyValue(const CQkAttrValue& other);
  bool SameValue(const CQkAttrValue& other) const;

  // The value as its kind; asking for another kind raises std::bad_variant_access.
  int16_t& Short() { return std::get<int16_t>(value_); }
  float& Float() { return std::get<float>(value_); }
  QkFloatCode& FloatCode() { return std::get<QkFloatCode>(value_); }
  CQkColors16& Colors() { return std::get<CQkColors16>(value_); }
  CQkFaceNames& Faces() { return std::get<CQkFaceNames>(value_); }
  int32_t& Long() { return std::get<int32_t>(value_); }
  QkCountCode& CountCode() { return std::get<QkCountCode>(value_); }
  QkSpacingValue& Spacing() { return std::get<QkSpacingValue>(value_); }
  QkPointValue& Point() { return std::get<QkPointValue>(value_); }
  CString& Text() { return std::get<CString>(value_); }

  // Set by an owner whose value is computed rather than stored.
  bool IsAutomatic() const { return automatic_; }
  void SetAutomatic(bool automatic) { automatic_ = automatic; }

  // 1 when the object has the attribute and the record now holds its value.
  int Fill(CQkCmdObject* object, CQkObject* context = nullptr) {
    return object ? object->ExchangeAttribute(this, context, 1) : 0;
  }
  // Gives the object the record's value on behalf of the originator; 1 when
  // the object took it. The object's root hears of it; inside an open change
  // bracket of that root, or when the originator is a change record, the
  // old value is kept for undo.
  int Apply(CQkCmdObject* object, CQkObject* originator) {
    if (!object) return 0;
    // A root that never had a bracket or a listener has nothing to keep or tell.
    if (!originator && !object->GetRoot()->PeekRootState()) return object->ExchangeAttribute(this, originator, 0);
    return ApplyTracked(object, originator);
  }

  // The value in the attribute's text form: 1 when the text is legal (the
  // record then holds it), 0 when not (the record is unchanged). Codes read
  // from a text keep the number the record holds.
  int ReadText(std::string_view text);
  std::string WriteText() const;
  // The value alone in the tagged stream's form of the id's type.
  void StoreValue(CArchive& archive) const;
  void LoadValue(CArchive& archive);

 private:
  int ApplyTracked(CQkCmdObject* object, CQkObject* originator);

  uint16_t id_;
  bool automatic_ = false;
  // In the order of Kind.
  std::variant<int16_t, float, QkFloatCode, CQkColors16, CQkFaceNames, int32_t, QkCountCode, QkSpacingValue,
               QkPointValue, CString>
      value_;
};

// A new record of the id's catalogue type at its default (the caller deletes
// it), or null for an id that is not an attribute or parameter of the catalogue.
CQkAttrValue* CmdNewAttrValue(uint16_t id);

// The draw test: 0 for a null object or one whose hide flag (attribute
// 1183) is set; 1 otherwise, also when it has no hide flag.
inline constexpr uint16_t kCmdHideFlag = 1183;
int CmdDrawTest(CQkCmdObject* object);

// Helpers for classes that keep their attributes as members: the tagged
// entry of one attribute (its id, then the value in the stream form of its
// catalogue type) and the value of a loaded entry. The value pointer is what
// the command map's handlers get.
void CmdStoreTaggedValue(CArchive& archive, uint16_t id, const void* value);
void CmdLoadTaggedValue(CArchive& archive, uint16_t id, void* value);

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
  virtual int FillClipboardData(COleDataSource* /*dataSource*/, CQkGraphObject* /*object*/) { return 0; }
  virtual CQkObject* CreateContainerItem() { return nullptr; }  // new, the caller's
  virtual int InsertOleObject() { return 0; }
  virtual int InsertOverlay(CQkGraphObject* /*object*/, int16_t /*select*/, int16_t /*check*/) { return 0; }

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

// ---------------------------------------------------------------- types, commands and pages
// A type definition: the type name under which objects are created, the
// attribute-setting command, the parameter list its command and page offer,
// the base type, the factory and the class version word (the last argument,
// 1 for every class). An empty type name makes the type abstract. Listing a
// concrete type registers its command with the generic handler; destroying
// the definition takes it out of the lists and the command out of the
// registry. Names ignore ASCII case.
struct QKPARAMLIST {
  uint16_t count;  // words of the list, the ending 0 counted
  const uint16_t* ids;
};
using QkObjectFactory = CQkCmdObject* (*)();  // a new object, no reference held, or null

class CQkTypeDefinition {
 public:
  CQkTypeDefinition(const char* typeName, const char* commandName, const QKPARAMLIST* params,
                    CQkTypeDefinition* base, int reserved1, QkObjectFactory factory, int reserved2,
                    CmdCommandHandler handler, uint16_t version);
  ~CQkTypeDefinition();
  CQkTypeDefinition(const CQkTypeDefinition&) = delete;
  CQkTypeDefinition& operator=(const CQkTypeDefinition&) = delete;

  const std::string& GetTypeName() const { return typeName_; }
  const std::string& GetCommandName() const { return commandName_; }
  const QKPARAMLIST* GetParameterList() const { return params_; }
  CQkTypeDefinition* GetBase() const { return base_; }
  QkObjectFactory GetFactory() const { return factory_; }
  CmdCommandHandler GetHandler() const { return handler_; }
  uint16_t GetVersion() const { return version_; }
  bool IsAbstract() const { return typeName_.empty(); }
  bool DerivesFrom(const CQkTypeDefinition* type) const;  // itself included
  int32_t GetTypeId() const { return typeId_; }  // -1 until listed

 private:
  friend struct CmdRegistryAccess;
  std::string typeName_;
  std::string commandName_;
  const QKPARAMLIST* params_;
  CQkTypeDefinition* base_;
  QkObjectFactory factory_;
  CmdCommandHandler handler_;
  uint16_t version_;
  int32_t typeId_ = -1;
  bool listed_ = false;
  CQkCmdObject* defaultObject_ = nullptr;  // counted, made on request
};

// Property pages: kind 1 a page with a caption over a listed type; kind 20
// a command of the older command set, whose unlisted type definition
// (type name = command name) carries its parameters, run by the handler.
inline constexpr int kCmdPageCaption = 1;
inline constexpr int kCmdPageHandler = 20;
using QkPageHandler = int (*)(CQkCmdObject* target);

class CQkPropertyPageDef : public CQkObject {
 public:
  CQkPropertyPageDef(int kind, CQkTypeDefinition* type, const char* caption, QkPageHandler handler);
  ~CQkPropertyPageDef() override;
  int GetKind() const { return kind_; }
  CQkTypeDefinition* GetType() const { return type_; }
  const std::string& GetCaption() const { return caption_; }
  QkPageHandler GetHandler() const { return handler_; }

 private:
  friend struct CmdRegistryAccess;
  int kind_;
  CQkTypeDefinition* type_;
  std::string caption_;
  QkPageHandler handler_;
  bool listed_ = false;
};

// 0, or 75 (reported) when a name equals a known one but for case, the
// name is taken, or the definition is null or listed already.
int CmdListType(CQkTypeDefinition* type);
int CmdListPage(CQkPropertyPageDef* page);
// The generation of the lists: it moves whenever a type or page comes or goes.
uint16_t CmdGetRegistryGeneration();

// Type ids by type name, letter case ignored: a listed type's id, else the
// id a name was given by CmdRegisterType; -1 for a null or empty name and for
// a name never registered. Registering a name gives its id (the same id when
// it is known already, or listed); a type listed later under that name
// takes the id.
int32_t CmdGetTypeId(const char* typeName);
int32_t CmdRegisterType(const char* typeName);
CQkTypeDefinition* CmdGetTypeDefinition(int32_t typeId);
CQkTypeDefinition* CmdFindTypeByCommand(const char* commandName);  // listed types
CQkPropertyPageDef* CmdFindPage(const CQkTypeDefinition* type);     // its listed page, or null
CQkPropertyPageDef* CmdFindPageByCommand(const char* commandName);  // kind 20 pages too
// Listed types in listing order.
std::vector<CQkTypeDefinition*> CmdListedTypes();

// The default object of a type id: made by the factory once when create is
// non-zero; null otherwise or on failure. The caller takes a reference.
CQkCmdObject* CmdGetDefaultObject(int32_t typeId, int create);
// Drops the type's default object, so that the next one is made afresh; 1
// when there was one.
int CmdDropDefaultObject(int32_t typeId);
// A new object of the type id as a child of the parent (when given) under
// the type's kind name (or the role the role handler gives), with the
// instance name at the position (0xFFFF or -1 appends); the further words
// are not used. Null on failure. The parent holds the child; without one no
// reference is held.
CQkCmdObject* CmdCreateObject(int32_t typeId, CQkCmdObject* parent, const char* name, int position,
                              int32_t reserved1 = 0, int32_t reserved2 = 0, int32_t reserved3 = 0,
                              int32_t reserved4 = 0);
// The role a created child takes under its parent: a container that gives
// its children roles of its own installs a handler; null (or an empty
// answer) leaves the child's kind name. Gives the previous handler.
using CmdChildRoleHandler = std::string (*)(CQkCmdObject* parent, CQkCmdObject* child);
CmdChildRoleHandler CmdSetChildRoleHandler(CmdChildRoleHandler handler);
// A new object by type name, for callers that keep two cache words (the
// type index and the registry generation) that are filled on first use and
// renewed when the registry moved. A first extra text that is not empty
// names the object. One reference is held for the caller; null on failure.
CQkCmdObject* CmdCreateObjectByClassName(const char* typeName, uint16_t cache[2], const char* text1 = nullptr,
                                         const char* text2 = nullptr);
// Run-time classes of command objects, registered with the class library
// too; their create function gives a CQkCmdObject* (as void*). Records name
// their objects by these classes.
void CmdRegisterObjectClass(const CRuntimeClass* runtimeClass);
void CmdUnregisterObjectClass(const CRuntimeClass* runtimeClass);
// A new object of a registered command-object class (no reference held),
// null for any other name.
CQkCmdObject* CmdCreateObjectOfClass(const char* runtimeClassName);

// The generic handler of attribute-setting commands:
//   SetXxx Name = PATH, KEYWORD = VALUE, ...
// PATH names the target from the current document root; every pair is
// checked before any is applied, and all are applied as one undo step.
int CmdRunSetCommand(int column, const char* text, const char* name);
// What the running command of the older command set was given: its pairs of
// (parameter id, value text) in text order, for the legacy runner.
struct CmdParameterPair {
  uint16_t id;
  std::string text;
};
const std::vector<CmdParameterPair>& CmdGetCurrentParameters();
// Replaces them, for a handler run without a command text.
void CmdSetCurrentParameters(std::vector<CmdParameterPair> parameters);

// ---------------------------------------------------------------- documents and roots
// The objects of a document hang under its root. Set commands find their
// targets from the current document's root.
void CmdSetDocumentRoot(CQkDocument* document, CQkCmdObject* root);  // counted; null for none
CQkCmdObject* CmdGetDocumentRoot(CQkDocument* document);
CQkCmdObject* CmdGetCurrentRoot();  // the current document's root, or null

// ---------------------------------------------------------------- changes and undo
// A change bracket opens on an object's root with a mode word and nests;
// values applied while one is open are kept for undo, and closing the
// outermost bracket after anything changed makes one step on the root's
// undo stack. Every applied value is told to the root's listeners.
int CmdBeginChange(CQkCmdObject* object, int mode);  // 1, 0 for a null object
int CmdEndChange(CQkCmdObject* object, int mode);    // 1 when a bracket was open
int CmdUndo(CQkCmdObject* root = nullptr);           // 1 when a step was undone; null: the current root
int CmdGetUndoCount(CQkCmdObject* root = nullptr);
void CmdClearUndo(CQkCmdObject* root);

using CmdChangeListener = void (*)(CQkCmdObject* object, uint16_t id, CQkObject* originator, void* data);
void CmdAddChangeListener(CQkCmdObject* root, CmdChangeListener listener, void* data);
void CmdRemoveChangeListener(CQkCmdObject* root, CmdChangeListener listener, void* data);

// The change record of one object: Begin and End bracket its changes, Apply
// applies a value as an undoable change (with the record as originator when
// none is given).
class CQkChangeRecord : public CQkObject {
 public:
  explicit CQkChangeRecord(CQkCmdObject* object);  // counted
  ~CQkChangeRecord() override;
  int Begin(int mode, int flags = 0);
  int Apply(CQkAttrValue* value, CQkObject* originator = nullptr);
  int End(int mode, int flags = 0);
  CQkCmdObject* GetObject() const { return object_; }

 private:
  CQkCmdObject* object_;
  int open_ = 0;
};

// Inserts an object into a parent as one undo step: kind 1 inserts a copy
// (Duplicate) of the object under its kind name, kind 2 the object itself
// under the role "Plot" (under its kind name when its class gives one other
// than its type name). The inserted object keeps its name (the one given,
// else its own) while no child of the parent has it; else it is named as
// AddChild names an unnamed child. The position follows AddChild; the flags
// are not used. The inserted object and a change record of it (counted,
// for the caller to release) come back when asked for. 1, or 0.
inline constexpr int kCmdInsertCopy = 1;
inline constexpr int kCmdInsertPlot = 2;
int CmdInsertObject(int kind, CQkCmdObject* object, CQkCmdObject* parent, const char* name, int position,
                    uint32_t flags = 0, CQkCmdObject** inserted = nullptr, CQkChangeRecord** record = nullptr);
// Takes the object out of its owner as one undo step; 1, or 0.
int CmdDeleteObject(CQkCmdObject* object, uint32_t flags = 0);

// ---------------------------------------------------------------- attribute items
// The items of an object: one per attribute it answers, in page order (its
// type chain's parameter lists from the base down, groups expanded, then
// what no list names in the order the object stores it). Kind 1078 items
// hold two components.
inline constexpr int16_t kCmdItemSingle = 1076;
inline constexpr int16_t kCmdItemText = 1077;
inline constexpr int16_t kCmdItemTwoComponents = 1078;
inline constexpr int16_t kCmdItemRecord = 1079;
inline constexpr int16_t kCmdItemUntouched = 0;
inline constexpr int16_t kCmdItemChanged = 2;

class CQkAttrItem : public CQkObject {
 public:
  explicit CQkAttrItem(uint16_t id);
  uint16_t GetId() const { return value_.GetAttributeId(); }
  int16_t GetKind() const;
  int16_t GetState() const { return state_; }
  void SetState(int16_t state) { state_ = state; }
  uint16_t GetFlags() const { return flags_; }
  void SetFlags(uint16_t flags) { flags_ = flags; }
  CQkAttrValue& Value() { return value_; }
  CQkAttrItem* Copy();  // new, no reference held
  // Option 1 applies through the object's change record (undoable); any
  // other option applies the value directly. 1 when the object took it.
  int Apply(CQkCmdObject* object, int option);

 private:
  CQkAttrValue value_;
  int16_t state_ = kCmdItemUntouched;
  uint16_t flags_ = 0;
};

std::vector<uint16_t> CmdGetPageOrder(CQkCmdObject* object);
// The items, filled from the object, each held by the vector.
std::vector<UtlRef<CQkAttrItem>> CmdGetItems(CQkCmdObject* object);

// ---------------------------------------------------------------- records
// The stored form of an object and its children:
//   u16 length of the run-time class name, the name's bytes, u16 schema 0,
//   then the object's Serialize (version words, instance name, state word,
//   tagged entries ended by id 0, child count, each child's role and record).
// Loading builds the whole tree before it gives it back; on failure it
// reports 346 with the reason and gives null.
int CmdStoreRecord(CArchive& archive, CQkCmdObject* object);  // 1, or 0 for an object without a class
CQkCmdObject* CmdLoadRecord(CArchive& archive);  // new, no reference held; null on failure
// The same without the report: CQkRecordError or CArchiveException is raised.
CQkCmdObject* CmdLoadRecordOrThrow(CArchive& archive);
// The tagged entries alone, as storing writes them.
void CmdStoreTaggedEntries(CArchive& archive, CQkCmdObject* object);

// ---------------------------------------------------------------- data sheets by name
// Visible sheets are in the main data set, invisible ones in the second.
// Numbers come from the data system; 0 stands for none.
// A named sheet in either set, its number out: 0 or the data system's code.
int CmdNewDataSheet(const char* name, int visible, int16_t* number);
int CmdFindDataSheet(const char* name);                 // either data set; 0 when there is none
// A new invisible sheet for a computation; 0 when the name exists anywhere
// or the sheet cannot be made.
int CmdNewInvisibleSheet(const char* name);
// Removes an invisible sheet this library made; 1, or 0 for any other number.
int CmdRemoveInvisibleSheet(int number);
int CmdGetCurrentDataSheet();  // through the engine's hook; 0 when none
// 0 when the name is the current sheet's (case ignored), else non-zero.
int CmdCompareWithCurrentSheet(const char* name);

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
// Takes one class or one command's entry out; 1 when it was there.
int CmdUnregisterClass(int32_t id);
int CmdUnregisterCommandInfo(const char* name);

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

// ---------------------------------------------------------------- objects by name, invisible sheets, messages
// The id of the first class (in registration order) that has an object of
// the name; -1 when none has.
int32_t CmdGetClassIdForName(const char* name);
// The objects registered for the class, in registration order (no
// references added).
std::vector<CQkInfoObject*> CmdListObjects(int32_t classId);

// Invisible data sheets that scripts make by name: named sheets of the
// second data set, recorded here. Creating gives 1 with the sheet's number,
// or 0 when the name is no sheet name or a sheet of either data set has it.
int CmdCreateInvisibleDataSheet(const char* name, int16_t* number);
int CmdGetInvisibleSheetId(const char* name);  // the recorded sheet of the name; 0 when none
int CmdRemoveInvisibleDataSheet(int sheet);    // 1 when it was recorded and is removed

// Message handlers: script functions the application calls when a message
// of a type arrives. Hosts and tests register the types, each a name and an
// id (quva registers none). A handler registered twice is kept once.
int CmdRegisterMessageType(const char* name, int32_t id);  // 0, or 75 for an empty name
void CmdClearMessageTypes();                                 // the types and their handlers
// 1, or 0 for a type that is not registered.
int CmdRegisterMessageHandler(const char* function, const char* type);
int CmdRegisterMessageHandlerById(const char* function, int32_t id);
// 1, or 0 when the function was not registered for the type.
int CmdUnregisterMessageHandler(const char* function, const char* type);
int CmdUnregisterMessageHandlerById(const char* function, int32_t id);
// The functions registered for the type, in registration order.
std::vector<std::string> CmdGetMessageHandlers(int32_t id);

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

// The export notice: a sheet was exported. The record holds, in order, the
// sheet's name (null without a sheet object), the destination, the export
// row and a word set to 0. Nothing is read back; a hook (probes, tests) is
// told.
struct CmdExportNoticeRecord {
  const char* sheetName = nullptr;
  const char* path = nullptr;
  int16_t row = 0;
  int32_t reserved = 0;
};
void CmdExportNotice(CQkObject* sheet, const CmdExportNoticeRecord* record);
using CmdExportNoticeHook = void (*)(CQkObject* sheet, const CmdExportNoticeRecord* record);
CmdExportNoticeHook CmdSetExportNoticeHook(CmdExportNoticeHook hook);  // gives the previous one

// Named lists: a record {type, descriptor, name} that a library registers
// at load so that others find its list by name. The descriptor and its
// items stay the registrant's. Registering a name again replaces its record.
struct CmdNamedListDescriptor {
  int16_t count;
  int16_t capacity;
  const char* const* items;
};
struct CmdNamedList {
  int16_t type;
  const CmdNamedListDescriptor* descriptor;
  const char* name;
};
int CmdRegisterNamedList(const CmdNamedList& list);  // 1; 0 without a name
const CmdNamedList* CmdFindNamedList(const char* name);  // null when none has the name
