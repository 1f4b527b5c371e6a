// The sheet's mouse tools: the pointer tool, which selects, reshapes through
// handles and drags the selection away; the creation tool, which drags out
// a new object; and the OLE drag of the selection with its private
// interface and payload.
//
// The controller hands its mouse messages to the current tool (qksheet.h).
// Points are in sheet units; flags hold 1 while Shift is down and 2 while
// Ctrl is down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qksheet.h"
#include "qktrackers.h"

inline constexpr uint32_t kQkShiftKey = 1;
inline constexpr uint32_t kQkCtrlKey = 2;

// ---------------------------------------------------------------- the tool interface
// What the controller calls; the defaults do nothing and answer 0.
class CQkMouseTool : public CQkObject, public CQkTaskAllocated {
 public:
  virtual void ButtonDown(uint32_t /*flags*/, POINT* /*point*/) {}
  virtual int DoubleClick(uint32_t /*flags*/, POINT /*point*/) { return 0; }
  virtual void BeginDrag(uint32_t /*flags*/, POINT* /*point*/) {}
  virtual void DragTo(uint32_t /*flags*/, POINT* /*point*/) {}
  virtual void EndDrag(uint32_t /*flags*/, POINT* /*point*/, int /*afterOle*/) {}
  virtual void Activate() {}
  // The tool the controller keeps after a click without a drag (flag 0):
  // another id than the pointer tool's hands the click to a new pointer tool.
  virtual uint16_t ToolAfterClick(int16_t /*flag*/) { return 0; }
};

// ---------------------------------------------------------------- the pointer tool
// A click selects the topmost object under the pointer (Shift toggles it);
// a drag from empty paper draws a rubber band that selects the objects it
// encloses (with Ctrl: those it meets); a drag of a handle reshapes through
// the handle; a drag of a selected object runs an OLE drag of the selection,
// whose drop target moves the outlines through the sheet drag interface.
class CQkSelectTool : public CQkMouseTool {
 public:
  explicit CQkSelectTool(CQkGraphSheetController* controller);  // not counted
  ~CQkSelectTool() override;

  void ButtonDown(uint32_t flags, POINT* point) override;
  int DoubleClick(uint32_t flags, POINT point) override;
  void BeginDrag(uint32_t flags, POINT* point) override;
  void DragTo(uint32_t flags, POINT* point) override;
  void EndDrag(uint32_t flags, POINT* point, int afterOle) override;
  void Activate() override;
  uint16_t ToolAfterClick(int16_t flag) override;  // the pointer tool after a click
  // From the sheet drag interface: the drag entered a sheet view, and the
  // drop target is done (with the low 16 bits of the effect).
  virtual void DragEnter(uint32_t flags, POINT* point, CQkDrawingSurface* target);
  virtual void DropFinished(uint32_t flags, POINT* point, int16_t dropped, int16_t effect, CQkCmdItem* tracker);

  CQkTracker* GetHeldTracker() const { return held_; }
  CQkCmdItem* GetHitItem() const { return hit_; }
  int IsHandleDrag() const { return handleDrag_; }

 private:
  void Hold(CQkTracker* tracker);
  void HitItem(CQkCmdItem* item);
  bool IsRegistered(CQkTracker* tracker);
  void EachTopTracker(void (*step)(CQkTracker* tracker, CQkSelectTool* tool));
  void RunOleDrag(uint32_t flags, POINT* point);
  void DrawBand(POINT from, POINT to);

  CQkGraphSheetController* controller_;
  POINT press_{0, 0};  // the drag delta during an OLE drag
  POINT last_{0, 0};
  POINT grab_{0, 0};
  uint32_t pressFlags_ = 0;
  CQkTracker* held_ = nullptr;  // counted
  CQkCmdItem* hit_ = nullptr;   // counted: a drawer
  int16_t handleDrag_ = 0;
  HCURSOR cursor_;
};

// The drawer hit while a pointer tool's ButtonDown runs, else null; the
// rectangle tracker's hit test compares its item with it.
CQkCmdItem* QkGetToolHitItem();

