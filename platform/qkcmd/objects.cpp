// Command objects, attribute records, the draw test and the message sinks.
#include <utility>

#include "qkcmd.h"

// ---------------------------------------------------------------- command objects

int CQkCmdObject::ExchangeAttribute(CQkAttrValue* record, CQkObject*, int get) {
  if (!record) return 0;
  uint32_t id = record->GetAttributeId() + (get ? kCmdGetAttribute : kCmdSetAttribute);
  if (id > 0xFFFF) return 0;
  QkCommandRecord command{static_cast<uint16_t>(id), record->GetValue()};
  return ExecuteCommand(&command);
}

// ---------------------------------------------------------------- attribute records

CQkAttrValue::CQkAttrValue(uint16_t id, int16_t value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, float value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, QkFloatCode value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, const CQkColors16& value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, const CQkFaceNames& value) : id_(id), value_(value) {}
CQkAttrValue::CQkAttrValue(uint16_t id, QkPointValue value) : id_(id), value_(value) {}

void* CQkAttrValue::GetValue() {
  return std::visit([](auto& v) -> void* { return &v; }, value_);
}

int CQkAttrValue::Fill(CQkCmdObject* object, CQkObject* context) {
  return object ? object->ExchangeAttribute(this, context, 1) : 0;
}

int CQkAttrValue::Apply(CQkCmdObject* object, CQkObject* originator) {
  return object ? object->ExchangeAttribute(this, originator, 0) : 0;
}

int CmdDrawTest(CQkCmdObject* object) {
  if (!object) return 0;
  CQkAttrValue hidden(kCmdHideFlag, int16_t{0});
  return hidden.Fill(object) && hidden.Short() != 0 ? 0 : 1;
}

// ---------------------------------------------------------------- message sinks

CQkMessagesPane::CQkMessagesPane(std::string title, void* parent, int flags, int position)
    : title_(std::move(title)), parent_(parent), flags_(flags), position_(position) {}

void CQkMessagesPane::Write(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view part = text.substr(0, end);
    if (open_)
      lines_.back().append(part);
    else
      lines_.emplace_back(part);
    open_ = end == std::string_view::npos;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

CQkMessagesPane* CmdCreateMessagesPane(const char* title, void* parent, int flags, int position) {
  return new CQkMessagesPane(title ? title : "", parent, flags, position);
}

CQkOutputObject::CQkOutputObject(int kind, CQkObject* output) : kind_(kind), output_(output) {
  if (output_) output_->AddReference();
}

CQkOutputObject::~CQkOutputObject() {
  if (output_) output_->ReleaseReference();
}

void CQkOutputObject::Write(std::string_view text) {
  // Never back to the current target: that may be this object.
  if (output_ && output_ != this) UtlWriteOutputText(text, output_);
}

CQkOutputObject* CmdNewOutputObject(int kind, CQkObject* output) { return new CQkOutputObject(kind, output); }
