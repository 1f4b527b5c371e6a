// Raw statement texts: command statements and directive lines are not
// tokenised but read whole up to their terminator, with quoted texts and
// comments kept intact, and stored for their handlers.
#pragma once

#include <cstdint>

#include "qkutl.h"

struct InterpContext;

inline constexpr uint32_t kTextBufferStep = 512;  // the first size; each growth doubles it
inline constexpr uint32_t kTextBufferMargin = 50;  // grown once the text passes capacity - 50

// The next character from the cursor, or from the context's input file when
// the cursor is null; a tab reads as a blank, a carriage return is skipped.
int ReadSourceChar(InterpContext* context, const char** cursor);

// Grows the buffer (doubling it): 1 with the buffer, capacity and limit
// updated; 0 after 20046 with the old buffer kept.
int GrowTextBuffer(InterpContext* context, char** buffer, uint32_t* capacity, uint32_t* limit, int* ok);

// Reads up to the terminator (";" or a line end) into the caller's buffer,
// which it makes or grows, and NUL-terminates it. With keepTerminator 0 a ";"
// is dropped and a line end given back to the input; with 1 either stays in
// the text. done becomes 1 at the end of the input, which is never read past.
// 1 when the text was read; 0 after 75, 20046, 152 or 153.
int ReadStatementText(InterpContext* context, int terminator, int keepTerminator, char** buffer, uint32_t* capacity,
                      const char** cursor, int* done);

// Owns a text the reader made: the buffer, capacity and done flag to pass it.
struct ReadText {
  char* text = nullptr;
  uint32_t capacity = 0;
  int done = 0;
  ReadText() = default;
  ReadText(const ReadText&) = delete;
  ReadText& operator=(const ReadText&) = delete;
  ~ReadText() { UtlFree(text); }
};

// Skips leading blanks and line feeds and ends the first word at the next
// blank, written over with a NUL: the word, or the NUL of an empty text.
char* CutFirstWord(char* text);
