// Command objects in a tree: names, paths, owners, counts by type and role,
// and copies.
#include <gtest/gtest.h>

#include "model_fixture.h"

namespace {

using Tree = ModelTest;

// Numbers run separately for each type name, so the first TestItemSub is 1 although TestItem1 and
// TestItem2 are there. A number freed by removal is given out again.
TEST_F(Tree, EmptyNamesTakeTheSmallestFreeNumber) {
  CQkCmdObject* first = New("TestItem", "");
  CQkCmdObject* second = New("TestItem", "");
  EXPECT_EQ(first->GetObjectName(), "TestItem1");
  EXPECT_EQ(second->GetObjectName(), "TestItem2");
  root_->RemoveChild(first);
  EXPECT_EQ(New("TestItem", "")->GetObjectName(), "TestItem1");
  EXPECT_EQ(New("TestItemSub", "")->GetObjectName(), "TestItemSub1");
}

// Free numbers fill the gaps that names given by hand, renames and
// removals leave, whatever the case of the names.
TEST_F(Tree, FreeNumbersFollowGapsRenamesAndRemovals) {
  New("TestItem", "testitem1");
  New("TestItem", "TESTITEM3");
  New("TestItem", "TestItem03");  // not the number 3
  // With 1 and 3 taken in other cases of letters, the free numbers come as 2, 4 and 5.
  EXPECT_EQ(New("TestItem", "")->GetObjectName(), "TestItem2");
  EXPECT_EQ(New("TestItem", "")->GetObjectName(), "TestItem4");
  CQkCmdObject* fifth = New("TestItem", "");
  EXPECT_EQ(fifth->GetObjectName(), "TestItem5");
  CQkCmdObject* renamed = root_->FindChildByName("TestItem2");
  // Renaming gives 2 back.
  renamed->SetObjectName("Other");
  EXPECT_EQ(New("TestItem", "")->GetObjectName(), "TestItem2");
  root_->RemoveChild(fifth);
  EXPECT_EQ(New("TestItem", "")->GetObjectName(), "TestItem5");
  // Here the rename takes a number: 1 to 5 are in use and 6 now is too, so the next is 7.
  renamed->SetObjectName("TestItem6");
  EXPECT_EQ(New("TestItem", "")->GetObjectName(), "TestItem7");
}

TEST_F(Tree, ManyUnnamedChildrenAreNumberedInOrder) {
  // Trying numbers from 1 upward for each new child would take about 200 million steps over this
  // loop.
  const int count = 20000;
  for (int i = 1; i <= count; ++i) ASSERT_EQ(New("TestItem", "")->GetObjectName(), "TestItem" + std::to_string(i));
  root_->RemoveChild(root_->FindChildByName("TestItem777"));
  // The gap at 777 is filled first, and then numbering goes on after the highest, at 20001.
  EXPECT_EQ(New("TestItem", "")->GetObjectName(), "TestItem777");
  EXPECT_EQ(New("TestItem", "")->GetObjectName(), "TestItem" + std::to_string(count + 1));
}

TEST_F(Tree, PathsIgnoreCaseAndOwnersDoNotOwn) {
  CQkCmdObject* graph = New("TestItem", "G1");
  CQkCmdObject* axis = New("TestItemSub", "Axis2dX1", graph);
  EXPECT_EQ(root_->FindPath("g1\\AXIS2DX1"), axis);
  EXPECT_EQ(root_->FindPath("G1\\Nothing"), nullptr);
  // A trailing separator asks for a child with an empty name, which is not found; it does not
  // stand for G1 itself.
  EXPECT_EQ(root_->FindPath("G1\\"), nullptr);
  EXPECT_EQ(axis->GetPath(), "G1\\Axis2dX1");
  EXPECT_EQ(axis->GetOwner(), graph);
  EXPECT_EQ(axis->GetRoot(), root_);
  EXPECT_EQ(axis->GetIdentifier(), 1);

  // Without this second reference, removing the child would drop its last one and the lines below
  // would use a destroyed object. With it the count goes from 2 to 1.
  UtlRef<CQkCmdObject> keep(axis);
  EXPECT_EQ(graph->RemoveChild(axis), 1);
  EXPECT_EQ(axis->GetOwner(), nullptr);
  EXPECT_EQ(axis->ReferenceCount(), 1);
  EXPECT_EQ(graph->RemoveChild(axis), 0);
  // An object cannot join twice, nor under itself or its own children.
  EXPECT_EQ(graph->AddChild(axis, "AxisX", "", -1), 1);
  // The three refusals differ: axis already has an owner, graph is the owner of axis and would
  // close a loop, and an object cannot hold itself. Joining with an empty name keeps the name the
  // object already has.
  EXPECT_EQ(root_->AddChild(axis, "AxisX", "", -1), 0);
  EXPECT_EQ(axis->AddChild(graph, "Up", "", -1), 0);
  EXPECT_EQ(axis->AddChild(axis, "Self", "", -1), 0);
  EXPECT_EQ(axis->GetObjectName(), "Axis2dX1");
}

TEST_F(Tree, ChildrenCountByTypeOrRole) {
  CQkCmdObject* graph = New("TestItem", "G");
  // The temporary reference lasts to the end of the statement; after that the parent's reference
  // keeps the child alive.
  graph->AddChild(UtlRef<CQkCmdObject>(CQkTestItem::Create()).get(), "Plot", "P1");
  graph->AddChild(UtlRef<CQkCmdObject>(CQkTestItemSub::Create()).get(), "Plot", "P2");
  graph->AddChild(UtlRef<CQkCmdObject>(CQkTestItemSub::Create()).get(), "AxisX", "X1");
  int n = -1;
  // The return value says whether there was a match and n receives the count. One TestItem and two
  // of its subclass make 3 by type, while the role "plot" matches 2 whatever its case.
  EXPECT_EQ(graph->CountChildren("TestItem", &n), 1);
  EXPECT_EQ(n, 3);  // derived types count
  EXPECT_EQ(graph->CountChildren("TestItemSub", &n), 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(graph->CountChildren("plot", &n), 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(graph->CountChildren("Legend", &n), 0);
  EXPECT_EQ(n, 0);
  // The ordinal counts from 1 within the role, so 2 is P2 and 3 is past the end.
  EXPECT_EQ(graph->FindChild("Plot", 2)->GetObjectName(), "P2");
  EXPECT_EQ(graph->FindChild("Plot", 3), nullptr);
}

TEST_F(Tree, ClonesCopyTheAttributesAndTheClass) {
  CQkCmdObject* item = New("TestItemSub", "S");
  ASSERT_TRUE(Set(item, 1366, "sheet"));
  ASSERT_TRUE(Set(item, 1341, "{1, 2}"));
  ASSERT_TRUE(Set(item, 1028, "1"));  // the subclass's setter doubles it
  UtlRef<CQkCmdObject> copy(item->Clone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->GetRuntimeClass(), &CQkTestItemSub::runtimeClass);
  EXPECT_EQ(copy->GetObjectName(), "S");
  EXPECT_EQ(copy->GetOwner(), nullptr);
  EXPECT_EQ(Get(copy.get(), 1366), "sheet");
  EXPECT_EQ(Get(copy.get(), 1341), "1, 2");
  // Setting "1" stored 2. The clone must hold 2 as well; putting the value through the doubling
  // setter again would give 4.
  EXPECT_EQ(Get(copy.get(), 1028), "2");
  EXPECT_EQ(Get(copy.get(), 1862), "(none)");
}

TEST_F(Tree, TheDrawTestReadsTheHideFlag) {
  CQkCmdObject* item = New("TestItem", "T");
  EXPECT_EQ(CmdDrawTest(item), 1);
  ASSERT_TRUE(Set(item, 1183, "Yes"));
  EXPECT_EQ(CmdDrawTest(item), 0);
  EXPECT_EQ(CmdDrawTest(root_), 1);  // no hide flag
  EXPECT_EQ(CmdDrawTest(nullptr), 0);
}

}  // namespace
