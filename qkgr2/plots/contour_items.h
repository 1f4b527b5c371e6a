// The items that hold the fill style and outline of one contour level or
// one area series, and the synchronisation that keeps one item per level or
// series under the owning plot.
#pragma once

#include <cstdint>
#include <vector>

#include "graph2d/class_model.h"
#include "graph2d/graph2d.h"
#include "qkgsys.h"

// The six values both items hold, in their stored order.
class CQkFillItem : public QkGraphClass<CQkFillItem, CQkGraphObject> {
  QK_DECLARE_CLASS(CQkFillItem)

 public:
  // A thin black solid outline; the owner sets the fill of a new item.
  CQkFillItem() = default;

  const char* GetCategoryName() override { return "Plot"; }

  QK_ACCESSORS(FillColor, int16_t, fillColor_)
  QK_ACCESSORS(FillPattern, int16_t, fillPattern_)
  QK_ACCESSORS(PatternColor, int16_t, patternColor_)
  QK_ACCESSORS(OutlineStyle, int16_t, outlineStyle_)
  QK_ACCESSORS(OutlineWidth, int16_t, outlineWidth_)
  QK_ACCESSORS(OutlineColor, int16_t, outlineColor_)

  // 1142, 1144, 1325, 1047, 1044, 1050.
  void GetValues(int16_t values[6]) const;
  void* AttributeMember(uint16_t id);
  void CopyFrom(const CQkFillItem& other);

 private:
  int16_t fillColor_ = 0, fillPattern_ = 0, patternColor_ = 0;
  int16_t outlineStyle_ = 1, outlineWidth_ = 0, outlineColor_ = 0;
};

class CQkByContour : public QkGraphClass<CQkByContour, CQkFillItem> {
  QK_DECLARE_CLASS(CQkByContour)

 public:
  uint16_t GetIconId(int16_t) override { return 28308; }
  const char* const* GetAllowedParents() override;
};

class CQkByArea : public QkGraphClass<CQkByArea, CQkFillItem> {
  QK_DECLARE_CLASS(CQkByArea)

 public:
  uint16_t GetIconId(int16_t) override { return 28313; }
  const char* const* GetAllowedParents() override;
};

// The owner's items of the type ("Contour" or "Area"), in child order.
std::vector<CQkFillItem*> QkFillItems(CQkCmdObject* owner, const char* type);
// Makes the owner hold exactly n items of the type, named by the pattern
// with their number from 1; a new item i takes the default fill of index
// i. No undo step is made. 1, or 0 when an item could not be made.
int QkSyncFillItems(CQkCmdObject* owner, const char* type, const char* pattern, int32_t n);
