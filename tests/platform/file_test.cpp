/*
 * Runs the file layer against real files, each test in a temporary folder of its own. The tests go
 * from plain reads and writes to atomic saves, exclusive creation and the probe of a folder, and
 * look at the disk afterwards: what the target holds, what kind of entry it is, and, through a
 * sorted listing, whether a temporary was left behind. Links, pipes and device nodes are tried
 * outside Windows only. The fault hook is state shared by all file operations, so a test that sets
 * it has to clear it before its later steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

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

TEST(File, OpenedAgainItReadsTheSameFileFromAPositionOfItsOwn) {
    test::TempDir dir;
    const auto path = dir.File(u"a.bin");
    ASSERT_TRUE(WriteWholeFile(path, "first file"));
    File file = File::OpenRead(path);
    ASSERT_TRUE(file);
    // Reading "first" moves this handle to offset 5 of the 10 bytes. If the second handle shared
    // the position, its read below would begin at " file".
    char head[5] = {};
    std::size_t got = 0;
    ASSERT_TRUE(file.ReadFull(head, sizeof head, &got));
#if !defined(_WIN32)
    // Another file now stands at the name (Windows refuses that while it is open).
    ASSERT_TRUE(WriteWholeFile(dir.File(u"b.bin"), "other"));
    ASSERT_TRUE(MoveReplacing(dir.File(u"b.bin"), path));
#endif
    File again = file.OpenAgain();
    ASSERT_TRUE(again);
    // The buffer is larger than the file's 10 bytes: a read cut short by the end still succeeds,
    // and got tells how much of the buffer counts.
    std::string back(16, '\0');
    ASSERT_TRUE(again.ReadFull(back.data(), back.size(), &got));
    EXPECT_EQ(back.substr(0, got), "first file");
    // The other handle has reached the end by now, yet this one goes on at offset 5 and gets the
    // remaining 5 bytes.
    ASSERT_TRUE(file.ReadFull(head, sizeof head, &got));
    EXPECT_EQ(std::string(head, got), " file");
    EXPECT_FALSE(File().OpenAgain());
}

TEST(File, AtomicWriteKeepsTheEarlierFileWhenTheWriteFails) {
    test::TempDir dir;
    const auto path = dir.File(u"keep.bak");
    ASSERT_TRUE(WriteWholeFile(path, "earlier"));
    // Returning true makes the operation fail. Only writes are hit, so the expected code is
    // WriteFailed and not CreateFailed.
    SetFileFaultHook([](FileOp op, std::u16string_view) { return op == FileOp::Write; });
    EXPECT_EQ(WriteFileAtomically(path, "new", 3), SaveResult::WriteFailed);
    // Without this the second save below would fail as well, and the hook would stay set for the
    // tests that follow.
    SetFileFaultHook(nullptr);
    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back, "earlier");
    EXPECT_EQ(WriteFileAtomically(path, "new", 3), SaveResult::Ok);
    ASSERT_TRUE(ReadWholeFile(path, &back));
    EXPECT_EQ(back, "new");
}

// The names in `folder`, sorted.
std::vector<std::u16string> Names(const std::u16string& folder) {
    std::vector<std::u16string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder)))
        names.push_back(entry.path().filename().u16string());
    // A directory iterator promises no order, so the names are sorted to let callers compare them
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(File, AtomicWriteSavesNamesUpToTheLongestTheFolderTakes) {
    // With a limit of 255 characters a name, these are the lengths at which appending five
    // characters such as ".tmp~" no longer fits: 251 + 5 = 256. A temporary named that way could
    // not be created, though the target itself could.
    for (std::size_t length : {251u, 252u, 253u, 254u, 255u}) {
        SCOPED_TRACE(length);
        test::TempDir dir;
        // The four characters of ".BAK" count towards the length: 251 gives 247 times 'n' and the
        // extension.
        const std::u16string name = std::u16string(length - 4, u'n') + u".BAK";
        const auto path = dir.File(name);
        ASSERT_EQ(WriteFileAtomically(path, "data", 4), SaveResult::Ok);
        ASSERT_EQ(WriteFileAtomically(path, "again", 5), SaveResult::Ok);  // and replaces it
        std::string back;
        ASSERT_TRUE(ReadWholeFile(path, &back));
        EXPECT_EQ(back, "again");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::u16string>{name});  // no temporary left
    }
}

TEST(File, AtomicWriteLeavesOtherFilesBesideTheTargetAlone) {
    test::TempDir dir;
    const auto path = dir.File(u"out.BAK");
    // A user's own file of the name a temporary once had.
    ASSERT_TRUE(WriteWholeFile(dir.File(u"out.BAK.tmp~"), "mine"));
    ASSERT_EQ(WriteFileAtomically(path, "new", 3), SaveResult::Ok);
    std::string back;
    ASSERT_TRUE(ReadWholeFile(dir.File(u"out.BAK.tmp~"), &back));
    EXPECT_EQ(back, "mine");
    // The shorter name sorts first because it is a prefix of the other. An exact list also shows
    // that no third entry remains.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::u16string>{u"out.BAK", u"out.BAK.tmp~"}));
}

TEST(File, CreateNewNeverOpensWhatStandsAtTheName) {
    test::TempDir dir;
    ASSERT_TRUE(WriteWholeFile(dir.File(u"victim.txt"), "victim"));
    bool taken = false;
    EXPECT_FALSE(File::CreateNew(dir.File(u"victim.txt"), &taken));
    EXPECT_TRUE(taken);
#if !defined(_WIN32)
    // A relative link target is resolved from the folder the link is in, so this leads to the
    // victim.txt written above.
    std::filesystem::create_symlink("victim.txt", std::filesystem::path(dir.File(u"link")));
    EXPECT_FALSE(File::CreateNew(dir.File(u"link"), &taken));
    EXPECT_TRUE(taken);
    std::filesystem::create_symlink("nowhere.txt", std::filesystem::path(dir.File(u"dangling")));
    EXPECT_FALSE(File::CreateNew(dir.File(u"dangling"), &taken));  // not created through the link
    EXPECT_TRUE(taken);
    EXPECT_FALSE(FileExists(dir.File(u"nowhere.txt")));
    // The old temporary name planted as a link: the save neither follows nor moves it.
    std::filesystem::create_symlink("victim.txt", std::filesystem::path(dir.File(u"out.BAK.tmp~")));
    ASSERT_EQ(WriteFileAtomically(dir.File(u"out.BAK"), "new", 3), SaveResult::Ok);
    EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::path(dir.File(u"out.BAK"))));
#endif
    std::string back;
    ASSERT_TRUE(ReadWholeFile(dir.File(u"victim.txt"), &back));
    EXPECT_EQ(back, "victim");
    // The flag is still true from the calls before, so this also checks that a failure for another
    // reason sets it back to false.
    EXPECT_FALSE(File::CreateNew(dir.File(u"no/such/folder"), &taken));
    EXPECT_FALSE(taken);
    File created = File::CreateNew(dir.File(u"fresh"), &taken);
    EXPECT_TRUE(created);
    EXPECT_FALSE(taken);
}

#if !defined(_WIN32)
TEST(File, APipeIsNeitherOpenedForReadingNorReplaced) {
    // Opening a pipe nobody writes to would wait forever.
    test::TempDir dir;
    const auto fifo = dir.File(u"fifo");
    const std::filesystem::path native(fifo);
    ASSERT_EQ(::mkfifo(native.c_str(), 0600), 0);
    EXPECT_FALSE(File::OpenRead(fifo));
    EXPECT_FALSE(File::Create(fifo));
    std::string back;
    EXPECT_FALSE(ReadWholeFile(fifo, &back));
    // Something stands at the name, but FileExists answers for a pipe as if there were no file.
    // Code that must not overwrite such an entry has to ask PathExists.
    EXPECT_TRUE(PathExists(fifo));
    EXPECT_FALSE(FileExists(fifo));
    // Nobody reads: refused at once, not waited on.
    EXPECT_EQ(WriteFileAtomically(fifo, "x", 1), SaveResult::CreateFailed);
    EXPECT_TRUE(std::filesystem::is_fifo(native));
    // A reader: the bytes go through the pipe, which stays a pipe.
    const int reader = ::open(native.c_str(), O_RDONLY | O_NONBLOCK);
    // A non-blocking open for reading returns at once even with no writer. That lets one thread
    // play both ends: the 7 bytes wait in the pipe's buffer until the read below.
    ASSERT_GE(reader, 0);
    EXPECT_EQ(WriteFileAtomically(fifo, "through", 7, AtLink::Follow), SaveResult::Ok);
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_EQ(std::string(got), "through");
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(native));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::u16string>{u"fifo"});  // no temporary left
}

TEST(File, ADeviceAtTheTargetIsWrittenThroughNeverReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node takes root";
    test::TempDir dir;
    const auto null = dir.File(u"null");
    const std::filesystem::path native(null);
    // Character device 1, 3 is the null device on Linux: it accepts any amount of data and keeps
    // none, so only the result and the kind of node can be checked.
    ASSERT_EQ(::mknod(native.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    const std::string big(3u << 20, 'x');
    // The mode decides about links only; a device is written through in both.
    for (AtLink link : {AtLink::Replace, AtLink::Follow}) {
        EXPECT_EQ(WriteFileAtomically(null, big.data(), big.size(), link), SaveResult::Ok);
        EXPECT_TRUE(std::filesystem::is_character_file(native));
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::u16string>{u"null"});
}

TEST(File, ALinkAtTheTargetIsFollowedOnlyWhereTheUserNamedIt) {
    test::TempDir dir;
    ASSERT_TRUE(CreateDirectoryOne(dir.File(u"elsewhere")));
    const auto kept = dir.File(u"elsewhere/kept.BAK");
    ASSERT_TRUE(WriteWholeFile(kept, "old"));
    const std::filesystem::path link(dir.File(u"link.BAK"));
    // The target is relative to the link's own folder, so it leads to the kept.BAK written above.
    // The Follow case has to run before the Replace case, which uses the link up.
    std::filesystem::create_symlink("elsewhere/kept.BAK", link);
    std::string back;

    // Named by the user, as cp: the file it leads to gets the bytes, the link stays.
    ASSERT_EQ(WriteFileAtomically(dir.File(u"link.BAK"), "named", 5, AtLink::Follow), SaveResult::Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    ASSERT_TRUE(ReadWholeFile(kept, &back));
    EXPECT_EQ(back, "named");
    // The listing is of the folder the link leads to, where a temporary made beside the real
    // target would show.
    EXPECT_EQ(Names(dir.File(u"elsewhere")), std::vector<std::u16string>{u"kept.BAK"});

    // A name of the program's own: the link is replaced, what it led to untouched.
    ASSERT_EQ(WriteFileAtomically(dir.File(u"link.BAK"), "own", 3, AtLink::Replace), SaveResult::Ok);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    ASSERT_TRUE(ReadWholeFile(kept, &back));
    EXPECT_EQ(back, "named");

    // A link that leads nowhere is not written through.
    std::filesystem::create_symlink("elsewhere/none.BAK", std::filesystem::path(dir.File(u"dangling")));
    EXPECT_EQ(WriteFileAtomically(dir.File(u"dangling"), "x", 1, AtLink::Follow), SaveResult::CreateFailed);
    EXPECT_FALSE(FileExists(dir.File(u"elsewhere/none.BAK")));
    // Nor is a folder replaced.
    EXPECT_EQ(WriteFileAtomically(dir.File(u"elsewhere"), "x", 1, AtLink::Follow), SaveResult::CreateFailed);
    EXPECT_TRUE(DirectoryExists(dir.File(u"elsewhere")));
}
#endif

TEST(File, AFolderIsProbedWithoutTouchingWhatIsThere) {
    test::TempDir dir;
    const auto target = dir.File(u"backup.BAK");
    ASSERT_TRUE(WriteWholeFile(dir.File(u"other.txt"), "someone's"));
    // The argument is the path of the file to be saved, not the folder. That file need not exist,
    // and the probe must not leave it behind.
    EXPECT_TRUE(FolderTakesNewFile(target));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(dir.File(u"other.txt"), &back));
    EXPECT_EQ(back, "someone's");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::u16string>{u"other.txt"});  // the probe is gone
    EXPECT_FALSE(
        FolderTakesNewFile(dir.File(u"missing") + std::u16string(test::Separator()) + u"backup.BAK"));
}

TEST(File, DirectoryIsNotOpenedAsAFile) {
    test::TempDir dir;
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(File::OpenRead(dir.Path()));
    EXPECT_TRUE(CreateDirectoryOne(dir.File(u"sub")));
    // A folder that is already there counts as success, so callers need not check first.
    EXPECT_TRUE(CreateDirectoryOne(dir.File(u"sub")));
}

}  // namespace
}  // namespace qnu::platform
