/*
 * Exercises saving a graph sheet to disk and loading it back, on real files in a temporary
 * directory made afresh for each test. The fixture registers a small graph object class, redirects
 * messages into a list and undoes both afterwards. The tests compare stored records to prove a
 * round trip, then damage the file or block the save, and count the messages that result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qkgsys.h"

namespace {

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A graph object with a class of its own, so that its record can be read.
class FileItem : public CQkGraphObject {
 public:
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  void Serialize(CArchive& archive) override {
    SerializeVersion(archive);
    CQkGraphObject::Serialize(archive);
  }
  // The cast to the base comes before the loss of type: a void* must be turned back into the same
  // pointer type it was made from, or the address may be wrong.
  static void* Create() { return static_cast<CQkCmdObject*>(new FileItem); }
  static const CRuntimeClass runtimeClass;
};
const CRuntimeClass FileItem::runtimeClass = {"FileItem", sizeof(FileItem), 0, FileItem::Create};

class GraphSheetFile : public ::testing::Test {
 protected:
  void SetUp() override {
    CmdRegisterObjectClass(&FileItem::runtimeClass);
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/gsfileXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_ = UtlSetMessageSink([](const UtlMessage& m, void* data) { static_cast<GraphSheetFile*>(data)->messages_.push_back(m.text); },
                             this);
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so the old binding goes back before the fixture is
    // destroyed.
    UtlSetMessageSink(old_.sink, old_.data);
    UtlResetRunStop();
    CmdUnregisterObjectClass(&FileItem::runtimeClass);
    // A test that stopped early may have left the directory read-only, and rm could not then
    // remove its entries.
    chmod(dir_.c_str(), 0700);
    std::system(("rm -rf " + dir_).c_str());
  }
  // A sheet with one graph object and a changed page width.
  static CQkGraphSheet* MakeSheet() {
    auto* sheet = new CQkGraphSheet;
    auto* object = new FileItem;
    sheet->AddObject(object);
    CQkAttrValue width(1860);
    // Fill loads the sheet's present value into the record; the next lines replace it with 7 and
    // write it back.
    width.Fill(sheet);
    width.FloatCode() = {7.0f, 0};
    width.Apply(sheet, nullptr);
    return sheet;
  }
  // Gives the bytes an object stores, so that two objects can be compared by their whole stored
  // state.
  static std::vector<BYTE> Record(CQkCmdObject* object) {
    CArchive archive;
    CmdStoreRecord(archive, object);
    return archive.Stored();
  }
  std::string dir_;
  std::vector<std::string> messages_;
  UtlSinkBinding old_;
};

TEST_F(GraphSheetFile, SavesAndLoadsTheSameSheet) {
  UtlRef<CQkGraphSheet> sheet(MakeSheet());
  std::string path = dir_ + "/a.qgs";
  ASSERT_EQ(GsysSaveGraphSheet(sheet.get(), path), 1);
  UtlRef<CQkGraphSheet> loaded(GsysLoadGraphSheet(path));
  ASSERT_TRUE(loaded) << (messages_.empty() ? "" : messages_[0]);
  EXPECT_EQ(Record(loaded.get()), Record(sheet.get()));
  EXPECT_EQ(loaded->GetObjectCount(), 1);
  float w = 0, h = 0;
  loaded->GetPageSizeInches(&w, &h);
  EXPECT_FLOAT_EQ(w, 7);
  // The height was not set by MakeSheet, so 11 is the value a new sheet starts with.
  EXPECT_FLOAT_EQ(h, 11);
}

TEST_F(GraphSheetFile, EveryCutAndEveryChangedByteFails) {
  UtlRef<CQkGraphSheet> sheet(MakeSheet());
  std::string path = dir_ + "/a.qgs", bad = dir_ + "/bad.qgs";
  ASSERT_EQ(GsysSaveGraphSheet(sheet.get(), path), 1);
  std::vector<char> bytes = ReadAll(path);
  // Starts at 0, so the empty file is tried too, and stops one byte short of the full file, which
  // would load.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    WriteAll(bad, std::vector<char>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    messages_.clear();
    EXPECT_EQ(GsysLoadGraphSheet(bad), nullptr) << cut;
    EXPECT_EQ(messages_.size(), 1u) << cut;
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    std::vector<char> changed = bytes;
    // XOR with a nonzero value changes any byte, for example 0x00 to 0x5a, so no pass writes the
    // good file by accident.
    changed[at] = static_cast<char>(changed[at] ^ 0x5a);
    WriteAll(bad, changed);
    messages_.clear();
    EXPECT_EQ(GsysLoadGraphSheet(bad), nullptr) << at;
    EXPECT_EQ(messages_.size(), 1u) << at;
  }
  UtlResetRunStop();
}

TEST_F(GraphSheetFile, AFailedSaveKeepsTheOldFile) {
  UtlRef<CQkGraphSheet> sheet(MakeSheet());
  std::string path = dir_ + "/a.qgs";
  WriteAll(path, {'o', 'l', 'd'});
  // Mode 0500 allows listing and entering but no new or renamed entries in the directory.
  chmod(dir_.c_str(), 0500);
  // Root writes into read-only directories; the check holds for others.
  if (geteuid() != 0) {
    EXPECT_EQ(GsysSaveGraphSheet(sheet.get(), path), 0);
    EXPECT_EQ(ReadAll(path), (std::vector<char>{'o', 'l', 'd'}));
  }
  chmod(dir_.c_str(), 0700);
  // A target that cannot be replaced: the temporary file goes again.
  std::string taken = dir_ + "/taken";
  ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
  // The entry inside keeps the target from being an empty directory.
  ASSERT_EQ(mkdir((taken + "/inside").c_str(), 0700), 0);
  messages_.clear();
  EXPECT_EQ(GsysSaveGraphSheet(sheet.get(), taken), 0);
  EXPECT_EQ(messages_.size(), 1u);
  struct stat info {};
  EXPECT_EQ(stat(taken.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(ReadAll(path), (std::vector<char>{'o', 'l', 'd'}));
  // Two entries may remain, a.qgs and taken; a leftover temporary file would make three.
  EXPECT_EQ(std::system(("test $(ls " + dir_ + " | wc -l) -eq 2").c_str()), 0);
}

}  // namespace
