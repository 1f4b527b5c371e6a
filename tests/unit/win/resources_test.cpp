/*
 * Registers bitmaps, cursors and strings under numeric ids, loads them back with Windows-style
 * calls and unregisters them. The registrations outlive the calls that make them and are shared by
 * the tests, so a test has to remove what it adds: the lookups at the start of each test expect 0
 * for an id not yet registered.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "win/win.h"

namespace {

TEST(Resources, BitmapsAreFoundAndLoadedByTheirId) {
  EXPECT_EQ(AfxFindResourceHandle(kWinPlusBitmapId, RT_BITMAP), kWinResourceModule);  // built in
  EXPECT_EQ(AfxFindResourceHandle(4321, RT_BITMAP), 0);
  EXPECT_EQ(LoadBitmap(kWinResourceModule, 4321), 0);

  QImage red(3, 2, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  ASSERT_EQ(WinRegisterBitmap(4321, red), 1);
  EXPECT_EQ(AfxFindResourceHandle(4321, RT_BITMAP), kWinResourceModule);
  EXPECT_EQ(AfxFindResourceHandle(4321, RT_CURSOR), 0);  // another type
  // The module handle found by the lookup is what the load takes, so the two calls chain.
  HBITMAP bitmap = LoadBitmap(AfxFindResourceHandle(4321, RT_BITMAP), 4321);
  ASSERT_NE(bitmap, 0);
  BITMAP bm{};
  ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  // The mask drops the alpha byte that QImage returns as 0xFF for an RGB32 pixel.
  EXPECT_EQ(WinBitmapImage(bitmap)->pixel(2, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(DeleteObject(bitmap), 1);

  // A new image under the id replaces the old; each load is a bitmap of its own.
  red.fill(qRgb(0, 0, 255));
  ASSERT_EQ(WinRegisterBitmap(4321, red), 1);
  HBITMAP blue = LoadBitmap(0, 4321);
  EXPECT_EQ(WinBitmapImage(blue)->pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
  DeleteObject(blue);
  EXPECT_EQ(WinUnregisterResource(RT_BITMAP, 4321), 1);
  EXPECT_EQ(WinUnregisterResource(RT_BITMAP, 4321), 0);
  EXPECT_EQ(LoadBitmap(0, 4321), 0);
}

TEST(Resources, BadIdsAndImagesAreRefused) {
  QImage one(1, 1, QImage::Format_RGB32);
  for (int id : {0, -1, 65536}) EXPECT_EQ(WinRegisterBitmap(id, one), 0) << id;
  EXPECT_EQ(WinRegisterBitmap(9, QImage()), 0);
  EXPECT_EQ(WinRegisterCursor(0), 0);
  EXPECT_EQ(WinRegisterCursor(IDC_ARROW), 0);  // the stock arrow stays
}

TEST(Resources, CursorsHaveOneHandleEach) {
  EXPECT_EQ(LoadCursor(0, 700), 0);
  ASSERT_EQ(WinRegisterCursor(700), 1);
  HCURSOR cursor = LoadCursor(0, 700);
  ASSERT_NE(cursor, 0);
  // Unlike bitmaps, a second load gives the same handle, so no caller owns a copy to delete.
  EXPECT_EQ(LoadCursor(0, 700), cursor);
  EXPECT_NE(cursor, LoadCursor(0, IDC_ARROW));
  EXPECT_EQ(AfxFindResourceHandle(700, RT_CURSOR), kWinResourceModule);
  SetCursor(cursor);
  EXPECT_EQ(WinUnregisterResource(RT_CURSOR, 700), 1);
  EXPECT_EQ(GetCursor(), 0);  // the cursor that went is no longer current
  EXPECT_EQ(LoadCursor(0, 700), 0);
}

TEST(Resources, StringsLoadByIdCutOnACharacterBoundary) {
  // Starting from "x" shows that a failed load still writes an empty string.
  char buffer[16] = "x";
  EXPECT_EQ(LoadString(0, 28302, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
  ASSERT_EQ(WinRegisterString(28302, "2D Graph"), 1);
  EXPECT_EQ(LoadString(0, 28302, buffer, sizeof buffer), 8);
  EXPECT_STREQ(buffer, "2D Graph");
  // The size counts the terminator: 3 bytes hold two characters and the zero.
  EXPECT_EQ(LoadString(0, 28302, buffer, 3), 2);
  EXPECT_STREQ(buffer, "2D");
  // The literal is split because "b" is a hex digit and would otherwise join the \xa9 escape. With
  // 3 bytes, two are left for text; "a" takes one and the two-byte character no longer fits, so it
  // is dropped whole.
  ASSERT_EQ(WinRegisterString(28302, "a\xc3\xa9" "b"), 1);  // the second character takes two bytes
  EXPECT_EQ(LoadString(0, 28302, buffer, 3), 1);
  EXPECT_STREQ(buffer, "a");
  EXPECT_EQ(LoadString(0, 28302, nullptr, 3), 0);
  for (int id : {0, 65536}) EXPECT_EQ(WinRegisterString(id, "t"), 0) << id;
  EXPECT_EQ(WinRegisterString(5, nullptr), 0);
  EXPECT_EQ(WinUnregisterString(28302), 1);
  EXPECT_EQ(WinUnregisterString(28302), 0);
  EXPECT_EQ(LoadString(0, 28302, buffer, sizeof buffer), 0);
}

}  // namespace
