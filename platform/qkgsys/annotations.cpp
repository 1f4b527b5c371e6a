// The least classes of the annotation objects: what the editor's commands
// create, with their attributes, storage and type records.
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "qkgsys.h"

namespace {

// Builds the annotation types from one table, kInfos, whose index ties together a type's attribute
// ids, base class, factories, run-time class and type record. An object keeps the attributes on
// its list in a store and passes requests for others to its base class. Registration is counted:
// the first use creates and lists the records, the last one removes them. Overlays also hold one
// child item and link to it in both directions.
const uint16_t kShapeIds[] = {1302, 1381, 1142, 1144, 1325, 1047, 1044, 1050, 1183};
const uint16_t kSymbolIds[] = {1302, 1381, 1402, 1142, 1144, 1325, 1047, 1044, 1050, 1183};
const uint16_t kCommentIds[] = {1302, 1381, 1096, 1150, 1151, 1152, 1157, 1162, 1460, 1461, 1183};
const uint16_t kStampIds[] = {1302, 1381, 1150, 1151, 1152, 1157, 1162, 1183};
const uint16_t kLegendIds[] = {1302, 1381, 1230, 1013, 1142, 1144, 1325, 1047, 1044, 1050, 1183};
const uint16_t kOverlayIds[] = {1302, 1381, 1877, 1183};
const uint16_t kPlaneIds[] = {1355, 1171, 1183};
const uint16_t kHiddenIds[] = {1183};

// The format toolbar's attributes are other names of the fill style's.
struct Synonym {
  uint16_t id, own;
};
// GsysCanonicalAttribute takes one step only, so the second id of a pair must be a real attribute
// and not another synonym. A request for 1061 works on the stored 1142.
constexpr Synonym kSynonyms[] = {{1061, 1142}, {1062, 1144}, {1330, 1050}, {1331, 1047}, {1332, 1044}};

enum class Base { kPlain, kTitle, kGraph };

struct Info {
  // Renaming a type also changes its run-time class name, and IsOverlay recognises overlays by
  // comparing this text with "Overlay".
  const char* type;
  const char* command;
  const char* caption;
  // 0 means the object reports no flags; otherwise it is added to 0x01000000, so 7 gives
  // 0x01000007.
  uint32_t kind;
  std::span<const uint16_t> ids;
  Base base;
};

// clang-format off
const Info kInfos[] = {
    {"Arc", "SetArc", "Arc", 7, kShapeIds, Base::kPlain},
    {"Arrow", "SetArrow", "Arrow", 8, kShapeIds, Base::kPlain},
    {"Ellipse", "SetEllipse", "Ellipse", 9, kShapeIds, Base::kPlain},
    {"ErrorBar", "SetErrorBar", "Error Bar", 14, kShapeIds, Base::kPlain},
    {"Line", "SetLine", "Line", 15, kShapeIds, Base::kPlain},
    {"Radius", "SetRadius", "Radial Line", 18, kShapeIds, Base::kPlain},
    {"Box", "SetBox", "Rectangle", 19, kShapeIds, Base::kPlain},
    {"DateStamp", "SetDateStamp", "Date Stamp", 23, kStampIds, Base::kPlain},
    {"CommentDate", "SetCommentDate", "Comment", 23, kCommentIds, Base::kPlain},
    {"Symbol", "SetSymbol", "Symbol", 31, kSymbolIds, Base::kPlain},
    {"MainTitle", "SetMainTitle", "Main Title", 22, kHiddenIds, Base::kTitle},
    {"Subtitle", "SetSubtitle", "Subtitle", 22, kHiddenIds, Base::kTitle},
    {"Legend", "SetLegend", "Legend", 21, kLegendIds, Base::kPlain},
    {"Overlay", "SetOverlay", "Picture", 20, kOverlayIds, Base::kPlain},
    {"Grid3D", "SetGrid3D", "3D Grid Plane", 0, kPlaneIds, Base::kPlain},
    {"Graph3D", "SetGraph3D", "3D Graph", 3, kHiddenIds, Base::kGraph},
};
// clang-format on
constexpr int kInfoCount = sizeof(kInfos) / sizeof(kInfos[0]);

// params points into words, so words must live as long as params is in use. Unregistering drops
// only the page and the type; words stays until the next registration replaces it.
struct Registered {
  std::unique_ptr<uint16_t[]> words;
  QKPARAMLIST params{};
  std::unique_ptr<CQkTypeDefinition> type;
  std::unique_ptr<CQkPropertyPageDef> page;
};
// Kept past exit: the command library's tables go before static objects here would.
Registered* const g_types = new Registered[kInfoCount];
int g_uses = 0;
GsysPlainDrawerFactory g_drawers = nullptr;

// The loop variable is a reference on purpose: the address returned lies in the static id array,
// not in a copy that ends with the loop.
const uint16_t* OwnOf(const Info& info, uint16_t id) {
  for (const uint16_t& own : info.ids)
    if (own == id) return &own;
  return nullptr;
}

// What every class adds to its base: the store of its own attributes, the
// instance name as kind name, its flags, drawer, storage and type record.
template <class BaseClass>
class Annotation : public BaseClass {
 public:
  explicit Annotation(int index) : index_(index), store_(kInfos[index].ids) {}
  // A nonzero get copies from the store to the record, zero copies the other way. Synonyms are
  // resolved first. A listed attribute whose record has a different value kind is refused with 0
  // and leaves both sides unchanged; it does not fall through to the base class.
  int ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) override {
    if (!record) return 0;
    uint16_t asked = record->GetAttributeId();
    uint16_t own = GsysCanonicalAttribute(asked);
    if (OwnOf(kInfos[index_], own)) {
      CQkAttrValue* mine = store_.Find(own);
      if (!mine || mine->GetKind() != record->GetKind()) return 0;
      if (get) record->CopyValue(*mine);
      else mine->CopyValue(*record);
      return 1;
    }
    return BaseClass::ExchangeAttribute(record, context, get);
  }
  int SerializeAttribute(CArchive& archive, uint16_t id) override {
    if (archive.IsStoring()) {
      // The call with id 0 writes the base's part and then the whole store, so calls with other
      // ids have nothing to write and just report success.
      if (id != 0) return 1;
      BaseClass::SerializeAttribute(archive, 0);
      store_.Store(archive);
      return 1;
    }
    // The store is asked first, and the base class sees only the ids it does not take.
    return store_.Load(archive, id) ? 1 : BaseClass::SerializeAttribute(archive, id);
  }
  void Serialize(CArchive& archive) override {
    this->SerializeVersion(archive);
    CQkCmdObject::Serialize(archive);
    // Searches the children for the item, so it has to wait until the object has been read.
    if (archive.IsLoading()) LinkStoredItem();
  }
  const char* GetKindName() override {
    return this->GetObjectName().empty() ? kInfos[index_].type : this->GetObjectName().c_str();
  }
  uint32_t GetObjectFlags() override { return kInfos[index_].kind ? 0x01000000u + kInfos[index_].kind : 0; }
  // Its rectangle, as the plain drawer draws it: (left, top), (right,
  // bottom) and the position, in sheet units; what a render job bounds.
  int GetHandlePoint(QkPointValue* first, QkPointValue* second, QkPointValue* anchor) override {
    if (BaseClass::GetHandlePoint(first, second, anchor)) return 1;
    CQkAttrValue position(kGsysObjectPosition, QkPointValue{0, 0}), size(kGsysObjectSize, QkPointValue{0, 0});
    if (!first || !second || !anchor || !position.Fill(this) || !size.Fill(this)) return 0;
    // The position is the lower left corner and y grows upward. At (1, 2) with size (3, 4), first
    // is (1, 6), second is (4, 2) and anchor is (1, 2), before conversion to sheet units.
    const QkPointValue at = position.Point(), extent = size.Point();
    auto sheet = [](double inches) { return static_cast<float>(GsysInchesToSheet(inches)); };
    *first = {sheet(at.x), sheet(at.y + extent.y)};
    *second = {sheet(at.x + extent.x), sheet(at.y)};
    *anchor = {sheet(at.x), sheet(at.y)};
    return 1;
  }
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override {
    if (!g_drawers || (host && host->SuppressDrawers())) return nullptr;
    return g_drawers(this, host);
  }
  // Null until GsysRegisterAnnotationTypes has run, and again after the last unregistration.
  CQkTypeDefinition* GetTypeDefinition() const override { return g_types[index_].type.get(); }
  const CRuntimeClass* GetRuntimeClass() const override;
  CQkCmdObject* Clone() override {
    auto* copy = new Annotation(index_);
    copy->CopyBase(*this);
    copy->store_.CopyFrom(store_);
    copy->CopyOwnBase(*this);
    // The copy gets a clone of the item, not the same pointer, so the two overlays can be changed
    // and destroyed apart. The clone must be a child with the role "Item" before LinkStoredItem
    // can find it.
    if (item_) {
      if (auto* item = dynamic_cast<CQkGraphObject*>(item_->Clone())) {
        copy->AddChild(item, "Item", item_->GetObjectName());
        copy->LinkStoredItem();
      }
    }
    return copy;
  }
  int Index() const { return index_; }

