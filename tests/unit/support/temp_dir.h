// A fresh directory that the project's temporary files go to for the
// length of a test, removed with what it holds.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "qkproj.h"

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/quva_testXXXXXX";
    path = mkdtemp(name);
    ProjSetDirectory(kProjTempDir, path.c_str());
  }
  ~TempDir() {
    ProjSetDirectory(kProjTempDir, nullptr);
    std::string command = "rm -rf '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // 0 when the directory is empty.
  int Entries() const {
    std::string command = "test -z \"$(ls -A '" + path + "')\"";
    return std::system(command.c_str()) == 0 ? 0 : 1;
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};
