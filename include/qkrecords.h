// Display lists: one record per call of the drawing interface, with its own
// copies of what the call needs, replayed onto any surface; and the render
// queue that carries records from a producer to a consumer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "qksurface.h"

// ---------------------------------------------------------------- counted arrays

// A counted array whose elements are allocated through the task hooks.
template <class T>
class CQkCountedArray : public CQkObject, public CQkTaskAllocated {
 public:
  ~CQkCountedArray() override { UtlTaskFree(data_); }
  const T* GetData() const { return data_; }
  int GetSize() const { return size_; }
  // Room for count more elements; raises std::bad_alloc.
  void Reserve(int count) {
    if (size_ + count <= capacity_) return;
    int capacity = std::max(size_ + count, 2 * capacity_);
    T* grown = static_cast<T*>(UtlTaskAlloc(sizeof(T) * static_cast<size_t>(capacity)));
    std::copy(data_, data_ + size_, grown);
    UtlTaskFree(data_);
    data_ = grown;
    capacity_ = capacity;
  }
  // Inserts count elements at the index; raises std::bad_alloc.
  void InsertAt(int index, const T* values, int count) {
    if (count <= 0 || index < 0 || index > size_) return;
    Reserve(count);
    std::copy_backward(data_ + index, data_ + size_, data_ + size_ + count);
    std::copy(values, values + count, data_ + index);
    size_ += count;
  }

 private:
  T* data_ = nullptr;
  int size_ = 0;
  int capacity_ = 0;
};

class QkPOINTArray : public CQkCountedArray<POINT> {};
class intArray : public CQkCountedArray<int16_t> {};

// ---------------------------------------------------------------- records
// A record that reports bounds gives them in the logical units of the call.

class CQkSaveClipRecord : public CQkDrawRecord {
 public:
  int Replay(CQkDrawingSurface* target) override;
};

class CQkRestoreClipRecord : public CQkDrawRecord {
 public:
  int Replay(CQkDrawingSurface* target) override;
};

class CQkDrawRectangleRecord : public CQkDrawRecord {
 public:
  explicit CQkDrawRectangleRecord(const QkRect& rect) : rect_(rect) {}
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;

 protected:
  QkRect rect_;
};

class CQkIntersectClipRectRecord : public CQkDrawRectangleRecord {
 public:
  using CQkDrawRectangleRecord::CQkDrawRectangleRecord;
  int Replay(CQkDrawingSurface* target) override;
};

class CQkDrawRoundRectRecord : public CQkDrawRecord {
 public:
  CQkDrawRoundRectRecord(const QkRect& rect, POINT corner) : rect_(rect), corner_(corner) {}
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;

 protected:
  QkRect rect_;
  POINT corner_;
};

class CQkIntersectClipRoundRectRecord : public CQkDrawRoundRectRecord {
 public:
  using CQkDrawRoundRectRecord::CQkDrawRoundRectRecord;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;
};

class CQkDrawEllipseRecord : public CQkDrawRecord {
 public:
  explicit CQkDrawEllipseRecord(const QkRect& rect) : rect_(rect) {}
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;

 protected:
  QkRect rect_;
};

class CQkIntersectClipEllipseRecord : public CQkDrawEllipseRecord {
 public:
  using CQkDrawEllipseRecord::CQkDrawEllipseRecord;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;
};

// A rectangle with a start and an end point: arcs, chords, pies and their clips.
class CQkSectorRecord : public CQkDrawRecord {
 public:
  CQkSectorRecord(const QkRect& rect, POINT start, POINT end) : rect_(rect), start_(start), end_(end) {}

 protected:
  QkRect rect_;
  POINT start_, end_;
};

class CQkDrawArcRecord : public CQkSectorRecord {
 public:
  using CQkSectorRecord::CQkSectorRecord;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;
};

class CQkDrawChordRecord : public CQkSectorRecord {
 public:
  using CQkSectorRecord::CQkSectorRecord;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;
};

class CQkDrawPieRecord : public CQkSectorRecord {
 public:
  using CQkSectorRecord::CQkSectorRecord;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;
};

class CQkIntersectClipChordRecord : public CQkSectorRecord {
 public:
  using CQkSectorRecord::CQkSectorRecord;
  int Replay(CQkDrawingSurface* target) override;
};