// ---------------------------------------------------------------- the creation tool
// Drags out a new object of the palette command's prototype (counted):
// an exclusive-or outline while dragging (a line for the line commands
// 41251, 41252 and 41255, else the rectangle), and at the release a copy
// of the prototype inserted into the graph under the start point or else
// into the sheet, sized and placed by the drag, selected and opened.
class CQkCreateTool : public CQkMouseTool {
 public:
  // The cursor is the tool's, destroyed with it; the controller is not counted.
  CQkCreateTool(CQkGraphSheetController* controller, CQkGraphObject* prototype, HCURSOR cursor, uint16_t id);
  ~CQkCreateTool() override;

  void ButtonDown(uint32_t flags, POINT* point) override;
  void DragTo(uint32_t flags, POINT* point) override;
  void EndDrag(uint32_t flags, POINT* point, int afterOle) override;
  void Activate() override;
  uint16_t ToolAfterClick(int16_t flag) override;  // the prototype's icon id

  virtual void DrawShape();  // drawing twice erases
  virtual void ShowShape();
  virtual void HideShape();
  virtual uint16_t GetCommandId() { return id_; }

  POINT GetStart() const { return start_; }
  POINT GetEnd() const { return end_; }
  int IsShapeShown() const { return shown_; }

 private:
  CQkGraphSheetController* controller_;
  CQkGraphObject* prototype_;  // counted
  POINT start_{0, 0};
  POINT end_{0, 0};
  HCURSOR cursor_;
  int16_t reserved_ = 0;
  int16_t shown_ = 0;
  uint16_t id_;
};

// ---------------------------------------------------------------- the OLE drag of the selection
// The private interface of the selection's drag, {00000002-0000-0000-AA00-
// 0000000000AA}. Its calls reach the source's pointer tool and answer S_OK,
// or S_FALSE when the tool raised an exception (which is dropped).
constexpr IID IID_IQkSheetDrag = {0x00000002, 0x0000, 0x0000, {0xAA, 0, 0, 0, 0, 0, 0, 0xAA}};

class IQkSheetDrag : public IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual HRESULT DragEnter(uint32_t flags, POINT* point, CQkDrawingSurface* target) = 0;
  virtual HRESULT DragOver(uint32_t flags, POINT* point) = 0;
  virtual HRESULT DropFinished(uint32_t flags, POINT* point, int16_t dropped, uint32_t effect,
                               CQkCmdItem* tracker) = 0;

 protected:
  ~IQkSheetDrag() = default;
};

// The data source of the drag: it offers the interface above (counting
// with the source) and keeps a back pointer to the tool.
class CQkSheetDropTarget : public COleDataSource {
 public:
  explicit CQkSheetDropTarget(CQkSelectTool* tool);
  ~CQkSheetDropTarget() override;
  IQkSheetDrag* GetSheetDrag();
  CQkSelectTool* GetTool() const { return tool_; }

 private:
  class SheetDrag;
  CQkSelectTool* tool_;
  SheetDrag* drag_;
};

// The sheet drag of the OLE drag in progress (counted by the tool), or null.
IQkSheetDrag* QkGetCurrentSheetDrag();

// The payload a drag carries under the private format of (256, 4), 16
// bytes little-endian: "QKDG", the process id (32 bits) and a random token
// (64 bits). No address travels: a drop finds its drag through the token in
// this process's table of live drags.
inline constexpr size_t kQkSheetDragPayloadSize = 16;
struct QkSheetDragPayload {
  uint8_t bytes[kQkSheetDragPayloadSize];
};
// Draws a token and enters the drag in the table; 0 when no token could
// be drawn (then nothing is entered).
int QkRegisterSheetDrag(CQkGraphSheetController* controller, IQkSheetDrag* drag, QkSheetDragPayload* payload);
void QkUnregisterSheetDrag(const QkSheetDragPayload& payload);
// The live drag of the payload; null for anything else (another size,
// magic, process or token): such data is foreign and nothing of it is used
// as an address. No reference is added.
IQkSheetDrag* QkFindSheetDrag(const void* bytes, size_t size, CQkGraphSheetController** controller = nullptr);
// The payload's bytes with the given process id and token (probes forge
// them with it).
QkSheetDragPayload QkMakeSheetDragPayload(uint32_t process, uint64_t token);
