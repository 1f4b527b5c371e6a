/*
 * Runs QkRunLegacyCommand on a small object tree and checks which attributes change. A parameter
 * map ties each numbered parameter to an attribute, optionally to one component of it, to a target
 * below the graph and to a conversion of its text. Run installs the parameters as the current ones
 * and then starts the command, whose effects are read back through attribute records. Messages
 * arrive in the fixture through a sink, so a test can also check that nothing was reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qkcmd.h"
#include "qkgrc.h"
#include "qkutl.h"
#include "test_types.h"

namespace {

// 1028 (offset), 1183 (hidden) and 1341 (plot origin) are TestItem's.
int16_t KeepNothing(uint16_t, uint16_t, std::string* text) { return *text == "skip" ? 0 : 1; }
// A conversion rewrites the text in place and returns 1 to have it applied; 0 leaves the attribute
// as it was. std::stoi throws on text without a number, so entries using this need numeric
// parameters.
int16_t Doubled(uint16_t, uint16_t, std::string* text) {
  *text = std::to_string(2 * std::stoi(*text));
  return 1;
}

class LegacyRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    UtlInit();
    QkRegisterTestTypes();
    root_ = new CQkCmdObject;
    // The fixture holds a reference to the root alone; the other members are plain pointers into
    // its tree and must not be used after TearDown releases it.
    root_->AddReference();
    // graph G: A2 (with T1 below it), plots P1 and P2 (role "Plot")
    graph_ = Make("TestItem", root_, "G", "TestItem");
    a2_ = Make("TestItem", graph_, "A2", "TestItem");
    t1_ = Make("TestItem", a2_, "T1", "TestItem");
    p1_ = Make("TestItemSub", graph_, "P1", "Plot");
    p2_ = Make("TestItemSub", graph_, "P2", "Plot");
    old_ = UtlSetMessageSink([](const UtlMessage& m, void* d) { static_cast<LegacyRunner*>(d)->messages_.push_back(m.text); },
                             this);
  }
  void TearDown() override {
    UtlSetMessageSink(old_.sink, old_.data);
    UtlResetRunStop();
    root_->ReleaseReference();
    QkUnregisterTestTypes();
    UtlExit();
  }
  // The name comes before the role here, but AddChild takes the role first. A type other than
  // "TestItem" makes a CQkTestItemSub.
  static CQkCmdObject* Make(const char* type, CQkCmdObject* parent, const char* name, const char* role) {
    CQkCmdObject* o = type == std::string("TestItem") ? CQkTestItem::Create() : CQkTestItemSub::Create();
    parent->AddChild(o, role, name);
    return o;
  }
  static float Offset(CQkCmdObject* o) {
    CQkAttrValue v(1028);
    v.Fill(o);
    return v.Float();
  }
  static QkPointValue Origin(CQkCmdObject* o) {
    CQkAttrValue v(1341);
    v.Fill(o);
    return v.Point();
  }
  // Taking the vector by value keeps the parameters alive until the command has returned.
  int16_t Run(const QKPARAMMAP& map, std::vector<CmdParameterPair> parameters) {
    CmdSetCurrentParameters(parameters);
    return QkRunLegacyCommand(graph_, nullptr, &map, "SetTestLegacy");
  }
  CQkCmdObject *root_, *graph_, *a2_, *t1_, *p1_, *p2_;
  std::vector<std::string> messages_;
  UtlSinkBinding old_;
};

TEST_F(LegacyRunner, EntriesFindTheirTargetsWhateverTheCase) {
  const QKPARAMMAP_ENTRY entries[] = {
      {3051, 1028, 0xFFFF, "testitem", "a2", nullptr},
      {3052, 1028, 0xFFFF, "TESTITEM", "A2\\1", Doubled},
      {3053, 1341, 0, nullptr, nullptr, nullptr},
      {3054, 1028, 0xFFFF, nullptr, "Missing", nullptr},
      {3055, 1028, 0xFFFF, nullptr, nullptr, KeepNothing},
      {0, 0, 0, nullptr, nullptr, nullptr},
  };
  // The count 5 leaves out the closing row of zeros.
  QKPARAMMAP map{0, 0, entries, 5, nullptr, nullptr, {nullptr, nullptr}, 0, nullptr};
  QkPointValue before = Origin(graph_);
  // "A2\1" leads to the first child of A2, so T1 gets 3 doubled, 6. The entry whose target is
  // missing is passed over without a message, and the command still returns 1.
  EXPECT_EQ(Run(map, {{3051, "1.5"}, {3052, "3"}, {3053, "7"}, {3054, "9"}, {3055, "skip"}}), 1);
  EXPECT_FLOAT_EQ(Offset(a2_), 1.5f);
  EXPECT_FLOAT_EQ(Offset(t1_), 6);
  EXPECT_FLOAT_EQ(Origin(graph_).x, 7);
  EXPECT_FLOAT_EQ(Origin(graph_).y, before.y);  // component 0 changes x alone
  EXPECT_FLOAT_EQ(Offset(graph_), CQkAttrValue(1028).Float());  // the conversion kept it
  EXPECT_TRUE(messages_.empty());
}

TEST_F(LegacyRunner, PlotsByNameOrNumberAndMissingTargets) {
  const QKPARAMMAP_ENTRY entries[] = {{3051, 1028, 0xFFFF, nullptr, nullptr, nullptr}, {0, 0, 0, nullptr, nullptr, nullptr}};
  // Parameter 1340 chooses the target among the children with the role "Plot", by number from 1 or
  // by name, so "2" is P2.
  QKPARAMMAP map{1340, 0, entries, 1, "TestItemSub", "Plot", {nullptr, nullptr}, 0, nullptr};
  EXPECT_EQ(Run(map, {{1340, "2"}, {3051, "4"}}), 1);
  EXPECT_FLOAT_EQ(Offset(p2_), 8);  // TestItemSub doubles its offset
  EXPECT_EQ(Run(map, {{1340, "p1"}, {3051, "1"}}), 1);
  EXPECT_FLOAT_EQ(Offset(p1_), 2);

  // An unknown plot, unlike an unknown entry target, fails the command. The name has to appear in
  // the message exactly as typed, so it must not serve as a format string.
  EXPECT_EQ(Run(map, {{1340, "%s%n"}, {3051, "5"}}), 0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "ERROR: In the command \"SetTestLegacy\", the target \"%s%n\" was not found.");
  EXPECT_FLOAT_EQ(Offset(p1_), 2);
  EXPECT_FLOAT_EQ(Offset(p2_), 8);
}

TEST_F(LegacyRunner, AnIllegalValueAppliesNothing) {
  const QKPARAMMAP_ENTRY entries[] = {{3051, 1028, 0xFFFF, nullptr, "A2", nullptr},
                                      {3052, 1028, 0xFFFF, nullptr, nullptr, nullptr},
                                      {0, 0, 0, nullptr, nullptr, nullptr}};
  QKPARAMMAP map{0, 0, entries, 2, nullptr, nullptr, {nullptr, nullptr}, 0, nullptr};
  // The first parameter is legal and the second is not. A2 must still keep its default, so a
  // failing value later in the map also holds back the earlier ones.
  EXPECT_EQ(Run(map, {{3051, "3"}, {3052, "x"}}), 0);
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_FLOAT_EQ(Offset(a2_), CQkAttrValue(1028).Float());
}

TEST_F(LegacyRunner, OneUndoStepForTheCommand) {
  const QKPARAMMAP_ENTRY entries[] = {{3051, 1028, 0xFFFF, nullptr, "A2", nullptr},
                                      {3052, 1028, 0xFFFF, nullptr, "T1", nullptr},
                                      {0, 0, 0, nullptr, nullptr, nullptr}};
  QKPARAMMAP map{0, 0, entries, 2, nullptr, nullptr, {nullptr, nullptr}, 0, nullptr};
  int before = CmdGetUndoCount(root_);
  EXPECT_EQ(Run(map, {{3051, "3"}, {3052, "4"}}), 1);
  // Two objects change but the count grows by one, and a single undo must restore both. T1 is
  // found by its name alone although it lies a level deeper, under A2.
  EXPECT_EQ(CmdGetUndoCount(root_), before + 1);
  CmdUndo(root_);
  EXPECT_FLOAT_EQ(Offset(a2_), CQkAttrValue(1028).Float());
  EXPECT_FLOAT_EQ(Offset(t1_), CQkAttrValue(1028).Float());
}

}  // namespace
