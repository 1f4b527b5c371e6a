// Attribute value records: construction from the catalogue, the exchange
// with objects, and the tagged stream form of one value.
#include <cstring>

#include "catalogue_internal.h"
#include "qkcmd.h"

namespace {

using Value = std::variant<int16_t, float, QkFloatCode, CQkColors16, CQkFaceNames, int32_t, QkCountCode,
                           QkSpacingValue, QkPointValue, CString>;

// Picks the variant alternative a new record starts with. The explicit types matter: a bare number
// could select another alternative, and CopyValue and SameValue refuse records of different kinds.
// An id the catalogue does not know becomes a 16-bit zero.
Value DefaultValue(uint16_t id) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  if (!row) return int16_t{0};
  auto a = static_cast<float>(row->defaultValue);
  auto b = static_cast<float>(row->defaultSecond);
  switch (row->type) {
    case CmdValueType::Int16:
    case CmdValueType::None:
      return static_cast<int16_t>(row->defaultValue);
    case CmdValueType::Int32:
      return static_cast<int32_t>(row->defaultValue);
    case CmdValueType::Float:
      return a;
    case CmdValueType::GraphValue:
    case CmdValueType::Units:
      // GraphValue and Units share one alternative. They differ only in their stream order, which
      // StreamType recovers from the id.
      return QkFloatCode{a, row->defaultCode};
    case CmdValueType::CountCode:
    case CmdValueType::Decimals:
      return QkCountCode{static_cast<int16_t>(row->defaultValue), row->defaultCode};
    case CmdValueType::Spacing:
      return QkSpacingValue{a, b, row->defaultCode};
    case CmdValueType::Point:
      return QkPointValue{a, b};
    case CmdValueType::Text:
      return CString(row->defaultText);
    case CmdValueType::Colors:
      return CQkColors16();
    case CmdValueType::Faces:
      return CQkFaceNames();
  }
  return int16_t{0};
}

// The catalogue type of a record, or the one its kind stands for when the
// record was made with another kind than its id's.
CmdValueType StreamType(uint16_t id, CQkAttrValue::Kind kind) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  // The row's type is used only if it fits what the record really holds. For example, a record
  // built with an int16_t under an id catalogued as Float has kind kShort, fails this test and is
  // streamed as Int16. Without the test StoreAs would read the short through a float pointer.
  if (row && CmdKindOfType(row->type) == kind) return row->type;
  switch (kind) {
    case CQkAttrValue::kShort: return CmdValueType::Int16;
    case CQkAttrValue::kFloat: return CmdValueType::Float;
    // The kind alone cannot tell GraphValue from Units, so a record that gets here is streamed
    // with the code first.
    case CQkAttrValue::kFloatCode: return CmdValueType::GraphValue;
    case CQkAttrValue::kColors: return CmdValueType::Colors;
    case CQkAttrValue::kFaces: return CmdValueType::Faces;
    case CQkAttrValue::kLong: return CmdValueType::Int32;
    // Likewise Decimals is lost here: the value takes the 6-byte CountCode form, not the 4-byte
    // one.
    case CQkAttrValue::kCountCode: return CmdValueType::CountCode;
    case CQkAttrValue::kSpacing: return CmdValueType::Spacing;
    case CQkAttrValue::kPoint: return CmdValueType::Point;
    case CQkAttrValue::kText: return CmdValueType::Text;
  }
  return CmdValueType::Int16;
}

