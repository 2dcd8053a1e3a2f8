#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/temp_dir.h"

namespace qnu::platform {
namespace {

TEST(File, WriteThenReadBack) {
    test::TempDir dir;
    const auto path = dir.File(u"a.bin");
    ASSERT_TRUE(WriteWholeFile(path, "hello"));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back, "hello");
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(FileExists(dir.File(u"missing")));
    EXPECT_FALSE(File::OpenRead(dir.File(u"missing")));
    EXPECT_FALSE(File::OpenRead(u""));
}

TEST(File, AtomicWriteKeepsTheEarlierFileWhenTheWriteFails) {
    test::TempDir dir;
    const auto path = dir.File(u"keep.bak");
    ASSERT_TRUE(WriteWholeFile(path, "earlier"));
    SetFileFaultHook([](FileOp op, std::u16string_view) { return op == FileOp::Write; });
    EXPECT_EQ(WriteFileAtomically(path, "new", 3), SaveResult::WriteFailed);
    SetFileFaultHook(nullptr);
    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back, "earlier");
    EXPECT_EQ(WriteFileAtomically(path, "new", 3), SaveResult::Ok);
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back, "new");
}

TEST(File, AFolderIsProbedWithoutTouchingWhatIsThere) {
    test::TempDir dir;
    const auto target = dir.File(u"backup.BAK");
    // A file that happens to have the first probe's name stays as it is.
    const auto taken = target + u".probe00~";
    ASSERT_TRUE(WriteWholeFile(taken, "someone's"));
    EXPECT_TRUE(FolderTakesNewFile(target));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(taken, &back));
    EXPECT_EQ(back, "someone's");
    EXPECT_FALSE(FileExists(target + u".probe01~"));
    EXPECT_FALSE(FileExists(target));
    EXPECT_FALSE(FolderTakesNewFile(dir.File(u"missing") + std::u16string(test::Separator()) + u"backup.BAK"));
}

TEST(File, DirectoryIsNotOpenedAsAFile) {
    test::TempDir dir;
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(File::OpenRead(dir.Path()));
    EXPECT_TRUE(CreateDirectoryOne(dir.File(u"sub")));
    EXPECT_TRUE(CreateDirectoryOne(dir.File(u"sub")));
}

}  // namespace
}  // namespace qnu::platform
