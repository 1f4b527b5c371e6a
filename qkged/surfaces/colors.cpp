// Colour indices: the built-in tables, the custom colours and the overrides.
#include <algorithm>
#include <array>

#include "qksurface.h"
#include "surface_internal.h"

namespace {

// RGB packs a COLORREF as 0x00BBGGRR, so the tables can be written red first and are swapped here:
// Hex(0xC02000) is RGB(0xC0, 0x20, 0x00), which is 0x000020C0.
constexpr COLORREF Hex(uint32_t rrggbb) { return RGB(rrggbb >> 16, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

template <size_t N>
constexpr std::array<COLORREF, N> FromHex(const uint32_t (&hex)[N]) {
  std::array<COLORREF, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = Hex(hex[i]);
  return out;
}

constexpr uint32_t kStandardHex[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                       0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                       0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// A 5x5x5 cube, index 50 + 25r + 5g + b, with many entries set apart from it.
constexpr uint32_t kTableHex[125] = {
    0x000000, 0x000040, 0x000080, 0x0000C0, 0x0000FF, 0x006000, 0x006060, 0x0040A0, 0x0060E0, 0x0040FF,
    0x00A000, 0x008040, 0x008080, 0x0080E0, 0x0080FF, 0x00C000, 0x00C040, 0x00C080, 0x00A0A0, 0x00A0FF,
    0x00FF00, 0x00FF40, 0x00FF80, 0x00FFC0, 0x00FFFF, 0x400000, 0x400040, 0x6000FF, 0x4000FF, 0x2000FF,
    0x606000, 0x606060, 0x6060A0, 0x4040FF, 0x0020FF, 0x60A000, 0x408040, 0x40A0A0, 0x4080FF, 0x2060FF,
    0x20C020, 0x20E020, 0x40C080, 0x40C0C0, 0x40C0FF, 0x40FF00, 0x20FF00, 0x20FF60, 0x20FFC0, 0x40FFFF,
    0x800000, 0xA00040, 0x800080, 0x4000FF, 0x6000FF, 0x804000, 0x804040, 0xA040A0, 0xA040FF, 0x8040FF,
    0x808000, 0xC0C040, 0x808080, 0x4040C0, 0x8080FF, 0x40A000, 0x80C040, 0x80E080, 0x80E0E0, 0x80E0FF,
    0x80FF00, 0x60FF40, 0x80FF80, 0x80FFC0, 0x80FFFF, 0xC00000, 0xC02000, 0xC020A0, 0xC000C0, 0xC000FF,
    0xC04000, 0xA06060, 0xA04040, 0xA040A0, 0xC060A0, 0xA04000, 0xC08040, 0xC08080, 0xE0A0A0, 0xE0A0C0,
    0xC0C000, 0xC0C040, 0xE0E0C0, 0xE0E0E0, 0xC0C0FF, 0xA0FF00, 0xA0FF60, 0xC0FF80, 0xC0FFC0, 0xC0FFFF,
    0xFF0000, 0xFF0040, 0xFF0080, 0xFF00C0, 0xFF00FF, 0xFF2000, 0xFF4020, 0xFF4040, 0xFF40E0, 0xFF40FF,
    0xFF4000, 0xFF8040, 0xFF8080, 0xFF80C0, 0xFF80FF, 0xFF8000, 0xFFA060, 0xFF8020, 0xFFA0FF, 0xFFC0FF,
    0xFFFF00, 0xFFFF40, 0xFFFF80, 0xFFFFC0, 0xFFFFFF};

// Converted at compile time, so nothing that runs during static initialisation can see the tables
// half filled.
constexpr auto kStandard = FromHex(kStandardHex);
constexpr auto kTable = FromHex(kTableHex);

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Makes the override table on first use and fills it with one colour.
COLORREF* Fill(COLORREF* table, size_t n, COLORREF color) {
  // An existing block is used again, so a colour pointer already aimed at it stays valid when the
  // override colour changes. The size n must therefore be the same on each call for a given table.
  if (!table) table = static_cast<COLORREF*>(UtlTaskAlloc(n * sizeof(COLORREF)));
  std::fill(table, table + n, color);
  return table;
}

}  // namespace

// The pointer refers to static storage: it stays valid for the life of the program and must not be
// passed to UtlTaskFree.
const COLORREF* QkStandardColors() { return kStandard.data(); }
const COLORREF* QkTableColors() { return kTable.data(); }

// Indices 0 to 15 read the standard table, 16 to 31 the custom colours and 50 to 174 the large
// table. The gap from 32 to 49, negative values and anything from 175 up give white. For example,
// 31 reads colors[15], and 174 reads tableColors_[124], the last entry.
COLORREF CQkDCSurface::ColorIndexToRGB(QkColorIndex index) {
  if (index < 0) return kWhite;
  if (index < 16) return standardColors_[index];
  if (index < 32) return customColors_.colors[index - 16];
  if (index < 50) return kWhite;
  if (index < 175) return tableColors_[index - 50];
  return kWhite;
}

int CQkDCSurface::OverrideTableColors(int on, COLORREF color) {
  if (on) {
    tableOverride_ = Fill(tableOverride_, kTable.size(), color);
    // Set after Fill because the first call allocates the block. Lookups through ColorIndexToRGB
    // see the override from here on.
    tableColors_ = tableOverride_;
  } else {
    // Lookups are pointed back at the built-in table before the block is freed, and the exchange
    // clears the member so that the next override allocates a new block.
    tableColors_ = kTable.data();
    UtlTaskFree(std::exchange(tableOverride_, nullptr));
  }
  tableOverrideOn_ = static_cast<int16_t>(on);
  return tableOverrideOn_;
}

// Works like OverrideTableColors, but for indices 0 to 15. The two overrides have separate blocks
// and flags, so one can be on without the other.
int CQkDCSurface::OverrideStandardColors(int on, COLORREF color) {
  if (on) {
    standardOverride_ = Fill(standardOverride_, kStandard.size(), color);
    standardColors_ = standardOverride_;
  } else {
    standardColors_ = kStandard.data();
    UtlTaskFree(std::exchange(standardOverride_, nullptr));
  }
  standardOverrideOn_ = static_cast<int16_t>(on);
  return standardOverrideOn_;
}
