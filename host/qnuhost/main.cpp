// qnuhost.exe: our host utility for the Backup/Restore module. It loads
// QNUBackupRestore.dll as the host utility does, reads the printer's identity
// over loopback TCP and shows the module's screen in its main window.
//
//   qnuhost.exe --printer 127.0.0.1:PORT                    interactive: the screen for a person
//   qnuhost.exe --printer … --backup FILE [--restore FILE]  scripted: through the screen's buttons
//   qnuhost.exe --fleet PRINTERS --backup FOLDER | --restore FILE | --check FILE   many printers
//
// Scripted, it prints each progress value and each message box to standard
// output and exits 0 only when every command reported success (1 when the
// module reported a failure, 2 for a usage or host error, 3 at the time limit,
// 4 when the host crashed, 5 when a restore succeeded but the module's check
// after the restart found the printer differs from the file, 6 when a restore
// failed and the printer's snapshot was put back, 7 when a restore failed and
// the printer keeps part of it).
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <windows.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "fleet_command.h"
#include "host_app.h"
#include "run_report.h"
#include "platform/file.h"
#include "platform/text.h"
#include "tcp_engine_socket.h"

namespace {

using namespace qnu;
using namespace qnu::qnuhost;

// Value 4 of the exit codes has no constant here, because OnCrash passes it to ExitProcess as a
// literal.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitTimeLimit = 3;
constexpr int kExitPrinterDiffers = 5;
// The restore did not complete: the snapshot of the printer was put back (6),
// or the printer keeps part of the file (7).
constexpr int kExitPutBack = 6;
constexpr int kExitPartlyRestored = 7;

// Out is called from the main thread, from the time-limit thread and from the crash filter, and
// the host gets it as its sink, so the mutex keeps each printed line whole.
std::mutex g_outMutex;
// Set during static initialization, before wmain runs, so the times that Out prints count from the
// start of the program.
const auto g_start = std::chrono::steady_clock::now();

// The time is taken before the lock, so a line that had to wait carries the moment it was
// reported. The flush after each line hands the text to a waiting script at once, and nothing is
// left in the buffer when ExitProcess ends the run.
void Out(const std::string& line) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
    std::lock_guard lock(g_outMutex);
    std::fprintf(stdout, "qnuhost [%7.2f s] %s\n", seconds, line.c_str());
    std::fflush(stdout);
}

// On Windows wchar_t and char16_t are both 16 bits wide, so copying unit by unit keeps the UTF-16
// intact, surrogate pairs included. U16Of is the same step the other way.
std::wstring Wide(const std::string& utf8) {
    const std::u16string w = Utf8ToWide(utf8);
    return std::wstring(w.begin(), w.end());
}

std::u16string U16Of(const std::wstring& s) {
    return std::u16string(s.begin(), s.end());
}

// The defaults for the module, the language folder and the work folder start from here, so they do
// not depend on the current directory. The result has no trailing separator, which is why callers
// add their own: C:\Tools\qnuhost.exe gives C:\Tools.
std::wstring ExeFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, n);
    const std::size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : folder.substr(0, slash);
}

// The full path (the module's file dialogs and settings want one).
std::wstring Full(const std::wstring& path) {
    // GetFullPathNameW returns 0 on failure and the size it needs when the buffer is too small, so
    // a result of 32768 or more is no path length. In both cases the path goes back as it came.
    // Relative paths are resolved against the current directory.
    wchar_t buffer[32768];
    const DWORD n = GetFullPathNameW(path.c_str(), 32768, buffer, nullptr);
    return n > 0 && n < 32768 ? std::wstring(buffer, n) : path;
}

bool SplitPrinter(const std::string& text, std::string* host, std::uint16_t* port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    *host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    // At most five digits and nothing else reach std::stoul, so it cannot throw: the largest value
    // is 99999. The range test below then turns down 0 and numbers such as 70000.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::stoul(digits);
    if (value == 0 || value > 65535) return false;
    *port = static_cast<std::uint16_t>(value);
    return true;
}

