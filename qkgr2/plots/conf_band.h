// One confidence or prediction band of a curve-fit plot: its level and the
// style, width and colour of the two lines of its edges.
#pragma once

#include <cstdint>
#include <vector>

#include "graph2d/class_model.h"
#include "graph2d/graph2d.h"

class CQkByConfBnd : public QkGraphClass<CQkByConfBnd, CQkGraphObject> {
  QK_DECLARE_CLASS(CQkByConfBnd)

 public:
  CQkByConfBnd() = default;

  uint16_t GetIconId(int16_t) override { return 29309; }
  const char* GetKindName() override { return GetObjectName().c_str(); }
  const char* const* GetAllowedParents() override;
  const char* GetCategoryName() override { return "Plot"; }
  uint32_t GetObjectFlags() override { return 0; }

  QK_ACCESSORS(Level, float, level_)
  QK_ACCESSORS(BandLineStyle, int16_t, style_)
  QK_ACCESSORS(BandLineWidth, int16_t, width_)
  QK_ACCESSORS(BandLineColor, int16_t, color_)

  // Switched on (a line style), not left out (a width of 0 or more) and at a
  // level above 0.
  bool IsEnabled() const { return style_ != 0 && width_ >= 0 && level_ > 0.0f; }
  float Level() const { return level_; }
  int16_t Style() const { return style_; }
  int16_t Width() const { return width_; }
  int16_t Color() const { return color_; }

  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkByConfBnd& other);

 private:
  float level_ = 0.0f;
  int16_t style_ = 0, width_ = 0, color_ = 0;
};

// What a curve-fit plot keeps of its bands: eight children, the levels of
// the enabled ones and their line styles.
inline constexpr int kQkBandCount = 8;
// The default level of the band at a 0-based index.
float QkDefaultBandLevel(int index);
// Eight "ConfidenceBound" children: the missing ones made (ConfidenceBound1
// onwards, at their default level, switched off), any after the eighth
// removed. 1, or 0 when one could not be made.
int QkSyncBandChildren(CQkGraphObject& plot);
// The band children in order.
std::vector<CQkByConfBnd*> QkBandChildren(CQkGraphObject& plot);
// The levels of the enabled bands, in order.
std::vector<float> QkCollectBandLevels(CQkGraphObject& plot);
// The line width, style and colour of each enabled band, in order.
struct QkBandStyle {
  int16_t width, style, color;
};
std::vector<QkBandStyle> QkCollectBandStyles(CQkGraphObject& plot);
// The cached levels refreshed: true when their number or a level changed
// (by at least 0.0001 of the new level).
bool QkRefreshBandLevels(CQkGraphObject& plot, std::vector<float>* cache);
