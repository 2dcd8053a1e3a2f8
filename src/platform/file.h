// Files: one move-only owner of an open file, opened for the duration of one
// operation and closed on every path (the destructor closes). Paths are UTF-16;
// natively a backslash in a path is taken as "/", so portable code may build
// Windows-style paths.
//
// Every file operation passes one choke point (SetFileFaultHook) so tests can
// make the Nth open, read or write fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qnu::platform {

enum class FileOp { OpenRead, Create, Read, Write, Size, Seek, Rename, CreateDirectory };

// Return true to make the operation fail. nullptr removes the hook.
using FileFaultHook = std::function<bool(FileOp op, std::u16string_view path)>;
void SetFileFaultHook(FileFaultHook hook);

class File {
public:
    File() noexcept = default;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { Close(); }

    // Existing file, read access, others may read. Only a regular file opens:
    // never a folder, pipe or device, which could keep a read waiting forever.
    static File OpenRead(std::u16string_view path);
    // Creates or truncates a regular file (never opens a pipe or device): read
    // and write access; others may write when shareWrite.
    static File Create(std::u16string_view path, bool shareWrite = true);
    // Creates a file that does not exist yet, read and write access, shared
    // with nobody; never opens what stands at the name (a file, or a link to
    // one). `*taken` tells a name in use from other failures.
    static File CreateNew(std::u16string_view path, bool* taken = nullptr);
    // Opens for writing what stands at the name when it is a character device
    // or a pipe with a reader, without waiting; empty for anything else (a
    // regular file, a folder, a disk device, a pipe nobody reads).
    static File OpenDeviceForWriting(std::u16string_view path);

    explicit operator bool() const noexcept { return m_handle != kInvalid; }

    // Another read handle on this same file (not on whatever now stands at its
    // name), with a position of its own, for reading parts of the file on
    // several threads at once. Empty where the system cannot give one.
    File OpenAgain() const;

    // Reads up to `count` bytes at the current position. False on a read error;
    // `*got` < count only at the end of the file.
    [[nodiscard]] bool Read(void* buffer, std::size_t count, std::size_t* got) noexcept;
    // Reads until `count` bytes or the end of the file.
    [[nodiscard]] bool ReadFull(void* buffer, std::size_t count, std::size_t* got) noexcept;
    [[nodiscard]] bool Write(const void* data, std::size_t count) noexcept;
    [[nodiscard]] bool Seek(std::uint64_t offset) noexcept;
    [[nodiscard]] bool Size(std::uint64_t* size) noexcept;
    void Close() noexcept;

    // Copies `count` bytes from `offset` to standard output by the system's
    // own means, with no buffer of ours in between (the position is left
    // unknown). Unavailable, before anything was written, where the system
    // has no such copy to that output: copy through a buffer then. `*sent`:
    // the bytes written.
    enum class Send { Ok, Unavailable, FileEnded, ReadFailed, WriteFailed };
    [[nodiscard]] Send SendToStandardOutput(std::uint64_t offset, std::uint64_t count,
                                            std::uint64_t* sent) noexcept;

private:
#if defined(_WIN32)
    using Handle = void*;
    static inline Handle const kInvalid = reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1));
#else
    using Handle = int;
    static constexpr Handle kInvalid = -1;
#endif
    explicit File(Handle h, std::u16string_view path) : m_handle(h), m_path(path) {}
    Handle m_handle = kInvalid;
    std::u16string m_path;
};

// A regular file stands at the name.
bool FileExists(std::u16string_view path);
// Anything stands at the name (a file, folder, pipe or device).
bool PathExists(std::u16string_view path);
bool DirectoryExists(std::u16string_view path);
// Creates one folder level; true when it exists afterwards.
bool CreateDirectoryOne(std::u16string_view path);
bool RemoveFile(std::u16string_view path);
// A link stands at the name (a symbolic link natively, a reparse point on
// Windows); false for a plain file or folder and for nothing at all.
bool IsLink(std::u16string_view path);
// Which file stands at the name, without following a final link (where the
// system tells links apart): the same identity for the same file under any
// path, another for another file. Empty when nothing can be opened there.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> IdentityOf(std::u16string_view path);
// Moves `from` over `to`, replacing it (atomic on one volume).
bool MoveReplacing(std::u16string_view from, std::u16string_view to);

// Whether a new file can be made in the folder of `path`: the temporary file a
// save would write first is created and removed again (a file already there
// is never touched).
bool FolderTakesNewFile(std::u16string_view path);

// A link at a save's target: followed only where the user named the target
// (as cp does: the file it leads to gets the content, the link stays);
// elsewhere the link itself is replaced and what it leads to is not touched.
enum class AtLink { Replace, Follow };

// Writes `data` to `path` so that an earlier file there is replaced only by a
// complete new one: the bytes go to a new temporary file of a short name of
// its own in the same folder (created exclusively, so no file or link of
// someone else's is ever written or removed), which then replaces the
// target. A character device or a pipe at the target is written through,
// never replaced; a folder, a disk device, a pipe nobody reads or a link that
// leads nowhere is refused (CreateFailed). Ok, CreateFailed, WriteFailed.
enum class SaveResult { Ok, CreateFailed, WriteFailed };
SaveResult WriteFileAtomically(std::u16string_view path, const void* data, std::size_t count,
                               AtLink link = AtLink::Replace);
// The same with the content written by `write` into the temporary file, for
// content too large to hold at once; `write` returns false when it failed.
SaveResult WriteFileAtomically(std::u16string_view path, const std::function<bool(File&)>& write,
                               AtLink link = AtLink::Replace);

// Whole-file helpers for tools and tests.
bool ReadWholeFile(std::u16string_view path, std::string* out);
bool WriteWholeFile(std::u16string_view path, std::string_view data);

namespace detail {
bool FileFault(FileOp op, std::u16string_view path);

// What stands at a save's target, and the name the save goes to (the file a
// followed link leads to, or the name itself); for a Device, `*through` is
// open for writing.
enum class TargetKind { Absent, Regular, Device, Refused };
TargetKind ExamineSaveTarget(std::u16string_view path, AtLink link, std::u16string* saveTo, File* through);
}

}  // namespace qnu::platform
