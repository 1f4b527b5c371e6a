// A window-system application for the tests that paint text, made when the
// tests run (not when they are only listed).
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>

class GuiApplication : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!QGuiApplication::instance()) app_ = std::make_unique<QGuiApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QGuiApplication> app_;
};

inline ::testing::Environment* const kGuiApplication = ::testing::AddGlobalTestEnvironment(new GuiApplication);
