// The project library: the project's directories and the building of file
// paths from script names.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kProjDataDir = 0;
inline constexpr int kProjScriptDir = 1;  // scripts and history files
inline constexpr int kProjGraphDir = 2;
inline constexpr int kProjProjectDir = 4;
inline constexpr int kProjUtilityDir = 5;
inline constexpr int kProjTempDir = 6;  // the merge sort's run files

inline constexpr size_t kProjPathSize = 260;

// The directory's text: what was set, else its environment variable, else the
// current directory. Unknown numbers give an empty text.
const char* ProjGetDirectory(int directory);
// Sets a directory for the rest of the process (the host's options); null or
// empty goes back to the environment variable's value.
void ProjSetDirectory(int directory, const char* path);

// Builds the full path of a file name into buffer (kProjPathSize bytes):
// "\" counts as a separator, a relative name is taken in directory (null or
// empty: the current directory), the default extension is added when the name
// has none, and when that exact file does not exist a file whose name differs
// only in case is taken. 1 on success; 0 when the path does not fit.
int ProjBuildPath(char* buffer, const char* name, const char* directory, const char* defaultExtension);

// ---------------------------------------------------------------- settings
// Numbered project settings, each a text, absent until set (the host's
// --setting option, tests). Null or an empty value removes a setting.
void ProjSetSetting(int number, const char* value);
const char* ProjGetSetting(int number);  // null when absent
// 1 with the value when the setting is present and a whole number that fits
// 32 bits; else 0 and the value untouched.
int ProjGetSettingNumber(int number, int32_t* value);
// Reads "N=V" as the host's option gives it; 0 when it is not of that form
// (N a positive whole number).
int ProjSetSettingFromText(const char* text);