// The maker's folder in the shared application-data folder, as the utility's
// installer creates it: the module leaves its diagnostic dumps below it.
void CreateMakerFolder() {
    wchar_t common[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common))) return;
    const std::wstring folder = std::wstring(common) + L"\\NORDA";
    // A folder left by an earlier run counts as present. Any other failure prints nothing and the
    // run goes on, since the folder is not a condition for the commands.
    if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        Out("the maker's shared data folder: " + WideToUtf8(std::u16string(folder.begin(), folder.end())));
}

// Goes from parsing through the checks on the options to connecting, loading the module and
// running the commands, and returns the process's exit code. Usage errors return directly, before
// a report exists. Once the report exists, every return goes through finish, so a new exit path
// below that point must do the same.
int Run(const std::vector<std::string>& args) {
    CLI::App app{
        "Our host utility for the Backup/Restore module: the module's screen against a printer on\n"
        "this machine (loopback TCP). Without --backup/--restore it shows the screen for a person.",
        "qnuhost"};
    // On Windows CLI11 also accepts options that start with a slash. With that off, an argument
    // such as /data/file stays a plain value.
    app.allow_windows_style_options(false);
    std::string printer = "127.0.0.1:9100";
    std::string module, languageFolder, workFolder, backupFile, restoreFile, answer = "yes", password;
    std::string screenshot, progressShot, questionShots, boxShots;
    int progressShotAt = 60;
    double timeLimit = 600;  // scripted; a person gets an hour
    bool hidden = false;
    std::string reportFile, checkFile, backupFolder, expectModel, passwordEnv;
    std::string fleetList, reportFolder;
    unsigned parallel = 0;
    bool yes = false;
    app.add_option("--printer", printer, "HOST:PORT of the printer (a loopback address)")
        ->capture_default_str();
    app.add_option("--module", module, "The module DLL (default: QNUBackupRestore.dll beside qnuhost.exe)");
    app.add_option("--lang-folder", languageFolder, "The language folder (default: lang beside qnuhost.exe)");
    app.add_option("--work", workFolder,
                   "The host's settings folder (default: qnuhost-data beside qnuhost.exe)");
    app.add_option("--backup", backupFile, "Back the printer up into FILE through the screen");
    app.add_option("--restore", restoreFile,
                   "Restore FILE to the printer through the screen (after any backup)");
    app.add_option("--answer", answer, "The answer to the module's questions: yes or no")
        ->capture_default_str();
    app.add_option("--password", password, "The administrator password, should the module ask for it");
    app.add_option("--screenshot", screenshot, "Save the screen as PNG after the commands");
    app.add_option("--progress-screenshot", progressShot, "Save the screen as PNG once during the progress");
    app.add_option("--progress-screenshot-at", progressShotAt, "… when a progress report first reaches N")
        ->capture_default_str();
    auto* timeLimitOption = app.add_option(
        "--time-limit", timeLimit, "Stop after this many seconds (0: never; default 600, 3600 interactive)");
    app.add_option("--question-screenshots", questionShots,
                   "Show the module's questions as real message boxes and save the screen with each as\n"
                   "PREFIX-1.png, PREFIX-2.png ... before it is answered");
    app.add_option("--box-screenshots", boxShots,
                   "The same for every message box of the module, the success message among them");
    app.add_flag("--hidden", hidden, "Do not show the main window (screenshots then show nothing)");
    app.add_option("--report", reportFile, "Write the run's result as JSON into FILE");
    app.add_option("--check", checkFile,
                   "Back the printer up and compare it with FILE.BAK: exit 0 when it holds the file's settings");
    app.add_option("--backup-in", backupFolder,
                   "Back the printer up into FOLDER, the file named by model, serial number and time");
    app.add_option("--expect-model", expectModel, "Refuse a printer of another model (nothing is run)");
    app.add_option("--password-env", passwordEnv, "Take the administrator password from this environment variable");
    app.add_option("--fleet", fleetList,
                   "Run --backup FOLDER, --restore FILE or --check FILE on every printer of the list PRINTERS");
    app.add_option("--parallel", parallel, "Fleet: printers at once (default: the smaller of 8 and the cores)");
    app.add_flag("--yes", yes, "Fleet: restore without asking first");
    app.add_option("--report-folder", reportFolder,
                   "Fleet: where fleet-report.{json,csv,html} and each printer's folder go (default: .)");
    // The pointers borrow the strings in args, which must stay unchanged until parse is done. The
    // first entry is the program's name, as parse expects.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // A call for help arrives as a ParseError too. app.exit prints the help or the error and
        // returns 0 for help, and every other value becomes 2, so CLI11's own codes cannot be
        // mistaken for the codes 3 to 7 of this program.
        return app.exit(e) == 0 ? kExitOk : kExitUsage;
    }

    // The variable wins over --password when both are given. A name that is not set stops the run
    // here, instead of letting it go on and fail later at the module's password question.
    if (!passwordEnv.empty()) {
        const char* value = std::getenv(passwordEnv.c_str());
        if (!value) {
            Out("--password-env: " + passwordEnv + " is not set");
            return kExitUsage;
        }
        password = value;
    }
    // The fleet branch leaves before the checks below, so --printer, --answer and the limits on
    // --time-limit are not looked at here. The value of --backup is passed on as a folder, not as
    // a file.
    if (!fleetList.empty()) {
        fleet::FleetCommandOptions f;
        f.list = fleetList;
        f.backupFolder = backupFile;
        f.restoreFile = restoreFile;
        f.checkFile = checkFile;
        f.reportFolder = reportFolder.empty() ? "." : reportFolder;
        f.parallel = parallel;
        f.yes = yes;
        f.answer = answer;
        f.password = password;
        // count() tells a limit the user typed from the default of 600, which is meant for a
        // single printer. Without the option the fleet gets 0.
        f.timeLimit = timeLimitOption->count() ? timeLimit : 0;
        f.module = module;
        f.languageFolder = languageFolder;
        f.out = &Out;
        return fleet::RunFleetCommand(f);
    }

    HostOptions options;
    if (!SplitPrinter(printer, &options.printerHost, &options.printerPort)) {
        Out("--printer takes HOST:PORT");
        return kExitUsage;
    }
    // Tested before QnuHost is created, so no connection is tried to an address that is turned
    // down.
    if (!sim::net::IsLoopbackHost(options.printerHost)) {
        Out("the printer must be on this machine (a loopback address), not " + options.printerHost);
        return kExitUsage;
    }
    if (answer != "yes" && answer != "no") {
        Out("--answer is yes or no");
        return kExitUsage;
    }
    // 0 is allowed and leaves the timer thread below unstarted.
    if (timeLimit < 0 || timeLimit > 86400) {
        Out("--time-limit is 0 to 86400 seconds");
        return kExitUsage;
    }
    // --backup-in and --check later put a generated name into backupFile, so a file named by the
    // user with --backup would be lost without this test and the next.
    if (!backupFolder.empty() && !backupFile.empty()) {
        Out("--backup and --backup-in exclude each other");
        return kExitUsage;
    }
    if (!checkFile.empty() && (!backupFile.empty() || !backupFolder.empty() || !restoreFile.empty())) {
        Out("--check runs alone");
        return kExitUsage;
    }
    // Must be worked out before backupFile gets its generated name. Only these four options make a
    // run scripted: --screenshot alone still opens the screen for a person.
    const bool scripted = !backupFile.empty() || !restoreFile.empty() || !backupFolder.empty() || !checkFile.empty();
    // Only an untouched default is raised to an hour. A typed --time-limit 600 stays 600 in an
    // interactive run.
    if (!scripted && timeLimitOption->count() == 0) timeLimit = 3600;
    const std::wstring exeFolder = ExeFolder();
    const std::wstring modulePath =
        module.empty() ? exeFolder + L"\\QNUBackupRestore.dll" : Full(Wide(module));
    const std::wstring languages =
        languageFolder.empty() ? exeFolder + L"\\lang" : Full(Wide(languageFolder));
    const std::wstring work = workFolder.empty() ? exeFolder + L"\\qnuhost-data" : Full(Wide(workFolder));
    if (!platform::CreateDirectoryOne(std::u16string(work.begin(), work.end()))) {
        Out("cannot create the work folder " + WideToUtf8(std::u16string(work.begin(), work.end())));
        return kExitUsage;
    }
    options.languageFolder = std::u16string(languages.begin(), languages.end());
    options.workFolder = std::u16string(work.begin(), work.end());
    options.interactive = !scripted;
    options.questionAnswer = answer == "yes" ? host::kAnswerYes : host::kAnswerNo;
    if (!password.empty()) options.password = Wide(password);
    options.visible = !hidden;
    if (!questionShots.empty()) options.questionShots = Full(Wide(questionShots));
    // Both options share the one field for the prefix, so --box-screenshots replaces the prefix of
    // --question-screenshots when both are given, and allBoxes widens the pictures from questions
    // to every box.
    if (!boxShots.empty()) {
        options.questionShots = Full(Wide(boxShots));
        options.allBoxes = true;
    }
    options.out = &Out;

    // The host stops by itself: a command that never ends ends the process.
    if (timeLimit > 0) {
        // Fractions of a second count: 1.5 becomes 1500 milliseconds.
        const auto limit = std::chrono::milliseconds(static_cast<long long>(timeLimit * 1000));
        // The wait needs its own thread because the main thread is busy inside the commands or the
        // interactive loop. The limit is captured by value and the thread is detached, so it needs
        // nothing from Run's frame and simply ends with the process when the run finishes first.
        std::thread([limit] {
            std::this_thread::sleep_for(limit);
            Out("time limit reached: the host stops");
            ExitProcess(kExitTimeLimit);
        }).detach();
    }

    CreateMakerFolder();
    // The label follows the last command: a run with both a backup and a restore is recorded as a
    // restore.
    RunReport report(!checkFile.empty() ? "check" : !restoreFile.empty() ? "restore" : "backup", printer);
    // The run's record, when asked for, whatever the run ends with.
    auto finish = [&](int code) {
        // A report that cannot be written turns success into 2, but a run that already failed
        // keeps its own code, so the caller still learns the first cause.
        if (!reportFile.empty() && !report.Write(Full(Wide(reportFile)), code)) {
            Out("cannot write the report " + reportFile);
            if (code == kExitOk) code = kExitUsage;
        }
        return code;
    };
    // For failures of the host itself: the reason goes to the output and into the report, and the
    // run ends with 2.
    auto hostError = [&](const std::string& why) {
        Out(why);
        report.HostError(why);
        return finish(kExitUsage);
    };
    // Before the host, which holds the module's entry points, so that it outlives the host.
    LoadedModule loaded;
    QnuHost host(options);
    std::string error;
    // Connecting comes before the module is loaded because the identity is needed first: for the
    // report, for the model check and for the name of the backup file. A printer that is refused
    // never gets as far as the module.
    if (!host.ConnectPrinter(&error)) return hostError(error);
    report.SetPrinter(host.Identity());
    // The model must match exactly, letter case included. A mismatch exits with 1, not 2, because
    // the host worked and the printer was refused.
    if (!expectModel.empty() && host.Identity().model != expectModel) {
        const std::string why =
            "The printer is a " + host.Identity().model + ", not the " + expectModel + " the list expects.";
        Out(why);
        report.Refused(why);
        return finish(kExitFailed);
    }
    // Named by the printer's identity; the check's backup stays in the work folder.
    const std::wstring folder = !backupFolder.empty() ? Full(Wide(backupFolder)) : work;
    if (!backupFolder.empty() && !platform::CreateDirectoryOne(U16Of(folder))) {
        report.HostError("cannot create the folder " + WideToUtf8(U16Of(folder)));
        return finish(kExitUsage);
    }
    // Filling backupFile here is what makes the backup block below run for --backup-in and
    // --check. The name contains the printer's identity, so this cannot move above ConnectPrinter.
    if (!backupFolder.empty() || !checkFile.empty())
        backupFile = WideToUtf8(
            U16Of(folder + L"\\" + FleetBackupName(host.Identity().model, report.Record().serial, printer)));
    // StartModule is given the exports that Load fills in, so the order of these two lines
    // matters.
    if (!loaded.Load(modulePath, &error)) return hostError(error);
    if (!host.StartModule(loaded.Exports(), &error)) return hostError(error);
    // Set before the first command, so that the progress reports of a backup can trigger the
    // picture as well as those of a restore.
    if (!progressShot.empty()) host.ScreenshotAtProgress(progressShotAt, Full(Wide(progressShot)));

    int exitCode = kExitOk;
    // An interactive run has neither a backup nor a restore file, so both command blocks below are
    // skipped and the exit code stays 0 unless the screenshot or the report fails.
    if (!scripted) {
        Out("the screen is open; close the window to end");
        host.RunInteractive();
    }
    // A command counts only when it ran to the module's success message; one
    // the host could not run (the module asked it to close, an earlier
    // command failed) fails the run.
    auto notRun = [&](const char* command) {
        // When the module asked for the close and a command failed too, the close request is the
        // reason printed.
        Out(std::string(command) + ": not run (" +
            (host.CloseRequested() ? "the module asked the host to close" : "an earlier command failed") +
            ")");
        exitCode = kExitFailed;
    };
    // The backup comes before the restore, so with both options the printer's old state is in a
    // file before anything is written to it. A failed backup sets exitCode, which then holds the
    // restore back.
    if (!backupFile.empty()) {
        if (host.CloseRequested()) {
            notRun("backup");
        } else {
            const std::wstring file = Full(Wide(backupFile));
            Out("backup into " + WideToUtf8(std::u16string(file.begin(), file.end())));
            const CommandOutcome outcome = host.Backup(file);
            Out(std::string("backup: ") + (outcome.success ? "success" : "FAILED") + " (" + outcome.why +
                ")");
            if (!outcome.success) exitCode = kExitFailed;
            report.Backup(outcome, file);
            // The fresh backup stands for the printer in the comparison, so there is nothing to
            // compare unless it succeeded.
            if (outcome.success && !checkFile.empty()) {
                std::vector<std::string> changes;
                // False means that the files could not be compared at all, which is told apart
                // from differences in the output and the report. Both end with exit code 1.
                if (!PlanAgainst(Full(Wide(checkFile)), file, &changes, &error)) {
                    Out("check: " + error);
                    report.CheckFailed(error);
                    exitCode = kExitFailed;
                } else {
                    for (const std::string& c : changes) Out("check: differs: " + c);
                    // The list also names parts that could not be compared, so only an empty list
                    // counts as a match. Two entries print a count of 2 and exit with 1.
                    Out(changes.empty() ? "check: every part compared: the printer holds the file's settings"
                                        : "check: " + std::to_string(changes.size()) +
                                              " difference(s) or part(s) not compared");
                    report.Check(changes);
                    if (!changes.empty()) exitCode = kExitFailed;
                }
            }
        }
    }
    if (!restoreFile.empty()) {
        // The printer is written only when everything before went well. A failed backup earlier in
        // the same run leaves exitCode at 1 and the restore is reported as not run.
        if (exitCode != kExitOk || host.CloseRequested()) {
            notRun("restore");
        } else {
            const std::wstring file = Full(Wide(restoreFile));
            Out("restore of " + WideToUtf8(std::u16string(file.begin(), file.end())));
            // The state before the restore is noted here: the snapshot files, the progress reports
            // and the message boxes. The lists go on growing through the run, so without these
            // marks the backup's reports and boxes would be recorded as the restore's.
            const std::vector<std::wstring> before = SnapshotFiles(work);
            const std::size_t reportsBefore = host.Progress().Reports().size();
            const std::size_t boxesBefore = host.MessageBoxes().Count();
            const CommandOutcome outcome = host.Restore(file);
            const char* ended = outcome.success                                    ? "success"
                                : outcome.restoreEnd == RestoreEnd::PutBack        ? "FAILED, put back"
                                : outcome.restoreEnd == RestoreEnd::PartlyRestored ? "FAILED, partly restored"
                                                                                   : "FAILED";
            Out(std::string("restore: ") + ended + " (" + outcome.why + ")");
            if (!outcome.success) {
                // The code tells a script in what state the printer was left: 6 for put back, 7
                // for partly restored, and 1 when the failure says neither.
                exitCode = outcome.restoreEnd == RestoreEnd::PutBack          ? kExitPutBack
                           : outcome.restoreEnd == RestoreEnd::PartlyRestored ? kExitPartlyRestored
                                                                              : kExitFailed;
            }
            const std::vector<std::wstring> after = SnapshotFiles(work);
            // A snapshot counts as taken when the first file of the new list was not in the old
            // one. With A before and B, A after, B is reported; with A both times the report gets
            // an empty name.
            const bool taken = !after.empty() && std::find(before.begin(), before.end(), after.front()) == before.end();
            std::vector<std::u16string> shown;
            // Starts at the first box of this restore: if the backup showed one box, index 0 is
            // skipped.
            for (std::size_t i = boxesBefore; i < host.MessageBoxes().Shown().size(); ++i)
                shown.push_back(host.MessageBoxes().Shown()[i].text);
            report.Restore(outcome, shown, host.Progress().Reports().size() > reportsBefore,
                           taken ? after.front() : L"");
            // After a put-back the exit stays the put-back's.
            if (outcome.readBack == ReadBackSaid::Differs && outcome.restoreEnd == RestoreEnd::PutBack) {
                Out("restore: the printer differs from the safety snapshot after the restart");
            } else if (outcome.readBack == ReadBackSaid::Differs) {
                Out("restore: the printer differs from the file after the restart");
                // Code 5 is only for a restore that itself succeeded. A failure already recorded
                // as 1 or 7 says more and is kept.
                if (exitCode == kExitOk) exitCode = kExitPrinterDiffers;
            }
        }
    }
    // Taken after the commands but before StopModule, while the module's screen is still up. A
    // failed save changes only a code of 0.
    if (!screenshot.empty()) {
        if (!host.SaveScreenshot(Full(Wide(screenshot)))) {
            Out("cannot save the screenshot");
            if (exitCode == kExitOk) exitCode = kExitUsage;
        }
    }
    if (host.CloseRequested()) Out("the host closes");
    // The module is stopped while its library is still loaded, and finish comes last so that the
    // report holds the final code.
    host.StopModule();
    return finish(exitCode);
}

