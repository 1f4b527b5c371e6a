/*
 * Decides which directory serves each purpose and turns loose file names into full paths. A
 * directory set by the host wins over its environment variable, and the current directory is the
 * last resort. Path building accepts backslashes, adds a default extension and, if the file is not
 * found, looks for one whose name differs only in case.
 */
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <strings.h>
#include <system_error>

#include "qkproj.h"

namespace fs = std::filesystem;

namespace {

// The null return doubles as the range check: the functions below index g_set and g_text only with
// codes named here, so each code must stay below kDirCount.
const char* EnvName(int directory) {
  switch (directory) {
    case kProjDataDir: return "QUVA_DATA_DIR";
    case kProjScriptDir: return "QUVA_SCRIPT_DIR";
    case kProjGraphDir: return "QUVA_GRAPH_DIR";
    case kProjProjectDir: return "QUVA_PROJECT_DIR";
    case kProjUtilityDir: return "QUVA_UTILITY_DIR";
    case kProjTempDir: return "QUVA_TEMP_DIR";
    default: return nullptr;
  }
}

constexpr int kDirCount = 7;
std::array<std::string, kDirCount> g_set;   // set by the host
std::array<std::string, kDirCount> g_text;  // what ProjGetDirectory handed out last

std::string Slashes(const char* name) {
  std::string out(name);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// The name of an entry of dir that equals leaf without regard to case.
bool FindCaseless(const fs::path& dir, const std::string& leaf, fs::path& found) {
  std::error_code ec;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    std::string candidate = entry.path().filename().string();
    if (strcasecmp(candidate.c_str(), leaf.c_str()) == 0) {
      found = dir / candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

// The returned pointer refers to g_text, so it holds only until the next call for the same
// directory. An unknown code gives "".
const char* ProjGetDirectory(int directory) {
  const char* env = EnvName(directory);
  if (!env) return "";
  std::string& text = g_text[directory];
  if (!g_set[directory].empty()) {
    text = g_set[directory];
  } else if (const char* value = std::getenv(env); value && *value) {
    text = value;
  } else {
    std::error_code ec;
    text = fs::current_path(ec).string();
  }
  return text.c_str();
}

int ProjIsDirectoryConfigured(int directory) {
  const char* env = EnvName(directory);
  if (!env) return 0;
  const char* value = std::getenv(env);
  return !g_set[directory].empty() || (value && *value) ? 1 : 0;
}

// A null or empty path clears the setting, and the environment variable counts again.
void ProjSetDirectory(int directory, const char* path) {
  if (!EnvName(directory)) return;
  g_set[directory] = path ? path : "";
}

int ProjBuildPath(char* buffer, const char* name, const char* directory, const char* defaultExtension) {
  if (!buffer) return 0;
  // Emptied first, so each later failure leaves "". The name must therefore not lie in this
  // buffer.
  buffer[0] = '\0';
  if (!name || !*name) return 0;

  fs::path file(Slashes(name));
  // With directory "/data" and extension "txt", "sub\plot" becomes "/data/sub/plot.txt". An
  // absolute name ignores the directory.
  if (file.is_relative() && directory && *directory) file = fs::path(Slashes(directory)) / file;
  // Only the last component's extension counts: "a.b/c" has none.
  if (!file.has_extension() && defaultExtension && *defaultExtension) {
    std::string ext = defaultExtension;
    if (ext[0] != '.') ext.insert(0, ".");
    file += ext;
  }

  std::error_code ec;
  // Only the last component is matched without case. If nothing matches, the name stays as given,
  // so a path for a new file can be built.
  if (!fs::exists(file, ec)) {
    fs::path found;
    if (FindCaseless(file.parent_path(), file.filename().string(), found)) file = found;
  }

  std::string text = file.lexically_normal().string();
  if (text.size() + 1 > kProjPathSize) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

// Appends in place, so the buffer must hold kProjPathSize bytes. If the result would not fit, the
// path stays unchanged.
int ProjAddExtension(char* path, const char* extension) {
  if (!path) return 0;
  if (!extension || !*extension) return 1;
  std::string_view text(path);
  size_t slash = text.find_last_of("/\\");
  std::string_view file = slash == std::string_view::npos ? text : text.substr(slash + 1);
  // The search starts at the second character, so a leading dot is no extension: ".plot" with
  // "txt" becomes ".plot.txt".
  if (file.find('.', 1) != std::string_view::npos) return 1;
  std::string added = *extension == '.' ? extension : std::string(".") + extension;
  if (text.size() + added.size() + 1 > kProjPathSize) return 0;
  std::memcpy(path + text.size(), added.c_str(), added.size() + 1);
  return 1;
}
