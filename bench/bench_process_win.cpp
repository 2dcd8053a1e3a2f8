/*
 * Starts a child with CreateProcessW, from a command line quoted argument by argument, and polls
 * its memory counters until it ends. The same counter helper serves this process's own figures.
 * Time runs from just before the creation to the end of the wait, so it includes process start-up.
 */
#include <windows.h>

#include <psapi.h>

#include <algorithm>

#include "bench_process.h"
#include "bench_workloads.h"
#include "platform/text.h"

namespace qnu::bench {

namespace {

// One argument quoted as the C runtime splits a command line.
std::wstring Quoted(const std::string& utf8) {
    const std::u16string wide = Utf8ToWide(utf8);
    // wchar_t has 16 bits on Windows, so the UTF-16 units carry over one for one.
    std::wstring arg(wide.begin(), wide.end());
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only ahead of a quote: there each is doubled and one more
        // escapes the quote, so \" becomes \\\". Ahead of another character they stay as they are.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

PROCESS_MEMORY_COUNTERS Counters(HANDLE process) {
    // Zeroed first, so a failed query normally reads as 0 and cannot raise a maximum.
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    K32GetProcessMemoryInfo(process, &counters, sizeof counters);
    return counters;
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args, bool shareOutput) {
    ChildResult result;
    std::wstring line = Quoted(program);
    for (const std::string& a : args) line += L" " + Quoted(a);
    // The TRUE makes the NUL handle inheritable; without it the child could not use it as its
    // output.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = shareOutput ? GetStdHandle(STD_OUTPUT_HANDLE) : null;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    const double start = Seconds();
    // CreateProcessW may write to the command line, so it gets the mutable buffer of `line`. With
    // no application name given, the program is the first quoted token.
    const BOOL created =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
    if (!created) return result;
    // The counters of a process that has ended are gone under Wine: the peak
    // is sampled while it runs (it is reached early and kept).
    std::uint64_t peak = 0;
    // The wait returns as soon as the child ends; the 2 ms only set how often the peak is sampled.
    while (WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT) {
        peak = std::max<std::uint64_t>(peak, Counters(process.hProcess).PeakWorkingSetSize);
    }
    result.seconds = Seconds() - start;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.ran = true;
    result.exit = static_cast<int>(code);
    // One more reading after the end; the maximum keeps the sampled peak if this one yields less.
    result.peakBytes = std::max<std::uint64_t>(peak, Counters(process.hProcess).PeakWorkingSetSize);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

std::string SelfPath() {
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return WideToUtf8(std::u16string(path, path + n));
}

std::uint64_t ResidentBytes() {
    return Counters(GetCurrentProcess()).WorkingSetSize;
}

std::uint64_t PeakResidentBytes() {
    return Counters(GetCurrentProcess()).PeakWorkingSetSize;
}

void SettleDisk() {}

}  // namespace qnu::bench