class CQkIntersectClipPieRecord : public CQkSectorRecord {
 public:
  using CQkSectorRecord::CQkSectorRecord;
  int Replay(CQkDrawingSurface* target) override;
};

class CQkDrawCircleRecord : public CQkDrawRecord {
 public:
  CQkDrawCircleRecord(POINT centre, float radius) : centre_(centre), radius_(radius) {}
  int Replay(CQkDrawingSurface* target) override;
  // The centre plus and minus the radius truncated toward zero.
  int16_t GetBounds(RECT* bounds) override;

 private:
  POINT centre_;
  float radius_;
};

// A line from the recording surface's current point: MoveTo, then LineTo.
class CQkLineToRecord : public CQkDrawRecord {
 public:
  CQkLineToRecord(POINT from, POINT to) : from_(from), to_(to) {}
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;  // from and to as they stand

 private:
  POINT from_, to_;
};

// Points kept in a counted array. A record whose array could not be made
// replays nothing and has no bounds.
class CQkDrawPolygonRecord : public CQkDrawRecord {
 public:
  CQkDrawPolygonRecord(const POINT* points, int count);
  ~CQkDrawPolygonRecord() override;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;

 protected:
  QkPOINTArray* points_ = nullptr;
};

class CQkDrawPolylineRecord : public CQkDrawPolygonRecord {
 public:
  using CQkDrawPolygonRecord::CQkDrawPolygonRecord;
  int Replay(CQkDrawingSurface* target) override;
};

class CQkIntersectClipPolygonRecord : public CQkDrawPolygonRecord {
 public:
  using CQkDrawPolygonRecord::CQkDrawPolygonRecord;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;
};

// A poly-polygon kept with its own copies of the points and counts.
class CQkPolyPolygonRecord : public CQkDrawRecord {
 public:
  CQkPolyPolygonRecord(const POINT* points, const int16_t* counts, int polygons);
  ~CQkPolyPolygonRecord() override;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;
  // Appends one polygon; raises std::bad_alloc when memory runs out, with
  // the record as it was.
  void Append(const POINT* points, int count);
  int PolygonCount() const { return counts_ ? counts_->GetSize() : 0; }

 protected:
  QkPOINTArray* points_ = nullptr;
  intArray* counts_ = nullptr;
};

class CQkIntersectClipPolyPolygonRecord : public CQkPolyPolygonRecord {
 public:
  using CQkPolyPolygonRecord::CQkPolyPolygonRecord;
  int Replay(CQkDrawingSurface* target) override;
  int16_t GetBounds(RECT* bounds) override;
};

// Records that hold a counted object by reference (it may be null).
template <class T>
class CQkHoldingRecord : public CQkDrawRecord {
 public:
  explicit CQkHoldingRecord(T* object) { QkHandOut(&object_, object); }
  ~CQkHoldingRecord() override { QkHandOut<T>(&object_, nullptr); }

 protected:
  T* object_ = nullptr;
};

class CQkSelectClipRegionRecord : public CQkHoldingRecord<CQkGdiObject> {
 public:
  using CQkHoldingRecord::CQkHoldingRecord;
  int Replay(CQkDrawingSurface* target) override;
};

class CQkSetSavedClipRegionRecord : public CQkHoldingRecord<CQkGdiObject> {
 public:
  using CQkHoldingRecord::CQkHoldingRecord;
  int Replay(CQkDrawingSurface* target) override;
};

class CQkCallOnScreenRecord : public CQkHoldingRecord<CQkObject> {
 public:
  CQkCallOnScreenRecord(QkScreenCallback callback, CQkObject* data) : CQkHoldingRecord(data), callback_(callback) {}
  int Replay(CQkDrawingSurface* target) override;

 private:
  QkScreenCallback callback_;
};

class CQkSelectFontRecord : public CQkHoldingRecord<CQkGdiFont> {
 public:
  using CQkHoldingRecord::CQkHoldingRecord;
  int Replay(CQkDrawingSurface* target) override;
};

class CQkSetOutlineFontRecord : public CQkHoldingRecord<CQkObject> {
 public:
  using CQkHoldingRecord::CQkHoldingRecord;
  int Replay(CQkDrawingSurface* target) override;
};

// Records of one value given to a surface operation.
template <class V, int (CQkDrawingSurface::*Setter)(const V*)>
class CQkValueRecord : public CQkDrawRecord {
 public:
  explicit CQkValueRecord(const V& value) : value_(value) {}
  int Replay(CQkDrawingSurface* target) override { return target ? (target->*Setter)(&value_) : 0; }

