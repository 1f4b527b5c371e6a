/*
 * Checks window-system services one by one: registered messages, cursors, rectangle validation, DC
 * wrappers, drop targets and external object locks. The tests share no fixture; those that need a
 * window create a small client window and destroy it themselves. Ownership is checked by counting:
 * a stack object with a public reference count is handed to the drop target and lock calls, and
 * the count must rise and fall with them. The cursor tests set a known cursor first, because the
 * current cursor is state that outlasts a test.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "support/gui_app.h"
#include "win/win.h"

namespace {

// Release counts down without deleting, so a Target can live on the stack. The count starts at 1
// for the test itself; anything above that is a reference held by the code under test.
class Target : public IDropTarget {
 public:
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  ULONG count = 1;
};

TEST(WindowServices, RegisteredMessagesAreOnePerNameWhateverTheCase) {
  UINT a = RegisterWindowMessage("STARTFULLSCREENTIMER-test");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessage("startfullscreentimer-TEST"), a);
  EXPECT_NE(RegisterWindowMessage("another-test"), a);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST(WindowServices, OnlyTheStockCursorsExistAndSetCursorKeepsTheCurrentOne) {
  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  EXPECT_NE(arrow, 0);
  EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
  EXPECT_EQ(LoadCursor(0, 32513), 0);
  EXPECT_NE(LoadCursor(0, IDC_WAIT), 0);
  EXPECT_NE(LoadCursor(0, IDC_WAIT), arrow);
  // Clears what an earlier test may have left, so the next SetCursor has 0 to return as the
  // previous cursor.
  SetCursor(0);
  EXPECT_EQ(SetCursor(arrow), 0);
  EXPECT_EQ(GetCursor(), arrow);
  HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(SetCursor(brush), arrow);  // not a cursor: none
  EXPECT_EQ(GetCursor(), 0);
  DeleteObject(brush);
}

// Shown over the windows for the guard's life, nested guards included; the
// cursor before it comes back.
TEST(WindowServices, TheWaitCursorLastsAsLongAsItsGuards) {
  ASSERT_NE(QGuiApplication::instance(), nullptr);
  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  SetCursor(arrow);
  {
    CWaitCursor outer;
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    {
      CWaitCursor inner;
      EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT));
    }
    // The inner guard has ended here, yet the outer one must still hold the wait cursor.
    EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_WAIT));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowServices, ValidateRectNeedsAWindow) {
  HWND window = CreateClientWindow(4, 4);
  EXPECT_EQ(ValidateRect(window, nullptr), 1);
  DestroyWindow(window);
  EXPECT_EQ(ValidateRect(window, nullptr), 0);
}

TEST(WindowServices, ATemporaryDCObjectCarriesTheHandle) {
  HWND window = CreateClientWindow(4, 4);
  HDC dc = GetDC(window);
  CDC* wrapped = CDC::FromHandle(dc);
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->m_hDC, dc);
  EXPECT_EQ(wrapped->m_hAttribDC, dc);
  EXPECT_EQ(CDC::FromHandle(dc), wrapped);
  EXPECT_EQ(CDC::FromHandle(0), nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST(WindowServices, DropTargetsAreRegisteredOncePerWindowWithAReference) {
  HWND window = CreateClientWindow(4, 4);
  Target target, other;
  EXPECT_EQ(RevokeDragDrop(window), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RegisterDragDrop(window, &target), S_OK);
  // The test's own reference plus the registration's makes 2; the refused second target stays at
  // 1, and revoking brings this one back to 1.
  EXPECT_EQ(target.count, 2u);
  EXPECT_EQ(RegisterDragDrop(window, &other), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(other.count, 1u);
  EXPECT_EQ(WinGetDropTarget(window), &target);
  EXPECT_EQ(RevokeDragDrop(window), S_OK);
  EXPECT_EQ(target.count, 1u);
  EXPECT_EQ(WinGetDropTarget(window), nullptr);
  EXPECT_EQ(RegisterDragDrop(0, &target), E_INVALIDARG);
  EXPECT_EQ(RegisterDragDrop(window, nullptr), E_INVALIDARG);
  DestroyWindow(window);
}

TEST(WindowServices, EachExternalLockHoldsAReference) {
  Target target;
  EXPECT_EQ(CoLockObjectExternal(&target, TRUE, FALSE), S_OK);
  EXPECT_EQ(CoLockObjectExternal(&target, TRUE, FALSE), S_OK);
  EXPECT_EQ(WinGetExternalLocks(&target), 2);
  EXPECT_EQ(target.count, 3u);
  CoLockObjectExternal(&target, FALSE, TRUE);
  CoLockObjectExternal(&target, FALSE, TRUE);
  CoLockObjectExternal(&target, FALSE, TRUE);  // no lock left: nothing
  EXPECT_EQ(WinGetExternalLocks(&target), 0);
  // Two locks raised the count from 1 to 3 and two unlocks brought it back; the third unlock must
  // not take the test's own reference.
  EXPECT_EQ(target.count, 1u);
  EXPECT_EQ(CoLockObjectExternal(nullptr, TRUE, FALSE), E_INVALIDARG);
}

}  // namespace
