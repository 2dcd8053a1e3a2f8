// The handle owner closes each handle once, with the traits it was given,
// hands ownership over on a move, and leaves the thread's last error as the
// failed call before the close left it.
#include <gtest/gtest.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/unique_handle.h"

namespace qnu::platform {
namespace {

// Handles are small numbers, -1 is none; every close is recorded and, like
// a real close that fails, overwrites errno.
struct RecordingTraits {
    using Handle = int;
    static constexpr Handle Empty() noexcept { return -1; }
    std::vector<int>* closed = nullptr;
    void Close(int handle) const noexcept {
        closed->push_back(handle);
        errno = EBADF;
    }
};
using Owner = UniqueHandle<RecordingTraits>;

TEST(UniqueHandle, ClosesEachHandleOnceThroughItsTraits) {
    std::vector<int> closed;
    {
        Owner first(3, RecordingTraits{&closed});
        Owner second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.Get(), 3);
        Owner third(RecordingTraits{&closed});
        EXPECT_FALSE(third);
        *third.Put() = 7;
        third = std::move(second);  // 7 closes; 3 moves on with its traits
        EXPECT_EQ(closed, std::vector<int>{7});
        third.Reset(0);  // 0 is a handle for these traits, -1 is none
        EXPECT_TRUE(third);
        Owner released(9, RecordingTraits{&closed});
        EXPECT_EQ(released.Release(), 9);
    }
    EXPECT_EQ(closed, (std::vector<int>{7, 3, 0}));
}

TEST(UniqueHandle, CloseKeepsTheLastError) {
    std::vector<int> closed;
    Owner owner(5, RecordingTraits{&closed});
    errno = ENOENT;  // the failure a caller is about to report
    owner.Reset();
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(closed, std::vector<int>{5});
}

}  // namespace
}  // namespace qnu::platform
