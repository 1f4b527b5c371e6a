/*
 * Holds fill and outline styles as child objects of a contour or area plot and matches their
 * number to what the owner needs. CQkFillItem carries the six values and their attribute handling,
 * while the two derived classes add only a type, an icon and the allowed parent. QkFillItems picks
 * an owner's children of one type. QkSyncFillItems builds on it and adds or removes at the end of
 * that list, so the items that stay keep their styles.
 */
#include "plots/contour_items.h"

#include <cstdio>

#include "qkcmd.h"

namespace {

using I = CQkFillItem;
const QKCMDMAP_ENTRY kEntries[] = {
    QK_ATTRIBUTE(1142, I, int16_t, FillColor),    QK_ATTRIBUTE(1144, I, int16_t, FillPattern),
    QK_ATTRIBUTE(1325, I, int16_t, PatternColor), QK_ATTRIBUTE(1047, I, int16_t, OutlineStyle),
    QK_ATTRIBUTE(1044, I, int16_t, OutlineWidth), QK_ATTRIBUTE(1050, I, int16_t, OutlineColor),
    QK_END_OF_MAP};
const uint16_t kParamIds[] = {1142, 1144, 1325, 1047, 1044, 1050, 0};
// Six ids and the closing zero make the 7; the empty list below counts its zero as 1.
const QKPARAMLIST kParams = {7, kParamIds};
const uint16_t kOwnIds[] = {1142, 1144, 1325, 1047, 1044, 1050, 0};
const QKCMDMAP_ENTRY kNoEntries[] = {QK_END_OF_MAP};
const uint16_t kNoParamIds[] = {0};
const QKPARAMLIST kNoParams = {1, kNoParamIds};

const char* const kContourParents[] = {"ContourPlot", nullptr};
const char* const kAreaParents[] = {"AreaPlot", nullptr};

}  // namespace

QK_ABSTRACT_CLASS_RECORDS(CQkFillItem, kEntries, kParams, kOwnIds)
QK_CLASS_RECORDS(CQkByContour, "Contour", "SetByContour", "Contour", kNoEntries, kNoParams, nullptr)
QK_CLASS_RECORDS(CQkByArea, "Area", "SetByArea", "Area", kNoEntries, kNoParams, nullptr)
// The area module loads first, so it registers the shared base.
QK_CLASS_MODULE(ByArea, &CQkFillItem::classRecord, &CQkByArea::classRecord)
QK_CLASS_MODULE(ByContour, &CQkByContour::classRecord)

void CQkFillItem::GetValues(int16_t values[6]) const {
  values[0] = fillColor_, values[1] = fillPattern_, values[2] = patternColor_;
  values[3] = outlineStyle_, values[4] = outlineWidth_, values[5] = outlineColor_;
}

void* CQkFillItem::AttributeMember(uint16_t id) {
  switch (id) {
    case 1142: return &fillColor_;
    case 1144: return &fillPattern_;
    case 1325: return &patternColor_;
    case 1047: return &outlineStyle_;
    case 1044: return &outlineWidth_;
    case 1050: return &outlineColor_;
    default: return nullptr;
  }
}

void CQkFillItem::CopyFrom(const CQkFillItem& other) {
  QkGraphClass::CopyFrom(other);
  fillColor_ = other.fillColor_, fillPattern_ = other.fillPattern_, patternColor_ = other.patternColor_;
  outlineStyle_ = other.outlineStyle_, outlineWidth_ = other.outlineWidth_, outlineColor_ = other.outlineColor_;
}

const char* const* CQkByContour::GetAllowedParents() { return kContourParents; }
const char* const* CQkByArea::GetAllowedParents() { return kAreaParents; }

std::vector<CQkFillItem*> QkFillItems(CQkCmdObject* owner, const char* type) {
  std::vector<CQkFillItem*> items;
  const int32_t typeId = CmdGetTypeId(type);
  for (int i = 0; owner && i < owner->GetChildCount(); ++i) {
    auto* item = dynamic_cast<CQkFillItem*>(owner->GetChild(i));
    // The cast admits both derived classes, so the type id decides which children belong in the
    // list. A null owner ends the loop at once and gives an empty list.
    if (item && item->GetTypeDefinition() && item->GetTypeDefinition()->GetTypeId() == typeId) items.push_back(item);
  }
  return items;
}

int QkSyncFillItems(CQkCmdObject* owner, const char* type, const char* pattern, int32_t n) {
  // A count of zero or less succeeds without touching the children, so items made earlier stay
  // with their styles.
  if (!owner || n <= 0) return 1;
  std::vector<CQkFillItem*> items = QkFillItems(owner, type);
  int result = 1;
  const int32_t typeId = CmdGetTypeId(type);
  // With three items and an n of 5, this makes numbers 4 and 5 with the default fills of indices 3
  // and 4. An item that fails is passed over and the later ones are still tried.
  for (int32_t i = static_cast<int32_t>(items.size()); i < n; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, pattern, static_cast<int>(i + 1));
    auto* item = dynamic_cast<CQkFillItem*>(CmdCreateObject(typeId, owner, name, -1));
    if (!item) {
      result = 0;
      continue;
    }
    int16_t fill[3] = {0, 0, 0};
    QkDefaultFill(2, static_cast<int>(i), fill);
    item->SetFillColor(&fill[0]);
    item->SetFillPattern(&fill[1]);
    item->SetPatternColor(&fill[2]);
  }
  // Surplus items go without an undo step: they follow the level count.
  for (size_t i = static_cast<size_t>(n); i < items.size(); ++i) owner->RemoveChild(items[i]);
  return result;
}
