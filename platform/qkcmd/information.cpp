// The information model: classes, objects, commands and named value sets
// as the registry registers them, and the command records that read their
// subcommands' values. Entries are kept in registration order; look-ups go
// through the registry's name compare.
#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qkcmd.h"
#include "qkutl.h"

namespace {

// The reference keeps a registered object alive. CmdAddObject sees to it that a class has at most
// one default entry.
struct ObjectEntry {
  UtlRef<CQkInfoObject> object;
  bool isDefault;
};

// Classes and commands are shared and constant, so information handed out by a look-up stays whole
// after the entry is replaced or removed. Value sets are held directly and do not have this
// protection.
struct Model {
  std::vector<std::shared_ptr<const CmdClassInfo>> classes;
  std::vector<ObjectEntry> objects;
  std::vector<std::shared_ptr<const CmdCommandInfo>> commands;
  std::vector<CmdNamedValueSet> valueSets;
};

// Made on first use, so registration may run during static set-up.
Model& TheModel() {
  static Model model;
  return model;
}

// A null name matches nothing. Equality is what CmdCompareNames says, for registration and look-up
// alike, so two names it calls equal cannot stand side by side.
bool SameName(const std::string& first, const char* second) {
  return second && CmdCompareNames(first.c_str(), second) == 0;
}

// Writes up to six significant digits, whatever the locale: 0.5 gives "0.5" and 1234567 gives
// "1.23457e+06". The rounding also hides the digits that widening a float such as 0.1 to double
// brings in.
std::string FormatG(float value) {
  char text[32];
  auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                    std::chars_format::general, 6);
  return error == std::errc() ? std::string(text, end) : std::string();
}

// The first match wins. The pointer goes into the given vector and is good only while that vector
// is unchanged.
const CmdSubcommand* FindIn(const std::vector<CmdSubcommand>& subcommands, int16_t number) {
  for (const CmdSubcommand& subcommand : subcommands)
    if (subcommand.number == number) return &subcommand;
  return nullptr;
}

// Reads each subcommand's value in turn from its record.
class RecordValues : public CQkValueIterator {
 public:
  explicit RecordValues(CQkCommandRecord* record) : record_(record) {}
  // Returns 0 at the end of the list and leaves the text as it was.
  int NextValue(std::string* text) override {
    const std::vector<int16_t>* list = record_->GetSubcommandList();
    if (!list || next_ >= list->size()) return 0;
    int16_t identifier = (*list)[next_++];
    // Cleared first because a subcommand without a value leaves the text untouched. Such a
    // subcommand then yields an empty string and still counts as a step, so values stay in line
    // with the identifiers.
    text->clear();
    record_->GetSubcommandValue(identifier, text, record_->GetSubcommand(identifier));
    return 1;
  }

 private:
  // A plain pointer, since the iterator is a member of the record it reads. A counted reference
  // would make the record keep itself alive.
  CQkCommandRecord* record_;
  size_t next_ = 0;
};

// A record over a list of subcommands, valued by an object or by the
// subcommands' own values.
class ModelRecord : public CQkCommandRecord {
 public:
  ModelRecord(std::vector<CmdSubcommand> subcommands, CQkInfoObject* object)
      : subcommands_(std::move(subcommands)), object_(object), values_(this) {
    // Reads the member, as the parameter of nearly the same name has been moved from. The
    // identifiers keep the subcommands' order.
    for (const CmdSubcommand& subcommand : subcommands_) identifiers_.push_back(subcommand.number);
  }
  const std::vector<int16_t>* GetSubcommandList() override { return &identifiers_; }
  // Hands out the same iterator on each call, and its position only goes forward. After two values
  // have been read, asking again continues with the third.
  CQkValueIterator* GetValueIterator() override { return &values_; }
  const CmdSubcommand* GetSubcommand(int16_t identifier) override { return FindIn(subcommands_, identifier); }
  // A missing descriptor is looked up by identifier. When there is an object, its answer is final:
  // if it has no value, the result is 0 and the subcommand's own value is not used instead.
  int GetSubcommandValue(int16_t identifier, std::string* text, const CmdSubcommand* descriptor) override {
    if (!descriptor) descriptor = GetSubcommand(identifier);
    if (!descriptor || !text) return 0;
    if (object_) return object_->GetValue(*descriptor, text);
    *text = descriptor->value;
    return 1;
  }

 private:
  // A copy of its own, so the record does not depend on the class or command staying registered.
  std::vector<CmdSubcommand> subcommands_;
  std::vector<int16_t> identifiers_;
  UtlRef<CQkInfoObject> object_;
  RecordValues values_;
};

}  // namespace

// ---------------------------------------------------------------- value sets

CQkOptionHolder* CmdNewOptionHolder() { return new CQkOptionHolder; }

