// A command model for the tests: the test types registered, a document whose
// root is current, and the messages reported meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qkcmd.h"
#include "qkdsys.h"
#include "support/message_capture.h"
#include "test_types.h"

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    DsInit();
    QkRegisterTestTypes();
    root_ = new CQkCmdObject;
    root_->AddReference();
    document_ = new CQkDocument;
    document_->AddReference();
    CmdSetDocumentRoot(document_, root_);
    CmdSetCurrentDocument(document_);
  }
  void TearDown() override {
    CmdSetCurrentDocument(nullptr);
    document_->ReleaseReference();
    root_->ReleaseReference();
    QkSetLegacyObserver(nullptr);
    QkUnregisterTestTypes();
    DsExit();
    UtlExit();
  }

  // A new object of the type under the parent (the root by default).
  CQkCmdObject* New(const char* type, const char* name, CQkCmdObject* parent = nullptr) {
    return CmdCreateObject(CmdGetTypeId(type), parent ? parent : root_, name, -1);
  }
  // A command text whose first word is the command's name.
  int Run(const std::string& line) {
    size_t cut = line.find(' ');
    std::string name = line.substr(0, cut);
    std::string rest = cut == std::string::npos ? "" : line.substr(cut + 1);
    return CmdRunCommandText(1, rest.c_str(), name.c_str());
  }
  static std::string Get(CQkCmdObject* object, uint16_t id) {
    CQkAttrValue record(id);
    return record.Fill(object) ? record.WriteText() : "(none)";
  }
  static bool Set(CQkCmdObject* object, uint16_t id, const std::string& text) {
    CQkAttrValue record(id);
    return record.Fill(object) && record.ReadText(text) && record.Apply(object, nullptr);
  }

  MessageCapture messages_;
  CQkCmdObject* root_ = nullptr;
  CQkDocument* document_ = nullptr;
};
