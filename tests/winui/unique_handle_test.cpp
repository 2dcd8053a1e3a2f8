// Handle owners close exactly once, hand over ownership on a move, and treat
// their kind's empty value as empty.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "platform/winui/unique_handle.h"

namespace qnu::winui {
namespace {

// Checks the owners of system resources by asking Windows whether the raw handle still exists
// after the owner has moved, been reset or left its scope. Inner blocks set the moment of
// destruction, and the checks after them use a copy of the raw value. The same pattern covers the
// scopes that hold the clipboard and change the cursor, whose effect must end with the block.
bool IsOpenHandle(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

TEST(UniqueHandle, ClosesOnceAndMovesOwnership) {
    HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(raw, nullptr);
    {
        UniqueKernelHandle first(raw);
        UniqueKernelHandle second(std::move(first));
        // After the move the source must be empty, otherwise both destructors would close the same
        // handle.
        EXPECT_FALSE(first);
        EXPECT_TRUE(second);
        EXPECT_EQ(second.Get(), raw);
        EXPECT_TRUE(IsOpenHandle(raw));
    }
    // Both owners are gone here, and the event must have been closed by the second.
    EXPECT_FALSE(IsOpenHandle(raw));
}

TEST(UniqueHandle, ReleaseGivesUpOwnershipAndResetClosesTheOldHandle) {
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    UniqueKernelHandle owner(a);
    // Takes b over and closes a at once, without waiting for the owner's end.
    owner.Reset(b);
    EXPECT_FALSE(IsOpenHandle(a));
    EXPECT_EQ(owner.Release(), b);
    EXPECT_FALSE(owner);
    EXPECT_TRUE(IsOpenHandle(b));
    // Release gave the handle back to the test, so it has to be closed by hand.
    CloseHandle(b);
}

TEST(UniqueHandle, FileHandleTakesInvalidHandleValueAsEmpty) {
    UniqueFileHandle none;
    EXPECT_FALSE(none);
    EXPECT_EQ(none.Get(), INVALID_HANDLE_VALUE);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE and not with null, so an owner that
    // tested only for null would take this for an open file.
    UniqueFileHandle failed(
        CreateFileW(L"Z:\\no\\such\\file.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(failed);
}

// A close that fails sets the last error, as DestroyWindow on a window of
// another thread would.
struct FailingCloseTraits : platform::NullHandleTraits<HANDLE> {
    static void Close(HANDLE h) noexcept {
        CloseHandle(h);
        // Set after the real close, so that this error is the last one the close leaves behind.
        SetLastError(ERROR_ACCESS_DENIED);
    }
};

TEST(UniqueHandle, ClosingKeepsGetLastError) {
    platform::UniqueHandle<FailingCloseTraits> event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(event);
    // Must come after the event is created, since its failure provides the error that has to
    // survive.
    UniqueFileHandle failed(
        CreateFileW(L"Z:\\no\\such\\file.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    const DWORD why = GetLastError();
    ASSERT_NE(why, static_cast<DWORD>(ERROR_SUCCESS));
    // Runs the close that sets ERROR_ACCESS_DENIED; the caller must still find the reason why
    // opening the file failed.
    event.Reset();
    EXPECT_EQ(GetLastError(), why);
}

TEST(UniqueHandle, WindowAndBrushOwnersDestroyTheirObjects) {
    HWND hwnd =
        CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    {
        UniqueWindow window(hwnd);
        UniqueBrush owned(brush);
    }
    EXPECT_FALSE(IsWindow(hwnd));
    // GetObjectType returns 0 for a handle that is no longer a GDI object, which shows the brush
    // was deleted.
    EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST(ClipboardScope, OpensForTheScopeOnly) {
    {
        ClipboardScope clipboard(nullptr);
        ASSERT_TRUE(clipboard.IsOpen());
    }
    // Closed again: another owner can open it.
    HWND owner = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    {
        ClipboardScope clipboard(owner);
        EXPECT_TRUE(clipboard.IsOpen());
    }
    DestroyWindow(owner);
}

TEST(WaitCursor, RestoresThePreviousCursor) {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    // Puts a known cursor in place, so that the last check has a definite one to compare with.
    SetCursor(arrow);
    {
        WaitCursor wait;
        // Handles can be compared because LoadCursorW returns the same shared handle each time for
        // a predefined cursor.
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_WAIT));
    }
    EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
}  // namespace qnu::winui
