// The plug-in's library: when it loads, each source module registers its
// classes, in the order of modules.h; when it is freed, the exit handlers
// the modules left run, last first.
#include <cstdlib>

#include "class_model.h"
#include "modules.h"

// A module not built yet leaves its entry null.
#define QK_DECLARE_MODULE(Module) __attribute__((weak, visibility("hidden"))) void QkInit##Module##Class();
QK_GR2_MODULES(QK_DECLARE_MODULE)
#undef QK_DECLARE_MODULE

namespace {

using ModuleInit = void (*)();

#define QK_MODULE_ENTRY(Module) &QkInit##Module##Class,
const ModuleInit kModuleInits[] = {QK_GR2_MODULES(QK_MODULE_ENTRY)};
#undef QK_MODULE_ENTRY

// The exit list is plain data: it is filled before any constructor of the
// library's other objects may have run.
constexpr int kMaxExitHandlers = 64;
void (*g_exitHandlers[kMaxExitHandlers])() = {};
int g_exitCount = 0;

void RunExitHandlers() {
  while (g_exitCount > 0) g_exitHandlers[--g_exitCount]();
}

__attribute__((constructor)) void LoadPlugin() {
  for (ModuleInit init : kModuleInits)
    if (init) init();
  // The exit list also runs from the run-time's own exit list: when the
  // process ends, the command library's registry (made before this point)
  // is destroyed from there, after this entry and before the destructor
  // below would run. When the library is freed, both come before the unload.
  std::atexit(RunExitHandlers);
}

__attribute__((destructor)) void FreePlugin() { RunExitHandlers(); }

}  // namespace

void QkGr2AtExit(void (*handler)()) {
  if (handler && g_exitCount < kMaxExitHandlers) g_exitHandlers[g_exitCount++] = handler;
}
