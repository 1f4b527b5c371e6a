// Attribute items: one per attribute an object answers, in page order, with
// their kinds, copies and application.
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using Items = ModelTest;

// The index of an item is its place in the object's page order, so the positions used here and in
// the next test hang on the list of ids: 0 is 1183, 2 is 1028, 7 is 1366 and 9 is 1341. The root
// is a plain object and gives an empty list.
TEST_F(Items, PageOrderAndKinds) {
  CQkCmdObject* item = New("TestItemSub", "S");
  std::vector<UtlRef<CQkAttrItem>> items = CmdGetItems(item);
  std::vector<uint16_t> ids;
  for (auto& i : items) ids.push_back(i->GetId());
  EXPECT_EQ(ids, (std::vector<uint16_t>{1183, 1270, 1028, 1024, 1142, 1144, 1236, 1366, 1283, 1341}));
  EXPECT_EQ(items[9]->GetKind(), kCmdItemTwoComponents);
  EXPECT_EQ(items[7]->GetKind(), kCmdItemText);
  EXPECT_EQ(items[0]->GetKind(), kCmdItemSingle);
  EXPECT_EQ(items[0]->GetState(), kCmdItemUntouched);
  EXPECT_TRUE(CmdGetItems(root_).empty());
}

TEST_F(Items, ChangedItemsApplyAsUndoableChanges) {
  CQkCmdObject* item = New("TestItem", "T1");
  std::vector<UtlRef<CQkAttrItem>> items = CmdGetItems(item);
  CQkAttrItem* origin = items[9].get();
  ASSERT_EQ(origin->Value().ReadText("{3, *}"), 1);
  origin->SetState(kCmdItemChanged);
  origin->SetFlags(1024);
  // Copied after the text, state and flags were set, so the copy must carry all three; the copy is
  // then applied in place of its origin.
  UtlRef<CQkAttrItem> copy(origin->Copy());
  EXPECT_EQ(copy->GetState(), kCmdItemChanged);
  EXPECT_EQ(copy->GetFlags(), 1024);
  EXPECT_EQ(copy->Value().WriteText(), "3, *");

  // A second argument of 1 records an undo step and 0 applies without one. The count therefore
  // stays at 1, and the undo takes back 1341 while 1028 keeps its 5.
  EXPECT_EQ(copy->Apply(item, 1), 1);
  EXPECT_EQ(Get(item, 1341), "3, *");
  EXPECT_EQ(CmdGetUndoCount(), 1);
  ASSERT_EQ(items[2]->Value().ReadText("5"), 1);
  EXPECT_EQ(items[2]->Apply(item, 0), 1);
  EXPECT_EQ(CmdGetUndoCount(), 1);
  CmdUndo();
  EXPECT_EQ(Get(item, 1341), "0, 0");
  EXPECT_EQ(Get(item, 1028), "5");
}

}  // namespace