// value must point to the C++ type that belongs to type, because the casts are unchecked. Callers
// get the pair from StreamType or from the catalogue row. LoadAs reads the same layouts, so a
// change to one order or width has to be made in both.
void StoreAs(CArchive& archive, CmdValueType type, const void* value) {
  switch (type) {
    case CmdValueType::Int16:
    case CmdValueType::None:
      // The short is widened to four bytes, so -1 is written as 0xFFFFFFFF and LoadAs gets -1 back
      // from the low half.
      archive.WriteInt32(*static_cast<const int16_t*>(value));
      break;
    case CmdValueType::Int32:
      archive.WriteInt32(*static_cast<const int32_t*>(value));
      break;
    case CmdValueType::Float:
      archive.WriteFloat(*static_cast<const float*>(value));
      break;
    case CmdValueType::GraphValue: {
      const auto* v = static_cast<const QkFloatCode*>(value);
      archive.WriteInt16(v->code);
      archive.WriteFloat(v->value);
      break;
    }
    // Same struct as GraphValue but with the float first. Merging the two cases would change the
    // stream.
    case CmdValueType::Units: {
      const auto* v = static_cast<const QkFloatCode*>(value);
      archive.WriteFloat(v->value);
      archive.WriteInt16(v->code);
      break;
    }
    case CmdValueType::CountCode: {
      const auto* v = static_cast<const QkCountCode*>(value);
      archive.WriteInt16(v->code);
      archive.WriteInt32(v->count);
      break;
    }
    case CmdValueType::Decimals: {
      const auto* v = static_cast<const QkCountCode*>(value);
      // Both halves are 16 bits wide here, while CountCode widens its count to 32.
      archive.WriteInt16(v->count);
      archive.WriteInt16(v->code);
      break;
    }
    case CmdValueType::Spacing: {
      const auto* v = static_cast<const QkSpacingValue*>(value);
      archive.WriteInt16(v->code);
      archive.WriteFloat(v->first);
      archive.WriteFloat(v->second);
      break;
    }
    case CmdValueType::Point: {
      const auto* v = static_cast<const QkPointValue*>(value);
      archive.WriteFloat(v->x);
      archive.WriteFloat(v->y);
      break;
    }
    case CmdValueType::Text:
      archive.WriteString(*static_cast<const CString*>(value));
      break;
    case CmdValueType::Colors:
      // No element count is written; the loader relies on there being exactly 16 colours.
      for (COLORREF c : static_cast<const CQkColors16*>(value)->colors) archive.WriteUInt32(c);
      break;
    case CmdValueType::Faces:
      for (const std::string& name : static_cast<const CQkFaceNames*>(value)->names) archive.WriteString(name);
      break;
  }
}

