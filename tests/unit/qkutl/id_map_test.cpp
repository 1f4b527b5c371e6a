#include <gtest/gtest.h>

#include "qkutl.h"

namespace {

TEST(IdMap, LooksUpByIdAndHoldsOneReferencePerEntry) {
  UtlRef<CQkIdMap> map(new CQkIdMap);
  UtlRef<CQkObject> a(new CQkObject), b(new CQkObject);
  map->SetAt(static_cast<int16_t>(41260), a.get());
  map->SetAt(7, b.get());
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

TEST(PrivateFormat, NamesThePairInEightHexDigits) {
  EXPECT_EQ(UtlGetPrivateFormat(256, 4), "application/x-qk-kind-01000004");
  EXPECT_EQ(UtlGetPrivateFormat(0, 0), "application/x-qk-kind-00000000");
  EXPECT_EQ(UtlGetPrivateFormat(0xFFFF, 0xABCD), "application/x-qk-kind-ffffabcd");
}

}  // namespace
