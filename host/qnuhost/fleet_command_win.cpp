/*
 * Runs one backup, restore or check on a list of printers by starting this same executable once
 * per printer and gathering what each process leaves behind. RunFleetCommand validates the options
 * and the list, fills one RunSpec, and passes a ProcessRunner to RunFleet, which creates a
 * ProcessRun per printer and reports back through callbacks. In each ProcessRun a reader thread
 * copies the child's output into a log and into progress guarded by a mutex, then sets an event
 * shared by the runs. The result comes from the child's result.json combined with its exit code,
 * and the collected records become the three reports.
 */
#include "fleet_command.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <thread>

#include "fleet_list.h"
#include "fleet_scheduler.h"
#include "platform/file.h"
#include "platform/text.h"
#include "platform/unique_handle.h"
#include "tcp_engine_socket.h"

namespace qnu::fleet {
namespace {

struct KernelHandleTraits : platform::NullHandleTraits<HANDLE> {
    static void Close(Handle h) noexcept { CloseHandle(h); }
};
// CreateFileW reports failure with INVALID_HANDLE_VALUE rather than null, so file handles need an
// empty value of their own; with the null traits a failed open would pass for an open file.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};
using UniqueKernelHandle = platform::UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = platform::UniqueHandle<FileHandleTraits>;

// The variable through which each printer's run gets the administrator
// password: a command line is readable by every process of the machine.
constexpr char kPasswordVariable[] = "QNUHOST_FLEET_PASSWORD";
constexpr std::uint32_t kKillGraceMs = 30000;  // past the run's own limit
constexpr double kDefaultRunLimit = 600;       // a scripted run's default
constexpr unsigned kMaxParallel = 64;
constexpr DWORD kEndAfterPipeMs = 5000;

// Written by the console handler, which the system runs on a separate thread, and read by the
// scheduler and the status callback; hence atomic.
std::atomic<bool> g_stop{false};

// Returning TRUE keeps the default handler from ending the process, so the fleet can wind down and
// write its report. Other events, such as closing the console, go on to the next handler.
BOOL WINAPI OnConsoleControl(DWORD event) noexcept {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    g_stop = true;
    return TRUE;
}

std::wstring Wide(const std::string& utf8) {
    const std::u16string w = Utf8ToWide(utf8);
    return std::wstring(w.begin(), w.end());
}
std::string Narrow(const std::wstring& w) {
    return WideToUtf8(std::u16string(w.begin(), w.end()));
}
std::u16string U16(const std::wstring& w) {
    return std::u16string(w.begin(), w.end());
}

// Makes a path absolute against the current folder. If the call fails or the result does not fit
// the buffer, the path is used as it was given.
std::wstring Full(const std::string& path) {
    wchar_t buffer[32768];
    const std::wstring wide = Wide(path);
    const DWORD n = GetFullPathNameW(wide.c_str(), 32768, buffer, nullptr);
    return n > 0 && n < 32768 ? std::wstring(buffer, n) : wide;
}

bool MakeFolders(const std::wstring& path) {
    for (std::size_t at = path.find_first_of(L"\\/", 3); at != std::wstring::npos;
         at = path.find_first_of(L"\\/", at + 1))
        (void)platform::CreateDirectoryOne(U16(path.substr(0, at)));
    return platform::CreateDirectoryOne(U16(path));
}

// One argument as CommandLineToArgvW reads it back.
std::wstring Quote(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

std::wstring ExePath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

// What all runs of one fleet command share. The password is only a flag here; its value travels in
// the environment.
struct RunSpec {
    std::string command;  // backup, restore, check
    std::wstring target;  // the folder or the file
    std::wstring reportFolder;
    std::string answer;
    bool password = false;
    double timeLimit = kDefaultRunLimit;
    std::wstring module, languageFolder;
};

// A printer's run: a qnuhost process whose output is read on a thread of its
// own into the printer's log and its progress.
class ProcessRun : public PrinterRun {
public:
    // `ended` is set when the process has ended, so that the next printer starts at once.
    ProcessRun(const FleetPrinter& printer, std::size_t index, const RunSpec& spec, HANDLE ended)
        : m_lines(spec.command), m_ended(ended) {
        wchar_t name[64];
        std::swprintf(name, 64, L"%03u-%hs-%u", static_cast<unsigned>(index + 1), printer.host.c_str(),
                      static_cast<unsigned>(printer.port));
        m_folder = spec.reportFolder + L"\\printers\\" + name;
        // A result left by an earlier run in the same report folder is removed before the start;
        // otherwise a child that wrote nothing would be credited with the old outcome.
        m_result = m_folder + L"\\result.json";
        m_logPath = m_folder + L"\\qnuhost.log";
        if (!MakeFolders(m_folder + L"\\work")) {
            // With m_process left empty, Finished is true at once and Result reports this text as
            // a host error.
            m_failure = "cannot create the printer's folder " + Narrow(m_folder);
            return;
        }
        (void)platform::RemoveFile(U16(m_result));
        std::wstring line = Quote(ExePath()) + L" --printer " + Quote(Wide(printer.Address())) + L" --work " +
                            Quote(m_folder + L"\\work") + L" --report " + Quote(m_result) +
                            L" --answer " + Wide(spec.answer) + L" --time-limit " +
                            std::to_wstring(static_cast<long long>(spec.timeLimit));
        if (spec.password) line += L" --password-env " + Wide(kPasswordVariable);
        if (!spec.module.empty()) line += L" --module " + Quote(spec.module);
        if (!spec.languageFolder.empty()) line += L" --lang-folder " + Quote(spec.languageFolder);
        if (!printer.expectedModel.empty()) line += L" --expect-model " + Quote(Wide(printer.expectedModel));
        const wchar_t* option = spec.command == "backup" ? L" --backup-in " : spec.command == "restore" ? L" --restore "
                                                                                                          : L" --check ";
        line += option + Quote(spec.target);
        Start(line);
    }
    ~ProcessRun() override {
        // A child still running is ended first, since the reader returns only after the pipe
        // closes. The join must happen before the members go, because the reader uses them and
        // destroying a joinable std::thread terminates the program.
        if (m_process && WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT) Kill();
        if (m_reader.joinable()) m_reader.join();
    }

    bool Finished() override {
        if (!m_process) return true;
        if (WaitForSingleObject(m_process.Get(), 0) != WAIT_OBJECT_0) return false;
        // Joining before reporting the end means the log and the progress are complete, and lets
        // Result read the last line without the lock.
        if (m_reader.joinable()) m_reader.join();
        return true;
    }
    RunProgress Progress() override {
        std::lock_guard lock(m_mutex);
        return m_lines.Progress();
    }
    void Kill() override {
        if (!m_process) return;
        // Exit code 3 is the one Result turns into kTimeLimit, so a run killed here is recorded as
        // having hit its limit.
        TerminateProcess(m_process.Get(), 3);
        WaitForSingleObject(m_process.Get(), 5000);
        if (m_reader.joinable()) m_reader.join();
    }
    RunRecord Result() override {
        RunRecord record;
        // Stays 2 when no process was ever started, which the mapping below turns into kHostError.
        DWORD code = 2;
        if (m_process) {
            GetExitCodeProcess(m_process.Get(), &code);
            PROCESS_MEMORY_COUNTERS memory{};
            memory.cb = sizeof memory;
            if (GetProcessMemoryInfo(m_process.Get(), &memory, sizeof memory))
                record.peakMemoryKiB = memory.PeakWorkingSetSize / 1024;
        }
        std::string text, error;
        std::optional<RunRecord> written;
        if (platform::ReadWholeFile(U16(m_result), &text)) written = ParseRunRecord(text, &error);
        if (written) {
            const std::uint64_t memory = record.peakMemoryKiB;
            record = std::move(*written);
            // The system's figure for the ended process where it has one, else the run's own.
            if (memory > 0) record.peakMemoryKiB = memory;
        } else {
            // Reached when result.json is absent or does not parse. Exit code 0 also ends up as
            // kFailed here, because success has to be backed by a readable result.
            record.outcome = code == 3 ? kTimeLimit : code == 4 ? kCrashed : code == 2 ? kHostError : kFailed;
            record.reason = !m_failure.empty() ? m_failure
                                               : "The printer's host ended (exit code " + std::to_string(code) +
                                                     ") without a result" + (m_lines.LastLine().empty() ? "" : ": " + m_lines.LastLine());
        }
        record.exitCode = static_cast<int>(code);
        // The run's own exit is what happened to it (a host stopped at its limit wrote nothing after).
        if (code == 3) record.outcome = kTimeLimit;
        if (code == 4) record.outcome = kCrashed;
        record.log = Narrow(m_logPath);
        return record;
    }

    // Replaces the child's own result.json with the record passed in, which can hold what Result
    // added: the exit code, the log path and the memory figure.
    void Recorded(const RunRecord& record) override {
        (void)platform::WriteWholeFile(U16(m_result), RunRecordJson(record));
    }

private:
    // `line` is taken by value because CreateProcessW may write into the command-line buffer it is
    // given.
    void Start(std::wstring line) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
            m_failure = "cannot create a pipe for the printer's host";
            return;
        }
        UniqueKernelHandle read(readEnd), write(writeEnd);
        // Both ends were created inheritable, but the child needs only the write end. With a copy
        // of the read end it would keep its own pipe alive and its writes would not fail once this
        // side had closed.
        SetHandleInformation(read.Get(), HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        // Minimized: the console is the fleet's view, and sixteen windows
        // stacked on one display would only repaint one another.
        startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_SHOWMINNOACTIVE;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = write.Get();
        startup.hStdError = write.Get();
        PROCESS_INFORMATION process{};
        // A process group of its own: Ctrl+C stops the fleet from starting
        // more, never a running printer's host.
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                            nullptr, &startup, &process)) {
            m_failure = "cannot start the printer's host (" + std::to_string(GetLastError()) + ")";
            return;
        }
        // Must be set before the reader thread starts, which waits on this handle after the pipe
        // has closed.
        m_process.Reset(process.hProcess);
        UniqueKernelHandle thread(process.hThread);
        // The parent's copy of the write end has to go: while it is open, ReadFile never reports
        // the end of the pipe, and each join on the reader would hang after the child's exit.
        write.Reset();
        m_reader = std::thread([this, pipe = std::move(read)]() mutable {
            Read(pipe.Get());
            // The pipe closes as the process goes; its end follows soon after.
            WaitForSingleObject(m_process.Get(), kEndAfterPipeMs);
            SetEvent(m_ended);
        });
    }

