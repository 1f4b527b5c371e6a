// The unit object and the coordinate converter.
#include "qkgsys.h"

namespace {

int GetUnits(CQkCmdTarget* target, void* value) {
  *static_cast<QkUnitsValue*>(value) = static_cast<CQkUnitObject*>(target)->GetUnits();
  return 1;
}

int SetUnits(CQkCmdTarget* target, void* value) {
  static_cast<CQkUnitObject*>(target)->SetUnits(*static_cast<const QkUnitsValue*>(value));
  return 1;
}

const QKCMDMAP_ENTRY kUnitEntries[] = {
    {kCmdGetAttribute + kGsysUnitsAttribute, 0, GetUnits},
    {kCmdSetAttribute + kGsysUnitsAttribute, 0, SetUnits},
    {0, 0, nullptr},
};

}  // namespace

const QKCMDMAP CQkUnitObject::commandMap = {&CQkCmdTarget::commandMap, kUnitEntries};

const QKCMDMAP* CQkUnitObject::GetCommandMap() const { return &commandMap; }

int CQkUnitObject::ToSystem(const QkPointValue* value, QkPointValue* system) {
  if (!value || !system) return 0;
  *system = {QkUnitsToInches(units_, value->x), QkUnitsToInches(units_, value->y)};
  return 1;
}

int CQkUnitObject::FromSystem(const QkPointValue* system, QkPointValue* value) {
  if (!system || !value) return 0;
  *value = {QkUnitsFromInches(units_, system->x), QkUnitsFromInches(units_, system->y)};
  return 1;
}

CQkCoordConverter::CQkCoordConverter(CQkUnitObject* units) : units_(units) {
  if (units_) units_->AddReference();
}

CQkCoordConverter::~CQkCoordConverter() {
  if (units_) units_->ReleaseReference();
}

int CQkCoordConverter::ExchangeAttribute(CQkAttrValue* record, CQkObject* context, int get) {
  if (record && record->GetAttributeId() == kGsysUnitsAttribute)
    return units_ ? units_->ExchangeAttribute(record, context, get) : 0;
  return CQkConverter::ExchangeAttribute(record, context, get);
}

int CQkCoordConverter::ToSystem(const QkPointValue* value, QkPointValue* system) {
  if (!value || !system) return 0;
  *system = {value->x * kGsysInchesPerSheetUnit, value->y * kGsysInchesPerSheetUnit};
  return 1;
}

int CQkCoordConverter::FromSystem(const QkPointValue* system, QkPointValue* value) {
  if (!system || !value) return 0;
  *value = {static_cast<float>(GsysInchesToSheet(system->x)), static_cast<float>(GsysInchesToSheet(system->y))};
  return 1;
}
