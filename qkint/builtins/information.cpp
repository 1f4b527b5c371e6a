// The information built-ins: what the command model holds, asked by a
// target text ("ExportGraph", "GraphSheet", "GraphSheet Name = GS1" or
// "Modify GraphSheet Name = GS1") and answered as a string or a new column.
//
// Each built-in builds a command record for its target and reads it. Errors
// are formatted messages (346) followed by -350 raised and shown with no
// position by the frame that catches it; the built-in then pushes nothing.
#include <cctype>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/arguments.h"
#include "engine/command_scan.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "engine/strings.h"
#include "numerics/column_drivers.h"
#include "numerics/column_sort.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

constexpr int kFailed = -350;
// Raised not only when a vector cannot be made but also for a row outside it or a block that
// cannot be located or locked.
constexpr int kNoMemory = 45504;

// ---------------------------------------------------------------- messages
constexpr char kM1[] =
    "ERROR: In the function \"%s\", the specified class or command name  \"%s\" is not recognized.";
constexpr char kM2[] = "ERROR: In the function \"%s\", the specified class name  \"%s\" is not recognized.";
constexpr char kM3[] =
    "ERROR: In the function \"%s\", the syntax of the first argument \"%s\" is not recognized. This must be a "
    "command name, a class name, a class name followed by an object name, or a command name and class name "
    "followed by an object name: \"ExportGraph\", or \"GraphSheet\" or \"GraphSheet Name = GS1\" or \"Modify "
    "GraphSheet Name = GS1\".";
// Here the class comes first and the function second, the reverse of the other formats, so
// ResolveInfoObject passes the texts in that order.
constexpr char kM4[] = "An unknown class \"%s\" was specified in the \"%s\" function.";
constexpr char kM5[] = "ERROR: In the function \"%s\", the specified object (an %s) \"%s\" does not exist.";
constexpr char kM6[] = "ERROR: In the function \"%s\", no default object exists for the specified class \"%s\".";
constexpr char kM7[] =
    "ERROR: In the function \"%s\", the requested information cannot be displayed for the specified command "
    "\"%s\".";
constexpr char kM8[] =
    "ERROR: In the function \"%s\", the specified command \"%s\" is a property command. Its subcommands depend "
    "upon the object it is operating on. Therefore, you must specify a class and (optionally) a specific object.";
constexpr char kM9[] = "ERROR: In the command \"%s\", the specified property (subcommand) \"%s\" does not exist.";
// Same words as kM9 but with two spaces before the second name. GetPropertyValue reports with kM9,
// the range and option built-ins with kM10.
constexpr char kM10[] = "ERROR: In the command \"%s\", the specified property (subcommand)  \"%s\" does not exist.";
constexpr char kNotAvailable[] = "The information requested is not available for this command or class.";

template <class... Texts>
void Report(const char* format, const Texts&... texts) {
  // Each text must be a std::string, and there must be one for each %s, in the order of the
  // format; the compiler checks neither the count nor the order. Report only formats the message
  // and returns, so a caller that has to stop follows it with Raise.
  UtlReportFormatted(GetCurrentLine(), GetCurrentColumn(), format, texts.c_str()...);
}

// Does not return, so a check such as "if (!record) Raise(kFailed);" needs no return after it.
[[noreturn]] void Raise(int number) { UtlRaiseError(number, kUtlNoPosition, kUtlNoPosition); }

void Show(const std::exception& error) { UtlShowException(error, kUtlNoPosition, kUtlNoPosition); }

std::string TextArg(uint32_t n) {
  // Arguments are numbered from the last: with a target and a property, the property is 1 and the
  // target 2. The text is copied into a string because the handlers pop their arguments before
  // they use it.
  const char* text = GetSTRINGArg(n);
  return text ? text : "";
}

bool SameIgnoringCase(const std::string& first, const std::string& second) {
  // The length test also tells apart texts that agree only up to an embedded zero byte, where
  // c_str() would end the compare.
  return first.size() == second.size() && FoldedNameCompare(first.c_str(), second.c_str()) == 0;
}

