/*
 * Opens, reads, writes and examines files through POSIX system calls, with extra calls on Linux
 * for reopening a descriptor and for sendfile. Paths arrive as UTF-16 and pass through one
 * converter before the system sees them. The open functions return an empty File on failure, and a
 * File that holds a descriptor closes it in Close. A save first examines its target, then either
 * writes through the device opened there or renames a finished temporary over the name. Operations
 * that ask the fault hook do so before their system call, so an injected failure leaves the disk
 * as it was.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/sendfile.h>
#endif
#include <unistd.h>

#include "platform/file.h"
#include "platform/text.h"

namespace qnu::platform {
namespace {

// The swap can run on the UTF-8 bytes because each byte of a multi-byte character is 0x80 or
// above, so none can equal a backslash. For example, out\a.bin becomes out/a.bin.
std::string NativePath(std::u16string_view path) {
    std::string p = WideToUtf8(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

// Opens only a regular file. A pipe or device would block the open or the
// reads for as long as nobody writes to it: it is told by its name first, and
// the open does not wait, in case another one was put there meanwhile.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0) {
    struct stat st {};
    // A failed stat is let through on purpose: with O_CREAT the name may not exist yet.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return -1;
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    const int status = ::fcntl(fd, F_GETFL);
    // The second check looks at the descriptor, so it holds for what was really opened. O_NONBLOCK
    // served the open alone and is cleared before the File is handed out.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

File File::OpenRead(std::u16string_view path) {
    if (path.empty() || detail::FileFault(FileOp::OpenRead, path)) return File();
    int fd = OpenRegular(NativePath(path), O_RDONLY);
    if (fd < 0) return File();
    return File(fd, path);
}

// Opening through /proc gives a new open file description with its own position; a dup would share
// the position and parallel readers would move each other. Descriptor 5 is reopened as
// /proc/self/fd/5. Elsewhere the result is empty.
File File::OpenAgain() const {
    if (m_handle == kInvalid || detail::FileFault(FileOp::OpenRead, m_path)) return File();
#if defined(__linux__)
    // The link of an open descriptor opens the file it stands for, even when
    // it was renamed or removed since.
    const int fd = ::open(("/proc/self/fd/" + std::to_string(m_handle)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return File(fd, m_path);
#endif
    return File();
}

// The share flag is ignored, since POSIX opens have no share modes. O_TRUNC drops the old content
// at the open, before anything new is written.
File File::Create(std::u16string_view path, bool) {
    if (path.empty() || detail::FileFault(FileOp::Create, path)) return File();
    int fd = OpenRegular(NativePath(path), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return File();
    return File(fd, path);
}

File File::CreateNew(std::u16string_view path, bool* taken) {
    // Cleared first, so an empty path or an injected failure counts as "not taken" and
    // CreateTempBeside stops instead of trying further names.
    if (taken) *taken = false;
    if (path.empty() || detail::FileFault(FileOp::Create, path)) return File();
    // O_EXCL makes the check for the name and the creation one step; a link at the name, even a
    // dangling one, gives EEXIST.
    int fd = ::open(NativePath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (taken) *taken = errno == EEXIST;
        return File();
    }
    return File(fd, path);
}

File File::OpenDeviceForWriting(std::u16string_view path) {
    if (path.empty() || detail::FileFault(FileOp::Create, path)) return File();
    // Without waiting: a pipe nobody reads fails the open (ENXIO) instead of
    // holding it until someone comes.
    const int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Neither O_CREAT nor O_TRUNC is passed, so a regular file met here is closed below with its
    // content unchanged. O_NOCTTY keeps a terminal from becoming the controlling one.
    if (fd < 0) return File();
    struct stat st {};
    const int status = ::fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) || status < 0 ||
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return File();
    }
    return File(fd, path);
}

// Makes one successful read at most, which may bring fewer bytes than asked. Zero bytes is success
// and means the end, where ReadFull stops.
bool File::Read(void* buffer, std::size_t count, std::size_t* got) noexcept {
    *got = 0;
    if (m_handle == kInvalid || detail::FileFault(FileOp::Read, m_path)) return false;
    for (;;) {
        ssize_t n = ::read(m_handle, buffer, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        *got = static_cast<std::size_t>(n);
        return true;
    }
}

// Loops because one write may take only part of the data, as a pipe can. After a failure some
// bytes may already be out; WriteFileAtomically then removes its temporary.
bool File::Write(const void* data, std::size_t count) noexcept {
    if (m_handle == kInvalid || detail::FileFault(FileOp::Write, m_path)) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        ssize_t n = ::write(m_handle, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool File::Seek(std::uint64_t offset) noexcept {
    if (m_handle == kInvalid || detail::FileFault(FileOp::Seek, m_path)) return false;
    return ::lseek(m_handle, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

// Sends in steps of at most 8 MiB: 20 MiB takes at least three calls, of 8, 8 and 4.
File::Send File::SendToStandardOutput(std::uint64_t offset, std::uint64_t count, std::uint64_t* sent) noexcept {
    *sent = 0;
    if (m_handle == kInvalid || detail::FileFault(FileOp::Read, m_path)) return Send::ReadFailed;
#if defined(__linux__)
    while (*sent < count) {
        // The file's pages go from the page cache to the output as they are.
        const std::uint64_t left = count - *sent;
        // Recomputed from *sent each round; since sendfile gets this offset, it leaves the
        // descriptor's own position alone.
        auto at = static_cast<off_t>(offset + *sent);
        const ssize_t n = ::sendfile(STDOUT_FILENO, m_handle, &at,
                                     static_cast<std::size_t>(left < (8u << 20) ? left : (8u << 20)));
        if (n < 0 && errno == EINTR) continue;
        // Reported only while nothing has been sent, so a caller can start over with a buffer
        // without repeating output.
        if (n < 0 && *sent == 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            return Send::Unavailable;
        }
        // The one errno covers both ends: EIO is put down to the file, the rest to the output.
        if (n < 0) return errno == EIO ? Send::ReadFailed : Send::WriteFailed;
        if (n == 0) return Send::FileEnded;
        *sent += static_cast<std::uint64_t>(n);
    }
    return Send::Ok;
#else
    (void)offset;
    (void)count;
    return Send::Unavailable;
#endif
}

bool File::Size(std::uint64_t* size) noexcept {
    if (m_handle == kInvalid || detail::FileFault(FileOp::Size, m_path)) return false;
    struct stat st {};
    if (fstat(m_handle, &st) != 0) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// Resetting the handle makes a second call harmless, as when the destructor follows an explicit
// Close.
void File::Close() noexcept {
    if (m_handle != kInvalid) ::close(m_handle);
    m_handle = kInvalid;
}

bool FileExists(std::u16string_view path) {
    struct stat st {};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// stat follows links, so a link that leads nowhere counts as nothing here, while IsLink still sees
// it.
bool PathExists(std::u16string_view path) {
    struct stat st {};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0;
}

bool DirectoryExists(std::u16string_view path) {
    struct stat st {};
    return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectoryOne(std::u16string_view path) {
    if (path.empty() || detail::FileFault(FileOp::CreateDirectory, path)) return false;
    if (::mkdir(NativePath(path).c_str(), 0755) == 0) return true;
    // EEXIST is also given when a file holds the name, so the folder is confirmed.
    return errno == EEXIST && DirectoryExists(path);
}

detail::TargetKind detail::ExamineSaveTarget(std::u16string_view path, AtLink link, std::u16string* saveTo,
                                             File* through) {
    *saveTo = std::u16string(path);
    std::string native = NativePath(path);
    struct stat st {};
    // lstat shows a link itself. Only ENOENT means a free name; an unreadable folder, for
    // instance, is refused.
    if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT ? TargetKind::Absent : TargetKind::Refused;
    if (S_ISLNK(st.st_mode)) {
        // Regular here sends the save down the rename path, which replaces the link whatever it
        // leads to.
        if (link == AtLink::Replace) return TargetKind::Regular;
        // As cp: never through a link that leads nowhere.
        char resolved[PATH_MAX];
        if (!::realpath(native.c_str(), resolved) || ::stat(resolved, &st) != 0) return TargetKind::Refused;
        // The save now goes to the resolved name, so the temporary is made in that file's folder
        // and the link stays in place.
        native = resolved;
        *saveTo = Utf8ToWide(native);
    }
    if (S_ISREG(st.st_mode)) return TargetKind::Regular;
    if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) return TargetKind::Refused;
    *through = File::OpenDeviceForWriting(*saveTo);
    return *through ? TargetKind::Device : TargetKind::Refused;
}

bool RemoveFile(std::u16string_view path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool IsLink(std::u16string_view path) {
    struct stat st {};
    return !path.empty() && ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Device and inode together name a file; hard links to one file compare equal, while a symbolic
// link has an identity of its own.
std::optional<FileIdentity> IdentityOf(std::u16string_view path) {
    struct stat st {};
    if (path.empty() || ::lstat(NativePath(path).c_str(), &st) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The hook is given the destination. rename fails across file systems, which is why the temporary
// is made beside the target.
bool MoveReplacing(std::u16string_view from, std::u16string_view to) {
    if (detail::FileFault(FileOp::Rename, to)) return false;
    return std::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

}  // namespace qnu::platform
