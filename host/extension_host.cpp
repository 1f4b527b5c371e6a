// Loading and starting the editor libraries for the host.
#include "extension_host.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>

namespace {

using StartEntry = int (*)();
using HostCallback = int (*)(const char* name, CQkExtensionRegistry* registry);
using BindEntry = int (*)(HostCallback callback);
using ExtensionEntry = int (*)(CQkExtensionRegistry* registry);

// The host whose extensions the callback calls; one at a time.
QkExtensionHost* g_current = nullptr;

std::string DlError() {
  // dlerror clears the message it hands out, so it is called once and the pointer kept; a second
  // call would give null, and a std::string cannot be built from null.
  const char* text = dlerror();
  return text ? text : "unknown error";
}

}  // namespace

QkExtensionHost::~QkExtensionHost() {
  Stop();
  // The libraries stay loaded: objects they made may outlive the host, and
  // the process ends soon after.
}

std::string QkExtensionHost::LibraryDirectory() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink writes no terminating zero, so the string below is built from the count n. A program
  // at /opt/q/bin/quva gives /opt/q/bin/../lib; a failed read gives an empty string.
  if (n <= 0) return "";
  std::string program(path, static_cast<size_t>(n));
  size_t slash = program.rfind('/');
  return (slash == std::string::npos ? std::string(".") : program.substr(0, slash)) + "/../lib";
}

bool QkExtensionHost::Load(const std::string& directory, const std::vector<std::string>& extensions,
                           std::string* error) {
  std::string editor = directory + "/libqkged.so";
  // Opened before any extension and with RTLD_GLOBAL, so that extensions loaded later can resolve
  // their symbols against it. RTLD_NOW makes an unresolved function fail here instead of at its
  // first call.
  editor_ = {editor, dlopen(editor.c_str(), RTLD_NOW | RTLD_GLOBAL)};
  if (!editor_.handle) {
    if (error) *error = "cannot load the graph editor library: " + DlError();
    return false;
  }
  // The built-in extensions come with the install; one not built is skipped.
  for (const char* name : {"libqkgr2.so"}) {
    std::string path = directory + "/" + name;
    if (access(path.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      if (error) *error = "cannot load the extension " + path + ": " + DlError();
      return false;
    }
    extensions_.push_back({path, handle});
  }
  for (const std::string& given : extensions) {
    // With directory /x/lib, "a.so" becomes /x/lib/a.so, while "./a.so" has a slash and stays
    // relative to the working directory.
    std::string path = given.find('/') == std::string::npos ? directory + "/" + given : given;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      if (error) *error = "cannot load the extension " + given + ": " + DlError();
      return false;
    }
    extensions_.push_back({path, handle});
  }
  return true;
}

void* QkExtensionHost::Entry(const Library& library, const char* name) const {
  if (!library.handle) return nullptr;
  void* entry = dlsym(library.handle, name);
  if (!entry) return nullptr;
  // dlsym also searches the library's dependencies: an entry of the editor
  // library must not pass for an extension's own.
  link_map* mine = nullptr;
  link_map* found = nullptr;
  Dl_info info;
  // Each loaded object has one link_map, so comparing the pointers tells who defines the entry. If
  // an extension linked to the editor library lacks its own INITQKEXTENSION, dlsym finds the
  // editor's, the maps differ and the answer is null.
  if (dlinfo(library.handle, RTLD_DI_LINKMAP, &mine) != 0 ||
      !dladdr1(entry, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) || found != mine)
    return nullptr;
  return entry;
}

int QkExtensionHost::Start() {
  if (started_ || !editor_.handle) return 0;
  auto editorInit = reinterpret_cast<StartEntry>(Entry(editor_, "INITQKEXTENSION"));
  auto bind = reinterpret_cast<BindEntry>(Entry(editor_, "BINDEXTENSIONS"));
  if (!editorInit || !bind) return 0;
  started_ = true;
  // Must be set before bind runs: Callback is static and finds the extensions only through
  // g_current.
  g_current = this;
  int answer = editorInit();
  for (const Library& extension : extensions_)
    if (auto init = reinterpret_cast<StartEntry>(Entry(extension, "INITQKEXTENSION"))) init();
  bindAnswer_ = bind(callback_ ? callback_ : &QkExtensionHost::Callback);
  return answer;
}

void QkExtensionHost::Stop() {
  if (!started_) return;
  // Cleared first, so the destructor's call after an explicit Stop does nothing.
  started_ = false;
  if (auto unbind = reinterpret_cast<BindEntry>(Entry(editor_, "UNBINDEXTENSIONS")))
    unbindAnswer_ = unbind(callback_ ? callback_ : &QkExtensionHost::Callback);
  for (const Library& extension : extensions_)
    if (auto exit = reinterpret_cast<StartEntry>(Entry(extension, "EXITQKEXTENSION"))) exit();
  if (auto editorExit = reinterpret_cast<StartEntry>(Entry(editor_, "EXITQKEXTENSION"))) editorExit();
  // Cleared last, since unbinding may still go through Callback; a host started later keeps its
  // own entry.
  if (g_current == this) g_current = nullptr;
}

int QkExtensionHost::Callback(const char* name, CQkExtensionRegistry* registry) {
  if (!g_current || !name) return 0;
  int called = 0;
  for (const Library& extension : g_current->extensions_)
    if (auto entry = reinterpret_cast<ExtensionEntry>(g_current->Entry(extension, name))) {
      // The entry's own answer is dropped. With three extensions, two of them exporting the name,
      // the result is 2.
      entry(registry);
      ++called;
    }
  return called;
}
