#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/context.h"
#include "engine/lexer.h"
#include "engine/statement_text.h"
#include "engine/token.h"
#include "engine_support.h"
#include "support/message_capture.h"

namespace {

// One read of a text by ReadStatementText into a buffer the reader makes.
struct Reading {
  int result = 0;
  // Set when the read met the end of the input, which by itself is no failure: "a b" without its
  // terminator gives result 1 and done 1.
  int done = 0;
  std::string text;
  std::string rest;  // the input left after the read
  uint32_t capacity = 0;
  int line = 0;
};

Reading Read(const std::string& input, int terminator, int keep = 0) {
  CurrentPosition position(1, 0);
  InterpContext& context = position.Context();
  context.lineNumbers = 1;
  const char* cursor = input.c_str();
  // Null with capacity 0 makes the reader allocate; the buffer is then the caller's to free.
  char* buffer = nullptr;
  Reading reading;
  reading.result = ReadStatementText(&context, terminator, keep, &buffer, &reading.capacity, &cursor, &reading.done);
  reading.text = buffer ? buffer : "(null)";
  reading.rest = cursor;
  reading.line = context.line;
  EXPECT_EQ(context.lineNumbers, 1);
  UtlFree(buffer);
  return reading;
}

struct ReadCase {
  std::string input;
  int terminator;
  int keep;
  int result, done;
  std::string text, rest;
  int line;
};

TEST(ReadStatementText, Cases) {
  // Terminators inside quotes and comments do not count. A ';' is consumed even when not kept, but
  // a newline that is not kept stays in the input and is not yet counted in the line. A tab turns
  // into a space and the carriage return before a newline is dropped. Byte 26 ends the input and
  // stays unread, while 0xFF is an ordinary character.
  const ReadCase cases[] = {
      {"a \";\" b; c", ';', 0, 1, 0, "a \";\" b", " c", 1},
      {"a /* ; */ b;", ';', 0, 1, 0, "a /* ; */ b", "", 1},
      {"a /* x **/ b; c", ';', 0, 1, 0, "a /* x **/ b", " c", 1},
      {"a // ; x\nb;", ';', 0, 1, 0, "a // ; x\nb", "", 2},
      {"a \"x\\\";\" b;", ';', 0, 1, 0, "a \"x\\\";\" b", "", 1},
      {"a\n\"b\nc\";", ';', 0, 1, 0, "a\n\"b\nc\"", "", 3},
      {"p q;r", ';', 1, 1, 0, "p q;", "r", 1},
      {"on\nLONG", '\n', 0, 1, 0, "on", "\nLONG", 1},
      {"on\nLONG", '\n', 1, 1, 0, "on\n", "LONG", 2},
      {"on // c\nx", '\n', 0, 1, 0, "on // c", "\nx", 1},
      {"\ton\r\nx", '\n', 0, 1, 0, " on", "\nx", 1},
      // The end of the text ends the statement and is never read past.
      {"a b", ';', 0, 1, 1, "a b", "", 1},
      {"a // c", ';', 0, 1, 1, "a // c", "", 1},
      {"a /", ';', 0, 1, 1, "a /", "", 1},
      {"a /;b", ';', 0, 1, 0, "a /", "b", 1},
      {"a \x1A; b", ';', 0, 1, 1, "a ", "\x1A; b", 1},
      {"x \xFF y;", ';', 0, 1, 0, "x \xFF y", "", 1},
  };
  for (const ReadCase& c : cases) {
    MessageCapture messages;
    Reading r = Read(c.input, c.terminator, c.keep);
    EXPECT_EQ(r.result, c.result) << c.input;
    EXPECT_EQ(r.done, c.done) << c.input;
    EXPECT_EQ(r.text, c.text) << c.input;
    EXPECT_EQ(r.rest, c.rest) << c.input;
    EXPECT_EQ(r.line, c.line) << c.input;
    EXPECT_EQ(messages.Count(), 0u) << c.input;
  }
}

TEST(ReadStatementText, UnclosedStringsAndComments) {
  struct Row {
    const char* input;
    int message;
    int line;
  } rows[] = {{"\"abc", 153, 1}, {"\"ab\\", 153, 1}, {"x\n/* abc\n", 152, 3}};
  for (const Row& row : rows) {
    MessageCapture messages;
    Reading r = Read(row.input, ';');
    EXPECT_EQ(r.result, 0) << row.input;
    EXPECT_EQ(r.done, 1) << row.input;
    EXPECT_EQ(r.rest, "") << row.input;
    ASSERT_EQ(messages.Count(), 1u) << row.input;
    EXPECT_EQ(messages.Last().number, row.message) << row.input;
    EXPECT_EQ(messages.Last().line, row.line) << row.input;
    EXPECT_EQ(messages.Last().column, -1) << row.input;
  }
}

// Grown once the text passes capacity - 50, doubling: a long text is copied
// a few times, not once per 512 bytes.
TEST(ReadStatementText, BufferDoublesAsItGrows) {
  // The terminator counts as well: 461 letters and ';' make 462, which is not past 512 - 50, while
  // one letter more makes 463 and doubles the buffer. The next limit is 1024 - 50 = 974, just met
  // by 973 letters.
  struct Row {
    size_t length;
    uint32_t capacity;
  } rows[] = {{461, 512}, {462, 1024}, {463, 1024}, {973, 1024}, {974, 2048}, {70000, 131072}, {4000000, 4194304}};
  for (const Row& row : rows) {
    Reading r = Read(std::string(row.length, 'a') + ";", ';');
    EXPECT_EQ(r.text.size(), row.length);
    EXPECT_EQ(r.capacity, row.capacity) << row.length;
  }
}

TEST(ReadStatementText, KeepsAGivenBuffer) {
  CurrentPosition position(1, 0);
  InterpContext& context = position.Context();
  const char* cursor = "abc;";
  uint32_t capacity = 100;
  char* buffer = static_cast<char*>(UtlAlloc(capacity));
  char* given = buffer;
  int done = 0;
  EXPECT_EQ(ReadStatementText(&context, ';', 0, &buffer, &capacity, &cursor, &done), 1);
  EXPECT_EQ(buffer, given);
  EXPECT_EQ(capacity, 100u);
  EXPECT_STREQ(buffer, "abc");
  UtlFree(buffer);
}

TEST(ReadStatementText, Failures) {
  CurrentPosition position(4, 0);
  InterpContext& context = position.Context();
  char* buffer = nullptr;
  uint32_t capacity = 0;
  int done = 0;
  {
    MessageCapture messages;
    // Neither a text nor an input file is given. Buffer and capacity must stay empty here, as the
    // block below counts allocations from the first.
    const char* none = nullptr;
    EXPECT_EQ(ReadStatementText(&context, ';', 0, &buffer, &capacity, &none, &done), 0);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 75);
    EXPECT_EQ(messages.Last().line, -1);
  }
  {
    MessageCapture messages;
    const std::string input = std::string(600, 'a') + ";";
    const char* cursor = input.c_str();
    done = 0;
    UtlFailAllocationAt(2);  // the first growth succeeds, the second fails
    EXPECT_EQ(ReadStatementText(&context, ';', 0, &buffer, &capacity, &cursor, &done), 0);
    UtlFailAllocationAt(0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(capacity, 512u);
    // The 463 letters read before the failure, the first count past 512 - 50, stay readable in the
    // old buffer, which the caller still has to free.
    EXPECT_EQ(std::string(buffer), std::string(463, 'a'));
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Last().number, 20046);
    EXPECT_EQ(messages.Last().line, 4);
    EXPECT_EQ(messages.Last().column, -1);
  }
  UtlFree(buffer);
}

