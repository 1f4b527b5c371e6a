// The pattern every class of the plug-in is built to.
//
// A class derives from QkGraphClass<Self, Base> instead of Base itself. The
// layer gives the class's run-time class, type definition, command map,
// Clone, Serialize (version word, then the base's), ExchangeAttribute and
// SerializeAttribute (own attributes, else the base's). The class supplies
// in its source file:
//
//   - its static records, with QK_CLASS_RECORDS (or QK_ABSTRACT_CLASS_RECORDS):
//     the command map's entries (QK_ATTRIBUTE pairs 10000 + a and 20000 + a
//     reaching the virtual accessors, ended by QK_END_OF_MAP), the parameter
//     list and the own attribute ids in their stored order;
//   - AttributeMember(id): the address of the member behind an own id, which
//     loading fills directly (a setter with side effects is not run);
//   - CopyFrom(const Self&), when it has own members: Base's copy, then its
//     own. Without one the base part alone is copied.
//
// A source module names its classes once with QK_CLASS_MODULE(Module, ...):
// that defines QkInit<Module>Class, which registers them when the library
// loads, in the module order of modules.h, and QkExit<Module>Class, which
// takes them out again when it is freed. A module not built yet has no
// entry point and is passed over.
//
// Records are constant-initialised (no constructor runs for them), so a
// module may register before the library's other static objects are made;
// keep anything a module's initialiser reads the same way.
#pragma once

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "qkcmd.h"
#include "qkgsys.h"

// ---------------------------------------------------------------- class records
// One class's registration block. The type definition and the page are built
// at load and destroyed at exit; everything else is fixed data.
struct QkClassRecord {
  const CRuntimeClass* runtimeClass;
  const char* typeName;         // "" for an abstract class
  const char* commandName;      // "" for an abstract class
  const char* caption;          // its property page's; null for none (abstract classes)
  const QKPARAMLIST* params;
  const uint16_t* ownIds;       // own attributes in stored order, ending in 0
  QkClassRecord* base;          // the base's record when the base is a class of the plug-in
  QkObjectFactory factory;      // null for an abstract class
  CQkTypeDefinition* type;      // built at load
  CQkPropertyPageDef* page;     // built at load (concrete classes)
  // Holders of the type definition: the class's registration and each built
  // type definition derived from it. It is destroyed with the last one, so a
  // class registered before its base keeps the base's definition alive.
  int typeHolders;
};

// Registers run-time class, type definition (its plug-in base's first, when
// that is not built yet) and, for a concrete class, its page.
void QkRegisterClass(QkClassRecord* record);
// Destroys the page, then the type definition, and forgets the run-time class.
void QkUnregisterClass(QkClassRecord* record);
// The type definition of a record, built when it is not yet (not listed).
CQkTypeDefinition* QkBuildTypeDefinition(QkClassRecord* record);

// The plug-in's exit list: handlers run last first when the library is freed.
void QkGr2AtExit(void (*handler)());

// ---------------------------------------------------------------- accessor stubs
// The command map's handlers: each calls the accessor through the virtual
// table, so a subclass's override is what the map reaches.
template <class Class, class Value, int (Class::*Accessor)(Value*)>
int QkAccessorStub(CQkCmdTarget* target, void* value) {
  return (static_cast<Class*>(target)->*Accessor)(static_cast<Value*>(value));
}

