// The utility library: memory blocks, numbered messages and the run stop
// state, script output targets, deferred calls, keyed tables, per-task
// holders, progress and small services shared by every library of the system.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- lifetime
// Use-counted: every UtlInit is matched by a UtlExit.
void UtlInit();
void UtlExit();
int UtlGetInitCount();  // test hook: opens not yet closed

// ---------------------------------------------------------------- memory
void* UtlAlloc(uint32_t size);        // contents not cleared; null on failure
void* UtlAllocZeroed(uint32_t size);  // cleared; null on failure
void UtlFree(void* block);            // null accepted
// Resizes keeping the contents; null with the old block kept on failure.
// A size of 0 frees the block and gives null.
void* UtlRealloc(void* block, uint32_t size);
// 0 with *block updated, else 20046 and the block unchanged.
int UtlReallocByRef(void** block, uint32_t size);
// Test hook: the next n allocations (UtlAlloc, UtlAllocZeroed, UtlRealloc to
// a non-zero size) fail.
void UtlFailNextAllocations(int n);
// Test hook: only the k-th allocation from now fails (k >= 1; 0 disarms).
void UtlFailAllocationAt(int k);
// For allocators that hand out memory they keep for reuse: counts one
// allocation against the two hooks above; true when it is the one to fail.
bool UtlAllocationFails();

// ---------------------------------------------------------------- missing values
// Missing, Auto and Data are NaN bit patterns; test them by bits, never with ==.
inline constexpr uint32_t kUtlMissingBits = 0xFFFFFFFFu;
inline constexpr uint32_t kUtlAutoBits = 0xFFFFFFFDu;
inline constexpr uint32_t kUtlDataBits = 0xFFFFFFFCu;
float* UtlMissingFloat(float* out);  // writes the missing pattern, returns out
float UtlMissingValue();
float UtlAutoValue();
float UtlDataValue();
bool UtlIsMissing(float value);  // the exact test: all four bytes FF
uint32_t UtlFloatBits(float value);
float UtlFloatFromBits(uint32_t bits);

// ---------------------------------------------------------------- messages
enum class UtlSeverity : uint8_t { Error, Warning };

inline constexpr int kUtlNoPosition = -1;

struct UtlMessage {
  int number = 0;          // 16-bit; negative numbers are data-system codes
  UtlSeverity severity = UtlSeverity::Error;
  std::string argument;    // the caller's text argument
  std::string text;        // the catalogue text with the argument put in
  int line = kUtlNoPosition;
  int column = kUtlNoPosition;
};

// Where reported messages go. The host prints them; tests capture them.
using UtlMessageSink = void (*)(const UtlMessage& message, void* data);
struct UtlSinkBinding {
  UtlMessageSink sink = nullptr;
  void* data = nullptr;
};
// Installs a sink and gives back the previous one. A null sink restores the
// default, which prints "error N: TEXT" lines to standard error.
UtlSinkBinding UtlSetMessageSink(UtlMessageSink sink, void* data);

// Position providers give the default position of UtlReportMessage.
using UtlPositionProvider = int (*)();
UtlPositionProvider UtlSetLineProvider(UtlPositionProvider provider);
UtlPositionProvider UtlSetColumnProvider(UtlPositionProvider provider);

// Reports at the providers' position (-1, -1 when none is installed).
void UtlReportMessage(int number, std::string_view text);
// Reports at an explicit position; -1, -1 for none.
void UtlReportMessage(int number, std::string_view text, int line, int column);
void UtlReportMessageAt(int number, std::string_view text, int line, int column);

// The catalogue: severity and the full text of a message with its argument.
UtlSeverity UtlMessageSeverity(int number, std::string_view text);
std::string UtlFormatMessage(int number, std::string_view text);
bool UtlHasMessageText(int number);

// ---------------------------------------------------------------- stop state
// An error report or a stop request stops the run until UtlResetRunStop.
bool UtlIsRunStopped();
void UtlResetRunStop();
int UtlGetStopCount();
int16_t UtlGetRunState();
// A non-zero state is a stop request.
void UtlSetRunState(int16_t state);