TEST(ReadStatementText, ReadsTheInputFile) {
  CurrentPosition position(1, 0);
  InterpContext& context = position.Context();
  char input[] = "Print \"a;b\";\x1A";
  // The size leaves out the literal's closing zero, so byte 26 is the last in the file. A null
  // cursor sends the reader to the file.
  context.inputFile = fmemopen(input, sizeof input - 1, "r");
  const char* cursor = nullptr;
  char* buffer = nullptr;
  uint32_t capacity = 0;
  int done = 0;
  EXPECT_EQ(ReadStatementText(&context, ';', 0, &buffer, &capacity, &cursor, &done), 1);
  EXPECT_STREQ(buffer, "Print \"a;b\"");
  EXPECT_EQ(ReadStatementText(&context, ';', 0, &buffer, &capacity, &cursor, &done), 1);
  EXPECT_EQ(done, 1);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(std::fgetc(context.inputFile), 26);  // the end stays in the stream
  std::fclose(context.inputFile);
  UtlFree(buffer);
}

TEST(ReadStatementText, DirectiveTextThenTheLexer) {
  CurrentPosition position(1, 0);
  InterpContext& context = position.Context();
  context.inputText = "#CaseSen on\nLONG x;";
  ASSERT_EQ(NextToken(&context), 1);
  EXPECT_EQ(context.token.kind, kTokDirective);
  char* buffer = nullptr;
  uint32_t capacity = 0;
  int done = 0;
  // The reader moves the context's own inputText, so the lexer goes on where the text stopped. The
  // newline is left for the lexer to count: the line is still 1 here and 2 at LONG.
  EXPECT_EQ(ReadStatementText(&context, '\n', 0, &buffer, &capacity, &context.inputText, &done), 1);
  EXPECT_STREQ(buffer, "on");
  EXPECT_EQ(context.line, 1);
  ASSERT_EQ(NextToken(&context), 1);
  EXPECT_EQ(context.token.kind, kTokScalarType);
  EXPECT_EQ(context.line, 2);
  EXPECT_EQ(context.tokenColumn, 1);
  FreeTokenValue(&context.token);
  UtlFree(buffer);
}

TEST(CutFirstWord, EndsTheWordInPlace) {
  struct Row {
    const char* text;
    const char* word;
  } rows[] = {{" \n on off", "on"}, {"ON", "ON"}, {"", ""}, {" \n ", ""}, {"a\tb c", "a\tb"}};
  for (const Row& row : rows) {
    // A writable copy, since the word is ended in place. Leading spaces and newlines are skipped,
    // a space ends the word, and a tab is part of it. The result points into this text, so there
    // is nothing to free.
    std::string text = row.text;
    char* word = CutFirstWord(text.data());
    EXPECT_STREQ(word, row.word) << row.text;
    EXPECT_GE(word, text.data());
  }
}

}  // namespace
