// Captures reported messages for the length of a test and resets the stop
// state around it.
#pragma once

#include <string>
#include <vector>

#include "qkutl.h"

// Takes over the process-wide message sink while it lives, so messages land in messages_ instead
// of the previous sink, which the destructor puts back. The sink holds this object's address,
// hence no copying, and nested captures must end in reverse order.
class MessageCapture {
 public:
  MessageCapture() {
    UtlResetRunStop();
    previous_ = UtlSetMessageSink(&MessageCapture::Sink, this);
  }
  ~MessageCapture() {
    UtlSetMessageSink(previous_.sink, previous_.data);
    UtlResetRunStop();
  }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const std::vector<UtlMessage>& Messages() const { return messages_; }
  size_t Count() const { return messages_.size(); }
  // Needs at least one message: check Count() first.
  const UtlMessage& Last() const { return messages_.back(); }
  void Clear() { messages_.clear(); }

 private:
  static void Sink(const UtlMessage& message, void* data) {
    static_cast<MessageCapture*>(data)->messages_.push_back(message);
  }
  UtlSinkBinding previous_;
  std::vector<UtlMessage> messages_;
};
