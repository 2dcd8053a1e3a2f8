/*
 * Carries out the same file operations through Win32 handles. The open functions return an empty
 * File on failure, and the regular-file opens by name accept disk files alone, by checking the
 * handle or by creating a new name. A save examines its target first: a device is opened and
 * written through, while a disk file is left for the rename of a finished temporary. Share modes
 * matter to the order of calls, because a temporary is open to nobody else until it is closed, and
 * it must be closed before it can be moved.
 */
#include <windows.h>

#include "platform/file.h"

namespace qnu::platform {
namespace {

// Copies unit by unit, which loses nothing because wchar_t is 16 bits on Windows.
std::wstring WinPath(std::u16string_view path) { return std::wstring(path.begin(), path.end()); }

// A pipe or device would block the reads for as long as nobody writes to it:
// only a file on a disk is kept open.
HANDLE KeepDiskFile(HANDLE h) {
    // An invalid handle passes straight through, so callers test once for both a failed open and a
    // rejected device. A rejected handle is closed here.
    if (h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

}  // namespace

File File::OpenRead(std::u16string_view path) {
    if (path.empty() || detail::FileFault(FileOp::OpenRead, path)) return File();
    // Sharing for reading alone means the open fails while someone has the file open for writing,
    // and later writers are turned away until Close.
    HANDLE h = KeepDiskFile(CreateFileW(WinPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h == INVALID_HANDLE_VALUE) return File();
    return File(h, path);
}

File File::OpenAgain() const {
    if (m_handle == kInvalid || detail::FileFault(FileOp::OpenRead, m_path)) return File();
    // Works from the handle, not the name, and the new handle has a file pointer of its own.
    HANDLE h = ReOpenFile(m_handle, GENERIC_READ, FILE_SHARE_READ, 0);
    if (h == INVALID_HANDLE_VALUE) return File();
    return File(h, m_path);
}

File File::Create(std::u16string_view path, bool shareWrite) {
    if (path.empty() || detail::FileFault(FileOp::Create, path)) return File();
    // CREATE_ALWAYS empties an existing file at once. With shareWrite other writers are admitted,
    // but opens for reading are still refused; without it nobody else gets in.
    HANDLE h = KeepDiskFile(CreateFileW(WinPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        shareWrite ? FILE_SHARE_WRITE : 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h == INVALID_HANDLE_VALUE) return File();
    return File(h, path);
}

File File::CreateNew(std::u16string_view path, bool* taken) {
    if (taken) *taken = false;
    if (path.empty() || detail::FileFault(FileOp::Create, path)) return File();
    // CREATE_NEW fails on any name in use, a link included: nothing is followed.
    HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Read before any other call can overwrite it. A name in use makes CreateTempBeside try
        // another name; other errors end its loop.
        const DWORD error = GetLastError();
        if (taken) *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return File();
    }
    return File(h, path);
}

File File::OpenDeviceForWriting(std::u16string_view path) {
    if (path.empty()) return File();
    // OPEN_EXISTING neither creates nor empties, so probing a disk file leaves its content alone.
    HANDLE h = CreateFileW(WinPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return File();
    const DWORD type = GetFileType(h);
    // Asked only for a device, so that probing a disk file counts as no open.
    if ((type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) || detail::FileFault(FileOp::Create, path)) {
        CloseHandle(h);
        return File();
    }
    return File(h, path);
}

// Reads at most 1 GiB per call, so a larger request may come back short before the end of the
// file; ReadFull carries on until it has everything.
bool File::Read(void* buffer, std::size_t count, std::size_t* got) noexcept {
    *got = 0;
    if (m_handle == kInvalid || detail::FileFault(FileOp::Read, m_path)) return false;
    DWORD n = 0;
    // ReadFile takes a 32-bit count. Without the cap a request for 4 GiB would be cast to 0 and
    // look like the end of the file.
    DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    if (!ReadFile(m_handle, buffer, want, &n, nullptr)) return false;
    *got = n;
    return true;
}

bool File::Write(const void* data, std::size_t count) noexcept {
    if (m_handle == kInvalid || detail::FileFault(FileOp::Write, m_path)) return false;
    const auto* p = static_cast<const unsigned char*>(data);
    while (count > 0) {
        DWORD want = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD n = 0;
        // A write that succeeds with no bytes taken counts as failure, since the loop would
        // otherwise never end.
        if (!WriteFile(m_handle, p, want, &n, nullptr) || n == 0) return false;
        p += n;
        count -= n;
    }
    return true;
}

bool File::Seek(std::uint64_t offset) noexcept {
    if (m_handle == kInvalid || detail::FileFault(FileOp::Seek, m_path)) return false;
    LARGE_INTEGER li;
    // An offset of 2^63 or more turns negative here, and SetFilePointerEx rejects a position
    // before the start of the file.
    li.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(m_handle, li, nullptr, FILE_BEGIN) != 0;
}

// Always reports Unavailable with nothing sent, so the caller copies through a buffer.
File::Send File::SendToStandardOutput(std::uint64_t, std::uint64_t, std::uint64_t* sent) noexcept {
    *sent = 0;
    return Send::Unavailable;
}

bool File::Size(std::uint64_t* size) noexcept {
    if (m_handle == kInvalid || detail::FileFault(FileOp::Size, m_path)) return false;
    LARGE_INTEGER li;
    if (!GetFileSizeEx(m_handle, &li)) return false;
    *size = static_cast<std::uint64_t>(li.QuadPart);
    return true;
}

// Safe to repeat: the handle is marked invalid after closing, so the destructor does not close it
// again.
void File::Close() noexcept {
    if (m_handle != kInvalid) CloseHandle(m_handle);
    m_handle = kInvalid;
}

bool FileExists(std::u16string_view path) {
    if (path.empty()) return false;
    DWORD a = GetFileAttributesW(WinPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// The attributes are those of a link itself, so a link that leads nowhere still counts as
// something standing here.
bool PathExists(std::u16string_view path) {
    return !path.empty() && GetFileAttributesW(WinPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(std::u16string_view path) {
    if (path.empty()) return false;
    DWORD a = GetFileAttributesW(WinPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDirectoryOne(std::u16string_view path) {
    if (path.empty() || detail::FileFault(FileOp::CreateDirectory, path)) return false;
    if (CreateDirectoryW(WinPath(path).c_str(), nullptr)) return true;
    // The error is the same when a file holds the name, so the folder is confirmed.
    return GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(path);
}

detail::TargetKind detail::ExamineSaveTarget(std::u16string_view path, AtLink link, std::u16string* saveTo,
                                             File* through) {
    *saveTo = std::u16string(path);
    DWORD a = GetFileAttributesW(WinPath(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        // A device (NUL, a pipe) may have no attributes to show.
        *through = File::OpenDeviceForWriting(path);
        // Absent also covers a name whose folder is missing; creating the temporary then fails and
        // the save reports CreateFailed.
        return *through ? TargetKind::Device : TargetKind::Absent;
    }
    if ((a & FILE_ATTRIBUTE_REPARSE_POINT) && link == AtLink::Follow) {
        // Access 0 is enough to ask for the name. The open follows the link, and the backup flag
        // lets it succeed on a folder too, which is refused further down.
        HANDLE h = CreateFileW(WinPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return TargetKind::Refused;  // a link that leads nowhere
        std::wstring final(32768, L'\0');
        const DWORD n = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        CloseHandle(h);
        // On success n leaves out the terminator, so a 20-character path gives 20. When the buffer
        // is too small n is the size needed, which is not below final.size().
        if (n == 0 || n >= final.size()) return TargetKind::Refused;
        final.resize(n);
        *saveTo = std::u16string(final.begin(), final.end());
        // Until here the attributes described the link; the folder check below needs those of the
        // file it leads to.
        a = GetFileAttributesW(final.c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return TargetKind::Refused;
    }
    // A link to a folder carries the directory attribute itself, so it is refused under Replace as
    // well.
    if (a & FILE_ATTRIBUTE_DIRECTORY) return TargetKind::Refused;
    *through = File::OpenDeviceForWriting(*saveTo);
    // For a disk file this open is expected to come back empty, and that is what marks the target
    // as Regular.
    return *through ? TargetKind::Device : TargetKind::Regular;
}

bool RemoveFile(std::u16string_view path) { return DeleteFileW(WinPath(path).c_str()) != 0; }

bool IsLink(std::u16string_view path) {
    const DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(WinPath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Asks for attributes only and shares everything, so files others hold open can be examined. The
// reparse flag opens a link itself, and the backup flag admits folders.
std::optional<FileIdentity> IdentityOf(std::u16string_view path) {
    if (path.empty()) return std::nullopt;
    HANDLE h = CreateFileW(WinPath(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool got = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!got) return std::nullopt;
    // The two 32-bit halves form one index: high 1 and low 2 give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool MoveReplacing(std::u16string_view from, std::u16string_view to) {
    if (detail::FileFault(FileOp::Rename, to)) return false;
    // Copying is not allowed by the flags, so a move to another volume fails instead of becoming a
    // copy. Write-through holds the return until the move has reached the disk.
    return MoveFileExW(WinPath(from).c_str(), WinPath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace qnu::platform