  // An overlay shows one item, kept as its child "Item".
  ~Annotation() override {
    if (CQkGraphObject* item = item_) {
      // Cleared before the item is told, so a call back into this object during the unlinking
      // finds no item.
      item_ = nullptr;
      item->LinkOverlay(nullptr);
    }
  }
  int LinkOverlay(CQkGraphObject* item) override {
    if (!IsOverlay()) return 0;
    // Null only forgets the item; it remains a child.
    if (!item) {
      item_ = nullptr;
      return 1;
    }
    if (item == item_) return 1;
    // An item owned elsewhere, or by nothing, is made a child first. If that fails, the earlier
    // item stays linked.
    if (item->GetOwner() != this && !this->AddChild(item, "Item", "")) return 0;
    item_ = item;
    return 1;
  }
  int CheckOverlay() override { return item_ ? 1 : 0; }
  // An overlay is placed in inches.
  CQkConverter* GetUnitObject() override {
    if (!IsOverlay()) return BaseClass::GetUnitObject();
    // Created at the first call and shared by later ones. The reference taken here is never
    // released, so the object outlasts its users.
    static CQkUnitObject* const inches = [] {
      auto* units = new CQkUnitObject;
      units->AddReference();
      return units;
    }();
    return inches;
  }
  CQkGraphObject* GetOverlayItem() override { return item_; }
  int GetExtentHimetric(SIZE* extent) override {
    if (item_) return item_->GetExtentHimetric(extent);
    return BaseClass::GetExtentHimetric(extent);
  }
  // The overlay's size and place, in inches.
  int SetSize(const QkPointValue* size, CQkChangeRecord* record) override {
    if (!IsOverlay() || !size) return 0;
    CQkAttrValue value(kGsysObjectSize, *size);
    // With a change record the new size goes through the record; without one it is applied
    // directly. TrackPoint has no record and applies directly.
    return record ? record->Apply(&value) : value.Apply(this, nullptr);
  }
  int TrackPoint(const QkPointValue* point, int32_t, int32_t) override {
    if (!IsOverlay() || !point) return 0;
    CQkAttrValue value(kGsysObjectPosition, *point);
    return value.Apply(this, nullptr);
  }

