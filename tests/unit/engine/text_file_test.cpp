/*
 * Checks the reading of text files at three levels: TextFile, which gives bytes with the line ends
 * translated, the line reader built on it, and the splitting of a line into fields. The fixture
 * writes a case's bytes to a file in a temporary directory of its own and reads them back.
 * Failures are brought about by TextFileFailOperationAt, a setting outside the TextFile objects,
 * so it is set just before the call meant to fail.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/text_file.h"
#include "commands/text_readers.h"

namespace {

namespace fs = std::filesystem;

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be an array that can be changed.
    char pattern[] = "/tmp/qkint_text_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Takes back a failure that was set but not met, so it cannot reach the next test.
    TextFileFailOperationAt(0);
    fs::remove_all(dir_);
  }
  // The file has the same name each time, so a second call replaces the first one's bytes. Binary
  // mode keeps CR and LF as given, and the temporary stream is closed at the end of its statement,
  // before the path is used.
  std::string Write(const std::string& bytes) {
    std::string path = (dir_ / "f.txt").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Every line the file gives with a buffer of size bytes.
  std::vector<std::string> Lines(const std::string& bytes, uint32_t size) {
    TextFile file;
    EXPECT_EQ(file.Open(Write(bytes).c_str()), 0);
    std::vector<std::string> lines;
    std::vector<char> buffer(size);
    uint32_t n = 0;
    while (file.ReadLine(buffer.data(), size, &n) == TextFile::kLine) {
      // The count builds the string, so a NUL inside a line does not end it.
      lines.emplace_back(buffer.data(), n);
      // A buffer of one byte has room just for the terminating zero, so reads would give empty
      // lines without ever moving on.
      if (n == 0) break;
    }
    return lines;
  }

  fs::path dir_;
};

using Strings = std::vector<std::string>;

TEST_F(TextFiles, LinesReadAsTextModeGivesThem) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t size;
    Strings lines;
  };
  // Kept apart as a string because "\x1ab" would be read as one longer escape.
  const std::string z(1, '\x1a');
  // The size includes the terminating zero, so 4 gives pieces of three bytes. CR LF counts as the
  // one byte it becomes: "abc" and the line end fit in 5.
  const Case cases[] = {
      {"CR LF is one line end", "ab\r\ncd\r\n", 16, {"ab\n", "cd\n"}},
      {"a lone CR stays", "a\rb\n\r", 16, {"a\rb\n", "\r"}},
      {"NUL is a byte", std::string("a\0b\n", 4), 16, {std::string("a\0b\n", 4)}},
      {"Ctrl-Z at the end ends the file", "ab\n" + z + z, 16, {"ab\n"}},
      {"Ctrl-Z inside is a byte", "a" + z + "b\n", 16, {"a" + z + "b\n"}},
      {"a long line comes in pieces", "abcdefgh\n", 4, {"abc", "def", "gh\n"}},
      {"CR LF fits where CR alone would", "abc\r\nd", 5, {"abc\n", "d"}},
      {"a last line without line end", "ab\ncd", 16, {"ab\n", "cd"}},
      {"an empty file", "", 16, {}},
      {"a buffer of one byte", "ab", 1, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes, c.size), c.lines) << c.name;
}

TEST_F(TextFiles, ALineEndSplitAcrossReadsIsStillOne) {
  // The reader takes 64 KB at a time: the CR ends one read, its LF begins the next.
  std::string bytes(65535, 'x');
  bytes += "\r\ny\r\n";
  EXPECT_EQ(Lines(bytes, 70000), (Strings{std::string(65535, 'x') + "\n", "y\n"}));

  TextFile file;
  ASSERT_EQ(file.Open(Write(bytes).c_str()), 0);
  std::vector<char> buffer(65540);
  uint32_t n = 0;
  // The count is of translated bytes: 65535 x's, one line end and the "y" make 65537, although
  // 65538 bytes of the file were read for them.
  ASSERT_EQ(file.ReadBytes(buffer.data(), 65537, &n), TextFile::kLine);
  EXPECT_EQ(n, 65537u);
  EXPECT_EQ(std::string(buffer.data() + 65534, 3), "x\ny");
  // After a rewind reading begins at the first byte again; nothing still buffered may come first.
  ASSERT_TRUE(file.Rewind());
  ASSERT_EQ(file.ReadBytes(buffer.data(), 3, &n), TextFile::kLine);
  EXPECT_EQ(std::string(buffer.data(), 3), "xxx");
}

TEST_F(TextFiles, OnlyRegularFilesOpen) {
  TextFile file;
  EXPECT_EQ(file.Open(dir_.c_str()), -24);
  std::string fifo = (dir_ / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(file.Open(fifo.c_str()), -24);  // and it does not wait for a writer
  EXPECT_EQ(file.Open((dir_ / "none").c_str()), -24);
  // None of the files opened, and closing then is no error.
  EXPECT_EQ(file.Close(), 0);
}

TEST_F(TextFiles, FailedReadsRewindsAndClosesSaySo) {
  std::string path = Write("ab\ncd\n");
  char buffer[16];
  uint32_t n = 0;
  {
    TextFile file;
    ASSERT_EQ(file.Open(path.c_str()), 0);
    // Counts from here: the first operation that follows fails.
    TextFileFailOperationAt(1);
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer, &n), TextFile::kError);
    // A failed read must not look like the end of the file.
    EXPECT_FALSE(file.AtEnd());
    // One failure was set and already used, yet this read fails too: the error stays until a
    // rewind succeeds, as the next lines show.
    EXPECT_EQ(file.ReadBytes(buffer, 2, &n), TextFile::kError);
    TextFileFailOperationAt(1);
    EXPECT_FALSE(file.Rewind());
    ASSERT_TRUE(file.Rewind());
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer, &n), TextFile::kLine);
    TextFileFailOperationAt(1);
    EXPECT_EQ(file.Close(), -1);
  }
  // Through the line reader: a read error is 208.
  TextFile file;
  ASSERT_EQ(file.Open(path.c_str()), 0);
  TextLineReader reader;
  reader.file = &file;
  reader.buffer = buffer;
  reader.size = sizeof buffer;
  TextFileFailOperationAt(1);
  // The result is 1 for a read error and for a plain end of file; the status tells them apart, 208
  // here and 0 at an end.
  EXPECT_EQ(ReadTextLine(reader, false), 1);
  EXPECT_EQ(reader.status, 208);
}

TEST_F(TextFiles, LineReadsPassOverEmptyLinesAndRefuseLongOnes) {
  TextFile file;
  ASSERT_EQ(file.Open(Write("\n\na b\n\n   \n7").c_str()), 0);
  char buffer[8];
  TextLineReader reader;
  reader.file = &file;
  reader.buffer = buffer;
  reader.size = sizeof buffer;
  // Null asks for the default delimiters, which include the blank, the comma and the tab.
  reader.delimiters = MakeDelimiterSet(nullptr);
  ASSERT_EQ(ReadTextLine(reader, true), 0);
  EXPECT_EQ(std::string(buffer), "a b");
  EXPECT_EQ(reader.fields.count, 2);
  ASSERT_EQ(ReadTextLine(reader, true), 0);  // blanks are a row of no fields
  EXPECT_EQ(reader.fields.count, 0);
  // The result is 2 when the row was ended by the end of the file instead of a line end; the row
  // is still good.
  ASSERT_EQ(ReadTextLine(reader, true), 2);
  EXPECT_EQ(std::string(buffer), "7");
  EXPECT_EQ(ReadTextLine(reader, true), 1);
  // Rows are the lines given back: "a b", the blanks and "7". Lines count the three empty ones as
  // well.
  EXPECT_EQ(reader.rows, 3);
  EXPECT_EQ(reader.lines, 6);
  EXPECT_EQ(reader.status, 0);

  // Seven bytes and the line end do not fit in eight.
  ASSERT_EQ(file.Open(Write("1234567\n").c_str()), 0);
  // The eight bytes must also hold the terminating zero, and a line that is too long is refused
  // here, not given in pieces as TextFile does.
  EXPECT_EQ(SkipTextLine(reader), -1);
  EXPECT_EQ(reader.status, 208);
  FreeTextFields(&reader.fields);
}

// With merge a run of delimiters counts as one and quotes protect those inside them. Without it
// each delimiter ends a field and a quote is a plain character, so "x, y" splits at the comma and
// again at the blank, with an empty field between. In a delimiter text a backslash and t mean a
// tab, but in the line they stay two characters.
TEST(TextLines, SplitsAsTheMergeFlagSays) {
  struct Case {
    const char* line;
    const char* delimiters;
    bool merge;
    int message;
    Strings fields;
  };
  const Case cases[] = {
      {"1,,3", nullptr, true, 0, {"1", "3"}},
      {"1,,3", nullptr, false, 0, {"1", "", "3"}},
      {"1,2,", ",", false, 0, {"1", "2", ""}},
      {" \"x, y\" z", nullptr, true, 0, {"\"x, y\"", "z"}},
      {"\"x, y\"", nullptr, false, 0, {"\"x", "", "y\""}},
      {"a\"b c\"d e", nullptr, true, 0, {"a\"b c\"d", "e"}},
      {"\"open, x", nullptr, true, 59, {}},
      {"  ,\t", nullptr, true, 0, {}},
      {"1;2\\t3", ";\\t", true, 0, {"1", "2\\t3"}},
      {"1;2\t3 4", ";\\t", true, 0, {"1", "2", "3 4"}},
      {"a1b2c3d4e5f", "1234567890", true, 0, {"a", "b", "c", "d", "e", "f"}},
  };
  for (const Case& c : cases) {
    TextFields fields;
    EXPECT_EQ(SplitTextLine(c.line, MakeDelimiterSet(c.delimiters), c.merge, &fields), c.message) << c.line;
    Strings got;
    // An unclosed quote gives message 59, and the fields are not looked at then.
    if (c.message == 0)
      for (int32_t i = 0; i < fields.count; ++i) got.emplace_back(fields.Field(i));
    EXPECT_EQ(got, c.fields) << c.line;
    FreeTextFields(&fields);
  }
  // At most nine delimiters are taken.
  EXPECT_STREQ(MakeDelimiterSet("1234567890").text, "123456789");
}

}  // namespace
