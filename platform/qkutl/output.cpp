#include <cstdio>

#include "qkutl.h"

namespace {

void StdoutWriter(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

UtlTextWriter g_writer = StdoutWriter;
CQkObject* g_target = nullptr;

class FileSink : public CQkOutputSink {
 public:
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
  if (target) target->AddReference();
  CQkObject* old = std::exchange(g_target, target);
  if (old) old->ReleaseReference();
}

void UtlWriteOutputText(std::string_view text, CQkObject* target) {
  if (!target) target = g_target;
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