// A crash ends the host with a line that says where, instead of a debugger
// waiting for someone who is not there.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
    // Formats into a fixed buffer, then ends the process from inside the filter, so control never
    // returns to the faulting code or to the system's crash handling.
    char line[128];
    std::snprintf(line, sizeof line, "crashed: exception 0x%08lX at %p",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
                  info->ExceptionRecord->ExceptionAddress);
    Out(line);
    ExitProcess(4);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Turns off the system's error boxes for critical errors and for crashes. An unattended run
    // would otherwise wait on a box nobody closes.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    // Installed before Run, so a crash while the module loads is already reported through OnCrash.
    SetUnhandledExceptionFilter(&OnCrash);
    // Binary mode stops the C runtime from turning each line feed into a carriage return and line
    // feed, so the UTF-8 lines reach a pipe or file byte for byte.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    // Starts at 0 because Run's parser expects the program's name first. The cast relies on
    // wchar_t being 16 bits wide on Windows.
    for (int i = 0; i < argc; ++i)
        args.push_back(WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(argv[i]))));
    try {
        // C++ exceptions that leave Run end here as a line and exit code 2. By then Run's objects,
        // the host and the module among them, are already destroyed.
        return Run(args);
    } catch (const std::exception& e) {
        Out(std::string("error: ") + e.what());
        return kExitUsage;
    }
}
