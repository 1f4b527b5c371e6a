// Graph objects and drawers that count what is asked of them, a host that
// is no controller, and a graph view with its sheet on a small window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "qksheet.h"
#include "qkview.h"
#include "support/gui_app.h"

namespace sheet_test {

class Object;

// Records its calls in the log the object gives it.
class Drawer : public CQkDrawer {
 public:
  Drawer(Object* object, CQkSheetController* host);
  int GetBounds(QkRect* bounds) override;
  void DrawContents() override;
  int Paint(CQkDrawingSurface* surface) override;
  int paints = 0;
  int contents = 0;

 private:
  Object* object_;
};

class Object : public CQkGraphObject {
 public:
  explicit Object(std::string name, QkRect bounds = {0, 0, 455, 455}) : name(std::move(name)), bounds(bounds) {}
  ~Object() override {
    if (destroyed) ++*destroyed;
  }
  CQkCmdItem* CreateDrawer(CQkSheetController* host) override {
    ++drawersMade;
    return makesDrawer ? new Drawer(this, host) : nullptr;
  }
  CQkConverter* GetUnitObject() override { return units.get(); }

  std::string name;
  QkRect bounds;
  bool hasBounds = true;
  bool makesDrawer = true;
  int drawersMade = 0;
  int* destroyed = nullptr;
  std::vector<std::string>* log = nullptr;  // "contents NAME", "paint NAME"
  std::function<void()> onPaint;            // runs inside Paint
  UtlRef<CQkConverter> units;
};

inline Drawer::Drawer(Object* object, CQkSheetController* host) : CQkDrawer(object, host), object_(object) {}

inline int Drawer::GetBounds(QkRect* bounds) {
  if (!object_ || !object_->hasBounds) return 0;
  *bounds = object_->bounds;
  return 1;
}

inline void Drawer::DrawContents() {
  ++contents;
  if (object_ && object_->log) object_->log->push_back("contents " + object_->name);
}

inline int Drawer::Paint(CQkDrawingSurface*) {
  ++paints;
  if (object_ && object_->log) object_->log->push_back("paint " + object_->name);
  if (object_ && object_->onPaint) object_->onPaint();
  return 1;
}

// A host that is no graph sheet controller: no surface unless given one,
// the converter it is given, and a log of what it is told.
class Host : public CQkSheetController {
 public:
  CQkDrawingSurface* GetSheetSurface() override { return surface; }
  void SetPassSurface(CQkDrawingSurface*) override {}
  CQkConverter* GetConverter() override { return converter.get(); }
  void SetConverter(CQkConverter* c) override { converter = UtlRef<CQkConverter>(c); }
  void SetSnapGrid(const SIZE*) override {}
  void SnapPoint(POINT*) override {}
  CQkCmdItem* GetSelectedAncestor(CQkCmdItem* entry) override { return entry; }
  int DeleteSelection() override { return 0; }
  int InvalidateDrawer(CQkCmdItem*) override {
    if (log) log->push_back("invalidate");
    return 1;
  }

  CQkDrawingSurface* surface = nullptr;
  UtlRef<CQkConverter> converter;
  std::vector<std::string>* log = nullptr;
};

// A view that counts its page mappings. Its page is the client itself:
// sheet units at the device's resolution, y up from the lower-left corner.
class CountingView : public CGraphView {
 public:
  CountingView(HWND window) : CGraphView(window, nullptr) {}
  void SetPageMapping(CDC* dc, int) override {
    ++mappings;
    if (!dc) return;
    RECT client{0, 0, 0, 0};
    GetClientRect(GetWindow(), &client);
    int dpi = dc->GetDeviceCaps(LOGPIXELSX);
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowOrg(0, 0);
    dc->SetWindowExt(455, -455);
    dc->SetViewportOrg(0, client.bottom);
    dc->SetViewportExt(dpi, dpi);
  }
  int mappings = 0;
};

// A window, a view with its controller, and a sheet; Attach runs the
// view's order.
struct ViewFixture {
  ViewFixture() : window(CreateClientWindow(64, 64)), view(new CountingView(window)) {}
  ~ViewFixture() {
    if (attached) Detach();
    delete view;
    DestroyWindow(window);
  }
  CQkGraphSheetController* Controller() const { return view->GetController(); }
  void Attach() {
    Controller()->SetSheet(sheet.get());
    sheet->AttachController(Controller());
    Controller()->SetView(view);
    attached = true;
  }
  void Detach() {
    sheet->DetachController(Controller());
    Controller()->SetView(nullptr);
    attached = false;
  }
  Object* Add(const std::string& name, QkRect bounds = {0, 0, 455, 455}) {
    UtlRef<Object> object(new Object(name, bounds));
    object->log = &log;
    sheet->AddObject(object.get());
    return object.get();
  }
  void Pump() {
    while (UtlPendingDeferredCalls()) UtlPumpDeferredCalls();
  }

  HWND window;
  CountingView* view;
  UtlRef<CQkGraphSheet> sheet{new CQkGraphSheet};
  std::vector<std::string> log;
  bool attached = false;
};

}  // namespace sheet_test
