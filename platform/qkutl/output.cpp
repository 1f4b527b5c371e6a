/*
 * Carries text to an output sink, or to a plain writer function when no sink takes it.
 * UtlWriteOutputText makes the choice, and UtlPrintf formats its text and hands it there. The
 * redirect target goes before the ordinary target, and each global holds one reference to its
 * object while set.
 */
#include <cstdarg>
#include <cstdio>
#include <string>
#include <utility>

#include "qkutl.h"

namespace {

void StdoutWriter(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

UtlTextWriter g_writer = StdoutWriter;
CQkObject* g_target = nullptr;
CQkObject* g_redirect = nullptr;
std::string g_redirectName;
bool g_redirectTrace = false;

class FileSink : public CQkOutputSink {
 public:
  // The sink owns the open file from here on and closes it when deleted.
  explicit FileSink(std::FILE* file) : file_(file) {}
  ~FileSink() override { std::fclose(file_); }
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), file_); }

 private:
  std::FILE* file_;
};

}  // namespace

CQkOutputSink* UtlNewFileSink(const std::string& path, bool append) {
  std::FILE* file = std::fopen(path.c_str(), append ? "ab" : "wb");
  if (!file) return nullptr;
  return new FileSink(file);
}

CQkObject* UtlGetOutputTarget() { return g_target; }

void UtlSetOutputTarget(CQkObject* target) {
  if (target == g_target) return;
  // The new reference is taken and the global switched before the old object is released, so a
  // destructor that writes text meets the new target.
  if (target) target->AddReference();
  CQkObject* old = std::exchange(g_target, target);
  if (old) old->ReleaseReference();
}

void UtlWriteOutputText(std::string_view text, CQkObject* target) {
  if (!target) target = g_redirect ? g_redirect : g_target;
  // A null target, or an object that is no sink, fails the cast and goes to the writer.
  if (auto* sink = dynamic_cast<CQkOutputSink*>(target)) {
    sink->Write(text);
  } else {
    g_writer(text);
  }
}

UtlTextWriter UtlSetDefaultWriter(UtlTextWriter writer) {
  return std::exchange(g_writer, writer ? writer : StdoutWriter);
}

void UtlFlushOutput() { std::fflush(stdout); }

CQkObject* UtlGetRedirectTarget() { return g_redirect; }

void UtlSetRedirectTarget(CQkObject* target) {
  if (target == g_redirect) return;
  if (target) target->AddReference();
  CQkObject* old = std::exchange(g_redirect, target);
  if (old) old->ReleaseReference();
}

void UtlSetRedirectFileName(const char* name) { g_redirectName = name ? name : ""; }

// The pointer holds only until the name is next set.
const char* UtlGetRedirectFileName() { return g_redirectName.c_str(); }

void UtlSetRedirectTrace(int on) { g_redirectTrace = on != 0; }

int UtlGetRedirectTrace() { return g_redirectTrace ? 1 : 0; }

int UtlPrintf(const char* format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  va_list again;
  // Measuring uses up the first argument list, so the second pass needs its own copy.
  va_copy(again, args);
  int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (size <= 0) {
    va_end(again);
    return 0;
  }
  // One byte more for the terminator that vsnprintf writes; the resize drops it again.
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<size_t>(size));
  UtlWriteOutputText(text);
  return size;
}