    // The catch keeps exceptions inside, since one that left the thread would end the whole fleet.
    // When the log cannot be opened the loop still drains the pipe; a full pipe would block the
    // child.
    void Read(HANDLE pipe) noexcept {
        try {
            // Sharing for reading lets the log be followed while the printer's run is still going.
            UniqueFileHandle log(CreateFileW(m_logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            std::string pending;
            char buffer[4096];
            DWORD n = 0;
            while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
                DWORD written = 0;
                if (log) WriteFile(log.Get(), buffer, n, &written, nullptr);
                // A read can end in the middle of a line, so the remainder waits for the next one:
                // after "ab\ncd", "ab" is taken and "cd" stays in pending.
                pending.append(buffer, n);
                for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    Take(pending.substr(0, end));
                    pending.erase(0, end + 1);
                }
            }
        } catch (...) {
            // Out of memory: the run's progress stays as it was.
        }
    }

    void Take(std::string line) {
        // Held for one line only, never across ReadFile, so Progress does not have to wait for a
        // silent child.
        std::lock_guard lock(m_mutex);
        m_lines.Take(std::move(line));
    }

    HostLineProgress m_lines;
    std::wstring m_folder, m_result, m_logPath;
    std::string m_failure;
    // Borrowed from the ProcessRunner, which closes it; the runner must therefore outlive its runs
    // and their reader threads.
    HANDLE m_ended;
    UniqueKernelHandle m_process;
    std::thread m_reader;
    std::mutex m_mutex;
};

