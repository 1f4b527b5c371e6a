// Drawers whose contents take long to make: the background drawer, whose
// contents are produced by a deferred pass into a render queue and painted
// from it as they arrive, and the plot drawer, which paints a plot once
// onto the window, a colour image and a monochrome mask, and repaints it
// from those two bitmaps. QKGR2's plot drawers derive from the second.
#pragma once

#include <cstdint>

#include "qkrecords.h"
#include "qksheet.h"

// ---------------------------------------------------------------- background drawing
// Render makes the drawer incomplete; the next Paint starts a pass (a fresh
// queue, DrawContents posted on the shared scheduler) and replays the queue
// onto its surface as the pass fills it, polling for input while it waits.
// A Render meanwhile or a user break drops the queue. The passes of all
// background drawers go through one scheduler, made with the first drawer
// and released with the last.
class CQkBackgroundDrawer : public CQkDrawer {
 public:
  // Raises std::bad_alloc when memory runs out.
  CQkBackgroundDrawer(CQkGraphObject* object, CQkSheetController* host);
  ~CQkBackgroundDrawer() override;

  // The render count goes up and the contents are drawn with the host's
  // sheet surface current.
  void Render() override;
  // Replays the queue; starts a pass first when the drawer is incomplete.
  int Paint(CQkDrawingSurface* surface) override;
  // 1 when no Render came since the last pass started.
  virtual int IsComplete();
  // Paint may start a pass, and a plot's bounds are only the part of its
  // image inside the window: always drawn.
  int BoundsHoldDrawing() override { return 0; }

  // The deferred pass: DrawContents with no current surface, then the
  // drawer's queue is stopped. Memory exceptions end it quietly.
  static int RunBackgroundPass(void* drawer, intptr_t value);

  // The queue a pass fills (not counted for the caller), null once dropped.
  CQkRenderQueue* GetQueue() const { return queue_; }
  int16_t GetPassWord() const { return passWord_; }
  uint32_t GetRenderCount() const { return renderCount_; }
  uint32_t GetStartedCount() const { return startedCount_; }
  // The shared scheduler (null while no background drawer lives) and the
  // number of living background drawers.
  static CQkDeferredCall* GetScheduler();
  static int32_t GetInstanceCount();

 protected:
  CQkRenderQueue* queue_ = nullptr;  // counted
  int16_t passWord_ = 0;
  uint32_t startedCount_ = 0;
  uint32_t renderCount_ = 0;

 private:
  UtlCallId pass_ = 0;  // the pass posted and not yet run
};

// ---------------------------------------------------------------- mapping helpers
// Gives the targets (either may be 0) the source's mapping mode and window
// and viewport extents, with the window origin at origin: that logical point
// falls on pixel (0, 0) of a bitmap selected into a target. A zero mode or
// extent is an internal error; 0 then.
int QkCopyMapping(HDC source, HDC first, HDC second, POINT origin);
// Clips a logical rectangle (left, top, right, bottom) to the window's client
// area through the DC's mapping: device is the clipped rectangle in device
// units, normalised; rect becomes it in logical units (top then the upper
// edge); an empty intersection gives 0, 0, 0, 0 for both. A missing window or
// DC is an internal error; 0 then.
int QkClipToClientArea(HWND window, HDC dc, RECT* rect, RECT* device);

// ---------------------------------------------------------------- cached plot drawing
// The first Draw on a screen surface paints the plot through a composite
// onto the surface, the image and the mask (black where the plot drew);
// later Draws copy the image through the mask. A plot that drew nothing, or
// that is not drawn while automatic plot redraw is off, shows its picture
// (GetPictureId) in cell GetAuxiliary of a grid over its rectangle. Printers
// and surfaces with flag bit 0 are painted directly. The cache is rebuilt
// after a Render and whenever the part of the plot inside the window moves
// or changes size.
class CQkPlotDrawer : public CQkBackgroundDrawer {
 public:
  CQkPlotDrawer(CQkGraphObject* object, CQkSheetController* host);
  ~CQkPlotDrawer() override;