// The two entries of an own attribute: {10000 + id, get}, {20000 + id, set}
// for the accessors Get<Name> and Set<Name> taking a Value*.
#define QK_ATTRIBUTE(id, Class, Value, Name)                                                 \
  {static_cast<uint16_t>(kCmdGetAttribute + (id)), 0, &QkAccessorStub<Class, Value, &Class::Get##Name>}, \
  {static_cast<uint16_t>(kCmdSetAttribute + (id)), 0, &QkAccessorStub<Class, Value, &Class::Set##Name>}
#define QK_END_OF_MAP \
  { 0, 0, nullptr }

// ---------------------------------------------------------------- the class layer
// Whether a class is one of the plug-in's (built to this pattern).
template <class T>
concept QkPluginClass = requires { T::classRecord; };

// The own attributes' part of ExchangeAttribute and SerializeAttribute: -1
// when the id is not one of the record's own.
int QkExchangeOwnAttribute(CQkCmdObject* object, const QKCMDMAP_ENTRY* entries, const uint16_t* ownIds,
                           CQkAttrValue* record, int get);
bool QkIsOwnAttribute(const uint16_t* ownIds, uint16_t id);

template <class Self, class Base>
class QkGraphClass : public Base {
 public:
  using Base::Base;
  using ClassBase = Base;

  const CRuntimeClass* GetRuntimeClass() const override { return &Self::runtimeClass; }
  CQkTypeDefinition* GetTypeDefinition() const override { return Self::classRecord.type; }
  const QKCMDMAP* GetCommandMap() const override { return &Self::commandMap; }

  // A new object equal to this one; null for an abstract class.
  CQkCmdObject* Clone() override {
    if constexpr (std::is_abstract_v<Self> || !std::is_default_constructible_v<Self>) {
      return nullptr;
    } else {
      auto* copy = new Self;
      copy->CopyFrom(*static_cast<const Self*>(this));
      return copy;
    }
  }

  // The class version word, then the base's members and tagged attributes.
  void Serialize(CArchive& archive) override {
    this->SerializeVersion(archive);
    Base::Serialize(archive);
  }

  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override {
    int own = QkExchangeOwnAttribute(this, Self::commandMap.entries, Self::classRecord.ownIds, record, get);
    return own >= 0 ? own : Base::ExchangeAttribute(record, context, get);
  }

  // Storing goes through id 0 only: the base's attributes, then the own ones
  // in their order. Loading reads an own id into its member.
  int SerializeAttribute(CArchive& archive, uint16_t id) override {
    const uint16_t* own = Self::classRecord.ownIds;
    if (archive.IsStoring()) {
      if (id != 0) return 1;
      Base::SerializeAttribute(archive, 0);
      for (int i = 0; own && own[i]; ++i) CmdStoreTaggedValue(archive, own[i], static_cast<Self*>(this)->AttributeMember(own[i]));
      return 1;
    }
    if (!QkIsOwnAttribute(own, id)) return Base::SerializeAttribute(archive, id);
    CmdLoadTaggedValue(archive, id, static_cast<Self*>(this)->AttributeMember(id));
    return 1;
  }

  // The member behind an own attribute id; classes with own attributes
  // define their own.
  void* AttributeMember(uint16_t /*id*/) { return nullptr; }

  // The base part; a class with own members defines its own CopyFrom that
  // calls this one first.
  void CopyFrom(const Self& other) {
    if constexpr (QkPluginClass<Base>) {
      Base::CopyFrom(other);
    } else if constexpr (std::is_base_of_v<CQkGraphBase, Base>) {
      this->CopyGraphBase(other);
    } else if constexpr (std::is_base_of_v<CQkAxisBase, Base>) {
      this->CopyAxisBase(other);
    } else if constexpr (std::is_base_of_v<CQkTitleBase, Base>) {
      this->CopyTitleBase(other);
    } else if constexpr (std::is_base_of_v<CQkPlotBase, Base>) {
      this->CopyBase(other);
      this->CopyPlotBase(other);
    } else {
      this->CopyBase(other);
    }
  }

  // The factory and the run-time class's construction function.
  static CQkCmdObject* Create() {
    if constexpr (std::is_abstract_v<Self>) {
      return nullptr;
    } else {
      return new Self;
    }
  }
  static void* CreateObject() { return static_cast<CQkCmdObject*>(Create()); }

  static constexpr const CRuntimeClass* BaseRuntimeClass() {
    if constexpr (QkPluginClass<Base>)
      return &Base::runtimeClass;
    else
      return nullptr;
  }
  static constexpr QkClassRecord* BaseRecord() {
    if constexpr (QkPluginClass<Base>)
      return &Base::classRecord;
    else
      return nullptr;
  }
};

// Declares the static records inside the class body.
#define QK_DECLARE_CLASS(Class)              \
 public:                                     \
  static const CRuntimeClass runtimeClass;   \
  static const QKCMDMAP commandMap;          \
  static QkClassRecord classRecord;

// Defines them in the class's source file. Entries: a QKCMDMAP_ENTRY array
// ended by QK_END_OF_MAP; params: a QKPARAMLIST; ownIds: a 0-ended array of
// the own attribute ids in stored order.
#define QK_CLASS_RECORDS(Class, typeName, commandName, caption, entries, params, ownIds)                     \
  const CRuntimeClass Class::runtimeClass = {#Class, sizeof(Class), 0, &Class::CreateObject,                \
                                             Class::BaseRuntimeClass()};                                   \
  const QKCMDMAP Class::commandMap = {&Class::ClassBase::commandMap, entries};                             \
  QkClassRecord Class::classRecord = {&Class::runtimeClass, typeName, commandName, caption, &(params), ownIds, \
                                 Class::BaseRecord(), &Class::Create, nullptr, nullptr, 0};

// An abstract class: no type or command name, no page, no factory.
#define QK_ABSTRACT_CLASS_RECORDS(Class, entries, params, ownIds)                                     \
  const CRuntimeClass Class::runtimeClass = {#Class, sizeof(Class), 0, nullptr, Class::BaseRuntimeClass()}; \
  const QKCMDMAP Class::commandMap = {&Class::ClassBase::commandMap, entries};                       \
  QkClassRecord Class::classRecord = {&Class::runtimeClass, "", "", nullptr, &(params), ownIds,          \
                                 Class::BaseRecord(), nullptr, nullptr, nullptr, 0};

// ---------------------------------------------------------------- modules
void QkRegisterClasses(QkClassRecord* const* records, int count);    // in order
void QkUnregisterClasses(QkClassRecord* const* records, int count);  // last first

// A source module's initialiser and exit handler over its classes' records
// (&Class::classRecord, in registration order). The module's name is its entry
// in modules.h.
#define QK_CLASS_MODULE(Module, ...)                                                     \
  namespace {                                                                            \
  QkClassRecord* const kModule##Module##Classes[] = {__VA_ARGS__};                       \
  }                                                                                      \
  __attribute__((visibility("hidden"))) void QkExit##Module##Class() {                   \
    QkUnregisterClasses(kModule##Module##Classes, std::size(kModule##Module##Classes));  \
  }                                                                                      \
  __attribute__((visibility("hidden"))) void QkInit##Module##Class() {                   \
    QkRegisterClasses(kModule##Module##Classes, std::size(kModule##Module##Classes));    \
    QkGr2AtExit(QkExit##Module##Class);                                                  \
  }