class ProcessRunner : public PrinterRunner {
public:
    // The event resets itself when a wait succeeds, and several ends before the next wait merge
    // into one signal. A wake-up thus says that some run ended, not which one or how many.
    explicit ProcessRunner(RunSpec spec)
        : m_spec(std::move(spec)), m_ended(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
    std::unique_ptr<PrinterRun> Start(const FleetPrinter& printer, std::size_t index) override {
        return std::make_unique<ProcessRun>(printer, index, m_spec, m_ended.Get());
    }
    // Until a printer's host ends or `ms` pass.
    void WaitForEnd(std::uint32_t ms) const {
        // Without an event the wait becomes a plain sleep: ends are then noticed only when the
        // interval is over.
        if (m_ended)
            WaitForSingleObject(m_ended.Get(), ms);
        else
            Sleep(ms);
    }

private:
    RunSpec m_spec;
    UniqueKernelHandle m_ended;
};

unsigned DefaultParallel() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // Between 1 and 8: four processors give 4, thirty-two give 8.
    return std::max(1u, std::min(8u, static_cast<unsigned>(info.dwNumberOfProcessors)));
}

bool Confirmed(const FleetCommandOptions& o, const std::vector<FleetPrinter>& printers, const std::wstring& file) {
    o.out("the restore of " + Narrow(file) + " onto " + std::to_string(printers.size()) + " printer(s):");
    for (const FleetPrinter& p : printers)
        o.out("  " + p.Address() + (p.label.empty() ? "" : "  " + p.label) +
              (p.expectedModel.empty() ? "" : "  (" + p.expectedModel + ")"));
    std::fputs("Restore the file onto these printers? Type yes to go on: ", stdout);
    std::fflush(stdout);
    std::string answer;
    // End of input counts as a refusal, so a run without a console or piped answer restores
    // nothing unless the yes option is set. Only the exact word "yes" is accepted.
    if (!std::getline(std::cin, answer)) return false;
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer == "yes";
}

