/*
 * Copies raw statement text from a context's source into a growing buffer, up to a terminator
 * character. Strings and block comments are copied whole, so a terminator inside them does not end
 * the text. ReadStatementText checks that there is a source and hands over to a StatementReader,
 * whose loop takes each character through Next and stores it through Append. The context's line
 * and column advance along the way, so that messages and later readers have the right position.
 * The buffer and its capacity belong to the caller and can be passed in again for the next text.
 */
#include "engine/statement_text.h"

#include <algorithm>
#include <cstdio>

#include "engine/context.h"
#include "engine/lexer.h"
#include "engine/source_input.h"
#include "qkutl.h"

namespace {

bool IsEndOfText(int c) { return c == EOF || c == 0 || c == kCtrlZ; }

// Dropping the carriage return makes "\r\n" one '\n', which also counts as one column.
int ReadSource(InterpContext* context, const char** cursor) {
  int c = FetchInputChar(context, cursor);
  if (c == '\r') c = FetchInputChar(context, cursor);
  return c == '\t' ? ' ' : c;
}

class StatementReader {
 public:
  StatementReader(InterpContext* context, char** buffer, uint32_t* capacity, const char** cursor)
      : context_(context), buffer_(buffer), capacity_(capacity), cursor_(cursor) {}

  int Read(int terminator, int keepTerminator, int* done) {
    int ok = 1;
    if (!*buffer_) {
      *capacity_ = 0;
      if (!GrowTextBuffer(context_, buffer_, capacity_, &limit_, &ok)) return 0;
    } else {
      // The margin leaves room for the character that Append stores before it checks the limit,
      // and for the closing NUL. A buffer no larger than the margin gets limit 0 and grows at the
      // first character.
      limit_ = *capacity_ > kTextBufferMargin ? *capacity_ - kTextBufferMargin : 0;
    }
    int16_t lineNumbers = context_->lineNumbers;
    context_->lineNumbers = 0;  // lines of raw text emit no LINE_NUMBER
    int result = ReadText(terminator, keepTerminator, done);
    (*buffer_)[length_] = '\0';
    context_->lineNumbers = lineNumbers;
    return result;
  }

 private:
  int Next() {
    ++context_->column;
    last_ = ReadSource(context_, cursor_);
    return last_;
  }

  // The last character read goes back to the input.
  void GiveBack() {
    --context_->column;
    StepBackInput(context_, cursor_, last_);
  }

  // False means that the buffer could not grow, which GrowTextBuffer has already reported.
  bool Append(int c) {
    (*buffer_)[length_++] = static_cast<char>(c);
    int ok = 1;
    return length_ <= limit_ || GrowTextBuffer(context_, buffer_, capacity_, &limit_, &ok);
  }

  // The end of the text inside a string or comment.
  int Unclosed(int message, int* done) {
    GiveBack();
    *done = 1;
    UtlReportMessage(message, "", context_->line, -1);
    return 0;
  }

  int ReadText(int terminator, int keepTerminator, int* done) {
    int c = Next();
    for (;;) {
      if (IsEndOfText(c)) {
        GiveBack();
        *done = 1;
        // Running out of text here is a success; only *done tells it from a terminator that was
        // found.
        return 1;
      }
      if (!Append(c)) return 0;
      if (c == terminator) break;
      if (c == '\n') {
        // A pushed-back line end stands for no line of the source, so it must not be counted.
        if (!LineEndWasPushedBack(context_)) bump_line_count(context_);
      } else if (c == '"') {
        for (;;) {
          c = Next();
          // The character after a backslash is stored without the quote test, so in "a\"b" the
          // middle quote does not close the string.
          if (c == '\\') {
            if (!Append(c)) return 0;
            c = Next();
          } else if (c == '"') {
            break;
          }
          if (IsEndOfText(c)) return Unclosed(153, done);
          if (!Append(c)) return 0;
          if (c == '\n') bump_line_count(context_);
        }
        if (!Append(c)) return 0;
      } else if (c == '/') {
        c = Next();
        if (c == '*') {
          if (!Append(c)) return 0;
          int previous = 0;  // the opening star closes nothing
          for (;;) {
            c = Next();
            if (IsEndOfText(c)) return Unclosed(152, done);
            if (!Append(c)) return 0;
            if (c == '\n') bump_line_count(context_);
            if (previous == '*' && c == '/') break;
            previous = c;
          }
        } else if (c == '/') {
          if (!Append(c)) return 0;
          for (;;) {
            c = Next();
            if (IsEndOfText(c)) break;
            if (!Append(c)) return 0;
            if (c == '\n') break;
          }
          // The loop's top handles the end of the text, which is no error in a line comment.
          if (IsEndOfText(c)) continue;
          // A line end that is also the terminator is left to the code after the loop, or its line
          // would be counted twice.
          if (c == terminator) break;
          bump_line_count(context_);
        } else {
          // Whatever follows the slash is read as it would be anywhere else.
          continue;
        }
      }
      c = Next();
    }
    // The terminator was read and is the last character of the text.
    if (!keepTerminator) {
      --length_;
      // The line end goes back uncounted, for the next reader to count; any other terminator stays
      // consumed.
      if (terminator == '\n') GiveBack();
    } else if (terminator == '\n') {
      bump_line_count(context_);
    }
    return 1;
  }

  InterpContext* context_;
  char** buffer_;
  uint32_t* capacity_;
  const char** cursor_;
  uint32_t limit_ = 0;
  uint32_t length_ = 0;
  int last_ = 0;
};

}  // namespace

int ReadSourceChar(InterpContext* context, const char** cursor) { return ReadSource(context, cursor); }

// An empty buffer grows by kTextBufferStep, a larger one by its own size. On failure *buffer and
// *capacity keep their values, so the caller still holds the old text.
int GrowTextBuffer(InterpContext* context, char** buffer, uint32_t* capacity, uint32_t* limit, int* ok) {
  // Doubled, so that a long text is copied a few times, not once per step.
  uint32_t step = std::max(*capacity, kTextBufferStep);
  // The comparison keeps the new size from wrapping past 32 bits.
  void* grown = *capacity <= UINT32_MAX - step ? UtlRealloc(*buffer, *capacity + step) : nullptr;
  if (!grown) {
    UtlReportMessage(20046, "", context->line, -1);
    *ok = 0;
    return 0;
  }
  *buffer = static_cast<char*>(grown);
  *capacity += step;
  *limit = *capacity - kTextBufferMargin;
  *ok = 1;
  return 1;
}

int ReadStatementText(InterpContext* context, int terminator, int keepTerminator, char** buffer, uint32_t* capacity,
                      const char** cursor, int* done) {
  if (!*cursor && !context->inputFile) {
    UtlReportMessage(75, "", -1, -1);
    *done = 1;
    return 0;
  }
  return StatementReader(context, buffer, capacity, cursor).Read(terminator, keepTerminator, done);
}

// Works in place and returns a pointer into text: "  print x" gives "print", and a text of blanks
// gives an empty word. The caller must keep the original pointer if it has to free the text.
char* CutFirstWord(char* text) {
  while (*text == ' ' || *text == '\n') ++text;
  char* end = text;
  while (*end && *end != ' ') ++end;
  *end = '\0';
  return text;
}