// ---------------------------------------------------------------- vectors
// A new vector of the data system; the use held here goes with the object,
// so a vector that was pushed or stored lives on with its new holder.
class Vector {
 public:
  // When this raises, the destructor does not run, and there is no column to release. A
  // constructed Vector therefore holds a column until Push.
  Vector(int32_t length, char type) : column_(DsNewVector(length, type)) {
    if (!column_) Raise(kNoMemory);
  }
  // Also runs after Push has given up the use, so it relies on DsReleaseObject clearing the
  // pointer it is handed and accepting it again.
  ~Vector() { DsReleaseObject(&column_); }
  // A copy would release the same use a second time.
  Vector(const Vector&) = delete;
  Vector& operator=(const Vector&) = delete;

  COL* get() const { return column_; }
  // Element row (from 1); a cell that cannot be reached raises 45504.
  void SetText(int32_t row, const std::string& text) { CopyToTextCell(static_cast<char*>(Cell(row)), text.c_str()); }
  // Writes the raw four bytes of a float, so it is meant for vectors made with type 'F'; nothing
  // here checks the type.
  void SetFloat(int32_t row, float value) { *static_cast<float*>(Cell(row)) = value; }
  // Pushes the vector as a column of its own type; the result holds it.
  int16_t Push() {
    // The push comes before the release, so the result has its own hold on the column before this
    // one is given up. After Push the Vector has no column and must not be written to or pushed
    // again.
    int pushed = PushCOLResult(column_->type, column_);
    DsReleaseObject(&column_);
    return pushed ? 1 : -1;
  }

 private:
  void* Cell(int32_t row) {
    int32_t block = 0, position = 0, per = 0;
    uint32_t size = DsElementSize(column_->type);
    // The row is checked against the column's length here because DsRowToBlock is given only the
    // row and the element size.
    if (row < 1 || row > column_->length || DsRowToBlock(row, size, &block, &position, &per) != 0) Raise(kNoMemory);
    auto* cells = static_cast<char*>(DsLockBlock(column_, block));
    if (!cells) Raise(kNoMemory);
    DsUnlockBlock(column_, block);  // blocks stay where they are while the column lives
    // The position counts cells from 0 within the block, so it is scaled by the element size:
    // position 3 with 4-byte elements is byte 12.
    return cells + static_cast<size_t>(position) * size;
  }
  COL* column_;
};

// Texts sorted ascending without regard to ASCII case, as a new column.
int16_t PushSortedNames(const std::vector<std::string>& names) {
  // With no names the answer is still a column, of one element that is left as DsNewVector made
  // it.
  Vector vector(names.empty() ? 1 : static_cast<int32_t>(names.size()), 'S');
  for (size_t i = 0; i < names.size(); ++i) vector.SetText(static_cast<int32_t>(i + 1), names[i]);
  // Raises with no message of its own, so the call has to be inside a frame that catches, as it is
  // in fn_GETNAMELISTs.
  if (!names.empty() && SortCOL(vector.get(), "a") != 0) Raise(kFailed);
  return vector.Push();
}

// ---------------------------------------------------------------- targets
constexpr int kNamedCommand = 1;
constexpr int kNamedClass = 2;
constexpr int kNamedObject = 4;

struct InfoTarget {
  // The kNamed bits added up: "ExportGraph" gives 1, "GraphSheet" 2, "GraphSheet Name = GS1" 6 and
  // "Modify GraphSheet Name = GS1" 7.
  int flags = 0;
  std::string command;
  std::string className;
  // Can be empty although an object part was given, as in "GraphSheet Name =", so test
  // kNamedObject and not this text.
  std::string objectName;
};

// The parser depends on "=" coming back as a token of its own, and on a quoted name staying one
// token.
constexpr ScanSets kTargetSets{" ,=\n", "{(\"", "})\"", "=(", "", '"'};

