// The private format a data source offers for a data-kind key.
#include <gtest/gtest.h>

#include "qkutl.h"
#include "win/win.h"

namespace {

TEST(OfferedFormat, IsThePrivateFormatOfTheKeyWhenTheDataHoldsIt) {
  COleDataSource source;
  const char bytes[] = "x";
  source.CacheData("text/plain", bytes, 1);
  source.CacheData(UtlGetPrivateFormat(256, 4).c_str(), bytes, 1);
  struct Case {
    uint32_t key;
    const char* format;
  };
  const Case cases[] = {
      {0x01000004u, "application/x-qk-kind-01000004"},
      {0x01000005u, ""},  // another kind
      {0x00040100u, ""},  // the halves swapped
      {0u, ""},           // what foreign formats map to
  };
  for (const Case& c : cases) EXPECT_EQ(UtlFindOfferedFormat(source.GetMimeData(), c.key), c.format) << c.key;
  EXPECT_EQ(UtlFindOfferedFormat(nullptr, 0x01000004u), "");
}

}  // namespace
