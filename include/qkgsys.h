// The graph system's values that drawing uses: the units value and its
// conversion to and from inches.
#pragma once

#include <cstdint>

// Six bytes as it is stored: a float, then the unit's code.
#pragma pack(push, 2)
struct QkUnitsValue {
  float value;
  int16_t code;
};
#pragma pack(pop)
static_assert(sizeof(QkUnitsValue) == 6);

inline constexpr int16_t kQkUnitsInches = 0;
inline constexpr int16_t kQkUnitsCentimetres = 1;
inline constexpr int16_t kQkUnitsMillimetres = 2;
inline constexpr int16_t kQkUnitsPoints = 3;

// A length in the value's unit to inches and back. A code this library does
// not know counts as inches.
float QkUnitsToInches(const QkUnitsValue& units, float length);
float QkUnitsFromInches(const QkUnitsValue& units, float inches);
