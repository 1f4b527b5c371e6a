// The host's side of the editor libraries: loading the graph editor library
// and the extension libraries, starting them in order, binding the
// extensions' handlers into the editor's registry and undoing it all.
#pragma once

#include <string>
#include <vector>

class CQkExtensionRegistry;

// The libraries come from the install's library directory (the program's
// directory/../lib), never from the working directory or the environment;
// an extension named with a "/" is opened as given, a bare name in that
// directory. Entry points are looked up in each library's own handle.
class QkExtensionHost {
 public:
  QkExtensionHost() = default;
  ~QkExtensionHost();
  QkExtensionHost(const QkExtensionHost&) = delete;
  QkExtensionHost& operator=(const QkExtensionHost&) = delete;

  // The directory of the running program's libraries.
  static std::string LibraryDirectory();

  // Loads libqkged.so and the built-in extensions found in the directory
  // (libqkgr2.so), then each extra extension. False with the reason in error
  // when the editor library or an extra extension cannot be loaded.
  bool Load(const std::string& directory, const std::vector<std::string>& extensions, std::string* error);
  // INITQKEXTENSION of the editor library, then of each extension that has
  // one; then BINDEXTENSIONS. Gives the editor's INITQKEXTENSION answer
  // (0 without an application object: the binding happens all the same).
  int Start();
  // UNBINDEXTENSIONS, then each extension's EXITQKEXTENSION, then the
  // editor library's. Nothing when not started.
  void Stop();
  // An entry of the editor library's own, or null.
  void* EditorEntry(const char* name) const { return Entry(editor_, name); }
  int LastBindAnswer() const { return bindAnswer_; }
  int LastUnbindAnswer() const { return unbindAnswer_; }
  size_t ExtensionCount() const { return extensions_.size(); }

  // The binding callback handed to the editor library: calls the entry of
  // that name in each loaded extension that exports it, with the registry,
  // and answers how many it called.
  static int Callback(const char* name, CQkExtensionRegistry* registry);
  using Callback_t = int (*)(const char* name, CQkExtensionRegistry* registry);
  // The callback the editor library is given; tests wrap Callback with one
  // that logs and hands on. Null: Callback.
  void SetCallback(Callback_t callback) { callback_ = callback; }

 private:
  struct Library {
    std::string path;
    void* handle;
  };
  void* Entry(const Library& library, const char* name) const;
  Library editor_{"", nullptr};
  std::vector<Library> extensions_;
  Callback_t callback_ = nullptr;
  bool started_ = false;
  int bindAnswer_ = 0;
  int unbindAnswer_ = -1;
};
