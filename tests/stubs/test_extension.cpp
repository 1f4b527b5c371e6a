// An extension library for the editor tests: its binding entry fills the
// registry with four handlers, whose objects answer their command id as
// their icon id, and it counts the handlers and objects destroyed.
#include <cstdint>

#include "qkgsys.h"
#include "qkview.h"

namespace {

int g_destroyed = 0;
int g_objectsDestroyed = 0;

class TestObject : public CQkGraphObject {
 public:
  explicit TestObject(uint16_t id) : id_(id) {}
  ~TestObject() override { ++g_objectsDestroyed; }
  uint16_t GetIconId(int16_t) override { return id_; }

 private:
  uint16_t id_;
};

class TestHandler : public CQkExtensionHandler {
 public:
  explicit TestHandler(uint16_t id) : id_(id) {}
  ~TestHandler() override { ++g_destroyed; }
  // The plot gallery's ids make the probe's "TestPlot" when it is there.
  CQkGraphObject* CreateObject() override {
    CQkTypeDefinition* plot = id_ >= 28050 && id_ <= 28052 ? CmdGetTypeDefinition(CmdGetTypeId("TestPlot")) : nullptr;
    if (auto* made = plot && plot->GetFactory() ? dynamic_cast<CQkGraphObject*>(plot->GetFactory()()) : nullptr) {
      uint16_t id = id_;
      made->Notify(0x1C0, &id);
      return made;
    }
    return new TestObject(id_);
  }

 private:
  uint16_t id_;
};

}  // namespace

extern "C" {

int BINDGEDEXTENSIONS(CQkExtensionRegistry* registry) {
  if (!registry) return 0;
  for (uint16_t id : {41260, 28050, 28051, 28052}) registry->SetAt(static_cast<int16_t>(id), new TestHandler(id));
  return 1;
}

int QkTestExtensionDestroyedHandlers() { return g_destroyed; }
int QkTestExtensionDestroyedObjects() { return g_objectsDestroyed; }

}