void PrintStatus(const FleetCommandOptions& o, const FleetStatus& s) {
    o.out("fleet: done " + std::to_string(s.done) + ", failed " + std::to_string(s.failed) + ", left " +
          std::to_string(s.left) + ", running " + std::to_string(s.running.size()));
    for (const FleetStatus::Running& r : s.running) {
        char line[256];
        // A negative percent means there is none to show and leaves the column blank. Longer rows
        // are cut to the buffer, and the temporary strings live until the call has returned.
        std::snprintf(line, sizeof line, "  %-22s %-28s %s", r.address.c_str(), r.progress.step.c_str(),
                      r.progress.percent < 0 ? "" : (std::to_string(r.progress.percent) + "%").c_str());
        o.out(line);
    }
}

}  // namespace

int RunFleetCommand(const FleetCommandOptions& o) {
    // Each non-empty option adds one, so both no command and more than one are refused.
    const int commands = !o.backupFolder.empty() + !o.restoreFile.empty() + !o.checkFile.empty();
    if (commands != 1) {
        o.out("--fleet takes one of --backup FOLDER, --restore FILE, --check FILE");
        return 2;
    }
    if (o.answer != "yes" && o.answer != "no") {
        o.out("--answer is yes or no");
        return 2;
    }
    std::string text, error;
    if (!platform::ReadWholeFile(U16(Full(o.list)), &text)) {
        o.out(o.list + ": cannot be read");
        return 2;
    }
    auto printers = ParsePrinterList(text, &error);
    if (!printers) {
        o.out(o.list + ": " + error);
        return 2;
    }
    // The whole list is checked before any process starts, so a single host outside this machine
    // stops the command with nothing done.
    for (const FleetPrinter& p : *printers)
        if (!sim::net::IsLoopbackHost(p.host)) {
            o.out(o.list + ": line " + std::to_string(p.line) + ": " + p.host +
                  " is not on this machine (this host reaches loopback addresses only)");
            return 2;
        }
    const unsigned parallel = o.parallel == 0 ? DefaultParallel() : o.parallel;
    if (parallel > kMaxParallel) {
        o.out("--parallel is 1 to " + std::to_string(kMaxParallel));
        return 2;
    }
    RunSpec spec;
    spec.command = !o.backupFolder.empty() ? "backup" : !o.restoreFile.empty() ? "restore" : "check";
    spec.target = Full(spec.command == "backup" ? o.backupFolder : spec.command == "restore" ? o.restoreFile
                                                                                             : o.checkFile);
    // A backup creates its target folder, while a restore or check needs a file that is already
    // there.
    if (spec.command == "backup" ? !MakeFolders(spec.target) : !platform::FileExists(U16(spec.target))) {
        o.out(Narrow(spec.target) + (spec.command == "backup" ? ": the folder cannot be made" : ": no such file"));
        return 2;
    }
    spec.reportFolder = Full(o.reportFolder);
    if (!MakeFolders(spec.reportFolder + L"\\printers")) {
        o.out(Narrow(spec.reportFolder) + ": the report folder cannot be made");
        return 2;
    }
    spec.answer = o.answer;
    spec.timeLimit = o.timeLimit > 0 ? o.timeLimit : kDefaultRunLimit;
    if (!o.module.empty()) spec.module = Full(o.module);
    if (!o.languageFolder.empty()) spec.languageFolder = Full(o.languageFolder);
    if (!o.password.empty()) {
        spec.password = true;
        // Has to precede the first start: CreateProcessW is called without an environment block,
        // so each child gets a copy of this process's variables as they are at that moment.
        SetEnvironmentVariableW(Wide(kPasswordVariable).c_str(), Wide(o.password).c_str());
    }
    if (spec.command == "restore" && !o.yes && !Confirmed(o, *printers, spec.target)) {
        o.out("fleet: not confirmed; nothing was restored");
        return 1;
    }

    // Installed only after the confirmation, so Ctrl+C at the question still ends the program in
    // the usual way; from here on it only sets the stop flag.
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
    FleetRun run;
    run.command = spec.command;
    run.target = Narrow(spec.target);
    run.started = LocalTimeText();
    o.out("fleet: " + spec.command + " " + run.target + " on " + std::to_string(printers->size()) +
          " printer(s), " + std::to_string(parallel) + " at once");

    ProcessRunner runner(spec);
    SchedulerOptions options;
    options.command = spec.command;
    options.parallel = parallel;
    // The fleet's limit lies 30 s beyond the child's own, leaving the child time to stop by itself
    // and write its result: 600 s gives 600000 + 30000 = 630000 ms.
    options.timeLimitMs = static_cast<std::uint32_t>(spec.timeLimit * 1000) + kKillGraceMs;
    options.pollMs = 100;
    options.waitForEnd = [&runner](std::uint32_t ms) { runner.WaitForEnd(ms); };
    options.stop = &g_stop;
    std::uint32_t lastPrint = 0;
    bool told = false;
    options.onStatus = [&](const FleetStatus& s) {
        if (g_stop && !told) {
            told = true;
            o.out("fleet: Ctrl+C: no new printer is started; the " + std::to_string(s.running.size()) +
                  " running finish");
        }
        const std::uint32_t now = static_cast<std::uint32_t>(s.seconds * 1000);
        // At most one status block every 2 s: after a print at 1000 ms, a status at 2999 ms is
        // dropped and one at 3000 ms is shown. Zero stands for "nothing printed yet", which is why
        // a print at 0 ms is stored as 1.
        if (now - lastPrint < 2000 && lastPrint != 0) return;
        lastPrint = now == 0 ? 1 : now;
        if (!s.running.empty()) PrintStatus(o, s);
    };
    options.onFinished = [&](const RunRecord& r) {
        const std::string why = ReasonWords(r);
        // Only the first line of the reason goes to the console; without a newline find returns
        // npos and the whole text is kept.
        std::string oneLine = why.substr(0, why.find('\n'));
        o.out("fleet: " + r.address + (r.label.empty() ? "" : " (" + r.label + ")") + ": " +
              OutcomeWords(r.outcome) + (oneLine.empty() ? "" : " - " + oneLine));
    };
    run.printers = RunFleet(*printers, runner, options);
    SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
    run.ended = LocalTimeText();
    run.interrupted = g_stop.load();

    const FleetSummary summary = Summarize(run.printers);
    const std::wstring base = spec.reportFolder + L"\\fleet-report.";
    bool written = true;
    // The &= operator does not short-circuit, so the other formats are still written when one
    // fails.
    written &= platform::WriteWholeFile(U16(base + L"json"), FleetJson(run));
    written &= platform::WriteWholeFile(U16(base + L"csv"), FleetCsv(run));
    written &= platform::WriteWholeFile(U16(base + L"html"), FleetHtml(run));
    o.out("fleet: " + SummaryLine(spec.command, summary));
    for (const RunRecord& r : run.printers)
        if (GroupOf(r.outcome) != Group::Ok) o.out("fleet:   " + r.address + ": " + OutcomeWords(r.outcome));
    // A report that could not be written makes the exit code 1 even when each printer succeeded.
    if (!written) {
        o.out("fleet: the report cannot be written into " + Narrow(spec.reportFolder));
        return 1;
    }
    o.out("fleet: report " + Narrow(base) + "{json,csv,html}");
    return summary.ok == summary.Total() ? 0 : 1;
}

}  // namespace qnu::fleet