// The user break: set from a signal handler, consumed by the poll.
void UtlRequestUserBreak();  // async-signal-safe
bool UtlUserBreakPending();  // async-signal-safe; does not consume
bool UtlPollUserBreak();
// A test hook: from the nth poll after this call on, every poll breaks;
// 0 ends it.
void UtlBreakPollsAfter(int n);
// Non-zero while a stop is pending or a user break waits (the bits say
// which): a loop that must honour both tests this one word at every step
// and asks the calls above only when it is set.
inline constexpr uint32_t kUtlAttentionStop = 0x1;      // an error was reported
inline constexpr uint32_t kUtlAttentionRunState = 0x2;  // a non-zero run state
inline constexpr uint32_t kUtlAttentionBreak = 0x4;     // a user break not yet polled
const std::atomic<uint32_t>& UtlRunAttention();

// ---------------------------------------------------------------- objects
// Reference-counted object base. A new object holds no reference; the last
// ReleaseReference deletes it.
class CQkObject {
 public:
  CQkObject();
  virtual ~CQkObject();
  CQkObject(const CQkObject&) = delete;
  CQkObject& operator=(const CQkObject&) = delete;

  virtual long AddReference();
  virtual long ReleaseReference();
  long ReferenceCount() const { return references_; }

 private:
  long references_ = 0;
};

// The member-object form: an object living inside its owner (a drop target,
// a dialog's part) whose references are the owner's, so handing it out
// keeps the owner alive and its last release deletes the owner.
class CQkMemberObject : public CQkObject {
 public:
  explicit CQkMemberObject(CQkObject* owner) : owner_(owner) {}
  long AddReference() override { return owner_->AddReference(); }
  long ReleaseReference() override { return owner_->ReleaseReference(); }
  CQkObject* GetOwner() const { return owner_; }

 private:
  CQkObject* owner_;
};

void UtlObjectInit(CQkObject* object);
void UtlObjectTerm(CQkObject* object);