 private:
  bool IsOverlay() const { return std::strcmp(kInfos[index_].type, "Overlay") == 0; }
  // After a load or a copy, the stored item is the one shown.
  void LinkStoredItem() {
    if (!IsOverlay()) return;
    // Takes the first graph object with the role "Item" and sets both ends of the link.
    for (int i = 0; i < this->GetChildCount(); ++i) {
      auto* child = dynamic_cast<CQkGraphObject*>(this->GetChild(i));
      if (child && this->GetChildRole(i) == "Item") {
        item_ = child;
        child->LinkOverlay(this);
        return;
      }
    }
  }
  void CopyOwnBase(const Annotation& other);
  int index_;
  CQkAttributeStore store_;
  CQkGraphObject* item_ = nullptr;  // a child
};

// Each base class copies its own part in a different way, so a new one needs its own
// specialization or the program will not link. They stand before Make, whose use of the template
// would otherwise come first.
template <>
void Annotation<CQkGraphObject>::CopyOwnBase(const Annotation&) {}
template <>
void Annotation<CQkTitleBase>::CopyOwnBase(const Annotation& other) {
  CopyTitleBase(other);
}
template <>
void Annotation<CQkGraphBase>::CopyOwnBase(const Annotation& other) {
  CopyGraphBase(other);
}

CQkCmdObject* Make(int index) {
  switch (kInfos[index].base) {
    case Base::kTitle: return new Annotation<CQkTitleBase>(index);
    case Base::kGraph: return new Annotation<CQkGraphBase>(index);
    default: return new Annotation<CQkGraphObject>(index);
  }
}

