// The byte archive's little-endian values and archive strings, and reads
// that find the archive short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win/win.h"

namespace {

// Takes ints and casts them, so that values such as 0xFE can be written in braces without a
// narrowing error.
std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> bytes;
  for (int v : values) bytes.push_back(static_cast<BYTE>(v));
  return bytes;
}

TEST(Archive, LittleEndianValues) {
  CArchive store;
  store.WriteInt16(-2);
  store.WriteUInt32(0x01020304);
  store.WriteFloat(1.0f);
  // -2 is 0xFFFE and 1.0f is 0x3F800000, each stored low byte first.
  EXPECT_EQ(store.Stored(), Bytes({0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F}));
  CArchive load(store.Stored().data(), store.Stored().size());
  EXPECT_EQ(load.ReadInt16(), -2);
  EXPECT_EQ(load.ReadUInt32(), 0x01020304u);
  EXPECT_EQ(load.ReadFloat(), 1.0f);
  EXPECT_EQ(load.Remaining(), 0u);
}

TEST(Archive, StringLengthForms) {
  struct Case {
    size_t length;
    std::vector<BYTE> head;
  };
  // A length below 255 takes one byte. From 255 on, 0xFF announces a 16-bit length, and from 65535
  // on a further 0xFFFF announces a 32-bit one. So 65534 still fits the middle form, while 65535
  // itself cannot, being the mark for the next.
  const Case cases[] = {
      {0, Bytes({0x00})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {65534, Bytes({0xFF, 0xFE, 0xFF})},
      {65535, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
  };
  for (const Case& c : cases) {
    std::string text(c.length, 'q');
    CArchive store;
    store.WriteString(text);
    const std::vector<BYTE>& bytes = store.Stored();
    ASSERT_EQ(bytes.size(), c.head.size() + c.length) << c.length;
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), bytes.begin())) << c.length;
    CArchive load(bytes.data(), bytes.size());
    EXPECT_EQ(load.ReadString(), text);
  }
  CArchive store;
  // Two UTF-8 bytes for one character come back unchanged.
  store.WriteString("h\xC3\xA9");
  CArchive load(store.Stored().data(), store.Stored().size());
  EXPECT_EQ(load.ReadString(), "h\xC3\xA9");
}

TEST(Archive, ShortReadsRaiseAndTakeNothing) {
  // A string whose length runs past the end, a 32-bit value with three
  // bytes left, and a skip beyond the end.
  std::vector<BYTE> bytes = Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 'a'});
  CArchive load(bytes.data(), bytes.size());
  // The long form gives a length of 0x00010000, or 65536, with one byte left. The read throws and
  // puts the position back before the length it had already taken.
  EXPECT_THROW(load.ReadString(), CArchiveException);
  EXPECT_EQ(load.Position(), 0u);
  load.Skip(5);
  EXPECT_THROW(load.ReadUInt32(), CArchiveException);
  EXPECT_EQ(load.Position(), 5u);
  EXPECT_THROW(load.Skip(4), CArchiveException);
  // The failed read and skip moved nothing, so bytes 5 and 6 are still there to be read as 1.
  EXPECT_EQ(load.ReadUInt16(), 1);
  EXPECT_EQ(load.Remaining(), 1u);
  CArchive store;
  // An archive made for storing has nothing to read from.
  EXPECT_THROW(store.ReadUInt16(), CArchiveException);
}

}  // namespace
