// Stored records: what a record holds, what loading does with ids and
// versions it does not expect, and records cut short anywhere.
#include <gtest/gtest.h>

#include <functional>

#include "model_fixture.h"

namespace {

using Records = ModelTest;

// A TestItem record named T1 with the given tagged entries.
std::vector<BYTE> ItemRecord(const std::function<void(CArchive&)>& entries, uint16_t version = 1) {
  // Builds the record by hand: the class name with its 16-bit length (11 characters), a zero word,
  // the version, the object name, another zero word, the tagged entries, and then the end of the
  // record.
  CArchive a;
  a.WriteUInt16(11);
  a.Write("CQkTestItem", 11);
  a.WriteUInt16(0);
  a.WriteUInt16(version);
  a.WriteString("T1");
  a.WriteUInt16(0);
  entries(a);
  // An id of 0 closes the tagged entries, and the 32-bit number after it is the child count.
  a.WriteUInt16(0);
  a.WriteUInt32(0);
  return a.Stored();
}

// Writes an id and then its raw bytes, with no length between them. A reader has to know from the
// id how many bytes follow.
void Entry(CArchive& a, uint16_t id, std::initializer_list<int> bytes) {
  a.WriteUInt16(id);
  for (int b : bytes) {
    BYTE v = static_cast<BYTE>(b);
    a.Write(&v, 1);
  }
}

CQkCmdObject* Load(const std::vector<BYTE>& bytes, size_t size) {
  CArchive archive(bytes.data(), size);
  return CmdLoadRecord(archive);
}
CQkCmdObject* Load(const std::vector<BYTE>& bytes) { return Load(bytes, bytes.size()); }

// A 16-bit value takes four bytes in a record. The bytes 01 00 01 00 have a low half of 1, which
// reads as "Yes"; the 1 in the upper half is dropped.
TEST_F(Records, SixteenBitValuesKeepTheirLowHalf) {
  UtlRef<CQkCmdObject> item(Load(ItemRecord([](CArchive& a) { Entry(a, 1183, {0x01, 0x00, 0x01, 0x00}); })));
  ASSERT_TRUE(item);
  EXPECT_EQ(Get(item.get(), 1183), "Yes");
  EXPECT_EQ(item->GetObjectName(), "T1");
  EXPECT_EQ(item->GetStateFlags(), 0);
  EXPECT_EQ(messages_.Count(), 0u);
}

// The float takes four bytes, and the text takes a length byte of 3 plus three characters. If
// either were skipped by a wrong size, the next id would be read from the middle of a value; 00 00
// 00 3F arriving as 0.5 shows that the reader stayed in step.
TEST_F(Records, AnIdOfAnotherClassIsSkippedByItsSize) {
  UtlRef<CQkCmdObject> item(Load(ItemRecord([](CArchive& a) {
    Entry(a, 1063, {0x00, 0x00, 0x80, 0x3F});  // a band's level, a float
    Entry(a, 1096, {0x03, 'a', 'b', 'c'});     // a comment's text
    Entry(a, 1028, {0x00, 0x00, 0x00, 0x3F});
  })));
  ASSERT_TRUE(item);
  EXPECT_EQ(Get(item.get(), 1028), "0.5");
}

// With no catalogue entry there is no size to skip by, so the load gives up even though the entry
// before it was good. The message carries the id.
TEST_F(Records, AnIdOutsideTheCatalogueFailsTheLoad) {
  CQkCmdObject* item = Load(ItemRecord([](CArchive& a) {
    Entry(a, 1028, {0x00, 0x00, 0x00, 0x3F});
    Entry(a, 3000, {0x01, 0x00, 0x00, 0x00});
  }));
  EXPECT_EQ(item, nullptr);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.Last().number, 346);
  EXPECT_NE(messages_.Last().text.find("3000"), std::string::npos) << messages_.Last().text;
  // A page-section group is no value either.
  EXPECT_EQ(Load(ItemRecord([](CArchive& a) { Entry(a, 1610, {0, 0, 0, 0}); })), nullptr);
}

TEST_F(Records, AnUnknownClassFailsTheLoadNamingIt) {
  CArchive a;
  a.WriteUInt16(7);
  a.Write("CQkNone", 7);
  a.WriteUInt16(0);
  EXPECT_EQ(Load(a.Stored()), nullptr);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_NE(messages_.Last().text.find("\"CQkNone\""), std::string::npos);
}

