// The small text built-ins of the system family: LENGTH and STRLEN, SUBSTR
// and STRINDEX. Texts count bytes; positions count from 1.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "builtins/system.h"
#include "engine/arguments.h"
#include "engine/context.h"
#include "engine/opcode_handlers.h"
#include "qkutl.h"

namespace {

constexpr int kEndBeforeStart = 554;
constexpr int kNoMemory = 45504;

// The view points into the argument's own text, so it must be used before the arguments are
// removed.
std::string_view TextOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }

int16_t PushLength(uint32_t n) {
  size_t length = TextOf(GetSTRINGArg(n)).size();
  return PopArgsPushLONGResult(1, static_cast<int32_t>(length)) ? 1 : -1;
}

// The arguments are read and removed before the part is made.
int16_t Substring(uint32_t arguments, const std::string& text, int32_t start, int32_t end) {
  PopArgs(arguments);
  char* part = nullptr;
  if (int code = CopySubstring(text.c_str(), start, end, &part)) {
    UtlReportMessage(code, "", GetCurrentLine(), kUtlNoPosition);
    return -1;
  }
  // The part belongs to this function and is freed whether or not the push succeeds.
  int pushed = PushSTRINGResult(part);
  UtlFree(part);
  return pushed ? 1 : -1;
}

std::string TextArg(uint32_t n) { return std::string(TextOf(GetSTRINGArg(n))); }

}  // namespace

int CopySubstring(const char* text, int32_t start, int32_t end, char** part) {
  *part = nullptr;
  // A start before the text reads from its first character.
  if (start < 0) start = 0;
  // An end of 0 stands for the text's end and is exempt from the order test.
  if (end != 0 && end < start) return kEndBeforeStart;
  const int64_t length = static_cast<int64_t>(TextOf(text).size());
  // From "abcdef", start 2 and end 4 give offset 1, last 4 and the three bytes "bcd". A start past
  // the text puts offset at its length, so the part is empty and count cannot go below zero.
  int64_t offset = start == 0 ? 0 : start <= length ? start - 1 : length;
  int64_t last = end == 0 || end > length ? length : end;
  size_t count = static_cast<size_t>(last - offset);
  auto* copy = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(count + 1)));
  if (!copy) return kNoMemory;
  if (count) std::memcpy(copy, text + offset, count);
  copy[count] = '\0';
  *part = copy;
  return 0;
}

int16_t fn_LENGTHs() { return PushLength(1); }
int16_t fn_STRLENs() { return PushLength(1); }

int16_t fn_SUBSTRsll() { return Substring(3, TextArg(3), GetLONGArg(2), GetLONGArg(1)); }
int16_t fn_SUBSTRsl() { return Substring(2, TextArg(2), GetLONGArg(1), 0); }

// Argument 2 is the part sought, argument 1 the text searched: "cd" in "abcd" gives 3, no match
// gives 0, and an empty part gives 1. Both views are finished with before the arguments go.
int16_t fn_STRINDEXss() {
  std::string_view part = TextOf(GetSTRINGArg(2));
  std::string_view text = TextOf(GetSTRINGArg(1));
  size_t at = text.find(part);
  return PopArgsPushLONGResult(2, at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1)) ? 1 : -1;
}