// The void pointer holds a CQkCmdObject address, so it must be cast back to that type and no
// other.
template <int N>
void* MakeClass() {
  return Make(N);
}
template <int N>
CQkCmdObject* MakeObject() {
  return Make(N);
}

// Factories take no argument, so the index is built into a separate function for each entry:
// factories[3] calls Make(3), which creates an ErrorBar.
template <int... N>
struct Tables {
  static constexpr QkObjectFactory factories[] = {MakeObject<N>...};
  static inline const CRuntimeClass classes[] = {
      {nullptr, 0, 0, MakeClass<N>}...,
  };
};
using All = Tables<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;
// A new kInfos entry stops the build here until its index is added to the list above.
static_assert(sizeof(All::factories) / sizeof(All::factories[0]) == kInfoCount);

// Run-time class names are "CQk" and the type name.
struct ClassNames {
  std::string names[kInfoCount];
  CRuntimeClass classes[kInfoCount];
  // The class records point into the names array of the same object, so a copied ClassNames would
  // refer to the original's texts. Classes() builds the one instance in place.
  ClassNames() {
    for (int i = 0; i < kInfoCount; ++i) {
      names[i] = std::string("CQk") + kInfos[i].type;
      classes[i] = All::classes[i];
      classes[i].m_lpszClassName = names[i].c_str();
    }
  }
};
ClassNames& Classes() {
  static ClassNames made;
  return made;
}

template <class BaseClass>
const CRuntimeClass* Annotation<BaseClass>::GetRuntimeClass() const {
  return &Classes().classes[index_];
}

// The three instantiations are unrelated classes, so each needs its own cast. Null and other
// objects give -1.
int IndexOf(CQkCmdObject* object) {
  if (auto* a = dynamic_cast<Annotation<CQkGraphObject>*>(object)) return a->Index();
  if (auto* a = dynamic_cast<Annotation<CQkTitleBase>*>(object)) return a->Index();
  if (auto* a = dynamic_cast<Annotation<CQkGraphBase>*>(object)) return a->Index();
  return -1;
}

}  // namespace

uint16_t GsysCanonicalAttribute(uint16_t id) {
  for (const Synonym& s : kSynonyms)
    if (s.id == id) return s.own;
  return id;
}

GsysPlainDrawerFactory GsysSetPlainDrawerFactory(GsysPlainDrawerFactory factory) {
  // Returned so the caller can put the earlier factory back.
  GsysPlainDrawerFactory previous = g_drawers;
  g_drawers = factory;
  return previous;
}

const char* GsysAnnotationType(CQkCmdObject* object) {
  int index = IndexOf(object);
  return index < 0 ? "" : kInfos[index].type;
}

void GsysRegisterAnnotationTypes() {
  // Only the first use registers; every call still needs its own unregister call.
  if (g_uses++ > 0) return;
  for (int i = 0; i < kInfoCount; ++i) {
    const Info& info = kInfos[i];
    Registered& r = g_types[i];
    CmdRegisterObjectClass(&Classes().classes[i]);
    // One word more than the ids, for the closing 0, which params counts too: kHiddenIds becomes
    // {1183, 0} with a count of 2.
    r.words.reset(new uint16_t[info.ids.size() + 1]);
    std::memcpy(r.words.get(), info.ids.data(), info.ids.size() * sizeof(uint16_t));
    r.words[info.ids.size()] = 0;
    r.params = {static_cast<uint16_t>(info.ids.size() + 1), r.words.get()};
    r.type = std::make_unique<CQkTypeDefinition>(info.type, info.command, &r.params, nullptr, 0, All::factories[i], 0,
                                                 CmdRunSetCommand, 1);
    CmdListType(r.type.get());
    r.page = std::make_unique<CQkPropertyPageDef>(kCmdPageCaption, r.type.get(), info.caption, nullptr);
    CmdListPage(r.page.get());
  }
}

void GsysUnregisterAnnotationTypes() {
  // A call with no registration open returns without taking the count below 0.
  if (g_uses == 0 || --g_uses > 0) return;
  for (int i = kInfoCount - 1; i >= 0; --i) {
    // Undone in the reverse order of registration: the page was made from the type record, so it
    // goes first.
    g_types[i].page.reset();
    g_types[i].type.reset();
    CmdUnregisterObjectClass(&Classes().classes[i]);
  }
}
