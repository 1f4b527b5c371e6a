// Changes and undo: brackets that nest, steps on the root's stack, listeners,
// change records, and insertions and deletions as undo steps.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "model_fixture.h"

namespace {

using Undo = ModelTest;

// The instance itself travels as the listener's data pointer, which lets Listen be a static
// function. It therefore has to live until the listener is removed.
struct Heard {
  std::vector<std::tuple<CQkCmdObject*, uint16_t, CQkObject*>> calls;
  static void Listen(CQkCmdObject* object, uint16_t id, CQkObject* originator, void* data) {
    static_cast<Heard*>(data)->calls.emplace_back(object, id, originator);
  }
};

// Gives each child as "role name" in child order, so one comparison of two lists covers roles,
// names and positions together.
std::vector<std::string> Children(CQkCmdObject* parent) {
  std::vector<std::string> out;
  for (int i = 0; i < parent->GetChildCount(); ++i)
    out.push_back(parent->GetChildRole(i) + " " + parent->GetChild(i)->GetObjectName());
  return out;
}

TEST_F(Undo, BracketsNestIntoOneStep) {
  CQkCmdObject* item = New("TestItem", "T1");
  CmdBeginChange(item, 8);
  ASSERT_TRUE(Set(item, 1028, "1"));
  // Opened on the root while the item's bracket is open, and closed below through the item. Both
  // objects count in the same nesting, so the first end only brings the depth from 2 to 1 and no
  // step appears yet.
  CmdBeginChange(root_, 8);
  ASSERT_TRUE(Set(item, 1183, "Yes"));
  CmdEndChange(item, 8);
  EXPECT_EQ(CmdGetUndoCount(), 0);
  ASSERT_TRUE(Set(item, 1028, "2"));
  // The outermost end turns all values since the first begin into one step. Offset 1028 was set to
  // 1 and then 2 inside it, and a single undo goes back to the 0 from before the bracket, not to
  // the 1 between.
  CmdEndChange(item, 8);
  EXPECT_EQ(CmdGetUndoCount(), 1);
  // A bracket that changed nothing makes no step; neither do values applied outside one.
  CmdBeginChange(item, 0);
  CmdEndChange(item, 0);
  ASSERT_TRUE(Set(item, 1270, "1"));
  EXPECT_EQ(CmdGetUndoCount(), 1);
  // An end without an open bracket answers 0 and makes no step.
  EXPECT_EQ(CmdEndChange(item, 0), 0);

  EXPECT_EQ(CmdUndo(), 1);
  EXPECT_EQ(Get(item, 1028), "0");
  EXPECT_EQ(Get(item, 1183), "No");
  // This value was set outside a bracket, so no step knows its old value and the undo leaves it as
  // it is.
  EXPECT_EQ(Get(item, 1270), "Right/Upper");
  EXPECT_EQ(CmdUndo(), 0);
}

TEST_F(Undo, ListenersHearEveryAppliedValue) {
  CQkCmdObject* item = New("TestItem", "T1");
  Heard heard;
  // Registered on the root, yet it hears the changes made to the item below it.
  CmdAddChangeListener(root_, Heard::Listen, &heard);
  ASSERT_EQ(Run("SetTestItem Name = T1, Offset = 3, Hidden = Yes"), 1);
  UtlRef<CQkChangeRecord> record(new CQkChangeRecord(item));
  CQkAttrValue side(1270, int16_t{1});
  EXPECT_EQ(record->Apply(&side), 1);
  ASSERT_EQ(heard.calls.size(), 3u);
  // Values set by a command come with a null originator, while those applied through a change
  // record name that record. A listener can tell the two apart by it.
  EXPECT_EQ(heard.calls[0], std::make_tuple(item, uint16_t{1028}, static_cast<CQkObject*>(nullptr)));
  EXPECT_EQ(heard.calls[1], std::make_tuple(item, uint16_t{1183}, static_cast<CQkObject*>(nullptr)));
  EXPECT_EQ(heard.calls[2], std::make_tuple(item, uint16_t{1270}, static_cast<CQkObject*>(record.get())));
  // The record's value outside a bracket is a step of its own.
  EXPECT_EQ(CmdGetUndoCount(), 2);
  // Undoing puts the old value back as an applied value of its own, which is why the listener
  // counts a fourth call.
  CmdUndo();
  EXPECT_EQ(heard.calls.size(), 4u);
  EXPECT_EQ(Get(item, 1270), "Left/Lower");
  CmdRemoveChangeListener(root_, Heard::Listen, &heard);
  ASSERT_TRUE(Set(item, 1028, "5"));
  EXPECT_EQ(heard.calls.size(), 4u);
}

TEST_F(Undo, UndoingAPlotInsertionRestoresTheChildren) {
  CQkCmdObject* graph = New("TestItem", "G1");
  New("TestItemSub", "AxisX1", graph);
  std::vector<std::string> before = Children(graph);
  // This reference keeps the plot alive after the undo takes it out of the graph, so that its
  // owner can still be read at the end.
  UtlRef<CQkCmdObject> plot(CQkTestItem::Create());
  CQkCmdObject* inserted = nullptr;
  CQkChangeRecord* record = nullptr;
  // The object passed in becomes the child itself, without a copy. Position -1 puts it behind the
  // axis, and the empty name is replaced by a generated one, TestItem1.
  ASSERT_EQ(CmdInsertObject(kCmdInsertPlot, plot.get(), graph, "", -1, 0x10000, &inserted, &record), 1);
  EXPECT_EQ(inserted, plot.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetObject(), plot.get());
  // The record comes out with a reference that the caller has to give back. The undo below works
  // without it.
  record->ReleaseReference();
  EXPECT_EQ(Children(graph), (std::vector<std::string>{"TestItemSub AxisX1", "Plot TestItem1"}));
  EXPECT_EQ(CmdGetUndoCount(), 1);
  ASSERT_EQ(CmdUndo(), 1);
  EXPECT_EQ(Children(graph), before);
  EXPECT_EQ(plot->GetOwner(), nullptr);
}

TEST_F(Undo, InsertingACopyLeavesThePrototype) {
  CQkCmdObject* prototype = New("TestItem", "Proto");
  ASSERT_TRUE(Set(prototype, 1028, "4"));
  CQkCmdObject* graph = New("TestItem", "G1");
  CQkCmdObject* inserted = nullptr;
  // Here a new object is made with the prototype's values, so the prototype stays under the root.
  // A caller that does not want the change record may pass null for it.
  ASSERT_EQ(CmdInsertObject(kCmdInsertCopy, prototype, graph, "Copy", 0, 0, &inserted, nullptr), 1);
  ASSERT_NE(inserted, prototype);
  EXPECT_EQ(inserted->GetOwner(), graph);
  EXPECT_EQ(prototype->GetOwner(), root_);
  EXPECT_EQ(Get(inserted, 1028), "4");
  EXPECT_EQ(Children(graph), (std::vector<std::string>{"TestItem Copy"}));
  EXPECT_EQ(CmdInsertObject(3, prototype, graph, "", -1), 0);
}

TEST_F(Undo, UndoingADeletionPutsTheObjectBack) {
  CQkCmdObject* graph = New("TestItem", "G1");
  New("TestItem", "A", graph);
  CQkCmdObject* b = New("TestItem", "B", graph);
  graph->AddChild(UtlRef<CQkCmdObject>(CQkTestItem::Create()).get(), "Plot", "C");
  std::vector<std::string> before = Children(graph);
  // Keeps b valid for the checks below, independent of the references that the deletion and its
  // undo take or drop.
  UtlRef<CQkCmdObject> keep(b);
  ASSERT_EQ(CmdDeleteObject(b), 1);
  EXPECT_EQ(Children(graph), (std::vector<std::string>{"TestItem A", "Plot C"}));
  ASSERT_EQ(CmdUndo(), 1);
  // B stood between A and C, so comparing the whole list shows that it returns to its old position
  // and role instead of going to the end.
  EXPECT_EQ(Children(graph), before);
  EXPECT_EQ(b->GetOwner(), graph);
  EXPECT_EQ(CmdDeleteObject(root_), 0);
}

TEST_F(Undo, ASetCommandWithABadPairChangesNothing) {
  CQkCmdObject* item = New("TestItem", "T1");
  // The bad colour comes after a good Offset, and Offset still reads 0 afterwards: the command
  // takes effect as a whole or not at all, and a refused one leaves no step.
  ASSERT_EQ(Run("SetTestItem Name = T1, Offset = 3, FillColor = Purple, Hidden = Yes"), 0);
  EXPECT_EQ(Get(item, 1028), "0");
  EXPECT_EQ(Get(item, 1183), "No");
  EXPECT_EQ(CmdGetUndoCount(), 0);
}

TEST_F(Undo, TheStackOutlivesRemovedObjects) {
  CQkCmdObject* item = New("TestItem", "T1");
  ASSERT_EQ(Run("SetTestItem Name = T1, Offset = 3"), 1);
  root_->RemoveChild(item);
  // The step still holds the object; undoing it is harmless.
  EXPECT_EQ(CmdUndo(), 1);
  CmdClearUndo(root_);
  EXPECT_EQ(CmdGetUndoCount(), 0);
}

}  // namespace