// Holds one reference for as long as it lives.
template <class T>
class UtlRef {
 public:
  UtlRef() = default;
  explicit UtlRef(T* object) : object_(object) {
    if (object_) object_->AddReference();
  }
  UtlRef(const UtlRef& other) : UtlRef(other.object_) {}
  UtlRef& operator=(const UtlRef& other) {
    UtlRef copy(other);
    std::swap(object_, copy.object_);
    return *this;
  }
  ~UtlRef() {
    if (object_) object_->ReleaseReference();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// An error raised by number, caught by the frames of built-ins and commands.
class CQkException : public std::exception {
 public:
  CQkException(int number, std::string text, int line = kUtlNoPosition, int column = kUtlNoPosition);
  const char* what() const noexcept override { return text_.c_str(); }
  int Number() const { return number_; }
  const std::string& Text() const { return text_; }
  int Line() const { return line_; }
  int Column() const { return column_; }

 private:
  int number_;
  std::string text_;
  int line_;
  int column_;
};

[[noreturn]] void UtlRaiseError(int number, int line, int column);
[[noreturn]] void UtlRaiseError(int number, std::string_view text, int line, int column);
// Shows a caught exception as a message: a numbered one with its number, an
// allocation failure as 45504, anything else as an internal error.
void UtlShowException(const std::exception& error, int line, int column);

// ---------------------------------------------------------------- output targets
// Script output goes to the current target. A target that is a plain
// CQkObject, or none, sends it to the default writer (standard output).
class CQkOutputSink : public CQkObject {
 public:
  virtual void Write(std::string_view text) = 0;
};

// Collects output in memory (tests and captured runs).
class CQkCaptureSink : public CQkOutputSink {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// Appends to a file; null when the file cannot be opened.
CQkOutputSink* UtlNewFileSink(const std::string& path, bool append);

CQkObject* UtlGetOutputTarget();
// The library holds its own reference to the current target.
void UtlSetOutputTarget(CQkObject* target);
// Writes to the given target, or to the current one when target is null.
void UtlWriteOutputText(std::string_view text, CQkObject* target = nullptr);
// The default writer; null restores standard output.
using UtlTextWriter = void (*)(std::string_view text);
UtlTextWriter UtlSetDefaultWriter(UtlTextWriter writer);
void UtlFlushOutput();
// Formatted output to the current target. The format is a constant the
// compiler checks against the arguments; outside text goes in as an
// argument ("%s"), never as the format. Gives the number of bytes written.
int UtlPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The redirection target: while one is set it takes the script output that
// would go to the current target. The library holds a reference; null ends
// the redirection. With the trace on, reported messages are copied into it.
CQkObject* UtlGetRedirectTarget();
void UtlSetRedirectTarget(CQkObject* target);
void UtlSetRedirectFileName(const char* name);  // null: none
const char* UtlGetRedirectFileName();           // "" when none
void UtlSetRedirectTrace(int on);
int UtlGetRedirectTrace();

// ---------------------------------------------------------------- deferred calls
// Calls posted to run later, first in first out, from the host's pump or the
// window system's event loop.
using UtlDeferredRoutine = int (*)(void* argument, intptr_t value);
using UtlCallId = uint64_t;

class CQkDeferredCall : public CQkObject {
 public:
  CQkDeferredCall(int kind, int flags) : kind_(kind), flags_(flags) {}
  // Queues routine(argument, value); the queue keeps this object alive while
  // the call is pending. An output object, when given, is the current output
  // target while the call runs. Gives the call's id.
  virtual UtlCallId Post(UtlDeferredRoutine routine, void* argument, intptr_t value = 0,
                         CQkObject* output = nullptr);
  // Scheduled: a post of this object is queued or running.
  bool IsPending() const;
  bool IsRunning() const;
  // Drops this object's queued posts and marks its running call cancelled,
  // which UtlYield then answers. True when there was anything to cancel.
  bool Cancel();
  int Kind() const { return kind_; }
  int Flags() const { return flags_; }

 private:
  int kind_;
  int flags_;
};

CQkDeferredCall* UtlNewDeferredCall(int kind, int flags);
bool UtlCancelDeferredCall(UtlCallId id);  // false when it ran or is unknown
size_t UtlPendingDeferredCalls();
// Runs queued calls until the queue is empty (calls posted meanwhile too);
// gives the number run.
size_t UtlPumpDeferredCalls();
// Runs at most one queued call; gives 1 when one ran.
size_t UtlRunOneDeferredCall();
// Told whenever a call is queued, so an event loop can schedule a pump.
using UtlWakeHook = void (*)();
UtlWakeHook UtlSetDeferredWakeHook(UtlWakeHook hook);

// ---------------------------------------------------------------- keyed tables
// A table of entries ordered by key. The key function gives an entry's key;
// the compare function orders two keys (0 first before second, 1 equal,
// 2 after). With partial set it compares only the leading part of the key
// (for user functions: the name without the argument types).
struct UtlKeyedTable;
using UtlKeyFn = const void* (*)(const void* entry);
using UtlKeyCompareFn = int (*)(const void* first, const void* second, bool partial);

inline constexpr int kUtlKeyedNotFound = 20700;
inline constexpr int kUtlKeyedDuplicate = 20701;
inline constexpr int kUtlKeyedBadTable = 20702;

// All give 0 or a message number.
int UtlNewKeyedTable(UtlKeyedTable** table, UtlKeyFn key, UtlKeyCompareFn compare, int initialSize);
int UtlDestroyKeyedTable(UtlKeyedTable** table);  // entries are the caller's
int UtlKeyedTableInsert(UtlKeyedTable* table, void* entry, uint32_t* index);
int UtlKeyedTableLookup(UtlKeyedTable* table, const void* key, void** entry);
// Every entry whose key matches partially, in key order.
int UtlKeyedTableFind(UtlKeyedTable* table, const void* key, void** entries, uint32_t capacity,
                      uint32_t* found);
int UtlKeyedTableRemove(UtlKeyedTable* table, void* entry);
const void* UtlKeyedTableKey(const UtlKeyedTable* table, const void* entry);
int UtlGetEntryCount(const UtlKeyedTable* table, uint32_t* count);
// Calls back for each entry in key order; a non-zero callback result stops
// the walk and is returned.
using UtlEntryCallback = int (*)(void* entry, void* data);
int UtlForEachEntry(UtlKeyedTable* table, UtlEntryCallback callback, void* data);

// ---------------------------------------------------------------- per-task holders
// A library registers a holder slot and a factory; the utility library makes a
// holder per task and calls its operations around the task's work.
class CQkTaskHolder : public CQkObject {
 public:
  virtual void OnTaskInit() = 0;
  virtual void OnTaskRelease() = 0;
  virtual void OnTaskIdle() = 0;
  virtual void OnTaskEnter() = 0;
  virtual void OnTaskLeave() = 0;
};

using UtlTaskFactory = int (*)(CQkTaskHolder** slot);
void UtlRegisterTaskSlot(CQkTaskHolder** slot, UtlTaskFactory factory);
void UtlUnregisterTaskSlot(CQkTaskHolder** slot);
// The host's one task: StartTask makes every holder and calls OnTaskInit and
// OnTaskEnter; EndTask calls OnTaskLeave and OnTaskRelease and drops them.
void UtlStartTask();
void UtlIdleTask();
void UtlEndTask();

// ---------------------------------------------------------------- per-task slots
struct NumericsWork;      // the numerical library's work record
class CQkDrawingSurface;  // the graph editor's drawing interface

// The slots every library reaches for the running task. The drawing code
// keeps the current surface here; the host provides the work record; objects
// of all libraries are allocated through the hooks so one library can free
// what another made. The hooks default to UtlAlloc, UtlFree and UtlRealloc.
struct QkTaskData {
  CQkDrawingSurface* pCurrentSurface = nullptr;
  NumericsWork* pSharedContext = nullptr;
  void* (*pfnAlloc)(uint32_t size) = nullptr;
  void (*pfnFree)(void* block) = nullptr;
  void* (*pfnRealloc)(void* block, uint32_t size) = nullptr;
};

QkTaskData* UtlGetTaskData();

// CRC-32 of the file formats, continued over parts; start with 0.
uint32_t UtlCrc32(uint32_t crc, const void* data, size_t size);

// ---------------------------------------------------------------- progress and runs
using UtlProgressHook = void (*)(const char* caption, bool show);
UtlProgressHook UtlSetProgressHook(UtlProgressHook hook);
// The progress record is the caller's; the host shows the caption.
void UtlSetProgressCaption(void* progress, const char* caption, int show);
void UtlEndBusy();
void UtlNotifyRunDone();
int UtlGetBusyEndCount();
int UtlGetRunDoneCount();

// ---------------------------------------------------------------- settings and services
inline constexpr int kUtlSettingLineBuffer = 46;
// Points at a setting's 16-bit value, or null for an unknown setting.
const uint16_t* UtlGetSetting(int setting);
double UtlGetTime();  // monotonic seconds

// The service the libraries' last exports forward to; it answers 0.
int32_t UtlForwardedService(int32_t value);

void UtlSetDdeAvailable(int available);
int UtlIsDdeAvailable();
void UtlShutDownDde();

// ---------------------------------------------------------------- beep
// The standard system beep. The host installs the sink that makes it heard;
// with none installed (the default) it is silent.
using UtlBeepSink = void (*)();
UtlBeepSink UtlSetBeepSink(UtlBeepSink sink);  // gives the previous one; null: silent
void UtlBeep();

// ---------------------------------------------------------------- programs, clock and version
// Runs a program for a script. Mode 1: the text is a command line that
// /bin/sh -c runs, waited for unless nowait. Mode 0: the text is the path of
// a program started without a shell and not waited for. show is not used.
// Script output is flushed first; the program writes to this process's
// standard output and error. 1, or 0 when it could not be started or a
// waited shell exited 126 or 127 (command not found or not runnable).
int UtlRunProgram(const char* text, int show, int mode, int nowait);
// Test hook: calls go to the hook, which gives the result; null runs again.
using UtlRunProgramHook = int (*)(const char* text, int show, int mode, int nowait);
UtlRunProgramHook UtlSetRunProgramHook(UtlRunProgramHook hook);  // gives the previous one

// Milliseconds since the system started, suspended time included, modulo 2^32.
uint32_t UtlGetTickCount();
using UtlTickSource = uint32_t (*)();
UtlTickSource UtlSetTickSource(UtlTickSource source);  // test hook; null: the system clock
// The operating system's version: the kernel release's major and minor
// numbers (0, 0 when they cannot be read).
void UtlGetSystemVersion(int* major, int* minor);
using UtlVersionSource = void (*)(int* major, int* minor);
UtlVersionSource UtlSetVersionSource(UtlVersionSource source);  // test hook; null: the kernel's

// Reports message 346 whose whole text is the caller's fixed printf format
// filled with the arguments, at the position. Texts go in as data: a "%" in
// an argument prints as it is. Numbers are written in the C locale.
void UtlReportFormatted(int line, int column, const char* format, ...) __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------- task allocation
// Through the hooks: a null allocation raises std::bad_alloc, so callers
// never see null; a null block is ignored when freed.
void* UtlTaskAlloc(size_t size);
void UtlTaskFree(void* block);

// Classes whose objects are made with the task's hooks. The global operators
// stay as they are.
class CQkTaskAllocated {
 public:
  static void* operator new(size_t size) { return UtlTaskAlloc(size); }
  static void operator delete(void* block) { UtlTaskFree(block); }
};

// ---------------------------------------------------------------- command targets
// A command map is {base map, entries}; an entry is {id, 0, handler} and the
// list ends with an entry whose id and handler are 0. Entries with another
// second word belong to the application framework's routing. Handlers are thunks that
// call a virtual operation of the target with the value's address.
class CQkCmdTarget;
using QkCommandHandler = int (*)(CQkCmdTarget* target, void* value);
struct QKCMDMAP_ENTRY {
  uint16_t id;
  uint16_t zero;
  QkCommandHandler handler;
};
struct QKCMDMAP {
  const QKCMDMAP* base;
  const QKCMDMAP_ENTRY* entries;
};
// A command: its id and the address of its value.
struct QkCommandRecord {
  uint16_t id;
  void* value;
};

class CQkCmdTarget : public CQkObject, public CQkTaskAllocated {
 public:
  virtual const QKCMDMAP* GetCommandMap() const;
  // Finds the id along the map chain, most derived first, and gives the
  // handler's result; 0 when no map has the id.
  virtual int ExecuteCommand(const QkCommandRecord* command);
  static const QKCMDMAP commandMap;  // the base of every map: no entries
};

// ---------------------------------------------------------------- lists
// An ordered list of counted objects: it keeps a reference to each item while
// the item is in it. A position is one item's place; positions stay valid
// while items are appended, and null is past the end.
struct UtlListNode;
using QkPosition = UtlListNode*;

class CQkList {
 public:
  // Nodes are allocated blockSize at a time through the task hooks.
  explicit CQkList(int blockSize = 10);
  ~CQkList();
  CQkList(const CQkList&) = delete;
  CQkList& operator=(const CQkList&) = delete;

  bool IsEmpty() const { return count_ == 0; }
  int GetCount() const { return count_; }
  // Appends the item with a reference; raises std::bad_alloc when memory runs out.
  QkPosition AddTail(CQkObject* item);
  void RemoveAll();  // lets go of every item
  QkPosition GetHeadPosition() const { return head_; }
  // The item at the position; the position moves to the next one (null after the last).
  CQkObject* GetNext(QkPosition& position) const;
  CQkObject* GetHead() const;  // null when empty
  // Lets go of the first item; nothing when empty.
  void RemoveHead();
  // The first position from start (null: the head) that holds the item, or null.
  QkPosition Find(const CQkObject* item, QkPosition start = nullptr) const;
  // Lets go of the item at the position, which is then invalid.
  void RemoveAt(QkPosition position);

 private:
  UtlListNode* NewNode();
  int blockSize_;
  UtlListNode* head_ = nullptr;
  UtlListNode* tail_ = nullptr;
  UtlListNode* free_ = nullptr;
  void* blocks_ = nullptr;  // every node block, chained
  int count_ = 0;
};

// ---------------------------------------------------------------- pending input
// The poll that lets messages and deferred calls run while a caller waits. A
// non-zero result is a message number for UtlErrorByCode. By default it runs
// the deferred calls that are due and, when none ran, waits up to 10 ms for
// window-system events; a pending user break gives 20273.
using UtlPendingInputHook = int16_t (*)();
UtlPendingInputHook UtlSetPendingInputHook(UtlPendingInputHook hook);  // null: the default
int16_t UtlPollPendingInput();

// The user break raised by UtlErrorByCode.
class CQkUserBreak : public CQkException {
 public:
  CQkUserBreak(int line, int column);
};

// Reports the message of the number at the position; a user break (20273)
// raises CQkUserBreak instead. 0 does nothing.
void UtlErrorByCode(int code, int line, int column);

// ---------------------------------------------------------------- yielding and waits
// Runs the deferred calls due now, except those of objects that are running
// (a call never runs inside itself), then the window system's pending events
// once, without waiting. Non-zero when the innermost running call was
// cancelled meanwhile: it should stop.
int UtlYield();
// One step of the message pump: UtlPollPendingInput.
int16_t UtlPumpMessageStep();

// A cooperative lock: a 32-bit token, 0 when free. With one task a held
// token is held by a caller further down the stack, so waiting cannot help.
using UtlLockToken = uint32_t;
int UtlTryLock(UtlLockToken* token);  // 1 when it was free and is now held
// One pump step; non-zero while the token is still held.
int UtlWaitLock(UtlLockToken* token);
void UtlClearLock(UtlLockToken* token);

// Pumps until busy(data) answers 0: 1 then. A user break ends the wait with
// 0, as does the timeout (milliseconds; -1 waits without limit).
using UtlBusyTest = int (*)(void* data);
int UtlWaitSheet(UtlBusyTest busy, void* data, int flags, int32_t timeout);

// ---------------------------------------------------------------- notices
// Told to the host: a sheet finished drawing, the drawing code went idle.
inline constexpr int kUtlNoticeEndOfDrawing = 1;
inline constexpr int kUtlNoticeIdle = 2;
inline constexpr int kUtlNoticeSelectionChanged = 3;
using UtlNoticeHook = void (*)(int notice, CQkObject* subject, intptr_t value);
UtlNoticeHook UtlSetNoticeHook(UtlNoticeHook hook);  // gives the previous one
void UtlGiveNotice(int notice, CQkObject* subject, intptr_t value = 0);

// ---------------------------------------------------------------- id maps and private formats
// A counted map from 16-bit ids to counted objects, such as handlers by
// command id, hashed so that a look-up costs the same among many handlers.
// The map holds one reference per entry: setting an id again releases the
// object it replaces, null removes the id, destroying releases each once.
class CQkIdMap : public CQkObject, public CQkTaskAllocated {
 public:
  ~CQkIdMap() override;
  void SetAt(int16_t id, CQkObject* value);
  int GetCount() const { return static_cast<int>(entries_.size()); }

 private:
  friend CQkObject** UtlLookupEntry(CQkIdMap* map, int16_t id);
  std::unordered_map<int16_t, CQkObject*> entries_;
};
// The entry of an id: the address of the stored object pointer, or null for
// a null map or an id it does not hold.
CQkObject** UtlLookupEntry(CQkIdMap* map, int16_t id);
// The look-up by id: 1 with the id's object (no reference added), 0 for a
// null map or an id it does not hold.
int UtlLookupById(const CQkIdMap* map, int16_t id, CQkObject** value);

// The data format private to the application for the pair (first,
// second): "application/x-qk-kind-" and first x 65536 + second as eight
// lower-case hex digits, so (256, 4) is "application/x-qk-kind-01000004".
std::string UtlGetPrivateFormat(uint16_t first, uint16_t second);
// The reverse: the data-kind key of a private format, 0 for any other text
// (foreign formats, wrong digit count, upper-case digits). Other programs'
// pictures are kind 20 (0x01000014): image/x-wmf, image/png, image/jpeg,
// image/tiff, image/bmp, image/gif and text/uri-list, preferred in that
// order; a URI list counts only when it names one local file.
uint32_t UtlGetDataKindKey(std::string_view format);
// The private format a drag's or the clipboard's data offers for a data-kind
// key, empty when it offers none for that key.
class QMimeData;
std::string UtlFindOfferedFormat(const QMimeData* data, uint32_t key);

// ---------------------------------------------------------------- refresh notice
// Given after an object changed outside a command (the end of an object's
// verb), so that menus and tools show its new state. The framework hooks its
// update pass here while there is an application object.
using UtlRefreshHook = void (*)();
UtlRefreshHook UtlSetRefreshHook(UtlRefreshHook hook);  // gives the previous one
void UtlRefreshNotice();

// ---------------------------------------------------------------- tool tips
// A library's tool-tip table: entries ended by one with id 1 and an empty
// text. The table is kept by address, so it must outlive its registration;
// a later table's text wins for an id both hold.
struct QkToolTipEntry {
  uint16_t id;
  const char* text;
};
void UtlRegisterToolTips(const QkToolTipEntry* table);
void UtlUnregisterToolTips(const QkToolTipEntry* table);
const char* UtlGetToolTip(uint16_t id);  // null when no table has the id

// ---------------------------------------------------------------- exit list and checks
// Routines run once at process exit, the last registered first.
using UtlExitRoutine = void (*)();
void UtlAtExit(UtlExitRoutine routine);
// The internal-error check: a false condition reports 75 with the text and
// raises QkInternalError, which ends the command, paint, drop or computation
// at its edge; the program goes on. Gives true otherwise.
bool UtlInternalCheck(bool condition, std::string_view text);
// The report alone, for callers that have a safe way on: a false condition
// reports 75 with the text. Gives the condition.
bool UtlInternalReport(bool condition, std::string_view text);
// Raised by a failed internal check once it has reported.
class QkInternalError : public std::exception {
 public:
  explicit QkInternalError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

// ---------------------------------------------------------------- pauses and the debugger output
// A script's pause tells the host's pause object when it begins and ends, so
// a window can show that the script waits. The host installs one; without
// one a pause does not wait.
class CQkPauseTarget : public CQkObject {
 public:
  virtual void BeginPause() {}
  virtual void EndPause() {}
};
CQkPauseTarget* UtlGetPauseTarget();             // null when there is none
void UtlSetPauseTarget(CQkPauseTarget* target);  // a reference held; null for none
void UtlBeginPause(CQkPauseTarget* target);      // null accepted
void UtlEndPause(CQkPauseTarget* target);
// Waits the milliseconds on the monotonic clock in slices of at most 50 ms,
// running nothing meanwhile. A user break ends the wait early and stays
// pending for the caller's loop. 1 when the whole time passed, 0 after a break.
int UtlPauseFor(int64_t milliseconds);
inline constexpr int64_t kUtlPauseSlice = 50;
// Test hook: the clock the wait reads (milliseconds) and the sleep of one
// slice; a null member goes back to the monotonic clock or the real sleep.
struct UtlPauseClock {
  int64_t (*now)() = nullptr;
  void (*sleep)(int64_t milliseconds) = nullptr;
};
UtlPauseClock UtlSetPauseClock(UtlPauseClock clock);  // gives the previous one

// The debugger output: the bytes are appended unchanged to the file that
// QUVA_DEBUG_LOG names, and dropped when it names none or the file cannot
// be opened.
void UtlDebugOutput(const char* text);