// Reads into locals first: a short archive raises before the value changes.
void LoadAs(CArchive& archive, CmdValueType type, void* value) {
  switch (type) {
    case CmdValueType::Int16:
    case CmdValueType::None:
      *static_cast<int16_t*>(value) = static_cast<int16_t>(archive.ReadUInt32() & 0xFFFF);
      break;
    case CmdValueType::Int32:
      *static_cast<int32_t*>(value) = archive.ReadInt32();
      break;
    case CmdValueType::Float:
      *static_cast<float*>(value) = archive.ReadFloat();
      break;
    case CmdValueType::GraphValue: {
      // Two bytes of code plus four of float. With the test in front, a short value raises before
      // any of it is consumed.
      if (archive.Remaining() < 6) throw CArchiveException();
      int16_t code = archive.ReadInt16();
      float v = archive.ReadFloat();
      *static_cast<QkFloatCode*>(value) = {v, code};
      break;
    }
    case CmdValueType::Units: {
      if (archive.Remaining() < 6) throw CArchiveException();
      float v = archive.ReadFloat();
      int16_t code = archive.ReadInt16();
      *static_cast<QkFloatCode*>(value) = {v, code};
      break;
    }
    case CmdValueType::CountCode: {
      if (archive.Remaining() < 6) throw CArchiveException();
      int16_t code = archive.ReadInt16();
      // The count takes four bytes in the stream but only its low 16 bits are kept: 0x00010002
      // loads as 2.
      auto count = static_cast<int16_t>(archive.ReadUInt32() & 0xFFFF);
      *static_cast<QkCountCode*>(value) = {count, code};
      break;
    }
    case CmdValueType::Decimals: {
      // Two 16-bit fields, hence 4 and not the 6 of CountCode.
      if (archive.Remaining() < 4) throw CArchiveException();
      int16_t count = archive.ReadInt16();
      int16_t code = archive.ReadInt16();
      *static_cast<QkCountCode*>(value) = {count, code};
      break;
    }
    case CmdValueType::Spacing: {
      // 2 bytes of code and two floats of 4 bytes each.
      if (archive.Remaining() < 10) throw CArchiveException();
      int16_t code = archive.ReadInt16();
      float a = archive.ReadFloat();
      float b = archive.ReadFloat();
      *static_cast<QkSpacingValue*>(value) = {a, b, code};
      break;
    }
    case CmdValueType::Point: {
      if (archive.Remaining() < 8) throw CArchiveException();
      float x = archive.ReadFloat();
      float y = archive.ReadFloat();
      *static_cast<QkPointValue*>(value) = {x, y};
      break;
    }
    case CmdValueType::Text:
      *static_cast<CString*>(value) = archive.ReadString();
      break;
    case CmdValueType::Colors: {
      // 16 colours of 4 bytes. The loop below reads straight into the record, so this test is what
      // keeps the old colours whole when the archive is short.
      if (archive.Remaining() < 64) throw CArchiveException();
      auto* colours = static_cast<CQkColors16*>(value);
      for (COLORREF& c : colours->colors) c = archive.ReadUInt32();
      break;
    }
    case CmdValueType::Faces: {
      // Strings have no fixed size to test beforehand. The names are gathered in a local, so if
      // the third read raises, the record still has its four old names.
      CQkFaceNames names;
      for (std::string& name : names.names) name = archive.ReadString();
      *static_cast<CQkFaceNames*>(value) = names;
      break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- kinds

CQkAttrValue::Kind CmdKindOfType(CmdValueType type) {
  // Thirteen types fold into ten kinds: None joins Int16, Units joins GraphValue and Decimals
  // joins CountCode. The mapping therefore cannot be reversed from the kind alone. StreamType
  // compares its result with a record's real kind before it trusts the catalogue row.
  switch (type) {
    case CmdValueType::Int16:
    case CmdValueType::None:
      return CQkAttrValue::kShort;
    case CmdValueType::Int32: return CQkAttrValue::kLong;
    case CmdValueType::Float: return CQkAttrValue::kFloat;
    case CmdValueType::GraphValue:
    case CmdValueType::Units:
      return CQkAttrValue::kFloatCode;
    case CmdValueType::CountCode:
    case CmdValueType::Decimals:
      return CQkAttrValue::kCountCode;
    case CmdValueType::Spacing: return CQkAttrValue::kSpacing;
    case CmdValueType::Point: return CQkAttrValue::kPoint;
    case CmdValueType::Text: return CQkAttrValue::kText;
    case CmdValueType::Colors: return CQkAttrValue::kColors;
    case CmdValueType::Faces: return CQkAttrValue::kFaces;
  }
  return CQkAttrValue::kShort;
}

std::unique_ptr<CQkAttrValue> CmdCopyRecord(const CQkAttrValue& record) {
  // The cast only makes the accessors callable; the source record is read, not changed.
  auto& r = const_cast<CQkAttrValue&>(record);
  uint16_t id = r.GetAttributeId();
  std::unique_ptr<CQkAttrValue> copy;
  // Passing the typed value selects the constructor of the same kind. Building from the id alone
  // would take the catalogue's kind, which may differ from the one this record was made with.
  switch (r.GetKind()) {
    case CQkAttrValue::kShort: copy = std::make_unique<CQkAttrValue>(id, r.Short()); break;
    case CQkAttrValue::kFloat: copy = std::make_unique<CQkAttrValue>(id, r.Float()); break;
    case CQkAttrValue::kFloatCode: copy = std::make_unique<CQkAttrValue>(id, r.FloatCode()); break;
    case CQkAttrValue::kColors: copy = std::make_unique<CQkAttrValue>(id, r.Colors()); break;
    case CQkAttrValue::kFaces: copy = std::make_unique<CQkAttrValue>(id, r.Faces()); break;
    case CQkAttrValue::kLong: copy = std::make_unique<CQkAttrValue>(id, r.Long()); break;
    case CQkAttrValue::kCountCode: copy = std::make_unique<CQkAttrValue>(id, r.CountCode()); break;
    case CQkAttrValue::kSpacing: copy = std::make_unique<CQkAttrValue>(id, r.Spacing()); break;
    case CQkAttrValue::kPoint: copy = std::make_unique<CQkAttrValue>(id, r.Point()); break;
    case CQkAttrValue::kText: copy = std::make_unique<CQkAttrValue>(id, r.Text()); break;
  }
  // The value constructors take no automatic flag, so it has to be carried over separately.
  copy->SetAutomatic(r.IsAutomatic());
  return copy;
}

// ---------------------------------------------------------------- records

CQkAttrValue::CQkAttrValue(uint16_t id) : id_(id), value_(DefaultValue(id)) {}
// None of the value constructors checks the value against the id's catalogue type; StreamType
// copes with a mismatch later. The argument's type decides the kind: a plain int such as 5 selects
// the int32_t overload and makes a kLong record, so a short has to be passed as int16_t.
CQkAttrValue::CQkAttrValue(uint16_t id, int16_t value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, float value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, QkFloatCode value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, const CQkColors16& value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, const CQkFaceNames& value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, int32_t value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, QkCountCode value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, QkSpacingValue value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, QkPointValue value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, const CString& value) : id_(id), value_(value) {}

void CQkAttrValue::CopyValue(const CQkAttrValue& other) {
  // A record of another kind is ignored without a report, and the target keeps its value and flag.
  // The id is not copied on a match either.
  if (other.GetKind() != GetKind()) return;
  value_ = other.value_;
  automatic_ = other.automatic_;
}

// Compares kind and value only: two records with different ids or automatic flags can still be the
// same.
bool CQkAttrValue::SameValue(const CQkAttrValue& other) const {
  if (other.GetKind() != GetKind()) return false;
  auto& a = const_cast<CQkAttrValue&>(*this);
  auto& b = const_cast<CQkAttrValue&>(other);
  switch (GetKind()) {
    case kShort: return a.Short() == b.Short();
    case kLong: return a.Long() == b.Long();
    case kText: return a.Text() == b.Text();
    case kFaces:
      for (int i = 0; i < 4; ++i)
        if (a.Faces().names[i] != b.Faces().names[i]) return false;
      return true;
    case kColors: return std::memcmp(a.Colors().colors, b.Colors().colors, sizeof a.Colors().colors) == 0;
    // Floats are compared by their bits. A NaN therefore equals an identical NaN, while 0.0 and
    // -0.0 count as different.
    case kFloat: return std::memcmp(&a.Float(), &b.Float(), sizeof(float)) == 0;
    case kFloatCode:
      return a.FloatCode().code == b.FloatCode().code &&
             std::memcmp(&a.FloatCode().value, &b.FloatCode().value, sizeof(float)) == 0;
    case kCountCode: return a.CountCode().count == b.CountCode().count && a.CountCode().code == b.CountCode().code;
    case kSpacing:
      // Compared field by field, as a memcmp over the whole struct would take in any padding next
      // to the 16-bit code.
      return a.Spacing().code == b.Spacing().code &&
             std::memcmp(&a.Spacing().first, &b.Spacing().first, sizeof(float)) == 0 &&
             std::memcmp(&a.Spacing().second, &b.Spacing().second, sizeof(float)) == 0;
    case kPoint:
      return std::memcmp(&a.Point().x, &b.Point().x, sizeof(float)) == 0 &&
             std::memcmp(&a.Point().y, &b.Point().y, sizeof(float)) == 0;
  }
  return false;
}

int CQkAttrValue::ApplyTracked(CQkCmdObject* object, CQkObject* originator) {
  // A change object makes the value undoable, a step of its own outside a bracket.
  auto* change = dynamic_cast<CQkChangeRecord*>(originator);
  // The change record is used only if it belongs to this very object. A null originator makes the
  // dynamic_cast yield null and takes the plain way below.
  if (change && change->GetObject() == object) return change->Apply(this, originator);
  // On this way undo depends on an open bracket of the object's root.
  return CmdApplyValue(object, this, originator);
}

CQkAttrValue* CmdNewAttrValue(uint16_t id) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  // Groups have members but no value of their own, so they get null, as do unknown ids. The
  // constructor itself would accept an unknown id and hold a 16-bit zero. The new record is not
  // kept here; it passes to the caller.
  return row && row->kind != CmdAttrKind::Group ? new CQkAttrValue(id) : nullptr;
}

void CQkAttrValue::StoreValue(CArchive& archive) const {
  // Writes the value without its id, unlike CmdStoreTaggedValue.
  StoreAs(archive, StreamType(id_, GetKind()), const_cast<CQkAttrValue*>(this)->GetValue());
}

// The record's present kind decides how many bytes are read, and loading does not change that
// kind. The record must therefore have the same id and kind as the one that was stored, or the
// archive is left at the wrong place.
void CQkAttrValue::LoadValue(CArchive& archive) { LoadAs(archive, StreamType(id_, GetKind()), GetValue()); }

// There is no record kind to check against here: value must point to the type of the id's
// catalogue row, or to an int16_t when the id is unknown.
void CmdStoreTaggedValue(CArchive& archive, uint16_t id, const void* value) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  archive.WriteUInt16(id);
  StoreAs(archive, row ? row->type : CmdValueType::Int16, value);
}

// Does not read the tag. The caller has already taken the 16-bit id from the archive to know what
// to pass: a Float is stored as 2 + 4 bytes and this reads the last 4.
void CmdLoadTaggedValue(CArchive& archive, uint16_t id, void* value) {
  const CmdAttributeRow* row = CmdFindAttribute(id);
  LoadAs(archive, row ? row->type : CmdValueType::Int16, value);
}

int CmdDrawTest(CQkCmdObject* object) {
  if (!object) return 0;
  CQkAttrValue hidden(kCmdHideFlag, int16_t{0});
  // Only a flag that was filled in and is not zero hides the object. If Fill fails, the answer is
  // 1, whatever the record holds.
  return hidden.Fill(object) && hidden.Short() != 0 ? 0 : 1;
}