// Fills the options only when the asked kind is the set's own kind. On a result of 0 the caller's
// vector is unchanged.
int CmdGetOptions(const CmdValueSet& values, int kind, std::vector<std::string>* options) {
  if (!options || kind != values.kind) return 0;
  if (kind == kCmdOptionListValues) {
    *options = values.options;
    return 1;
  }
  if (kind != kCmdOptionFunctionValues || !values.function) return 0;
  // The list is read while the holder lives.
  UtlRef<CQkOptionHolder> holder(CmdNewOptionHolder());
  // Only a result of exactly 1 counts as success. Any options the function put in the holder
  // before another result are dropped with it.
  if (values.function(holder.get(), 0) != 1) return 0;
  *options = holder->options;
  return 1;
}

// Writes a range as "0..1.5" and a list of options as "a, b, c". Asking for a range of a set of
// another kind falls through to CmdGetOptions, which refuses the mismatch, and the text is then
// left alone.
int CmdDescribeValueSet(const CmdValueSet& values, int kind, std::string* text) {
  if (!text) return 0;
  if (kind == kCmdRangeValues && values.kind == kCmdRangeValues) {
    *text = FormatG(values.low) + ".." + FormatG(values.high);
    return 1;
  }
  std::vector<std::string> options;
  if (!CmdGetOptions(values, kind, &options)) return 0;
  text->clear();
  for (size_t i = 0; i < options.size(); ++i) {
    if (i) text->append(", ");
    text->append(options[i]);
  }
  return 1;
}

// ---------------------------------------------------------------- objects

CQkInfoObject::CQkInfoObject(int32_t classId, std::string name, CQkDocument* document)
    : classId_(classId), name_(std::move(name)), document_(document) {
  // Keeps the document alive as long as this object; the destructor gives the reference back.
  if (document_) document_->AddReference();
}

CQkInfoObject::~CQkInfoObject() {
  if (CQkDocument* document = std::exchange(document_, nullptr)) document->ReleaseReference();
}

// Returns 0 and leaves the text unchanged when no value was set for this number.
int CQkInfoObject::GetValue(const CmdSubcommand& subcommand, std::string* text) {
  for (const auto& [number, value] : values_)
    if (number == subcommand.number) {
      *text = value;
      return 1;
    }
  return 0;
}

// Replaces the value in its place or appends it, so a number occurs once and GetValue has one
// possible answer.
void CQkInfoObject::SetValue(int16_t number, std::string text) {
  for (auto& entry : values_)
    if (entry.first == number) {
      entry.second = std::move(text);
      return;
    }
  values_.emplace_back(number, std::move(text));
}

// ---------------------------------------------------------------- registration

int CmdRegisterClass(const CmdClassInfo& info) {
  // The id -1 is refused because the look-ups return it for "not found".
  if (info.id == -1 || info.name.empty()) return 75;
  auto& classes = TheModel().classes;
  // An entry goes if either its id or its name matches. With 5 "Sheet" and 7 "Graph" known,
  // registering 5 "Graph" removes both. The new entry goes to the end of the order.
  std::erase_if(classes, [&info](const auto& known) {
    return known->id == info.id || SameName(known->name, info.name.c_str());
  });
  // Stores a copy, so later changes to the caller's record do not reach the model.
  classes.push_back(std::make_shared<const CmdClassInfo>(info));
  return 0;
}

int CmdAddObject(CQkInfoObject* object, bool isDefault) {
  if (!object || object->GetName().empty()) return 75;
  auto& objects = TheModel().objects;
  UtlRef<CQkInfoObject> hold(object);  // the object lives while an entry of it goes
  // Three kinds of entry go: this object's own, one of the same class and name, and the class's
  // former default when the new object is to be the default. An object that loses its place as
  // default leaves the list altogether; it does not stay as an ordinary entry.
  std::erase_if(objects, [object, isDefault](const ObjectEntry& entry) {
    const CQkInfoObject* known = entry.object.get();
    return known == object || (known->GetClassId() == object->GetClassId() &&
                               (SameName(known->GetName(), object->GetName().c_str()) ||
                                (isDefault && entry.isDefault)));
  });
  objects.push_back({hold, isDefault});
  return 0;
}

// Drops the model's reference, which may be the last one, so a caller that goes on using the
// object needs its own.
int CmdRemoveObject(CQkInfoObject* object) {
  size_t gone = std::erase_if(TheModel().objects, [object](const ObjectEntry& entry) {
    return entry.object.get() == object;
  });
  return gone ? 1 : 0;
}

int CmdRegisterCommandInfo(const CmdCommandInfo& info) {
  if (info.name.empty()) return 75;
  auto& commands = TheModel().commands;
  std::erase_if(commands, [&info](const auto& known) { return SameName(known->name, info.name.c_str()); });
  commands.push_back(std::make_shared<const CmdCommandInfo>(info));
  // The name is also given to the command registry, on each registration and not only on the
  // first.
  CmdRegisterCommand(info.name.c_str());
  return 0;
}