// The record says version 2 where the class stores 1. The values are still read, and the mismatch
// is left as a flag on the object for callers to look at.
TEST_F(Records, AnotherVersionLoadsWithStateFlag16) {
  UtlRef<CQkCmdObject> item(Load(ItemRecord([](CArchive& a) { Entry(a, 1270, {1, 0, 0, 0}); }, 2)));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetStateFlags() & kCmdStateVersionMismatch, kCmdStateVersionMismatch);
  EXPECT_EQ(Get(item.get(), 1270), "Right/Upper");
}

TEST_F(Records, ATreeRoundTrips) {
  CQkCmdObject* item = New("TestItemSub", "Top");
  CQkCmdObject* child = New("TestItem", "Inner", item);
  ASSERT_TRUE(Set(item, 1341, "{1.5, *}"));
  ASSERT_TRUE(Set(child, 1366, "\"a, b\""));
  item->SetStateFlags(4);
  CArchive store;
  ASSERT_EQ(CmdStoreRecord(store, item), 1);
  // The role, owner and class of each object must come back along with the values, since the
  // loaded tree has no parent or document to supply them.
  UtlRef<CQkCmdObject> back(Load(store.Stored()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetRuntimeClass(), &CQkTestItemSub::runtimeClass);
  EXPECT_EQ(back->GetStateFlags(), 4);
  EXPECT_EQ(Get(back.get(), 1341), "1.5, *");
  ASSERT_EQ(back->GetChildCount(), 1);
  EXPECT_EQ(back->GetChildRole(0), "TestItem");
  EXPECT_EQ(Get(back->GetChild(0), 1366), "a, b");
  EXPECT_EQ(back->GetChild(0)->GetOwner(), back.get());
  // The derived class writes its version word before its base's.
  const std::vector<BYTE>& bytes = store.Stored();
  // Offsets: 2 bytes of name length, 14 characters of "CQkTestItemSub" and a 2-byte word put the
  // derived version at 18 and the base's at 20. The low byte comes first, so a version of 1 shows
  // there.
  EXPECT_EQ(bytes[2 + 14 + 2], 1);
  EXPECT_EQ(bytes[2 + 14 + 4], 1);
  EXPECT_EQ(CmdStoreRecord(store, root_), 0);  // a plain object has no class
}

// The plain child sits between two storable ones. The stored child count has to be 2, not the 3 of
// the live object, or the reader would look for a record that was never written.
TEST_F(Records, AChildWithNoStoredClassIsLeftOutAndTheRecordReadsBack) {
  CQkCmdObject* item = New("TestItem", "Top");
  New("TestItem", "First", item);
  UtlRef<CQkCmdObject> plain(new CQkCmdObject);
  ASSERT_TRUE(item->AddChild(plain.get(), "Plain", "P"));
  New("TestItem", "Last", item);
  ASSERT_EQ(item->GetChildCount(), 3);
  CArchive store;
  ASSERT_EQ(CmdStoreRecord(store, item), 1);
  UtlRef<CQkCmdObject> back(Load(store.Stored()));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->GetChildCount(), 2);
  EXPECT_EQ(back->GetChild(0)->GetObjectName(), "First");
  EXPECT_EQ(back->GetChild(1)->GetObjectName(), "Last");
}

TEST_F(Records, ARecordCutAnywhereFailsCleanly) {
  CQkCmdObject* item = New("TestItemSub", "Top");
  New("TestItem", "A", item);
  New("TestItem", "B", item);
  ASSERT_TRUE(Set(item, 1366, "results"));
  CArchive store;
  ASSERT_EQ(CmdStoreRecord(store, item), 1);
  const std::vector<BYTE>& bytes = store.Stored();
  // Every length short of the whole is tried, from 0 up, so cuts also fall inside the nested child
  // records. A failure deep in the tree must be reported once, not again by each parent on the way
  // out.
  for (size_t size = 0; size < bytes.size(); ++size) {
    messages_.Clear();
    EXPECT_EQ(Load(bytes, size), nullptr) << size;
    EXPECT_EQ(messages_.Count(), 1u) << size;
  }
  UtlRef<CQkCmdObject> whole(Load(bytes));
  EXPECT_TRUE(whole);
}

TEST_F(Records, CountsBeyondTheBytesLeftAreDamage) {
  // A child count of 2^32 - 1 with nothing after it.
  std::vector<BYTE> bytes = ItemRecord([](CArchive&) {});
  // The last four bytes of the built record are its child count; they are replaced with FF bytes.
  bytes.resize(bytes.size() - 4);
  for (int i = 0; i < 4; ++i) bytes.push_back(0xFF);
  EXPECT_EQ(Load(bytes), nullptr);
  EXPECT_EQ(messages_.Count(), 1u);
}

}  // namespace
