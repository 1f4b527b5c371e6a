#include <cstddef>
#include <new>
#include <utility>

#include "builtins/app_services.h"
#include "engine/context.h"
#include "engine/data_sheets.h"
#include "engine/dde.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkint.h"
#include "qkproj.h"
#include "qkutl.h"

namespace {

int g_useCount = 0;

// The per-task holder: every task gets its own context, current while the
// task works.
class CQkInterpContextSlot : public CQkTaskHolder {
 public:
  CQkInterpContextSlot() {
    AllocInterpContext(&own_);
    enter_ = own_;
  }
  ~CQkInterpContextSlot() override { DeleteInterpContext(&own_); }

  // Holders come from the task's allocation hooks, so any library may free them.
  static void* operator new(size_t size) {
    if (void* memory = UtlGetTaskData()->pfnAlloc(static_cast<uint32_t>(size))) return memory;
    throw std::bad_alloc();
  }
  static void operator delete(void* memory) { UtlGetTaskData()->pfnFree(memory); }

  void OnTaskInit() override {
    if (!own_) return;
    if (initialised_) ReleaseInterpContext(own_);
    InitInterpContext(own_);
    initialised_ = true;
  }
  void OnTaskRelease() override {
    if (initialised_ && own_) ReleaseInterpContext(own_);
    initialised_ = false;
  }
  void OnTaskIdle() override {}
  void OnTaskEnter() override { saved_ = SetCurrentContext(enter_ ? enter_ : own_); }
  void OnTaskLeave() override { enter_ = SetCurrentContext(saved_); }

 private:
  InterpContext* enter_ = nullptr;
  InterpContext* own_ = nullptr;
  InterpContext* saved_ = nullptr;
  bool initialised_ = false;
};

CQkTaskHolder* g_holderSlot = nullptr;

int MakeInterpContextSlot(CQkTaskHolder** slot) {
  try {
    auto* holder = new CQkInterpContextSlot();
    holder->AddReference();
    if (CQkTaskHolder* old = std::exchange(*slot, holder)) old->ReleaseReference();
    return 1;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

[[maybe_unused]] const bool g_registered = (UtlRegisterTaskSlot(&g_holderSlot, MakeInterpContextSlot), true);

}  // namespace

void QKINTINIT() {
  if (g_useCount++ > 0) return;
  UtlInit();
  DsInit();
  DsSetCallback(DataSystemCallback);
  // The command library reaches the engine only through these.
  CmdEngineHooks hooks;
  hooks.currentLine = GetCurrentLine;
  hooks.fetchCurrentDataSheet = FetchCurrentDataSheet;
  CmdSetEngineHooks(hooks);
  ClearQKDDEPROCS();
  if (LoadQKDDEPROCS() == kDdeBindFailed) {
    ClearQKDDEPROCS();
    UtlSetDdeAvailable(0);
  } else {
    UtlSetDdeAvailable(1);
  }
}

// An exit without a matching start does nothing. The last one lets DDE go
// while the utility library is still open, then closes the data system and
// the utility library.
void QKINTEXIT() {
  if (g_useCount == 0 || --g_useCount > 0) return;
  // A redirect file left on is complete when the library goes.
  RedirectOutputToFile("OFF", nullptr, false);
  // Libraries that scripts called into stay loaded until now.
  ProjFreeLibraries();
  FreeQKDDEPROCS();
  if (UtlIsDdeAvailable()) UtlShutDownDde();
  CmdSetEngineHooks(CmdEngineHooks{});
  DsExit();
  UtlExit();
}

int InterpUseCount() { return g_useCount; }

int32_t DataSystemCallback(int16_t value) { return value; }