// Token i as it is written, a quoted one without its quotes.
std::string ScanToken(const CHARPMAT* tokens, int32_t i) {
  int error = 0;
  char* token = BASESUBSTR(i, tokens, &error);
  // BASESUBSTR hands over an allocated text, which is copied and then freed here.
  if (!token) Raise(kFailed);
  std::string text = token;
  UtlFree(token);
  if (!text.empty() && text.front() == '"') {
    // The search starts after the opening quote. For "GS 1" in quotes the closing one is at 5, so
    // four characters from 1 are kept; without a closing quote the whole rest is kept.
    size_t close = text.find('"', 1);
    text = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return text;
}

// Owns the scan result, so that it is deleted on every way out of ParseInfoTarget, including a
// Raise halfway through the tokens.
class TokenMatrix {
 public:
  explicit TokenMatrix(CHARPMAT* matrix) : matrix_(matrix) {}
  ~TokenMatrix() { DELETECHARPMAT(matrix_); }
  TokenMatrix(const TokenMatrix&) = delete;
  TokenMatrix& operator=(const TokenMatrix&) = delete;
  CHARPMAT* get() const { return matrix_; }

 private:
  CHARPMAT* matrix_;
};

// 1, or 0 after an error was shown.
int ParseInfoTarget(const std::string& text, const char* function, InfoTarget* target) {
  try {
    *target = InfoTarget{};
    int error = 0, message = 0;
    TokenMatrix matrix(SCANSTRING(nullptr, text.c_str(), kTargetSets, 35, &error, &message));
    if (!matrix.get()) Raise(kFailed);
    std::vector<std::string> tokens;
    for (int32_t i = 0; i < matrix.get()->rows; ++i) tokens.push_back(ScanToken(matrix.get(), i));
    // A target without tokens is not an error yet: it returns 1 with no flags set, and
    // MakeInfoCommandRecord then looks for a command with an empty name.
    if (tokens.empty()) return 1;
    const std::string fn = function;
    // Classes are tried before commands, so a name that is both is taken as the class, and what
    // follows it must then be the object part.
    if (CmdGetClassId(tokens[0].c_str()) != -1) {
      target->flags |= kNamedClass;
      target->className = tokens[0];
    } else if (CmdIsCommand(tokens[0].c_str())) {
      target->flags |= kNamedCommand;
      target->command = tokens[0];
    } else {
      Report(kM1, fn, tokens[0]);
      Raise(kFailed);
    }
    size_t next = 1;
    // Only a command can be followed by a class. After a command the next token must be a class,
    // so "ExportGraph Name = GS1" fails here with kM2 if Name is not a class.
    if (next < tokens.size() && (target->flags & kNamedCommand)) {
      if (CmdGetClassId(tokens[next].c_str()) == -1) {
        Report(kM2, fn, tokens[next]);
        Raise(kFailed);
      }
      target->flags |= kNamedClass;
      target->className = tokens[next++];
    }
    // In "GraphSheet Name = GS1" next is 1 and the object is token 3; with "Modify" in front next
    // is 2 and the object is token 4.
    if (next < tokens.size()) {
      // The object part: Name (exactly so) = OBJECT.
      for (size_t k = next; k < next + 2; ++k) {
        // A missing token is read as an empty one, so a target that stops after "Name" gets the
        // syntax message instead of a read past the end.
        const std::string& token = k < tokens.size() ? tokens[k] : std::string();
        if (token != (k == next ? "Name" : "=")) {
          Report(kM3, fn, token);
          Raise(kFailed);
        }
      }
      // Tokens after the object's name are not looked at.
      target->objectName = next + 2 < tokens.size() ? tokens[next + 2] : std::string();
      target->flags |= kNamedObject;
    }
    return 1;
  } catch (const std::exception& error) {
    Show(error);
    return 0;
  }
}

// The named or the default object of the class; null after a message.
CQkInfoObject* ResolveInfoObject(const InfoTarget& target, const std::string& function) {
  // The one way to null without a message; MakeInfoCommandRecord calls this only when the target
  // named a class.
  if (target.className.empty()) return nullptr;
  int32_t id = CmdGetClassId(target.className.c_str());
  if (id == -1) {
    Report(kM4, target.className, function);
    return nullptr;
  }
  // The flag decides, not the name: an object part with an empty name is looked up as written and
  // does not fall back to the default object.
  if (target.flags & kNamedObject) {
    CQkInfoObject* object = CmdFindObject(id, target.objectName.c_str());
    if (!object) Report(kM5, function, target.className, target.objectName);
    return object;
  }
  CQkInfoObject* object = CmdGetDefaultInfoObject(id);
  if (!object) Report(kM6, function, target.className);
  return object;
}

using Record = UtlRef<CQkCommandRecord>;

// The record of the target, with a subcommand list and a value iterator;
// empty after an error was shown.
Record MakeInfoCommandRecord(const std::string& text, const char* function, bool forProperty) {
  InfoTarget target;
  // ParseInfoTarget has shown its own error, so the empty record is returned without a second one.
  if (!ParseInfoTarget(text, function, &target)) return Record();
  const std::string fn = function;
  try {
    Record record;
    if (target.flags & kNamedClass) {
      UtlRef<CQkInfoObject> object(ResolveInfoObject(target, fn));
      if (!object) Raise(kFailed);
      // The command is only checked here. The record is built from the object in either case, so
      // "Modify GraphSheet" and "GraphSheet" are answered from the same kind of record. With a
      // command that is not a property command the record stays empty and -350 is raised below.
      if (target.flags & kNamedCommand) {
        auto command = CmdFindCommand(target.command.c_str());
        if (!command) {
          Report(kM7, fn, target.command);
          Raise(kFailed);
        }
        // Only a property command works on an object.
        if (command->property) record = Record(CmdNewObjectCommandRecord(object.get()));
      } else {
        record = Record(CmdNewObjectCommandRecord(object.get()));
      }
      if (!record) Raise(kFailed);
      record->SetAccessMode(2);
    } else {
      auto command = CmdFindCommand(target.command.c_str());
      if (!command) {
        Report(kM7, fn, target.command);
        Raise(kFailed);
      }
      // A property command takes its subcommands from an object, and this branch has none to
      // offer.
      if (command->property) {
        Report(kM8, fn, target.command);
        Raise(kFailed);
      }
      // The only use of forProperty: records made from an object do not depend on it.
      if (command->definition) record = Record(CmdNewCommandRecord(forProperty ? 3 : 2, *command));
      if (!record) {
        Report(kM7, fn, target.command);
        Raise(kFailed);
      }
    }
    // Callers dereference the subcommand list without a test of their own, so a record lacking
    // either part must not be returned.
    if (!record->GetSubcommandList() || !record->GetValueIterator()) {
      Report(kM7, fn, target.flags & kNamedCommand ? target.command : target.className);
      Raise(kFailed);
    }
    return record;
  } catch (const std::exception& error) {
    Show(error);
    return Record();
  }
}

// The kind a subcommand's values are read as: from its flags, 0 for none.
int ValueKindOf(const CmdSubcommand& subcommand) {
  // The order matters when several flags are set: an option list wins over an option function, and
  // both win over a range.
  if (subcommand.flags & kCmdSubOptionList) return kCmdOptionListValues;
  if (subcommand.flags & kCmdSubOptionFunction) return kCmdOptionFunctionValues;
  if (subcommand.flags & kCmdSubRange) return kCmdRangeValues;
  return kCmdNoValues;
}

// The record's subcommands with their descriptors, in list order.
std::vector<const CmdSubcommand*> Subcommands(CQkCommandRecord* record) {
  std::vector<const CmdSubcommand*> found;
  // An identifier without a descriptor is skipped, so the result can be shorter than the record's
  // list.
  for (int16_t identifier : *record->GetSubcommandList())
    if (const CmdSubcommand* descriptor = record->GetSubcommand(identifier)) found.push_back(descriptor);
  return found;
}

// The first subcommand of that name (ASCII case ignored) with the flags, or null.
const CmdSubcommand* FindProperty(CQkCommandRecord* record, const std::string& property, uint8_t flags = 0) {
  // With flags given, one shared bit is enough, and a subcommand of the right name but without it
  // is passed over while the search goes on.
  for (const CmdSubcommand* subcommand : Subcommands(record))
    if (SameIgnoringCase(subcommand->name, property) && (flags == 0 || (subcommand->flags & flags))) return subcommand;
  return nullptr;
}

// The record's values in list order; a value that begins with byte 1 is none.
std::vector<std::string> RecordValues(CQkCommandRecord* record, size_t most) {
  std::vector<std::string> values;
  CQkValueIterator* iterator = record->GetValueIterator();
  std::string text;
  // The limit keeps the values within the rows of the vectors that callers size from the
  // subcommand list. The iterator may also stop sooner, giving fewer values than asked for.
  while (values.size() < most && iterator->NextValue(&text) == 1)
    values.push_back(!text.empty() && text[0] == '\1' ? std::string() : text);
  return values;
}

int16_t PushRangeValues(const CmdValueSet* values, int kind) {
  // A range gives two elements, low then high. Any other case, including a null set, gives a
  // single element that is never written.
  if (values && kind == kCmdRangeValues && values->kind == kCmdRangeValues) {
    Vector vector(2, 'F');
    vector.SetFloat(1, values->low);
    vector.SetFloat(2, values->high);
    return vector.Push();
  }
  Vector vector(1, 'F');
  return vector.Push();
}

int16_t PushOptionValues(const CmdValueSet* values, int kind) {
  std::string range;
  // A range becomes one text describing it. If it cannot be described, the option list below stays
  // empty and the answer is one unwritten element.
  if (values && kind == kCmdRangeValues && CmdDescribeValueSet(*values, kind, &range)) {
    Vector vector(1, 'S');
    vector.SetText(1, range);
    return vector.Push();
  }
  std::vector<std::string> options;
  if (values && (kind == kCmdOptionListValues || kind == kCmdOptionFunctionValues))
    CmdGetOptions(*values, kind, &options);
  Vector vector(options.empty() ? 1 : static_cast<int32_t>(options.size()), 'S');
  for (size_t i = 0; i < options.size(); ++i) vector.SetText(static_cast<int32_t>(i + 1), options[i]);
  return vector.Push();
}

// A handler's work inside its frame: a caught error is shown and nothing pushed.
template <class Work>
int16_t InFrame(Work work) {
  // The handlers pop their arguments before they enter here, so the stack is the same whether the
  // work succeeds or throws. Records and vectors the work made are already released when the error
  // is shown.
  try {
    return work();
  } catch (const std::exception& error) {
    Show(error);
    return -1;
  }
}

// The named value set of argument 1, pushed as the pusher makes it.
int16_t PushNamedValueSet(int16_t (*push)(const CmdValueSet* values, int kind)) {
  std::string name = TextArg(1);
  PopArgs(1);
  return InFrame([&] {
    // An unknown name is not an error: the pusher gets null and answers with its single unwritten
    // element.
    const CmdValueSet* values = CmdFindValueSet(name.c_str());
    return push(values, values ? values->kind : kCmdNoValues);
  });
}

// ---------------------------------------------------------------- name lists

std::vector<std::string> ClassNames() {
  std::vector<std::string> names;
  for (const auto& info : CmdListClasses())
    if (!info->hidden && info->id != -1 && !info->name.empty()) names.push_back(info->name);
  return names;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const auto& command : CmdListCommands()) {
    // The definition's name is preferred; the command's own name serves only when there is no
    // definition.
    const std::string& name = command->definition ? command->definition->name : command->name;
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Filter 1 ranges, 2 option lists, 4 both.
std::vector<std::string> ValueSetNames(int filter) {
  std::vector<std::string> names;
  for (const CmdNamedValueSet& set : CmdListValueSets())
    if (filter == 4 || set.values.kind == filter) names.push_back(set.name);
  return names;
}

// ---------------------------------------------------------------- GetCommandInfo

int16_t GetCommandInfoTables(bool withMode) {
  // The optional mode is the last argument and so number 1, which moves the others up by one: the
  // target is 7 and the columns 6 to 2, or without a mode 6 and 5 to 1.
  const uint32_t arguments = withMode ? 7 : 6;
  int mode = withMode ? GetLONGArg(1) : 0;
  // Mode 1 sets forProperty, 3 asks for subcommand numbers in place of values, and 2 does both.
  // Another mode acts as 0, with neither.
  const bool forProperty = mode == 1 || mode == 2;
  const bool numbers = mode == 3 || mode == 2;
  // Target, then the five columns that receive the answer.
  std::string target = TextArg(arguments);
  uint16_t indexes[5] = {};
  // The indexes are kept because the columns are stored after the arguments have been popped.
  for (uint32_t k = 0; k < 5; ++k) GetArgRecord(arguments - 1 - k, &indexes[k]);
  PopArgs(arguments);
  std::string result;
  try {
    Record record = MakeInfoCommandRecord(target, "GetCommandInfo", forProperty);
    if (!record || !record->GetSubcommandList() || !record->GetValueIterator()) {
      // The cause has already been shown by MakeInfoCommandRecord; this text is what the caller
      // gets as the result.
      result = kNotAvailable;
      Raise(kFailed);
    }
    const int32_t n = static_cast<int32_t>(record->GetSubcommandList()->size());
    Vector names(n, 'S'), values(n, 'S'), kinds(n, 'S'), details(n, 'S'), statuses(n, 'S');
    // The second column holds either the record's current values, filled here in one go, or the
    // subcommand numbers, filled row by row below.
    if (!numbers) {
      std::vector<std::string> texts = RecordValues(record.get(), static_cast<size_t>(n));
      for (size_t i = 0; i < texts.size(); ++i) values.SetText(static_cast<int32_t>(i + 1), texts[i]);
    }
    int32_t row = 0;
    for (const CmdSubcommand* subcommand : Subcommands(record.get())) {
      ++row;
      names.SetText(row, subcommand->name);
      if (numbers) values.SetText(row, std::to_string(subcommand->number));
      int kind = ValueKindOf(*subcommand);
      std::string detail;
      // Cleared on failure so that no partly written description reaches the column.
      if (kind != kCmdNoValues && !CmdDescribeValueSet(subcommand->values, kind, &detail)) detail.clear();
      details.SetText(row, detail);
      kinds.SetText(row, kind == kCmdRangeValues            ? "Has Range"
                         : kind == kCmdOptionListValues     ? "Has Option List"
                         : kind == kCmdOptionFunctionValues ? "Has Option Function"
                                                            : "");
      // The first match wins: a required subcommand reads "Required" even if it is also flagged as
      // a synonym or as no longer used.
      statuses.SetText(row, subcommand->required                     ? "Required"
                            : subcommand->flags & kCmdSubSynonym      ? "Synonym"
                            : subcommand->flags & kCmdSubNoLongerUsed ? "No longer used"
                                                                      : "Optional");
    }
    // The order must match the argument order after the target, since answers[k] goes to
    // indexes[k].
    Vector* answers[5] = {&names, &values, &kinds, &details, &statuses};
    // Storing starts only when all five vectors are filled, so an error while filling them stores
    // nothing. If one store fails, the columns before it have already been stored.
    for (int k = 0; k < 5; ++k) {
      int16_t code = 0;
      if (StoreCOLInArg(answers[k]->get(), indexes[k], &code) != 0) Raise(code ? code : kFailed);
    }
  } catch (const std::exception& error) {
    Show(error);
  }
  // Unlike the other built-ins, this one pushes a result after an error too: kNotAvailable when
  // there was no record, otherwise an empty text, the same as on success.
  return PushSTRINGResult(result.c_str()) ? 1 : -1;
}

}  // namespace

// ---------------------------------------------------------------- handlers

int16_t fn_GETPROPERTYVALUEs() {
  std::string target = TextArg(1);
  PopArgs(1);
  return InFrame([&]() -> int16_t {
    Record record = MakeInfoCommandRecord(target, "GetPropertyValue", true);
    if (!record) return -1;
    size_t n = record->GetSubcommandList()->size();
    // One row for each entry of the subcommand list; if the record yields fewer values, the last
    // rows are left unwritten.
    Vector vector(static_cast<int32_t>(n), 'S');
    std::vector<std::string> values = RecordValues(record.get(), n);
    for (size_t i = 0; i < values.size(); ++i) vector.SetText(static_cast<int32_t>(i + 1), values[i]);
    return vector.Push();
  });
}

int16_t fn_GETPROPERTYVALUEss() {
  std::string target = TextArg(2);
  std::string property = TextArg(1);
  PopArgs(2);
  // An empty property is answered before the target is parsed, so even a bad target gives no error
  // here.
  if (property.empty()) return PushSTRINGResult("") ? 1 : -1;
  return InFrame([&]() -> int16_t {
    Record record = MakeInfoCommandRecord(target, "GetPropertyValue", true);
    if (!record) return -1;
    // A name match whose value cannot be read does not end the search. If no later match succeeds
    // either, the message is the same as for an unknown property.
    for (const CmdSubcommand* subcommand : Subcommands(record.get())) {
      std::string value;
      if (SameIgnoringCase(subcommand->name, property) &&
          record->GetSubcommandValue(subcommand->number, &value, subcommand))
        return PushSTRINGResult(value.c_str()) ? 1 : -1;
    }
    Report(kM9, std::string("GetPropertyValue"), property);
    return -1;
  });
}

int16_t fn_GETRANGEVALUESs() { return PushNamedValueSet(PushRangeValues); }

int16_t fn_GETRANGEVALUESss() {
  std::string target = TextArg(2);
  std::string property = TextArg(1);
  PopArgs(2);
  return InFrame([&]() -> int16_t {
    if (property.empty()) return PushRangeValues(nullptr, kCmdNoValues);
    Record record = MakeInfoCommandRecord(target, "GetRangeValues", true);
    if (!record) return -1;
    // A property that exists but has no range is reported just like one that does not exist.
    if (const CmdSubcommand* subcommand = FindProperty(record.get(), property, kCmdSubRange))
      return PushRangeValues(&subcommand->values, kCmdRangeValues);
    Report(kM10, std::string("GetRangeValues"), property);
    return -1;
  });
}

int16_t fn_GETOPTIONVALUESs() { return PushNamedValueSet(PushOptionValues); }

int16_t fn_GETOPTIONVALUESss() {
  std::string target = TextArg(2);
  std::string property = TextArg(1);
  PopArgs(2);
  return InFrame([&]() -> int16_t {
    // An empty property gives one unwritten element, and the target is not parsed.
    if (property.empty()) return PushOptionValues(nullptr, kCmdOptionListValues);
    Record record = MakeInfoCommandRecord(target, "GetOptionValues", true);
    if (!record) return -1;
    // A property without values of any kind gives one empty element.
    if (const CmdSubcommand* subcommand = FindProperty(record.get(), property))
      return PushOptionValues(&subcommand->values, ValueKindOf(*subcommand));
    Report(kM10, target, property);
    return -1;
  });
}

int16_t fn_GETSUBCOMMANDNAMESs() {
  std::string target = TextArg(1);
  PopArgs(1);
  return InFrame([&]() -> int16_t {
    Record record = MakeInfoCommandRecord(target, "GetSubcommandNames", false);
    if (!record) return -1;
    Vector vector(static_cast<int32_t>(record->GetSubcommandList()->size()), 'S');
    int32_t row = 0;
    for (const CmdSubcommand* subcommand : Subcommands(record.get())) vector.SetText(++row, subcommand->name);
    return vector.Push();
  });
}

int16_t fn_GETNAMELISTs() {
  // Only the first 39 characters count; a keyword that begins or ends beyond them is not found.
  std::string text = TextArg(1).substr(0, 39);
  PopArgs(1);
  return InFrame([&]() -> int16_t {
    if (text.empty()) return PushSortedNames({});
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&text](const char* part) { return text.find(part) != std::string::npos; };
    // Keywords are found anywhere in the text and in this order, so "command classes" lists the
    // classes.
    if (has("CLASS")) return PushSortedNames(ClassNames());
    if (has("COMMAND")) return PushSortedNames(CommandNames());
    bool range = has("RANGE"), option = has("OPTION");
    // "ranges" gives filter 1 and "options" 2. Both words, or neither, give 4, so an unrecognized
    // word lists all the value sets.
    return PushSortedNames(ValueSetNames(range && !option ? 1 : option && !range ? 2 : 4));
  });
}

int16_t fn_GETCOMMANDINFOsSSSSS() { return GetCommandInfoTables(false); }
int16_t fn_GETCOMMANDINFOsSSSSSl() { return GetCommandInfoTables(true); }
