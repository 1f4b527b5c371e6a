// The plug-in's library: when it loads, each source module registers its
// classes, in the order of modules.h; when it is freed, the exit handlers
// the modules left run, last first.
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

// Runs the exit handlers, last first.
struct ExitList {
  ~ExitList() {
    while (g_exitCount > 0) g_exitHandlers[--g_exitCount]();
  }
};

__attribute__((constructor)) void LoadPlugin() {
  for (ModuleInit init : kModuleInits)
    if (init) init();
  // Made after the command library's objects that the modules' registration
  // made, so that at process exit it runs before they are destroyed; freeing
  // the library runs it too.
  static ExitList exitList;
}

}  // namespace

void QkGr2AtExit(void (*handler)()) {
  if (handler && g_exitCount < kMaxExitHandlers) g_exitHandlers[g_exitCount++] = handler;
}