  // This drawer when the mask is black within one device pixel of the
  // point; null without an image.
  CQkCmdItem* HitTest(const POINT* point) override;
  int GetBounds(QkRect* bounds) override = 0;
  // A new single-handle tracker at the image offset (the caller's).
  CQkCmdItem* CreateTracker() override;
  // Appends a plot drag feedback when the object accepts the data; 1 then.
  int CreateDragFeedback(CQkObject* data, CQkFeedbackList* list) override;
  void EndDragFeedback(int32_t /*argument*/) override {}
  void DrawContents() override {}
  int Draw(CQkDrawingSurface* surface) override;
  int16_t GetAuxiliary() override { return 0; }

  // The mask inverted onto the sheet surface: drawing twice erases it.
  virtual void DrawDragImage();
  virtual void FreeImage();
  virtual int16_t GetPictureId() { return 0; }  // a bitmap resource id; 0: none
  virtual POINT* GetImageOffset(POINT* point);
  // Paints the plot into a new image and mask (see above); leaves no image
  // when it fails.
  virtual void BuildImage(CQkDrawingSurface* surface);
  virtual int HasImage();  // an image that holds drawing
  // Where bitmap pixel (0, 0) goes: the image rectangle's left-top point,
  // or the picture's cell while a picture stands in.
  virtual POINT* GetGridCellOrigin(POINT* point);

  int16_t GetDeviceBottom() const { return deviceRect_.bottom; }
  void SetDeviceBottom(int16_t bottom) { deviceRect_.bottom = bottom; }

  // Read-only views for probes and tests.
  int16_t GetImageFlag() const { return imageFlag_; }
  int16_t GetInkFlag() const { return inkFlag_; }
  const RECT& GetImageRect() const { return imageRect_; }
  const RECT& GetDeviceRect() const { return deviceRect_; }
  const RECT& GetDrawnBounds() const { return drawnBounds_; }
  HBITMAP GetMask() const { return mask_; }

 private:
  void SelectionNotice();
  void ScanInk(HDC maskDC);
  void ShowPicture(HDC imageDC, HDC maskDC, POINT origin);
  void FindPictureAnchor(HDC maskDC, POINT cell);

  int16_t imageFlag_ = 0;
  HBITMAP mask_ = 0;
  HBITMAP image_ = 0;
  RECT imageRect_{0, 0, 0, 0};   // logical
  RECT deviceRect_{0, 0, 0, 0};  // its size is the bitmaps'
  RECT drawnBounds_{0, 0, 0, 0};  // logical, of the mask's drawing
  POINT imageOffset_{0, 0};
  int16_t inkFlag_ = 0;
  int16_t cellWidth_ = 0, cellHeight_ = 0, gapX_ = 0, gapY_ = 0;
  int16_t cellIndex_ = 0, columns_ = 1;
};

// ---------------------------------------------------------------- graph-library drawers
// The base of the plug-ins' plot drawers: a plot drawer that may hold one
// outside object (counted, dropped with the drawer) and has the drawing-
// mode routine every plot drawer answers (the base does nothing with it).
class CQkDataPlotDrawer : public CQkPlotDrawer {
 public:
  CQkDataPlotDrawer(CQkPlotBase* plot, CQkSheetController* owner);
  ~CQkDataPlotDrawer() override;
  // The drawn bounds of the cached image; 0 while there is none.
  int GetBounds(QkRect* bounds) override;
  virtual void SetDrawMode(int16_t /*mode*/) {}
  CQkPlotBase* GetPlot();
  void SetHeldObject(CQkObject* object);  // counted; null for none
  CQkObject* GetHeldObject() const { return held_; }

 private:
  CQkObject* held_ = nullptr;
};

// Draws a title's resolved text in its font at its position (automatic
// coordinates from the title's default position for the text's extent).
class CQkTitleDrawer : public CQkDrawer {
 public:
  CQkTitleDrawer(CQkTitleBase* title, CQkSheetController* owner);
  int Paint(CQkDrawingSurface* surface) override;  // a hidden title (1183) draws nothing
  int GetBounds(QkRect* bounds) override;  // of the last text drawn, turned with it
  // This drawer when the point is in the last text drawn; a hidden title is
  // never hit.
  CQkCmdItem* HitTest(const POINT* point) override;
  int BoundsHoldDrawing() override { return 0; }  // the bounds leave the descent out

 private:
  int DrawTitle(CQkDrawingSurface* surface, CQkTitleBase* title, const CString& shown);
  QkRect drawn_{0, 0, 0, 0};
  bool hasDrawn_ = false;
};
