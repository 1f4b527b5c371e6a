/*
 * Checks saving a sheet to a file and loading it back, including damaged files, failed saves and
 * lack of memory. Describe and DescribeAll turn sheets into strings of their exact bytes, so one
 * comparison before and after a call shows whether anything changed. The DsFile fixture gives each
 * test its own directory, where Listing also reveals leftover temporary files. Damage cases edit
 * the bytes of a saved file and usually redo its checksum, so that the load gets as far as the
 * check meant. Failing saves run in a child process, which keeps its limits away from the other
 * tests.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dsys_fixture.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary and closes at the end of the statement, so the bytes can be read
  // back at once.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The textbook bitwise CRC-32, to check the file's checksum and to rewrite
// it after a deliberate change.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  // Unsigned, because a negative char would be sign-extended and flip the upper bits of the CRC.
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

void PutLittle(std::string& bytes, size_t offset, uint64_t value, int size) {
  // Lowest byte first: 0x10000000 in 4 bytes is stored as 00 00 00 10. The string must already
  // reach to offset + size.
  for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i));
}

// The last four bytes hold the CRC of everything before them, so this must come after the other
// changes. The string needs at least 4 bytes, or the unsigned subtraction wraps.
void FixChecksum(std::string& bytes) {
  PutLittle(bytes, bytes.size() - 4, Crc32(bytes.substr(0, bytes.size() - 4)), 4);
}

// Everything a sheet holds, byte for byte, read through the interface.
std::string Describe(int32_t sheet) {
  char name[40] = "";
  EXPECT_EQ(DsSheetNameByNumber(sheet, name), 0);
  std::string out = std::string(name) + "|" + std::to_string(DsGetColumnCount(sheet));
  for (int32_t c = 1; c <= DsGetColumnCount(sheet); ++c) {
    if (!DsColumnExists(sheet, c)) {
      out += "|-";
      continue;
    }
    char type = 0;
    DsGetColumnName(sheet, c, name);
    DsGetColumnType(sheet, c, &type);
    out += std::string("|") + name + ":" + type;
    const COL* values = DsGetColumn(sheet, c);
    // A column without values is told apart from one of length 0, which is written with its type
    // and a 0.
    if (!values) {
      out += ":no values";
      continue;
    }
    out += std::string(":") + values->type + ":" + std::to_string(values->length) + ":";
    // Raw block bytes are appended, so NaN patterns, minus zero and the bytes behind a text's end
    // all count in the comparison.
    for (int32_t b = 0; b < DsGetBlockCount(values); ++b)
      out.append(static_cast<const char*>(DsLockBlockForReading(values, b)),
                 static_cast<size_t>(DsGetBlockLength(values, b)) * (type == 'S' ? kDsTextCellSize : 4));
  }
  return out;
}

std::string DescribeAll() {
  std::string out;
  for (uint16_t set : {uint16_t{1}, uint16_t{2}})
    DsForEachSheet(
        set,
        [](int32_t sheet, void* data) {
          *static_cast<std::string*>(data) += std::to_string(sheet) + "=" + Describe(sheet) + "\n";
          return 0;
        },
        &out);
  return out;
}

class DsFile : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    // A writable array, since mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/qkdsys_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // One test takes away the write permission; without it remove_all could not delete the files
    // inside.
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
    DsTest::TearDown();
  }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }
  // The directory's order is unspecified, so the result is compared only where at most one file is
  // expected.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    return names;
  }

  // A sheet of every kind of content, over several small blocks.
  int16_t RichSheet(const char* name, uint16_t dataSet) {
    int16_t sheet = NewSheet(name, dataSet);
    int f = DsAppendColumn(sheet, 'F');
    // The literal is split before the C, which would otherwise be read as another digit of the hex
    // escape.
    EXPECT_EQ(DsSetColumnName(sheet, f, "W\xC3\xA4rme \xC2\xB0" "C"), 0);
    // Includes minus zero, the smallest subnormal and a NaN with extra bits: a comparison as
    // floats would confuse or reject some of these, so only exact bits will do.
    const uint32_t bits[] = {UtlFloatBits(1.5f), 0x80000000u, kUtlMissingBits, kUtlAutoBits, kUtlDataBits,
                             UtlFloatBits(3.4e38f), 1u, 0x7FC00001u};
    COL* values = DsNewVector(100, 'F');
    for (int32_t row = 0; row < 100; ++row) PutBits(values, row, row < 8 ? bits[row] : UtlFloatBits(row * 0.25f));
    EXPECT_EQ(DsStoreColumn(sheet, f, values), 0);
    // Storing leaves the caller its own use, which is given back here.
    DsReleaseObject(&values);

    int s = DsAppendColumn(sheet, 'S');
    EXPECT_EQ(DsSetColumnName(sheet, s, "\xE5\x90\x8D\xE5\x89\x8D"), 0);
    // The third text has 31 characters and just fills a 32-byte cell with its terminator; the last
    // one is too long and gets cut.
    const char* texts[] = {"", "a", "thirty-one characters of text.!", "\xC3\xA9t\xC3\xA9",
                           "this text is longer than a cell can hold"};
    for (int32_t row = 1; row <= 40; ++row) EXPECT_EQ(DsSetCellString(sheet, s, row, texts[row % 5]), 0);

    EXPECT_EQ(DsCreateColumn(sheet, s + 2, 'S'), 0);  // a slot without a column before it
    EXPECT_EQ(DsSetColumnName(sheet, s + 2, "unfilled"), 0);
    for (char type : {'F', 'S'}) {  // columns of length 0
      int empty = DsAppendColumn(sheet, type);
      EXPECT_EQ(DsSetColumnName(sheet, empty, type == 'F' ? "empty F" : "empty S"), 0);
      COL* none = DsNewColumn(0, type);
      EXPECT_EQ(DsStoreColumn(sheet, empty, none), 0);
      DsReleaseObject(&none);
    }
    int unnamed = DsAppendColumn(sheet, 'F');
    for (int32_t row = 1; row <= 1000; ++row)
      EXPECT_EQ(DsSetCellFloat(sheet, unnamed, row, static_cast<float>(row) / 7), 0);
    return sheet;
  }

  fs::path dir_;
};

TEST_F(DsFile, SaveThenLoadGivesTheSameSheetBitForBit) {
  // Blocks of 256 bytes hold 8 texts or 64 floats, so the 1000-row column takes 16 of them.
  ASSERT_EQ(DsSetBlockBytes(8 * kDsTextCellSize), 0);
  int16_t sheet = RichSheet("\xC3\x9C" "bersicht", main_);
  const std::string path = PathOf("rich.qvd");
  ASSERT_EQ(DsSaveSheetFile(sheet, path.c_str()), 0);
  const std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), 4u);
  uint32_t stored = 0;
  // Read from the highest byte down, because the file stores the checksum lowest byte first.
  for (int i = 3; i >= 0; --i) stored = stored << 8 | static_cast<unsigned char>(bytes[bytes.size() - 4 + i]);
  EXPECT_EQ(stored, Crc32(bytes.substr(0, bytes.size() - 4)));
  EXPECT_EQ(Listing(), std::vector<std::string>{"rich.qvd"});

  // Into the second data set, where the name may repeat: a new sheet.
  int16_t loaded = -1;
  ASSERT_EQ(DsLoadSheetFile(second_, nullptr, &loaded, -1, path.c_str()), 0);
  EXPECT_GE(loaded, kDsFirstSecondSheet);
  EXPECT_EQ(Describe(loaded), Describe(sheet));
  const std::string again = PathOf("again.qvd");
  ASSERT_EQ(DsSaveSheetFile(loaded, again.c_str()), 0);
  // Saving the loaded sheet must give the same file, so the bytes may not depend on the sheet's
  // number or data set.
  EXPECT_EQ(ReadFile(again), bytes);

  // Under a name of the caller's.
  ASSERT_EQ(DsLoadSheetFile(main_, "Copy", &loaded, -1, path.c_str()), 0);
  char name[40];
  ASSERT_EQ(DsSheetNameByNumber(loaded, name), 0);
  EXPECT_STREQ(name, "Copy");
  int16_t current = 0;
  ASSERT_EQ(DsGetCurrentDataSheet(main_, &current, 1), 0);
  // The sheet just loaded becomes the current one of its data set.
  EXPECT_EQ(current, loaded);
}

TEST_F(DsFile, LoadReplacesTheSheetOfThatNameAndKeepsItsNumber) {
  int16_t sheet = RichSheet("Data", main_);
  const std::string path = PathOf("data.qvd");
  ASSERT_EQ(DsSaveSheetFile(sheet, path.c_str()), 0);
  const std::string saved = Describe(sheet);
  // Makes the sheet differ from its file, so the load has something to restore.
  ASSERT_EQ(DsDeleteColumn(sheet, 1), 0);
  COL* kept = DsGetColumn(sheet, 1);
  ++kept->useCount;  // a variable still holds a column of the old contents

  int16_t loaded = -1;
  // The name is matched without regard to case, and the sheet then takes the spelling given here.
  ASSERT_EQ(DsLoadSheetFile(main_, "DATA", &loaded, -1, path.c_str()), 0);
  EXPECT_EQ(loaded, sheet);
  std::string expected = saved;
  expected.replace(0, 4, "DATA");
  EXPECT_EQ(Describe(sheet), expected);
  // The load drops the sheet's use of the old column and leaves the variable's.
  EXPECT_EQ(kept->useCount, 1);
  DsReleaseObject(&kept);
}

TEST_F(DsFile, DisplayFormatBytesSurviveALoadAndASave) {
  int16_t sheet = NewSheet("S", second_);
  ASSERT_EQ(DsSetCellFloat(sheet, DsAppendColumn(sheet, 'F'), 2, 1.0f), 0);
  ASSERT_EQ(DsSetColumnName(sheet, 1, "c"), 0);
  const std::string path = PathOf("format.qvd");
  ASSERT_EQ(DsSaveSheetFile(sheet, path.c_str()), 0);
  std::string bytes = ReadFile(path);
  // Guards the offsets: name and type must lie here for the four bytes after them to be the
  // display format.
  ASSERT_EQ(bytes.substr(26, 2), "cF");
  bytes.replace(28, 4, std::string{8, 'R', 'F', 3});
  FixChecksum(bytes);
  WriteFile(path, bytes);

  int16_t loaded = -1;
  ASSERT_EQ(DsLoadSheetFile(second_, nullptr, &loaded, -1, path.c_str()), 0);
  const std::string again = PathOf("again.qvd");
  ASSERT_EQ(DsSaveSheetFile(loaded, again.c_str()), 0);
  EXPECT_EQ(ReadFile(again), bytes);
}

// ---------------------------------------------------------------- damaged files

// The file of a sheet "S" with one float column "c" of 8 values. Its column
// length is at offset 32, its type at 27.
struct Damage {
  const char* name;
  // Gets the whole file's bytes and changes them in place; it must redo the checksum itself if the
  // load is to get past that check.
  std::function<void(std::string&)> change;
  int code;
  const char* text;
};

// GoogleTest finds this by argument type and prints the name; otherwise it would dump the struct's
// raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFile : public DsFile, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFile, GivesAClearMessageAndChangesNothing) {
  int16_t source = NewSheet("S", second_);
  int c = DsAppendColumn(source, 'F');
  ASSERT_EQ(DsSetColumnName(source, c, "c"), 0);
  ASSERT_EQ(DsSetCellFloat(source, c, 8, 8.0f), 0);
  ASSERT_EQ(DsAppendColumn(source, 'S'), 2);
  const std::string path = PathOf("s.qvd");
  ASSERT_EQ(DsSaveSheetFile(source, path.c_str()), 0);
  // Only the file is left, with the sheet name "S" stored in it. The load below passes no name, so
  // it would aim at the sheet "S" made next in the main data set.
  ASSERT_EQ(DsRemoveDataSheet(source, 0), 0);
  std::string bytes = ReadFile(path);
  GetParam().change(bytes);
  WriteFile(path, bytes);

  RichSheet("S", main_);  // what a replacing load would have overwritten
  NewSheet("Other", second_);
  const std::string before = DescribeAll();

  int16_t loaded = -1;
  int code = DsLoadSheetFile(main_, nullptr, &loaded, -1, path.c_str());
  EXPECT_EQ(code, GetParam().code);
  EXPECT_EQ(loaded, -1);
  EXPECT_EQ(DescribeAll(), before);
  EXPECT_TRUE(UtlHasMessageText(code));
  EXPECT_EQ(UtlFormatMessage(code, path), std::string(GetParam().text) + ": " + path);
}

// Cases that leave the checksum wrong test the size and checksum checks; those that call
// FixChecksum reach the checks of version, type and length behind them. A file that does not begin
// as a sheet file, or is empty, is refused as another kind of file.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        Damage{"CutShort", [](std::string& b) { b.resize(b.size() - 10); }, kDsFileCutShort,
               "Data-sheet file is cut short"},
        Damage{"CutInTheHeader", [](std::string& b) { b.resize(12); }, kDsFileCutShort,
               "Data-sheet file is cut short"},
        Damage{"ChangedValueByte", [](std::string& b) { b[40] ^= 0x10; }, kDsFileDamaged,
               "Data-sheet file is damaged (size or checksum mismatch)"},
        Damage{"ChangedChecksum", [](std::string& b) { b.back() ^= 0x01; }, kDsFileDamaged,
               "Data-sheet file is damaged (size or checksum mismatch)"},
        Damage{"BytesAppended", [](std::string& b) { b += "more"; }, kDsFileDamaged,
               "Data-sheet file is damaged (size or checksum mismatch)"},
        Damage{"LengthBeyondTheEnd",
               [](std::string& b) {
                 // 268435456 floats are within the allowed length but need 1 GiB, far more than
                 // the file has.
                 PutLittle(b, 32, 0x10000000, 4);
                 FixChecksum(b);
               },
               kDsFileLengthBeyondEnd, "Data-sheet file gives a length beyond its end"},
        Damage{"LengthAboveTheLimit",
               [](std::string& b) {
                 // This no longer fits a signed 32-bit row count, so the length itself is invalid,
                 // whatever the file's size.
                 PutLittle(b, 32, 0x80000000u, 4);
                 FixChecksum(b);
               },
               kDsFileInvalid, "Data-sheet file holds invalid contents"},
        Damage{"UnknownType",
               [](std::string& b) {
                 // DsElementSize knows 'L', yet a column of that type is refused in a file.
                 b[27] = 'L';
                 FixChecksum(b);
               },
               kDsFileInvalid, "Data-sheet file holds invalid contents"},
        Damage{"NewerVersion",
               [](std::string& b) {
                 b[8] = 2;
                 FixChecksum(b);
               },
               kDsUnknownFileVersion, "Data-sheet file of an unknown version"},
        Damage{"OtherFile", [](std::string& b) { b = "col1,col2\n1,2\n"; }, kDsNotASheetFile,
               "Not a data-sheet file"},
        Damage{"Empty", [](std::string& b) { b.clear(); }, kDsNotASheetFile, "Not a data-sheet file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DsFile, MissingFileOrNoMemoryChangesNothing) {
  int16_t sheet = RichSheet("S", main_);
  const std::string path = PathOf("s.qvd");
  int16_t loaded = -1;
  EXPECT_EQ(DsLoadSheetFile(main_, nullptr, &loaded, -1, path.c_str()), kDsFileNotReadable);
  // A directory exists as a path but cannot be read as a file, and gives the same code as a
  // missing one.
  EXPECT_EQ(DsLoadSheetFile(main_, nullptr, &loaded, -1, dir_.c_str()), kDsFileNotReadable);
  ASSERT_EQ(DsSaveSheetFile(sheet, path.c_str()), 0);
  const std::string before = DescribeAll();
  UtlFailNextAllocations(1);
  EXPECT_EQ(DsLoadSheetFile(main_, nullptr, &loaded, -1, path.c_str()), kDsOutOfMemory);
  EXPECT_EQ(DescribeAll(), before);
  EXPECT_EQ(loaded, -1);
}

// ---------------------------------------------------------------- failed saves

constexpr int kChildSetUpFailed = 100;

struct SaveResult {
  int status;        // the result's magnitude
  std::string text;  // DsSaveErrorText afterwards
};

// Saves in a child process (so that it may drop privileges or limit file
// sizes), which sends back its result and the reason it gives.
SaveResult SaveInChild(int16_t sheet, const std::string& path, const std::function<bool()>& setUp) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1, "no pipe"};
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    if (!setUp()) _exit(kChildSetUpFailed);
    int code = DsSaveSheetFile(sheet, path.c_str());
    const char* text = DsSaveErrorText();
    ssize_t sent = write(pipeEnds[1], text, std::strlen(text));
    // _exit skips the exit handlers and the stream buffers inherited from the parent, which would
    // otherwise run or be written twice. An exit status keeps 8 bits, so the magnitude must stay
    // below 256.
    _exit(sent < 0 ? kChildSetUpFailed : -code);
  }
  // While the parent holds this end open, the read loop would never see the end of the data.
  close(pipeEnds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  // Waits only after the pipe is drained, since a child blocked on a full pipe could not exit.
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST_F(DsFile, SaveIntoAMissingDirectorySaysWhy) {
  int16_t sheet = RichSheet("S", main_);
  const std::string path = PathOf("missing/s.qvd");
  EXPECT_EQ(DsSaveSheetFile(sheet, path.c_str()), kDsWriteFailed);
  EXPECT_EQ(std::string(DsSaveErrorText()), path + ": No such file or directory");
  EXPECT_EQ(UtlFormatMessage(kDsWriteFailed, DsSaveErrorText()),
            "Write to file failed: " + path + ": No such file or directory");
  // The failed save must not create the directory or leave a file elsewhere in the test's own.
  EXPECT_TRUE(Listing().empty());
  // A save that succeeds clears the reason.
  ASSERT_EQ(DsSaveSheetFile(sheet, PathOf("s.qvd").c_str()), 0);
  EXPECT_STREQ(DsSaveErrorText(), "");
}

TEST_F(DsFile, SaveIntoAnUnwritableDirectoryLeavesTheOldFile) {
  int16_t sheet = RichSheet("S", main_);
  const std::string path = PathOf("s.qvd");
  WriteFile(path, "the old file");
  // Nobody may write, but others may still read and enter, so the child can reach the directory
  // after it changes its user.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  SaveResult result = SaveInChild(sheet, path, [] {
    // The superuser may write anywhere; an ordinary user may not write here.
    return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
  });
  if (result.status == kChildSetUpFailed) GTEST_SKIP() << "cannot drop privileges";
  EXPECT_EQ(result.status, -kDsWriteFailed);
  EXPECT_EQ(result.text, path + ": Permission denied");
  EXPECT_EQ(ReadFile(path), "the old file");
  EXPECT_EQ(Listing(), std::vector<std::string>{"s.qvd"});
}

TEST_F(DsFile, WriteFailureLeavesTheOldFileAndNoTemporary) {
  int16_t sheet = NewSheet("Big");
  // 100000 floats take 400000 bytes, well over the 65536 the child may write, so the save fails
  // partway through.
  COL* values = DsNewVector(100000, 'F');
  ASSERT_EQ(DsStoreColumn(sheet, DsAppendColumn(sheet, 'F'), values), 0);
  DsReleaseObject(&values);
  const std::string path = PathOf("big.qvd");
  WriteFile(path, "the old file");
  SaveResult result = SaveInChild(sheet, path, [] {
    struct rlimit limit = {65536, 65536};
    // Going over the limit sends this signal, which kills the process by default; ignored, it lets
    // the write return an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  EXPECT_EQ(result.status, -kDsWriteFailed);
  EXPECT_EQ(result.text, path + ": File too large");
  EXPECT_EQ(ReadFile(path), "the old file");
  EXPECT_EQ(Listing(), std::vector<std::string>{"big.qvd"});

  // Without the limit the same save replaces the file.
  ASSERT_EQ(DsSaveSheetFile(sheet, path.c_str()), 0);
  int16_t loaded = -1;
  ASSERT_EQ(DsLoadSheetFile(second_, nullptr, &loaded, -1, path.c_str()), 0);
  EXPECT_EQ(Describe(loaded), Describe(sheet));
}

}  // namespace
