// The graph view's drop target: what a drag over the view offers, which
// candidate on the sheet takes it, the effect, and the drop itself, for
// objects dragged from a graph view of this process and for other
// programs' pictures and files.
#pragma once

#include <cstdint>

#include <map>
#include <string>
#include <vector>

#include "qkcmd.h"
#include "qksheet.h"
#include "qktrackers.h"
#include "qkutl.h"
#include "win/win.h"

class CGraphView;
class IQkSheetDrag;

// The drop target's results keep the 16-bit OLE values.
inline constexpr HRESULT kQkDropInvalidArg = static_cast<HRESULT>(0x80000003);
inline constexpr HRESULT kQkDropFail = static_cast<HRESULT>(0x80000008);
inline constexpr HRESULT kQkDropOutOfMemory = static_cast<HRESULT>(0x80000002);
inline constexpr HRESULT kQkDropNoInterface = static_cast<HRESULT>(0x80000004);
// The drop target's own interface identifier (the drop-target interface).
constexpr IID IID_IQkDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Data-kind keys: 0x01000000 plus QKUTL's kind. Objects dragged from a graph
// view travel under kind 4; other programs' pictures and one local file
// under kind 20, the overlay's.
inline constexpr uint32_t kQkOwnObjectsKey = 0x01000004;
inline constexpr uint32_t kQkForeignPictureKey = 0x01000014;

// Key to format for one drag; a counted object, so that drawers' feedback
// factories and owners can be handed it.
class CQkDropFormats : public CQkObject {
 public:
  std::map<uint32_t, std::string> formats;
  COleDataSource* data = nullptr;  // the drag's data, not counted
  bool Has(uint32_t key) const { return formats.count(key) != 0; }
};
// Every format of the data that maps to a key: our private formats by their
// own key, and of other programs' pictures (and a uri list naming one local
// file) the preferred one under kind 20. 1 when any was found.
int QkCollectDropFormats(COleDataSource* data, CQkDropFormats* map);

// The sheet-wide candidate: the whole client area, taking the first kind
// of its order that the drag offers.
class CQkDropFeedback : public CQkShapeFeedback {
 public:
  CQkDropFeedback(CQkGraphSheetController* controller, POINT first, POINT second);
  ~CQkDropFeedback() override;
  // Owner query: (formats, key state, effect word address).
  int32_t QueryOwner(intptr_t formats, intptr_t keyState, intptr_t effect) override;
  // Owner notification: (data, formats, client point address, effect, 0).
  int32_t NotifyOwner(intptr_t data, intptr_t formats, intptr_t point, intptr_t effect, intptr_t) override;
  CQkGraphObject* GetOwner() override;
  void Draw() override {}  // the whole client is not outlined

  // 1 with the first kind of 3, 1, 21, 22, 23, 7, 8, 14, 15, 18, 19, 9, 20, 4
  // that the map has; else the effect becomes 0 and the answer is 0.
  int ProbeFormats(const CQkDropFormats* formats, uint32_t keyState, uint32_t* effect);
  // Makes a sheet object of the chosen kind's data at the client point and
  // selects it; 1 when one was placed.
  int DropData(COleDataSource* data, const CQkDropFormats* formats, const POINT* point, uint32_t effect);
  // Copies (effect bit 1) or moves (bit 2) the object into the sheet at
  // the client point, snapped; the placed object (not counted), or null.
  virtual CQkGraphObject* DropObject(CQkGraphObject* object, uint32_t effect, const POINT* point);

  uint32_t GetChosenKind() const { return kind_; }
  int16_t GetChosenWord() const { return chosen_; }

 private:
  CQkGraphSheetController* controller_;
  uint32_t kind_ = 0;
  int16_t chosen_ = 0;
};

// What a foreign drop of kind 20 turns into: a new "Overlay" (with one
// reference for the caller) showing a new picture item made from the format's bytes; null when the
// bytes cannot be taken. The picture layer installs it; without one a
// foreign drop places nothing.
using QkForeignDropMaker = CQkGraphObject* (*)(CQkGraphSheetController* controller, const std::string& format,
                                               const std::vector<BYTE>& bytes);
QkForeignDropMaker QkSetForeignDropMaker(QkForeignDropMaker maker);  // gives the previous one

// Trace lines of drops for probes: "sheetdrag CALL ARGS RESULT" for each
// call to an own drag's source, "effect N" for a drop's effect, "activate
// N" for the frame activated after a drop, "candidate NAME|sheet|none" when
// the candidate under the point changes. Null removes the hook.
using QkDropTraceHook = void (*)(const std::string& line);
QkDropTraceHook QkSetDropTraceHook(QkDropTraceHook hook);

class CQkOleDropTarget final : public IDropTarget, public CQkTaskAllocated {
 public:
  CQkOleDropTarget(CQkGraphSheetController* controller, CGraphView* view);
  HRESULT QueryInterface(const IID& iid, void** object);
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT DragEnter(COleDataSource* data, DWORD keyState, POINT screen, DWORD* effect) override;
  HRESULT DragOver(DWORD keyState, POINT screen, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(COleDataSource* data, DWORD keyState, POINT screen, DWORD* effect) override;

  // The hit test and the effect for a screen point (the effect word in and
  // out); the candidate hit, null for none.
  CQkFeedback* TrackPoint(DWORD keyState, POINT screen, DWORD* effect);
  // Ends a drag: the own drag's source is told, candidates and data go.
  void EndDrag();

  ULONG ReferenceCount() const { return references_; }
  CQkGraphSheetController* GetController() const { return controller_; }
  CGraphView* GetView() const { return view_; }
  static int LiveCount();  // drop targets not yet freed
  // The drag's state, for tests and benchmarks: its candidates (the target
  // deletes them), whether the objects come from this sheet, the map.
  std::vector<CQkFeedback*>& Candidates() { return candidates_; }
  void SetSameSheet(bool same) { sameSheet_ = same; }
  bool IsSameSheet() const { return sameSheet_; }
  bool IsOwnDrag() const { return ownDrag_; }
  bool IsTracking() const { return data_ != nullptr; }
  CQkDropFormats* GetFormats() const { return formats_.get(); }
  CQkFeedback* GetCurrentCandidate() const { return current_; }

 private:
  ~CQkOleDropTarget();
  POINT ToLogical(POINT screen) const;
  void CollectOwnObjects(DWORD keyState, POINT screen);
  void CollectCandidates();
  void MoveFeedback(CQkFeedback* candidate, DWORD keyState, POINT screen);
  int DropOwnObject(CQkCmdItem* tracker, uint32_t effect, const POINT& client);
  void ActivateFrame();
  void Trace(const std::string& line) const;
  void TraceCandidate(CQkFeedback* candidate) const;

  CQkGraphSheetController* controller_;
  CGraphView* view_;
  std::vector<CQkFeedback*> candidates_;
  UtlRef<CQkDropFormats> formats_;
  COleDataSource* data_ = nullptr;  // one reference while a drag is tracked
  CQkFeedback* current_ = nullptr;
  CQkDrawingSurface* surface_ = nullptr;  // one reference during a drag
  IQkSheetDrag* source_ = nullptr;        // an own drag's source, one reference
  CQkGraphSheetController* sourceController_ = nullptr;
  POINT enterClient_{0, 0};  // where an own drag entered, client coordinates
  POINT last_{0, 0};
  bool lastSet_ = false;
  bool dropped_ = false;
  bool sameSheet_ = false;
  bool ownDrag_ = false;
  DWORD effect_ = 0;
  ULONG references_ = 0;
};
