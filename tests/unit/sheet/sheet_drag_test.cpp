// The payload of the selection's drag: only a drag of this process that is
// still running is found from its bytes, and the interface's calls reach
// the pointer tool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "qktools.h"

namespace {

// A sheet drag whose calls only count.
class CountingDrag : public IQkSheetDrag {
 public:
  // AddRef and Release answer a constant and free nothing, so a CountingDrag can live on the
  // test's stack while its address is registered.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
  HRESULT DragEnter(uint32_t, POINT*, CQkDrawingSurface*) override { return S_OK; }
  HRESULT DragOver(uint32_t, POINT*) override { return S_OK; }
  HRESULT DropFinished(uint32_t, POINT*, int16_t, uint32_t, CQkCmdItem*) override { return S_OK; }
};

// Bytes 8 to 15 hold the token with the lowest byte first. Reading from 15 down shifts byte 8 in
// last: if byte 8 is 0x34, byte 9 is 0x12 and the rest are 0, the result is 0x1234.
uint64_t TokenOf(const QkSheetDragPayload& payload) {
  uint64_t token = 0;
  for (int i = 15; i >= 8; --i) token = token << 8 | payload.bytes[i];
  return token;
}

TEST(SheetDragPayload, OnlyTheLiveDragOfThisProcessIsFound) {
  CountingDrag drag;
  auto* controller = reinterpret_cast<CQkGraphSheetController*>(0x1000);  // only handed back
  QkSheetDragPayload live{};
  ASSERT_EQ(QkRegisterSheetDrag(controller, &drag, &live), 1);
  EXPECT_EQ(std::memcmp(live.bytes, "QKDG", 4), 0);
  uint32_t pid = static_cast<uint32_t>(getpid());
  uint64_t token = TokenOf(live);

  // The copy makes a 17-byte read valid and keeps the first 16 bytes intact, so the length is the
  // one thing that differs from the live payload.
  std::vector<uint8_t> longer(live.bytes, live.bytes + 16);
  longer.push_back(0);
  QkSheetDragPayload badMagic = live;
  badMagic.bytes[0] = 'X';
  // Each of the next two payloads changes one field and keeps the other, so a miss can be put down
  // to that field.
  QkSheetDragPayload otherProcess = QkMakeSheetDragPayload(pid + 1, token);
  QkSheetDragPayload otherToken = QkMakeSheetDragPayload(pid, token + 1);
  // Same process and token in another buffer: a hit here shows that the lookup goes by content,
  // not by the payload's address.
  QkSheetDragPayload remade = QkMakeSheetDragPayload(pid, token);
  struct Case {
    const char* what;
    const void* bytes;
    size_t size;
    bool found;
  } cases[] = {
      {"the live payload", live.bytes, 16, true},
      {"the same bytes made again", remade.bytes, 16, true},
      {"one byte short", live.bytes, 15, false},
      {"one byte more", longer.data(), longer.size(), false},
      {"the magic alone", "QKDG", 4, false},
      {"another magic", badMagic.bytes, 16, false},
      {"another process", otherProcess.bytes, 16, false},
      {"another token", otherToken.bytes, 16, false},
      {"no bytes", nullptr, 16, false},
  };
  for (const Case& c : cases) {
    // Starts at null for each case, so a controller left from an earlier hit cannot show up in a
    // later miss.
    CQkGraphSheetController* found = nullptr;
    IQkSheetDrag* answer = QkFindSheetDrag(c.bytes, c.size, &found);
    EXPECT_EQ(answer == &drag, c.found) << c.what;
    // On a miss the check above would also accept some other non-null drag; this one demands null.
    EXPECT_EQ(answer != nullptr, c.found) << c.what;
    EXPECT_EQ(found, c.found ? controller : nullptr) << c.what;
  }
  QkUnregisterSheetDrag(live);
  EXPECT_EQ(QkFindSheetDrag(live.bytes, 16), nullptr);  // the drag ended
}

TEST(SheetDragPayload, EachDragDrawsItsOwnToken) {
  CountingDrag first, second;
  QkSheetDragPayload a{}, b{};
  // Both drags stay registered until the end, so each lookup has to pick between two live entries.
  // A null controller is accepted.
  ASSERT_EQ(QkRegisterSheetDrag(nullptr, &first, &a), 1);
  ASSERT_EQ(QkRegisterSheetDrag(nullptr, &second, &b), 1);
  EXPECT_NE(TokenOf(a), TokenOf(b));
  EXPECT_EQ(QkFindSheetDrag(a.bytes, 16), &first);
  EXPECT_EQ(QkFindSheetDrag(b.bytes, 16), &second);
  QkUnregisterSheetDrag(a);
  QkUnregisterSheetDrag(b);
}

// A tool whose drop handling throws: the interface answers S_FALSE.
class ThrowingTool : public CQkSelectTool {
 public:
  ThrowingTool() : CQkSelectTool(nullptr) {}
  void DragEnter(uint32_t, POINT*, CQkDrawingSurface*) override { ++enters; }
  void DropFinished(uint32_t, POINT*, int16_t, int16_t effect, CQkCmdItem*) override {
    lastEffect = effect;
    throw std::runtime_error("refused");
  }
  int enters = 0;
  int lastEffect = -1;
};

TEST(SheetDragInterface, AnswersOkOrFalseWhenTheToolThrows) {
  UtlRef<ThrowingTool> tool(new ThrowingTool);
  auto* source = new CQkSheetDropTarget(tool.get());
  // The test's own reference; the two Release calls at the end balance this one and the one
  // QueryInterface hands out.
  source->AddRef();
  void* queried = nullptr;
  ASSERT_EQ(source->QueryInterface(IID_IQkSheetDrag, &queried), S_OK);
  auto* drag = static_cast<IQkSheetDrag*>(queried);
  EXPECT_EQ(drag, source->GetSheetDrag());
  POINT at{1, 2};
  EXPECT_EQ(drag->DragEnter(0, &at, nullptr), S_OK);
  EXPECT_EQ(tool->enters, 1);
  // 0x10005 is 65536 + 5, and the tool's 16-bit parameter keeps the 5. Since lastEffect starts at
  // -1, seeing 5 also proves that the tool was reached before it threw.
  EXPECT_EQ(drag->DropFinished(0, &at, 1, 0x10005, nullptr), S_FALSE);
  EXPECT_EQ(tool->lastEffect, 5);  // the low 16 bits
  drag->Release();
  source->Release();
}

}  // namespace
