/*
 * Checks how file paths are made: a name joined to a directory with a default extension, the
 * lookup of the data and temporary directories, and an extension added in place. The builder looks
 * at the disk to settle upper and lower case, so its tests keep real files in a directory of their
 * own. Results go to buffers of kProjPathSize characters, and 0 means failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "qkproj.h"

namespace fs = std::filesystem;

namespace {

class BuildPath : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs at the same time apart, and the removal below clears anything
    // left under a reused id.
    dir_ = fs::path(::testing::TempDir()) / ("qkproj_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Touch(const fs::path& p) { std::ofstream(dir_ / p) << "x"; }
  std::string Build(const char* name, const char* ext) {
    char buffer[kProjPathSize];
    if (!ProjBuildPath(buffer, name, dir_.c_str(), ext)) return "<failed>";
    return buffer;
  }
  std::string In(const std::string& rest) { return (dir_ / rest).string(); }
  fs::path dir_;
};

TEST_F(BuildPath, DefaultExtensionMatchesWithoutCase) {
  Touch("run.qvs");
  EXPECT_EQ(Build("RUN", ".QVS"), In("run.qvs"));
  // A name that exists exactly is kept as it is.
  Touch("Exact.QVS");
  EXPECT_EQ(Build("Exact", ".QVS"), In("Exact.QVS"));
  // Nothing matching: the path is built as asked, for a file to be made.
  EXPECT_EQ(Build("new", ".qvd"), In("new.qvd"));
}

// In "my.data\file" the dot belongs to the directory, so the default extension is added.
// "v1.2.qvs" already has one and stays as it is. An extension given without its dot gets one.
TEST_F(BuildPath, BackslashesSeparateAndDotsDoNotCut) {
  EXPECT_EQ(Build("sub\\a.qvs", nullptr), In("sub/a.qvs"));
  // Only the last component's extension counts.
  EXPECT_EQ(Build("my.data\\file", ".QVS"), In("my.data/file.QVS"));
  EXPECT_EQ(Build("v1.2.qvs", ".QVS"), In("v1.2.qvs"));
  EXPECT_EQ(Build("noext", "qvs"), In("noext.qvs"));
}

TEST_F(BuildPath, AbsoluteNamesIgnoreTheDirectory) {
  char buffer[kProjPathSize];
  ASSERT_EQ(ProjBuildPath(buffer, "/tmp/x.qvs", dir_.c_str(), ".QVS"), 1);
  EXPECT_STREQ(buffer, "/tmp/x.qvs");
  // Without a directory the name stays relative.
  ASSERT_EQ(ProjBuildPath(buffer, "plain.qvs", nullptr, nullptr), 1);
  EXPECT_STREQ(buffer, "plain.qvs");
}

// A shortened path would name a different file, so nothing is cut to fit. Empty and null names
// fail too.
TEST_F(BuildPath, TooLongIsAFailureNotACut) {
  std::string name(300, 'a');
  char buffer[kProjPathSize];
  EXPECT_EQ(ProjBuildPath(buffer, name.c_str(), dir_.c_str(), ".QVS"), 0);
  EXPECT_EQ(ProjBuildPath(buffer, "", nullptr, nullptr), 0);
  EXPECT_EQ(ProjBuildPath(buffer, nullptr, nullptr, nullptr), 0);
}

// A directory set by the host wins over the environment variable, which wins over the default, for
// data the current directory. Setting null takes the host's choice back. The variable is looked up
// again on later calls, so changes to it take effect at once.
TEST(Directories, EnvironmentSettingAndDefault) {
  unsetenv("QUVA_DATA_DIR");
  EXPECT_EQ(std::string(ProjGetDirectory(kProjDataDir)), fs::current_path().string());
  setenv("QUVA_DATA_DIR", "/data/here", 1);
  EXPECT_STREQ(ProjGetDirectory(kProjDataDir), "/data/here");
  ProjSetDirectory(kProjDataDir, "/set/by/host");
  EXPECT_STREQ(ProjGetDirectory(kProjDataDir), "/set/by/host");
  ProjSetDirectory(kProjDataDir, nullptr);
  EXPECT_STREQ(ProjGetDirectory(kProjDataDir), "/data/here");
  unsetenv("QUVA_DATA_DIR");
  setenv("QUVA_TEMP_DIR", "/tmp/runs", 1);
  EXPECT_STREQ(ProjGetDirectory(kProjTempDir), "/tmp/runs");
  unsetenv("QUVA_TEMP_DIR");
  // A number that stands for no known directory gives an empty text, not null.
  EXPECT_STREQ(ProjGetDirectory(3), "");
}

// Both kinds of slash end the directory part, so the dot in "dir.v2" does not count, and a leading
// dot as in ".hidden" starts a name, not an extension. An empty extension succeeds and adds
// nothing.
TEST(AddExtension, AddsOnlyWhenTheFileNameHasNone) {
  struct Case {
    const char* path;
    const char* extension;
    const char* result;
  } cases[] = {
      {"graph", "gsh", "graph.gsh"},
      {"graph", ".gsh", "graph.gsh"},
      {"graph.old", "gsh", "graph.old"},
      {"dir.v2/graph", "gsh", "dir.v2/graph.gsh"},
      {"dir.v2\\graph", "gsh", "dir.v2\\graph.gsh"},
      {"dir\\graph.a", "gsh", "dir\\graph.a"},
      {"dir/.hidden", "gsh", "dir/.hidden.gsh"},
      {"graph", "", "graph"},
  };
  for (const Case& c : cases) {
    char buffer[kProjPathSize];
    std::strcpy(buffer, c.path);
    EXPECT_EQ(ProjAddExtension(buffer, c.extension), 1) << c.path;
    EXPECT_STREQ(buffer, c.result) << c.path;
  }
  EXPECT_EQ(ProjAddExtension(nullptr, "gsh"), 0);
}

TEST(AddExtension, FailsUntouchedWhenTheResultDoesNotFit) {
  char buffer[kProjPathSize];
  // With ".gsh" the text would be kProjPathSize characters long, leaving no room for the closing
  // zero.
  std::string name(kProjPathSize - 4, 'a');
  std::strcpy(buffer, name.c_str());
  EXPECT_EQ(ProjAddExtension(buffer, "gsh"), 0);
  EXPECT_EQ(std::string(buffer), name);
  EXPECT_EQ(ProjAddExtension(buffer, "g"), 1);  // exactly fills the buffer
  EXPECT_EQ(std::strlen(buffer), kProjPathSize - 2);
}

}  // namespace
