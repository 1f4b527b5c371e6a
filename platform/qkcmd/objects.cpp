// The message sinks: the "Messages" pane and output objects.
#include <utility>

#include "qkcmd.h"

// ---------------------------------------------------------------- message sinks

CQkMessagesPane::CQkMessagesPane(std::string title, void* parent, int flags, int position)
    : title_(std::move(title)), parent_(parent), flags_(flags), position_(position) {}

// Splits the text at line feeds and carries an unfinished last line over to the next call through
// open_. Writing "a\nb" and then "c\n" gives the lines "a" and "bc": the "b" had no line feed, so
// open_ was set and "c" was appended to it. A closing line feed adds no empty line.
void CQkMessagesPane::Write(std::string_view text) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view part = text.substr(0, end);
    if (open_)
      lines_.back().append(part);
    else
      lines_.emplace_back(part);
    open_ = end == std::string_view::npos;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

CQkMessagesPane* CmdCreateMessagesPane(const char* title, void* parent, int flags, int position) {
  return new CQkMessagesPane(title ? title : "", parent, flags, position);
}

// The reference taken here keeps the target alive until the destructor gives it back; a null
// target is allowed and makes Write do nothing.
CQkOutputObject::CQkOutputObject(int kind, CQkObject* output) : kind_(kind), output_(output) {
  if (output_) output_->AddReference();
}

CQkOutputObject::~CQkOutputObject() {
  if (output_) output_->ReleaseReference();
}

void CQkOutputObject::Write(std::string_view text) {
  // Never back to the current target: that may be this object.
  if (output_ && output_ != this) UtlWriteOutputText(text, output_);
}

CQkOutputObject* CmdNewOutputObject(int kind, CQkObject* output) { return new CQkOutputObject(kind, output); }
