/*
 * Makes a symbolic link and takes it away again by one of three routes: symlink and unlink
 * natively, CreateSymbolicLinkW on real Windows, and the Unix ln and rm started as processes under
 * Wine. UnixPath chooses between the last two, as an empty result means that there is no Wine
 * path. The constructor's outcome in m_made decides whether the destructor does anything.
 */
#include "support/file_links.h"

#include "platform/text.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdlib>
#else
#include <unistd.h>
#endif

namespace qnu::test {
namespace {

#if defined(_WIN32)
// Wine's own export: the Unix path of a Windows path; empty off Wine.
std::string UnixPath(std::u16string_view path) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    // Looked up at run time, since a linked import of a name that only Wine exports would keep the
    // program from loading on Windows.
    const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    const std::wstring wide(path.begin(), path.end());
    char* unix = convert(wide.c_str());
    if (!unix) return {};
    std::string out(unix);
    // The string was allocated on the process heap, so it goes back there, after the copy into
    // `out`.
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

// Runs a program of the build machine with `arguments` until `done` (Wine
// gives no exit code of such a program), at most about two seconds.
bool RunUnix(const wchar_t* program, const std::string& arguments, bool (*done)(const std::wstring&),
             const std::wstring& path) {
    std::wstring command = std::wstring(program) + L" " + std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into its command line, hence the modifiable buffer of `command`.
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForSingleObject(pi.hProcess, 2000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 200 && !done(path); ++i) Sleep(10);
    return done(path);
}

bool Present(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
bool Absent(const std::wstring& path) {
    return !Present(path);
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}
#endif

}  // namespace

ScopedLink::ScopedLink(std::u16string_view target, std::u16string_view link) : m_link(link) {
#if defined(_WIN32)
    const std::string unixTarget = UnixPath(target);
    const std::string unixLink = UnixPath(link);
    if (!unixTarget.empty() && !unixLink.empty()) {
        m_made = RunUnix(L"Z:\\bin\\ln", "-s " + Quoted(unixTarget) + " " + Quoted(unixLink), &Present,
                         std::wstring(link.begin(), link.end()));
    } else {
        const std::wstring t(target.begin(), target.end()), l(link.begin(), link.end());
        // Windows keeps links to files and to folders apart, so the target must exist before its
        // link is made.
        const DWORD folder = (GetFileAttributesW(t.c_str()) & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
        m_made = CreateSymbolicLinkW(l.c_str(), t.c_str(), folder | 2 /* unprivileged */) != 0;
    }
#else
    m_made = ::symlink(WideToUtf8(target).c_str(), WideToUtf8(link).c_str()) == 0;
#endif
}

ScopedLink::~ScopedLink() {
    // Whatever stood at the path and kept the link from being made is left alone.
    if (!m_made) return;
#if defined(_WIN32)
    if (const std::string unixLink = UnixPath(m_link); !unixLink.empty()) {
        (void)RunUnix(L"Z:\\bin\\rm", "-f " + Quoted(unixLink), &Absent,
                      std::wstring(m_link.begin(), m_link.end()));
    } else {
        const std::wstring l(m_link.begin(), m_link.end());
        // RemoveDirectoryW takes away a link to a folder and fails on one to a file, which
        // DeleteFileW then removes; the target stays.
        if (!RemoveDirectoryW(l.c_str())) DeleteFileW(l.c_str());
    }
#else
    (void)::unlink(WideToUtf8(m_link).c_str());
#endif
}

}  // namespace qnu::test