int CmdRegisterValueSet(const std::string& name, const CmdValueSet& values) {
  if (name.empty()) return 75;
  auto& sets = TheModel().valueSets;
  std::erase_if(sets, [&name](const CmdNamedValueSet& known) { return SameName(known.name, name.c_str()); });
  sets.push_back({name, values});
  return 0;
}

// Releases the model's references to the objects. Pointers to value sets become invalid, while
// shared class and command information lives on with its holders.
void CmdClearInformationModel() {
  Model& model = TheModel();
  model.classes.clear();
  model.objects.clear();
  model.commands.clear();
  model.valueSets.clear();
}

// Takes away the class information only. Objects of that class stay listed.
int CmdUnregisterClass(int32_t id) {
  return std::erase_if(TheModel().classes, [id](const auto& known) { return known->id == id; }) ? 1 : 0;
}

int CmdUnregisterCommandInfo(const char* name) {
  return std::erase_if(TheModel().commands, [name](const auto& known) { return SameName(known->name, name); }) ? 1
                                                                                                                 : 0;
}

// ---------------------------------------------------------------- look-ups

int32_t CmdGetClassId(const char* name) {
  // Gives -1 for a null or unknown name.
  for (const auto& info : TheModel().classes)
    if (SameName(info->name, name)) return info->id;
  return -1;
}

std::shared_ptr<const CmdClassInfo> CmdFindClass(int32_t id) {
  for (const auto& info : TheModel().classes)
    if (info->id == id) return info;
  return nullptr;
}

// Returns a copy of the list, so a caller may register or remove classes while walking it.
std::vector<std::shared_ptr<const CmdClassInfo>> CmdListClasses() { return TheModel().classes; }

CQkInfoObject* CmdFindObject(int32_t classId, const char* name) {
  if (!name) return nullptr;
  // A class with a finder is answered by the finder alone; the registered objects are not searched
  // even when it returns null. The shared pointer keeps the class information alive during the
  // call.
  if (auto info = CmdFindClass(classId); info && info->finder) return info->finder(*info, name);
  for (const ObjectEntry& entry : TheModel().objects)
    if (entry.object->GetClassId() == classId && SameName(entry.object->GetName(), name)) return entry.object.get();
  return nullptr;
}

CQkInfoObject* CmdGetDefaultInfoObject(int32_t classId) {
  // The finder is asked with a null name, which here means the default object.
  if (auto info = CmdFindClass(classId); info && info->finder) return info->finder(*info, nullptr);
  for (const ObjectEntry& entry : TheModel().objects)
    if (entry.isDefault && entry.object->GetClassId() == classId) return entry.object.get();
  return nullptr;
}

std::shared_ptr<const CmdCommandInfo> CmdFindCommand(const char* name) {
  for (const auto& info : TheModel().commands)
    if (SameName(info->name, name)) return info;
  return nullptr;
}

std::vector<std::shared_ptr<const CmdCommandInfo>> CmdListCommands() { return TheModel().commands; }

// Points into the model's vector. Registering a set or clearing the model can make the pointer
// invalid, so copy the values if they are needed for longer.
const CmdValueSet* CmdFindValueSet(const char* name) {
  for (const CmdNamedValueSet& set : TheModel().valueSets)
    if (SameName(set.name, name)) return &set.values;
  return nullptr;
}

std::vector<CmdNamedValueSet> CmdListValueSets() { return TheModel().valueSets; }

// ---------------------------------------------------------------- records

CQkCommandRecord* CmdNewObjectCommandRecord(CQkInfoObject* object) {
  // There is no record for a null object or for one whose class is not registered, as the class
  // supplies the subcommands.
  auto info = object ? CmdFindClass(object->GetClassId()) : nullptr;
  return info ? new ModelRecord(info->subcommands, object) : nullptr;
}

CQkCommandRecord* CmdNewCommandRecord(int mode, const CmdCommandInfo& command) {
  if (!command.definition) return nullptr;
  // Without an object, the record answers with the values written in the subcommands themselves.
  auto* record = new ModelRecord(command.definition->subcommands, nullptr);
  record->SetAccessMode(mode);
  return record;
}

// ---------------------------------------------------------------- objects by name

int32_t CmdGetClassIdForName(const char* name) {
  if (!name || !*name) return -1;
  // Classes are tried in registration order, so a name used in two classes gives the one
  // registered first. CmdFindObject also brings in the classes' finders.
  for (const auto& info : TheModel().classes)
    if (CmdFindObject(info->id, name)) return info->id;
  return -1;
}

// Lists registered objects only and does not ask a class's finder, so an object CmdFindObject can
// reach may be absent here. The pointers carry no added reference.
std::vector<CQkInfoObject*> CmdListObjects(int32_t classId) {
  std::vector<CQkInfoObject*> objects;
  for (const ObjectEntry& entry : TheModel().objects)
    if (entry.object->GetClassId() == classId) objects.push_back(entry.object.get());
  return objects;
}