 private:
  V value_;
};

class CQkSetLineWidthRecord : public CQkValueRecord<int16_t, &CQkDrawingSurface::SetLineWidth> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetLineColorRecord : public CQkValueRecord<QkColorIndex, &CQkDrawingSurface::SetLineColor> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetLineStyleRecord : public CQkValueRecord<int16_t, &CQkDrawingSurface::SetLineStyle> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetFillColorRecord : public CQkValueRecord<QkColorIndex, &CQkDrawingSurface::SetFillColor> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
// A text colour, or none (texts in the line colour again).
class CQkSetTextColorRecord : public CQkDrawRecord {
 public:
  explicit CQkSetTextColorRecord(const QkColorIndex* color) : set_(color != nullptr), value_(color ? *color : 0) {}
  int Replay(CQkDrawingSurface* target) override { return target ? target->SetTextColor(set_ ? &value_ : nullptr) : 0; }

 private:
  bool set_;
  QkColorIndex value_;
};
class CQkSetFillPatternRecord : public CQkValueRecord<int16_t, &CQkDrawingSurface::SetFillPattern> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetPatternLineStyleRecord : public CQkValueRecord<int16_t, &CQkDrawingSurface::SetPatternLineStyle> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetPatternLineWidthRecord : public CQkValueRecord<int16_t, &CQkDrawingSurface::SetPatternLineWidth> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetPatternColorRecord : public CQkValueRecord<QkColorIndex, &CQkDrawingSurface::SetPatternColor> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetUnitsRecord : public CQkValueRecord<QkUnitsValue, &CQkDrawingSurface::SetUnits> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetFaceNamesRecord : public CQkValueRecord<CQkFaceNames, &CQkDrawingSurface::SetFaceNames> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetCustomColorsRecord : public CQkValueRecord<CQkColors16, &CQkDrawingSurface::SetCustomColors> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetTextScaleRecord : public CQkValueRecord<float, &CQkDrawingSurface::SetTextScale> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetScriptOffsetRecord : public CQkValueRecord<float, &CQkDrawingSurface::SetScriptOffset> {
 public:
  using CQkValueRecord::CQkValueRecord;
};
class CQkSetUnitLengthRecord : public CQkValueRecord<float, &CQkDrawingSurface::SetUnitLength> {
 public:
  using CQkValueRecord::CQkValueRecord;
};

// The raster operation and the output kind are given by value.
class CQkSetRasterOpRecord : public CQkDrawRecord {
 public:
  explicit CQkSetRasterOpRecord(int16_t value) : value_(value) {}
  int Replay(CQkDrawingSurface* target) override;

 private:
  int16_t value_;
};

class CQkSetOutputKindRecord : public CQkDrawRecord {
 public:
  explicit CQkSetOutputKindRecord(int16_t value) : value_(value) {}
  int Replay(CQkDrawingSurface* target) override;

 private:
  int16_t value_;
};

class CQkDrawTextRecord : public CQkDrawRecord {
 public:
  // A null point is kept as none and replayed as null.
  CQkDrawTextRecord(const CString& text, const POINT* point, int16_t markup);
  int Replay(CQkDrawingSurface* target) override;

 private:
  CString text_;
  POINT point_{0, 0};
  int16_t hasPoint_;
  int16_t markup_;
};

// ---------------------------------------------------------------- the render queue

using QueuePosition = QkPosition;

// Counted items in arrival order, from a producer to a consumer in the same
// task. A consumer that has caught up waits by polling for pending input,
// which lets the producer run.
class CQkRenderQueue : public CQkObject, public CQkTaskAllocated {
 public:
  virtual void Put(CQkObject* item);  // a null item is ignored
  virtual void Stop();
  virtual int16_t IsStopped();
  virtual void Reset();  // empty and running again
  // Waits until there is an item or the queue is stopped; null when empty.
  virtual QueuePosition WaitHead();
  // The item at the position, which moves on; at the tail it waits for a
  // further item unless the queue is stopped. The position must not be null.
  virtual CQkObject* WaitNext(QueuePosition* position);
  int GetCount() const { return list_.GetCount(); }

 private:
  void WaitPoll();
  CQkList list_{10};
  int16_t stopped_ = 0;
};
