// Lengths between an object's graph units and sheet units.
#include <cmath>

#include "qksheet.h"

namespace {

// Every conversion toward graph units gives this one float's address.
float g_fromSheet = 0;

// Truncated toward zero and held to 16 bits; NaN gives 0.
int16_t Truncate(float length) {
  // NaN has to be caught first: it fails both comparisons below and would reach the cast, whose
  // result is then undefined.
  if (std::isnan(length)) return 0;
  if (length >= 32767.0f) return 32767;
  if (length <= -32768.0f) return -32768;
  return static_cast<int16_t>(length);
}

// On false the value is left as the caller set it.
bool ReadUnits(CQkConverter* units, QkUnitsValue* value) {
  if (!units) return false;
  CQkAttrValue record(kGsysUnitsAttribute, QkFloatCode{0.0f, 0});
  if (!record.Fill(units)) return false;
  *value = record.FloatCode();
  return true;
}

}  // namespace

int16_t QkLengthToSheet(CQkGraphObject* object, float length) {
  // A missing object is reported, and the length then passes as a bare number without conversion.
  if (!UtlInternalReport(object != nullptr, "QkLengthToSheet: no graph object")) return Truncate(length);
  return QkUnitLengthToSheet(object->GetUnitObject(), length);
}

// The result is overwritten by the next conversion toward graph units, so copy the float before
// converting a second length.
float* QkLengthFromSheet(CQkGraphObject* object, int16_t length) {
  if (!UtlInternalReport(object != nullptr, "QkLengthFromSheet: no graph object")) {
    g_fromSheet = length;
    return &g_fromSheet;
  }
  return QkUnitLengthFromSheet(object->GetUnitObject(), length);
}

// Without readable units the length is taken as sheet units already and only truncated.
int16_t QkUnitLengthToSheet(CQkConverter* units, float length) {
  QkUnitsValue value{0.0f, 0};
  return ReadUnits(units, &value) ? QkUnitValueToSheet(value, length) : Truncate(length);
}

float* QkUnitLengthFromSheet(CQkConverter* units, int16_t length) {
  QkUnitsValue value{0.0f, 0};
  if (ReadUnits(units, &value)) return QkSheetToUnitValue(value, length);
  g_fromSheet = length;
  return &g_fromSheet;
}

int16_t QkUnitValueToSheet(const QkUnitsValue& units, float length) {
  return GsysInchesToSheet(QkUnitsToInches(units, length));
}

float* QkSheetToUnitValue(const QkUnitsValue& units, int16_t length) {
  // Inches are the middle step in both directions: sheet units are scaled to inches here, then
  // converted to the object's units.
  g_fromSheet = QkUnitsFromInches(units, length * kGsysInchesPerSheetUnit);
  return &g_fromSheet;
}
