/*
 * Turns message numbers into text and severity, delivers them to the installed sink and tracks
 * whether the run must stop. Reports, exceptions and formatted text all end in the four-argument
 * UtlReportMessage, which counts errors before the sink sees them. The stop count and run state
 * are mirrored as bits in one atomic word, beside the user break, so code that changes them must
 * update both.
 */
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <iterator>
#include <new>
#include <string>

#include "qkutl.h"

namespace {

struct CatalogueEntry {
  int number;
  UtlSeverity severity;
  const char* text;
};

constexpr UtlSeverity E = UtlSeverity::Error;
constexpr UtlSeverity W = UtlSeverity::Warning;

constexpr CatalogueEntry kCatalogue[] = {
#define QK_MSG(number, severity, text) {number, severity, text},
#include "message_table.inc"
#undef QK_MSG
};

constexpr bool CatalogueSorted() {
  // Greater or equal also rejects repeats, so each number has one entry and the binary search in
  // FindEntry can rely on the order.
  for (size_t i = 1; i < std::size(kCatalogue); ++i)
    if (kCatalogue[i - 1].number >= kCatalogue[i].number) return false;
  return true;
}
static_assert(CatalogueSorted(), "message_table.inc must be sorted and without repeats");

const CatalogueEntry* FindEntry(int number) {
  auto it = std::lower_bound(std::begin(kCatalogue), std::end(kCatalogue), number,
                             [](const CatalogueEntry& e, int n) { return e.number < n; });
  // The search stops at the first number not below the wanted one, which for a gap in the table is
  // a different message.
  if (it == std::end(kCatalogue) || it->number != number) return nullptr;
  return it;
}

std::string_view TrimLeft(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t')) ++i;
  return text.substr(i);
}

void DefaultSink(const UtlMessage& message, void*) {
  std::fprintf(stderr, "%s %d: %s\n", message.severity == UtlSeverity::Error ? "error" : "warning",
               message.number, message.text.c_str());
}

UtlSinkBinding g_sink{DefaultSink, nullptr};
UtlPositionProvider g_lineProvider = nullptr;
UtlPositionProvider g_columnProvider = nullptr;

int g_stopCount = 0;
int16_t g_runState = 0;
// The stop state and the user break in one word, so that a loop tests one
// load per step. The break bit is the break itself: the signal handler sets
// it and the poll takes it.
std::atomic<uint32_t> g_attention{0};

// Atomic or and and change just the given bits, so a break set by a signal handler at the same
// moment is not lost.
void SetAttention(uint32_t bit, bool on) {
  if (on)
    g_attention.fetch_or(bit, std::memory_order_relaxed);
  else
    g_attention.fetch_and(~bit, std::memory_order_relaxed);
}

}  // namespace

bool UtlHasMessageText(int number) { return FindEntry(number) != nullptr; }

UtlSeverity UtlMessageSeverity(int number, std::string_view text) {
  // This number shows the caller's own formatted text; its prefix decides.
  if (number == 346) return TrimLeft(text).starts_with("WARNING: ") ? W : E;
  if (const CatalogueEntry* entry = FindEntry(number)) return entry->severity;
  // Numbers outside the catalogue go by range: 10000 to 19999 are warnings, so 20000 is an error.
  return number >= 10000 && number <= 19999 ? W : E;
}

std::string UtlFormatMessage(int number, std::string_view text) {
  const CatalogueEntry* entry = FindEntry(number);
  std::string out;
  if (!entry) {
    // An uncatalogued -5 with the text "x" reads "Data system error -5: x".
    out = number < 0 ? "Data system error " + std::to_string(number) : "Message " + std::to_string(number);
    if (!text.empty()) out.append(": ").append(text);
    return out;
  }
  // The argument is data: it is put in once and never read as a format.
  std::string_view tmpl = entry->text;
  size_t at = tmpl.find("%s");
  if (at == std::string_view::npos) {
    out.assign(tmpl);
    if (!text.empty()) out.append(": ").append(text);
  } else {
    // Only the first %s is replaced: "Cannot open %s" with "a%s" gives "Cannot open a%s".
    out.assign(tmpl.substr(0, at)).append(text).append(tmpl.substr(at + 2));
  }
  return out;
}

// A null sink restores the default one, which writes to stderr. The returned pair holds both sink
// and data, so a caller can put the former binding back.
UtlSinkBinding UtlSetMessageSink(UtlMessageSink sink, void* data) {
  UtlSinkBinding previous = g_sink;
  g_sink = sink ? UtlSinkBinding{sink, data} : UtlSinkBinding{DefaultSink, nullptr};
  return previous;
}

UtlPositionProvider UtlSetLineProvider(UtlPositionProvider provider) {
  return std::exchange(g_lineProvider, provider);
}

UtlPositionProvider UtlSetColumnProvider(UtlPositionProvider provider) {
  return std::exchange(g_columnProvider, provider);
}

