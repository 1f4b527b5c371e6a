/*
 * Keeps the confidence bands of a curve-fit plot as child objects and turns them into the lists a
 * plot works from. QkSyncBandChildren brings the children to the fixed number, and the collectors
 * read them back through QkBandChildren. QkRefreshBandLevels compares the collected levels with a
 * cache its caller holds, so the caller learns whether a level moved. Levels and styles pass the
 * same IsEnabled filter, so entry i of both lists belongs to the same band as long as no child
 * changes between the calls.
 */
#include "plots/conf_band.h"

#include <cmath>
#include <new>
#include <string>

#include "qkutl.h"

namespace {

using B = CQkByConfBnd;
const QKCMDMAP_ENTRY kEntries[] = {QK_ATTRIBUTE(1063, B, float, Level), QK_ATTRIBUTE(1065, B, int16_t, BandLineStyle),
                                   QK_ATTRIBUTE(1064, B, int16_t, BandLineWidth),
                                   QK_ATTRIBUTE(1066, B, int16_t, BandLineColor), QK_END_OF_MAP};
const uint16_t kParamIds[] = {1063, 1552, 0};
// The count takes in the closing zero: two ids and the zero make 3.
const QKPARAMLIST kParams = {3, kParamIds};
const uint16_t kOwnIds[] = {1063, 1065, 1064, 1066, 0};
const char* const kParents[] = {"LinearCFPlot", "NonlinearCFPlot", nullptr};
constexpr float kDefaultLevels[kQkBandCount] = {0.99f, 0.95f, 0.90f, 0.85f, 0.80f, 0.75f, 0.70f, 0.65f};
constexpr const char* kBandType = "ConfidenceBound";

}  // namespace

QK_CLASS_RECORDS(CQkByConfBnd, "ConfidenceBound", "SetByConfBnd", "ConfidenceBound", kEntries, kParams, kOwnIds)
QK_CLASS_MODULE(ByConfBnd, &CQkByConfBnd::classRecord)

const char* const* CQkByConfBnd::GetAllowedParents() { return kParents; }

void* CQkByConfBnd::AttributeMember(uint16_t id) {
  switch (id) {
    case 1063: return &level_;
    case 1065: return &style_;
    case 1064: return &width_;
    case 1066: return &color_;
    default: return nullptr;
  }
}

void CQkByConfBnd::CopyFrom(const CQkByConfBnd& other) {
  QkGraphClass::CopyFrom(other);
  level_ = other.level_;
  style_ = other.style_;
  width_ = other.width_;
  color_ = other.color_;
}

float QkDefaultBandLevel(int index) { return index >= 0 && index < kQkBandCount ? kDefaultLevels[index] : 0.0f; }

std::vector<CQkByConfBnd*> QkBandChildren(CQkGraphObject& plot) {
  std::vector<CQkByConfBnd*> bands;
  for (int i = 0; i < plot.GetChildCount(); ++i)
    if (auto* band = dynamic_cast<CQkByConfBnd*>(plot.GetChild(i))) bands.push_back(band);
  return bands;
}

int QkSyncBandChildren(CQkGraphObject& plot) {
  std::vector<CQkByConfBnd*> bands = QkBandChildren(plot);
  const int count = static_cast<int>(bands.size());
  if (count == kQkBandCount) return 1;
  int result = 1;
  if (count < kQkBandCount) {
    const int32_t type = CmdGetTypeId(kBandType);
    // Numbering goes on from the children present: with five of them, i runs from 5 to 7 and makes
    // ConfidenceBound6 to ConfidenceBound8 at 0.75, 0.70 and 0.65. A failure sets the result to 0,
    // but the remaining bands are still tried.
    for (int i = count; i < kQkBandCount; ++i) {
      const std::string name = kBandType + std::to_string(i + 1);
      auto* band = dynamic_cast<CQkByConfBnd*>(type < 0 ? nullptr : CmdCreateObject(type, &plot, name.c_str(), -1));
      if (!band) {
        result = 0;
        continue;
      }
      float level = kDefaultLevels[i];
      int16_t off = 0;
      band->SetLevel(&level);
      band->SetBandLineStyle(&off);
    }
    return result;
  }
  // The list was taken before any removal, so its indices hold while the plot's own child
  // positions shift.
  for (int i = kQkBandCount; i < count; ++i) plot.RemoveChild(bands[size_t(i)]);
  return result;
}

std::vector<float> QkCollectBandLevels(CQkGraphObject& plot) {
  std::vector<float> levels;
  for (CQkByConfBnd* band : QkBandChildren(plot))
    if (band->IsEnabled()) levels.push_back(band->Level());
  return levels;
}

std::vector<QkBandStyle> QkCollectBandStyles(CQkGraphObject& plot) {
  std::vector<QkBandStyle> styles;
  for (CQkByConfBnd* band : QkBandChildren(plot))
    if (band->IsEnabled()) styles.push_back({band->Width(), band->Style(), band->Color()});
  return styles;
}

bool QkRefreshBandLevels(CQkGraphObject& plot, std::vector<float>* cache) {
  std::vector<float> levels;
  // Without memory for the new list the cache stays as it was, and true is returned as if a level
  // had changed.
  try {
    levels = QkCollectBandLevels(plot);
  } catch (const std::bad_alloc&) {
    UtlReportMessage(45502, "confidence bounds", kUtlNoPosition, kUtlNoPosition);
    return true;
  }
  if (levels.size() != cache->size()) {
    *cache = std::move(levels);
    return true;
  }
  bool changed = false;
  for (size_t i = 0; i < levels.size(); ++i) {
    const float b = levels[i];
    // The tolerance follows the new level: at 0.9501 it is about 0.000095, so a move from 0.95 is
    // taken. Smaller moves leave the cached value alone, so slow drift adds up against the last
    // accepted level until it counts.
    if (!(std::fabs(b - (*cache)[i]) < std::fabs(0.0001f * b))) {
      (*cache)[i] = b;
      changed = true;
    }
  }
  return changed;
}
