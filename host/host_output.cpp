#include "host_output.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

std::string g_file = "quva";
const char* (*g_sourceFile)() = nullptr;
// A Ctrl-C came, and whether a user-break message was reported since.
volatile std::sig_atomic_t g_interrupted = 0;
bool g_breakReported = false;

// Message texts may span lines; the report is one line. A run of blanks
// and line ends becomes one blank; blanks alone stay as the text has them.
std::string OneLine(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_not_of(" \n\r\t", i);
    if (end == i) {
      out += text[i++];
      continue;
    }
    if (end == std::string_view::npos) break;  // nothing follows
    std::string_view run = text.substr(i, end - i);
    if (!out.empty()) out += run.find_first_of("\n\r\t") == std::string_view::npos ? std::string(run) : " ";
    i = end;
  }
  return out;
}

void HostSink(const UtlMessage& message, void*) {
  if (message.number == kUserBreakMessage) g_breakReported = true;
  const char* source = g_sourceFile ? g_sourceFile() : nullptr;
  std::string line = FormatMessageLine(source && *source ? std::string_view(source) : g_file, message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void Progress(const char* caption, bool show) {
  if (show && caption && *caption)
    std::fprintf(stderr, "\r\033[K%s", caption);
  else
    std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

void OnInterrupt(int) {
  if (UtlUserBreakPending()) {
    // Nothing took the first break: the program is stuck, so end it.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return;
  }
  g_interrupted = 1;
  UtlRequestUserBreak();
}

}  // namespace

std::string FormatMessageLine(std::string_view file, const UtlMessage& message) {
  std::string out(file);
  if (message.line > 0) {
    out += ':' + std::to_string(message.line);
    if (message.column >= 0) out += ':' + std::to_string(message.column);
  }
  out += message.severity == UtlSeverity::Error ? ": error " : ": warning ";
  out += std::to_string(message.number);
  out += ": ";
  out += OneLine(message.text);
  return out;
}

void SetReportFile(std::string file) { g_file = std::move(file); }

void SetSourceFileProvider(const char* (*provider)()) { g_sourceFile = provider; }

void InstallHostSink() { UtlSetMessageSink(HostSink, nullptr); }

void InstallProgress() {
  if (isatty(STDERR_FILENO)) UtlSetProgressHook(Progress);
}

bool TakeInterrupt(bool* reported) {
  // A break nobody took yet counts as taken here.
  bool pending = UtlPollUserBreak();
  bool interrupted = g_interrupted != 0 || pending;
  *reported = g_breakReported;
  g_interrupted = 0;
  g_breakReported = false;
  return interrupted;
}

// BEL on a terminal; a redirected standard error gets nothing.
void InstallBeep() {
  if (isatty(STDERR_FILENO)) UtlSetBeepSink([] { (void)!write(STDERR_FILENO, "\a", 1); });
}

void InstallBreakHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}
