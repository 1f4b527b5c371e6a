// Numbered project settings.
#include <charconv>
#include <cstring>
#include <map>
#include <string>

#include "qkproj.h"

namespace {

std::map<int, std::string>& Settings() {
  static std::map<int, std::string> settings;
  return settings;
}

}  // namespace

void ProjSetSetting(int number, const char* value) {
  // Null and empty text both erase the entry, so a stored setting is never empty and
  // ProjGetSetting returns null for it.
  if (!value || !*value)
    Settings().erase(number);
  else
    Settings()[number] = value;
}

const char* ProjGetSetting(int number) {
  auto it = Settings().find(number);
  return it == Settings().end() ? nullptr : it->second.c_str();
}

int ProjGetSettingNumber(int number, int32_t* value) {
  const char* text = ProjGetSetting(number);
  if (!text || !value) return 0;
  const char* end = text + std::strlen(text);
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(text, end, v);
  // The whole text must be one number that fits: "12a" and "99999999999" return 0 and leave the
  // caller's value alone.
  if (ec != std::errc() || ptr != end) return 0;
  *value = v;
  return 1;
}

int ProjSetSettingFromText(const char* text) {
  if (!text) return 0;
  const char* equals = std::strchr(text, '=');
  if (!equals || equals == text) return 0;
  int number = 0;
  auto [ptr, ec] = std::from_chars(text, equals, number);
  // "12=abc" sets 12 to "abc" and "12=" erases 12, while "0=x", "-3=x" and "1 2=x" are refused.
  if (ec != std::errc() || ptr != equals || number <= 0) return 0;
  ProjSetSetting(number, equals + 1);
  return 1;
}
