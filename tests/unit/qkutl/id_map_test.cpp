/*
 * Checks three lookups: a map from 16-bit ids to counted objects, a format name built from two
 * numbers and turned back into a key, and tool tip tables. The map owns one reference for each
 * entry and gives it up when the entry is replaced or removed or the map is destroyed. Tool tip
 * tables stay registered until they are taken out, so the test unregisters both.
 */
#include <gtest/gtest.h>

#include "qkutl.h"

namespace {

TEST(IdMap, LooksUpByIdAndHoldsOneReferencePerEntry) {
  UtlRef<CQkIdMap> map(new CQkIdMap);
  UtlRef<CQkObject> a(new CQkObject), b(new CQkObject);
  // 41260 is too large for int16_t and becomes 41260 - 65536 = -24276. Lookups must use the same
  // cast to reach the entry.
  map->SetAt(static_cast<int16_t>(41260), a.get());
  map->SetAt(7, b.get());
  // One reference is held by the local UtlRef and one by the map.
  EXPECT_EQ(a->ReferenceCount(), 2);
  CQkObject* found = nullptr;
  EXPECT_EQ(UtlLookupById(map.get(), static_cast<int16_t>(41260), &found), 1);
  EXPECT_EQ(found, a.get());
  EXPECT_EQ(UtlLookupById(map.get(), 8, &found), 0);
  EXPECT_EQ(UtlLookupById(nullptr, 7, &found), 0);
  map->SetAt(7, a.get());  // replaced
  EXPECT_EQ(b->ReferenceCount(), 1);
  map->SetAt(7, nullptr);  // removed
  EXPECT_EQ(UtlLookupById(map.get(), 7, nullptr), 0);
  EXPECT_EQ(map->GetCount(), 1);
}

// The first number fills the upper four digits and the second the lower four: 256 is 0100 and 4 is
// 0004.
TEST(PrivateFormat, NamesThePairInEightHexDigits) {
  EXPECT_EQ(UtlGetPrivateFormat(256, 4), "application/x-qk-kind-01000004");
  EXPECT_EQ(UtlGetPrivateFormat(0, 0), "application/x-qk-kind-00000000");
  EXPECT_EQ(UtlGetPrivateFormat(0xFFFF, 0xABCD), "application/x-qk-kind-ffffabcd");
}

// Counts its destructions, as a registry's handler would.
class Counted : public CQkObject {
 public:
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  ~Counted() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(IdMap, EntryIsTheStoredPointerAndDestroyReleasesEachOnce) {
  int destroyed = 0;
  auto* map = new CQkIdMap;
  // A new object starts with no references, so the test takes one for the map, and releasing it at
  // the end destroys the map.
  map->AddReference();
  auto* a = new Counted(&destroyed);
  map->SetAt(static_cast<int16_t>(41260), a);
  map->SetAt(static_cast<int16_t>(28050), new Counted(&destroyed));
  CQkObject** entry = UtlLookupEntry(map, static_cast<int16_t>(41260));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(*entry, a);
  EXPECT_EQ(a->ReferenceCount(), 1);  // the map's own
  EXPECT_EQ(UtlLookupEntry(map, static_cast<int16_t>(41261)), nullptr);
  EXPECT_EQ(UtlLookupEntry(nullptr, 1), nullptr);
  map->SetAt(static_cast<int16_t>(41260), new Counted(&destroyed));  // the replaced one goes
  EXPECT_EQ(destroyed, 1);
  map->ReleaseReference();
  // The replaced object was the first; the two still in the map go with it.
  EXPECT_EQ(destroyed, 3);
}

TEST(IdMap, HoldsEverySixteenBitKey) {
  UtlRef<CQkIdMap> map(new CQkIdMap);
  UtlRef<CQkObject> object(new CQkObject);
  for (int key = -32768; key <= 32767; key += 7) map->SetAt(static_cast<int16_t>(key), object.get());
  // Steps of 7 from -32768 give 9362 + 1 = 9363 keys, all sharing one object.
  EXPECT_EQ(map->GetCount(), 65536 / 7 + 1);
  EXPECT_NE(UtlLookupEntry(map.get(), -32768), nullptr);
  EXPECT_EQ(UtlLookupEntry(map.get(), -32767), nullptr);
}

// A key is read only from exactly eight lowercase hex digits after the prefix. Seven or nine
// digits, a G or capital letters give 0.
TEST(PrivateFormat, KeyIsTheReverseAndZeroForForeignFormats) {
  EXPECT_EQ(UtlGetDataKindKey(UtlGetPrivateFormat(256, 4)), 0x01000004u);
  EXPECT_EQ(UtlGetDataKindKey(UtlGetPrivateFormat(0xFFFF, 0xABCD)), 0xFFFFABCDu);
  for (const char* foreign : {"text/plain", "application/x-qk-kind-0100000", "application/x-qk-kind-010000040",
                              "application/x-qk-kind-0100000G", "application/x-qk-kind-FFFFABCD", ""}) {
    EXPECT_EQ(UtlGetDataKindKey(foreign), 0u) << foreign;
  }
}

// The row with id 1 closes a table, so the entry behind it is not found. Where two tables share an
// id, the one registered later answers, and unregistering it brings the earlier text back.
TEST(ToolTips, TablesEndAtIdOneAndTheLaterTableWins) {
  static const QkToolTipEntry first[] = {{41302, "Bold"}, {42237, "Bring to Top"}, {1, ""}, {41305, "past the end"}};
  static const QkToolTipEntry second[] = {{41302, "Bold Text"}, {41310, "Line Weight"}, {1, ""}};
  UtlRegisterToolTips(first);
  EXPECT_STREQ(UtlGetToolTip(41302), "Bold");
  EXPECT_EQ(UtlGetToolTip(41305), nullptr);
  UtlRegisterToolTips(second);
  EXPECT_STREQ(UtlGetToolTip(41302), "Bold Text");
  EXPECT_STREQ(UtlGetToolTip(42237), "Bring to Top");
  UtlUnregisterToolTips(second);
  EXPECT_STREQ(UtlGetToolTip(41302), "Bold");
  EXPECT_EQ(UtlGetToolTip(41310), nullptr);
  UtlUnregisterToolTips(first);
  EXPECT_EQ(UtlGetToolTip(42237), nullptr);
}

}  // namespace
