#include "qkgsys.h"

namespace {
float PerInch(int16_t code) {
  switch (code) {
    case kQkUnitsCentimetres: return 2.54f;
    case kQkUnitsMillimetres: return 25.4f;
    case kQkUnitsPoints: return 72.0f;
    default: return 1.0f;
  }
}
}  // namespace

float QkUnitsToInches(const QkUnitsValue& units, float length) { return length / PerInch(units.code); }
float QkUnitsFromInches(const QkUnitsValue& units, float inches) { return inches * PerInch(units.code); }
