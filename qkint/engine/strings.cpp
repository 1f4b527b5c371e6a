/*
 * Compares names, copies and cuts texts, and searches word lists. One flag, g_exactNames, decides
 * whether NameCompare and NameCompareN fold ASCII case, and FindKeyword follows it through
 * NameCompare. SetExactNameCompares changes the flag and passes the choice on to the data system
 * and the command library. Cuts that must keep UTF-8 characters whole go through CutLength.
 */
#include "engine/strings.h"

#include <cstring>

#include "engine/call_sites.h"
#include "qkcmd.h"
#include "qkdsys.h"
#include "qkutl.h"

namespace {

inline unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }

template <bool kFold>
int CompareBytes(const char* first, const char* second, size_t n) {
  auto a = reinterpret_cast<const unsigned char*>(first);
  auto b = reinterpret_cast<const unsigned char*>(second);
  for (size_t i = 0; i < n; ++i) {
    // Folding comes before the ordering too, so '_' (95) sorts before 'B' (folded to 98) here but
    // after it (66) in the exact compare.
    unsigned char x = kFold ? Fold(a[i]) : a[i];
    unsigned char y = kFold ? Fold(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
    // Both bytes are equal here, so a zero means both texts ended together; a shorter text has
    // already differed at its NUL.
    if (x == 0) return 0;
  }
  return 0;
}

// A limit no text reaches, so the whole compares end at a difference or at the NUL.
constexpr size_t kWhole = static_cast<size_t>(-1);

bool g_exactNames = false;

}  // namespace

int FoldedNameCompare(const char* first, const char* second) { return CompareBytes<true>(first, second, kWhole); }
int FoldedNameCompareN(const char* first, const char* second, size_t n) { return CompareBytes<true>(first, second, n); }
int ExactNameCompare(const char* first, const char* second) { return CompareBytes<false>(first, second, kWhole); }
int ExactNameCompareN(const char* first, const char* second, size_t n) { return CompareBytes<false>(first, second, n); }

int NameCompare(const char* first, const char* second) {
  return g_exactNames ? ExactNameCompare(first, second) : FoldedNameCompare(first, second);
}

int NameCompareN(const char* first, const char* second, size_t n) {
  return g_exactNames ? ExactNameCompareN(first, second, n) : FoldedNameCompareN(first, second, n);
}

// The data system's look-ups of sheet and column names, and the command
// library's of command names, follow the same switch.
void SetExactNameCompares(bool exact) {
  // Calls resolved by name may choose otherwise now.
  if (exact != g_exactNames) ResolutionsChanged();
  g_exactNames = exact;
  DsSetNameCompare(exact ? ExactNameCompare : nullptr);
  CmdSetNameCompare(exact ? ExactNameCompare : nullptr);
}
bool NameComparesAreExact() { return g_exactNames; }

char* DupString(const char* text) {
  size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(length + 1)));
  if (!copy) {
    UtlReportMessage(45504, "");
    return nullptr;
  }
  std::memcpy(copy, text, length + 1);
  return copy;
}

// The view need not end in a NUL, so one is added; the copy comes from UtlAlloc and belongs to the
// caller.
char* CopyText(std::string_view text) {
  auto* copy = static_cast<char*>(UtlAlloc(static_cast<uint32_t>(text.size() + 1)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void CopyStringBounded(size_t n, char* destination, const char* source) {
  size_t length = std::strlen(source);
  if (length < n) {
    std::memcpy(destination, source, length + 1);
    return;
  }
  std::memcpy(destination, source, n - 1);
  destination[n - 1] = '\0';
}

// Looks at the first byte left out: for the bytes 61 C3 A9 and n = 2, text[2] is a continuation
// byte, so n drops to 1 and the two-byte character is left out whole.
size_t CutLength(std::string_view text, size_t n) {
  if (text.size() <= n) return text.size();
  // Back off over continuation bytes so the cut keeps whole characters.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

void CopyToTextCell(char* cell, const char* text) {
  size_t length = CutLength(text, kTextCellSize - 1);
  std::memcpy(cell, text, length);
  // Clears the rest of the cell so that no bytes of an earlier, longer text remain; "abc" is
  // followed by 29 NULs.
  std::memset(cell + length, 0, kTextCellSize - length);
}

void AppendStringBounded(size_t n, char* string, const char* text) {
  // Lengths are added in full width: a 16-bit sum would wrap for long texts
  // and let them run past the buffer.
  size_t have = std::strlen(string);
  size_t add = std::strlen(text);
  if (have + add < n) {
    std::memcpy(string + have, text, add + 1);
    return;
  }
  // With n = 8, 5 bytes held and 4 to add, 2 are copied and the NUL goes to index 7. The string
  // must already be shorter than n.
  std::memcpy(string + have, text, n - have - 1);
  string[n - 1] = '\0';
}

std::string CutToCharacter(std::string_view text, size_t n) { return std::string(text.substr(0, CutLength(text, n))); }

int FindKeyword(const char* word, KeywordList list) {
  for (int i = 0; list[i] && list[i][0]; ++i)
    if (NameCompare(list[i], word) == 0) return i;
  return -1;
}

void OutputText(const char* text) { UtlWriteOutputText(text, nullptr); }