namespace {

TEST_F(Undo, AChangeObjectAsOriginatorMakesTheValueUndoable) {
  CQkCmdObject* item = New("TestItem", "T1");
  UtlRef<CQkChangeRecord> change(new CQkChangeRecord(item));
  CQkAttrValue offset(1028, 2.0f);
  // Passing the record as originator has the same effect as applying the value through the record:
  // outside a bracket it makes one step.
  EXPECT_EQ(offset.Apply(item, change.get()), 1);
  EXPECT_EQ(CmdGetUndoCount(), 1);
  CmdUndo();
  EXPECT_EQ(Get(item, 1028), "0");
}

TEST_F(Undo, TakingOverAttributesIsOneChange) {
  CQkCmdObject* mine = New("TestItem", "Mine");
  CQkCmdObject* other = New("TestItemSub", "Other");
  ASSERT_TRUE(Set(other, 1366, "theirs"));
  ASSERT_TRUE(Set(other, 1142, "Red"));
  // The source may be of another type. Both differing values go into one step, and the two Set
  // calls above add none because they ran outside a bracket.
  EXPECT_EQ(mine->TakeOverAttributes(other), mine);
  EXPECT_EQ(Get(mine, 1366), "theirs");
  EXPECT_EQ(Get(mine, 1142), "Red");
  EXPECT_EQ(CmdGetUndoCount(), 1);
  EXPECT_EQ(mine->TakeOverAttributes(other), mine);
  EXPECT_EQ(CmdGetUndoCount(), 1);  // nothing differed
  EXPECT_EQ(mine->TakeOverAttributes(nullptr), nullptr);
}

}  // namespace
