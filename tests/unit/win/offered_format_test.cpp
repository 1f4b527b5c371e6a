// The private format a data source offers for a data-kind key.
#include <cstring>
#include <vector>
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

// Other programs' pictures are kind 20, the preferred one offered first; a
// URI list only when it names one local file.
TEST(OfferedFormat, ForeignPicturesAreKindTwentyInTheirOrderOfPreference) {
  for (const char* type : {"image/x-wmf", "image/png", "image/jpeg", "image/tiff", "image/bmp", "image/gif",
                           "text/uri-list"})
    EXPECT_EQ(UtlGetDataKindKey(type), 0x01000014u) << type;
  EXPECT_EQ(UtlGetDataKindKey("image/svg+xml"), 0u);
  struct Case {
    std::vector<std::pair<const char*, const char*>> offered;
    const char* chosen;
  };
  const Case cases[] = {
      {{{"image/gif", "g"}, {"image/png", "p"}}, "image/png"},
      {{{"image/bmp", "b"}, {"image/x-wmf", "w"}, {"image/png", "p"}}, "image/x-wmf"},
      {{{"text/uri-list", "file:///tmp/a.png\r\n"}, {"image/tiff", "t"}}, "image/tiff"},
      {{{"text/uri-list", "# a comment\r\nfile:///tmp/a.png\r\n"}}, "text/uri-list"},
      {{{"text/uri-list", "file:///tmp/a.png\r\nfile:///tmp/b.png\r\n"}}, ""},
      {{{"text/uri-list", "http://example.org/a.png\r\n"}}, ""},
      {{{"text/plain", "x"}}, ""},
  };
  for (const Case& c : cases) {
    COleDataSource source;
    for (const auto& [type, bytes] : c.offered) source.CacheData(type, bytes, std::strlen(bytes));
    EXPECT_EQ(UtlFindOfferedFormat(source.GetMimeData(), 0x01000014u), c.chosen) << c.chosen;
  }
}

}  // namespace
