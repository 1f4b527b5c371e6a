// What a 2D graph offers while something is dragged over it: the data being
// dragged, the squares at the crossings of its axes, the rectangle tracker
// of its frame or plot area, and its two drop operations.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "qktrackers.h"

class CQkGcGraph2D;

// The dragged data: entries keyed (256, kind), a kind saying what is being
// dragged (16 an X axis, 17 a Y axis), each resolving into the dragged
// object.
class CQkDragData : public CQkObject {
 public:
  virtual int HasEntry(uint16_t kind) = 0;
  // The entry's object, no reference for the caller; null when there is no
  // entry or it does not resolve.
  virtual CQkCmdObject* Resolve(uint16_t kind) = 0;
};

// A plain drag map: each kind resolves into its objects' first.
class CQkDragMap : public CQkDragData {
 public:
  ~CQkDragMap() override;
  void Add(uint16_t kind, CQkCmdObject* object);  // counted; null for an entry that does not resolve
  void Clear();
  int HasEntry(uint16_t kind) override;
  CQkCmdObject* Resolve(uint16_t kind) override;

 private:
  struct Entry {
    uint16_t kind;
    CQkCmdObject* object;
  };
  std::vector<Entry> entries_;
};

// The data's first entry among the kinds, 0 for none.
uint16_t QkFirstDragKind(CQkObject* data, std::initializer_list<uint16_t> kinds);
// The object of the first of the kinds whose entry resolves; null for none.
CQkCmdObject* QkResolveDrag(CQkObject* data, std::initializer_list<uint16_t> kinds);

// One square at the crossing of X axis i and Y axis j (numbered from 1).
// While its owner is told about it, the dragged object shows that axis
// pair.
class CQkGraph2DFeedback : public CQkShapeFeedback {
 public:
  CQkGraph2DFeedback(CQkCmdItem* owner, POINT first, POINT second, int16_t xAxis, int16_t yAxis);
  int32_t NotifyOwner(intptr_t data, intptr_t b, intptr_t c, intptr_t d, intptr_t e) override;
  void Update(intptr_t, intptr_t, intptr_t) override {}

  POINT GetFirst() const { return first_; }
  POINT GetSecond() const { return second_; }
  int16_t GetXAxis() const { return xAxis_; }
  int16_t GetYAxis() const { return yAxis_; }

 private:
  POINT first_, second_;
  int16_t xAxis_, yAxis_;
};

// The graph's rectangle tracker, keeping what it was made with.
class CQkGraph2DRectTracker : public CQkRectTracker {
 public:
  CQkGraph2DRectTracker(CQkCmdItem* item, int16_t value, uint16_t positionId, uint16_t sizeId,
                        uint16_t innerOffsetId, uint16_t innerSizeId, int16_t innerMode)
      : CQkRectTracker(item, value, positionId, sizeId, innerOffsetId, innerSizeId, innerMode),
        value_(value),
        ids_{positionId, sizeId, innerOffsetId, innerSizeId},
        mode_(innerMode) {}
  int16_t GetValueWord() const { return value_; }
  uint16_t GetId(int index) const { return ids_[index & 3]; }
  int16_t GetInnerMode() const { return mode_; }

 private:
  int16_t value_;
  uint16_t ids_[4];
  int16_t mode_;
};

// The drop: action 1 inserts a copy of the dragged object into the graph,
// 2 moves the object itself there (out of its old parent in the same undo
// step). 1 with the inserted object (no reference) when one was inserted.
int QkAcceptGraphDrop(CQkGcGraph2D* graph, intptr_t action, CQkObject* data, CQkObject* source,
                      CQkCmdObject** inserted);
