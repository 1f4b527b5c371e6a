// Output files and the current document: what script runs write to besides
// the script window.
#include <utility>

#include "qkcmd.h"
#include "qkframe.h"

namespace {

CQkDocument* g_document = nullptr;

}  // namespace

CQkOutputFile::~CQkOutputFile() { FinishOutput(); }

void CQkOutputFile::Write(std::string_view text) {
  if (file_) std::fwrite(text.data(), 1, text.size(), file_);
}

void CQkOutputFile::Flush() {
  if (file_) std::fflush(file_);
}

void CQkOutputFile::FinishOutput() {
  if (std::FILE* file = std::exchange(file_, nullptr)) std::fclose(file);
}

CQkOutputFile* CmdNewOutputFile(const char* name) {
  if (!name || !*name) return nullptr;
  std::FILE* file = std::fopen(name, "wb");
  return file ? new CQkOutputFile(file) : nullptr;
}

CQkDocument::~CQkDocument() {
  if (CQkObject* output = std::exchange(historyOutput, nullptr)) output->ReleaseReference();
  if (CQkObject* objects = std::exchange(root, nullptr)) objects->ReleaseReference();
}

// The editor's active document first: history runs write to what the user sees.
CQkDocument* CmdGetCurrentDocument() {
  if (CQkDocument* active = CmdGetActiveDocument()) return active;
  return g_document;
}

void CmdSetCurrentDocument(CQkDocument* document) {
  if (document) document->AddReference();
  if (CQkDocument* old = std::exchange(g_document, document)) old->ReleaseReference();
}

void CmdReadyHistoryOutput(CQkObject**) {}