void UtlReportMessage(int number, std::string_view text, int line, int column) {
  UtlMessage message;
  message.number = number;
  message.severity = UtlMessageSeverity(number, text);
  message.argument.assign(text);
  message.text = UtlFormatMessage(number, text);
  message.line = line;
  message.column = column;
  if (message.severity == UtlSeverity::Error) {
    // Counted before delivery, so a sink that asks UtlIsRunStopped already gets true.
    ++g_stopCount;
    SetAttention(kUtlAttentionStop, true);
  }
  UtlFlushOutput();  // keep script output and messages in the order they happened
  g_sink.sink(message, g_sink.data);
  if (UtlGetRedirectTrace()) {
    // The trace gets a copy only when the redirect target is an output sink; for another kind of
    // object, or none, the cast gives null.
    if (auto* trace = dynamic_cast<CQkOutputSink*>(UtlGetRedirectTarget()))
      trace->Write(std::string(message.severity == UtlSeverity::Error ? "error " : "warning ") +
                   std::to_string(number) + ": " + message.text + "\n");
  }
}

void UtlReportMessage(int number, std::string_view text) {
  int line = g_lineProvider ? g_lineProvider() : kUtlNoPosition;
  int column = g_columnProvider ? g_columnProvider() : kUtlNoPosition;
  UtlReportMessage(number, text, line, column);
}

void UtlReportMessageAt(int number, std::string_view text, int line, int column) {
  UtlReportMessage(number, text, line, column);
}

bool UtlIsRunStopped() { return g_stopCount > 0 || g_runState != 0; }

// Clears both causes of a stop but leaves the break bit, so a user break still pending survives
// the reset.
void UtlResetRunStop() {
  g_stopCount = 0;
  g_runState = 0;
  SetAttention(kUtlAttentionStop | kUtlAttentionRunState, false);
}

int UtlGetStopCount() { return g_stopCount; }
int16_t UtlGetRunState() { return g_runState; }

void UtlSetRunState(int16_t state) {
  g_runState = state;
  SetAttention(kUtlAttentionRunState, state != 0);
}

void UtlRequestUserBreak() { SetAttention(kUtlAttentionBreak, true); }

bool UtlUserBreakPending() { return (g_attention.load(std::memory_order_relaxed) & kUtlAttentionBreak) != 0; }

namespace {
int g_pollsBeforeBreak = 0;  // the test hook: polls left before they break, 0 off
}  // namespace

void UtlBreakPollsAfter(int n) { g_pollsBeforeBreak = n > 0 ? n : 0; }

bool UtlPollUserBreak() {
  // Reading and clearing in one atomic step means a break is taken once, and one that arrives just
  // afterwards stays for the next poll.
  bool broken = (g_attention.fetch_and(~kUtlAttentionBreak, std::memory_order_relaxed) & kUtlAttentionBreak) != 0;
  // After UtlBreakPollsAfter(3) two polls only count down and the third breaks. The counter then
  // rests at 1, so later polls break too until it is set to 0.
  if (g_pollsBeforeBreak > 1) --g_pollsBeforeBreak;
  else if (g_pollsBeforeBreak == 1) broken = true;
  return broken;
}

// Hands out the word itself for loops to load; reading it takes no break, which is left to
// UtlPollUserBreak.
const std::atomic<uint32_t>& UtlRunAttention() { return g_attention; }

CQkException::CQkException(int number, std::string text, int line, int column)
    : number_(number), text_(std::move(text)), line_(line), column_(column) {}

void UtlRaiseError(int number, int line, int column) { throw CQkException(number, std::string(), line, column); }

void UtlRaiseError(int number, std::string_view text, int line, int column) {
  throw CQkException(number, std::string(text), line, column);
}

void UtlShowException(const std::exception& error, int line, int column) {
  if (auto* numbered = dynamic_cast<const CQkException*>(&error)) {
    // A position given by the caller wins; the one stored in the exception fills in only where the
    // caller has none, separately for line and column.
    int l = line == kUtlNoPosition ? numbered->Line() : line;
    int c = column == kUtlNoPosition ? numbered->Column() : column;
    UtlReportMessage(numbered->Number(), numbered->Text(), l, c);
  } else if (dynamic_cast<const std::bad_alloc*>(&error)) {
    UtlReportMessage(45504, "", line, column);
  } else {
    UtlReportMessage(75, error.what(), line, column);
  }
}

void UtlReportFormatted(int line, int column, const char* format, ...) {
  // Created once and kept. The C locale fixes the decimal point as ".", whatever locale the host
  // has set, and uselocale switches the calling thread only.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
  va_list arguments;
  va_start(arguments, format);
  // The measuring pass uses up the first argument list, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(nullptr, 0, format, arguments);
  // "%d items" with 12 measures 8, and the terminator goes into the string's own ninth byte. A
  // formatting failure gives a negative length and so an empty text.
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  va_end(arguments);
  // Restored before the report, so the sink runs in the caller's locale.
  if (c) uselocale(previous);
  // Under this number the text's own "WARNING: " prefix makes it a warning; otherwise it counts as
  // an error and stops the run.
  UtlReportMessage(346, text, line, column);
}
