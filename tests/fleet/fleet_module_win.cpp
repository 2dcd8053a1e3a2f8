// A fleet restore through the real module (linked in), on the virtual clock:
// the scheduler drives each printer of a fleet of native qnuprinter
// processes through qnuhost's host, one after the other in this process,
// while a printer whose host hangs holds the other slot until its time limit.
// One printer takes the file, one of another model is refused with the
// module's reason, one refuses the network settings and gets the snapshot
// put back; the records say so.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "fleet_scheduler.h"
#include "frame/exports.h"
#include "frame/qnu_backup_restore.h"
#include "crypto/pass_phrase.h"
#include "host_app.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "run_report.h"
#include "support/linked_module.h"
#include "support/temp_dir.h"
#include "tcp_engine_protocol.h"
#include "ui/backup_restore_view_ctrl.h"

namespace qnu::fleet {
namespace {

// The fixture holds this through a scoped object, so the backup and the restores that read it run
// under one pass phrase.
constexpr char kPassPhrase[] = "QNdnn0AiGi8yFvoYAqHzNezrX04j3zD3ib+X67sh8mUW";

// Wine shows the Unix root as drive Z:, so /tmp/a becomes Z:\tmp\a. Each byte is widened on its
// own, which suits ASCII paths only.
std::wstring ZPath(const std::string& unixPath) {
    std::wstring path = L"Z:";
    for (char c : unixPath) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

// A native qnuprinter started through Wine; stopped through its maintenance port.
struct Printer {
    // The Unix form of the printer's folder. It stays empty if the program was not found, and the
    // destructor then removes nothing.
    std::string state;
    // Both stay 0 until the printer has written its port files.
    std::uint16_t port = 0, control = 0;

    // A constructor cannot use the ASSERT macros, which return from the function, so a failure is
    // recorded and the ports stay 0. The test has to check the port before it uses the printer.
    Printer(const std::string& name, const std::string& options) {
        const char* program = std::getenv("QNU_PRINTER");
        if (!program || !platform::FileExists(Utf8ToWide(WideToUtf8(U(ZPath(program)))))) {
            ADD_FAILURE() << "QNU_PRINTER does not name the native qnuprinter";
            return;
        }
        state = std::string(QNU_BINARY_DIR) + "/fleet-tests/" + name + "-" + std::to_string(GetCurrentProcessId());
        // A port file left in this folder by an earlier process with the same id would be read
        // below as the new printer's port.
        std::filesystem::remove_all(ZPath(state));
        // The program is named by its Z: path because CreateProcessW opens it, while the state
        // folder is passed in Unix form because the native process reads it.
        std::wstring command = L"\"" + ZPath(program) + L"\" serve --time-limit 120 --state " +
                               std::wstring(state.begin(), state.end()) + L" " +
                               std::wstring(options.begin(), options.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            ADD_FAILURE() << "cannot start qnuprinter";
            return;
        }
        // Closing the handles does not end the process; the destructor ends it through the control
        // port.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // Waits up to 200 times 50 ms, 10 seconds, for both files. This is real time: the other
        // process does not run on the test's virtual clock, and the standard sleep does not move
        // that clock.
        for (int i = 0; i < 200 && (!port || !control); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            port = ReadPort("printer.port");
            control = ReadPort("control.port");
        }
        EXPECT_NE(port, 0) << name << " did not start";
    }
    ~Printer() {
        // With no control port there is nothing to ask, and the printer's answer does not matter
        // here.
        if (control) (void)sim::wire::SendControl(control, "stop");
        // Gives the printer a moment to end before its folder is deleted. An error in the deletion
        // goes into the error code, so the destructor does not throw.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::error_code ignored;
        if (!state.empty()) std::filesystem::remove_all(ZPath(state), ignored);
    }
    // An empty result is an answer too: the test expects it when a setting was changed. A printer
    // that could not be reached gives "no answer" instead.
    std::string Control(const std::string& request) const {
        const auto answer = sim::wire::SendControl(control, request);
        return answer ? answer->text : "no answer";
    }
    // wchar_t has 16 bits on Windows, so the units are copied one to one.
    static std::u16string U(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }
    // Gives 0 for a missing or empty file and for a number outside 1 to 65535, which the
    // constructor's loop takes as not ready yet.
    std::uint16_t ReadPort(const char* name) const {
        std::string text;
        if (!platform::ReadWholeFile(U(ZPath(state + "/" + name)), &text)) return 0;
        const int value = std::atoi(text.c_str());
        return value > 0 && value < 65536 ? static_cast<std::uint16_t>(value) : 0;
    }
};

using qnu::test::LinkedModule;

// The module's application object for one host: a DLL loaded for the host's screen, freed after it.
struct ModuleApp {
    ModuleApp() { EXPECT_TRUE(frame::CQNUBackupRestore::Start(std::make_unique<ui::CBackupRestoreViewCtrl>())); }
    ~ModuleApp() { frame::CQNUBackupRestore::Stop(); }
};

// A run that is over when it starts: qnuhost's host on the printer, the
// command through the screen, the record as a single run writes it.
class FinishedRun : public PrinterRun {
public:
    explicit FinishedRun(RunRecord record) : m_record(std::move(record)) {}
    // True from the first question on, because the runner did the whole restore before it made
    // this object.
    bool Finished() override { return true; }
    RunProgress Progress() override { return {"done", 100}; }
    RunRecord Result() override { return m_record; }
    void Kill() override {}

private:
    RunRecord m_record;
};

// A host that never ends (a printer that hangs it).
class HangingRun : public PrinterRun {
public:
    // The flag belongs to the runner, which therefore has to outlive this run. Only Kill sets it,
    // so the run cannot end until it is killed.
    explicit HangingRun(bool* killed) : m_killed(killed) {}
    bool Finished() override { return *m_killed; }
    RunProgress Progress() override { return {"restore", 40}; }
    // The record is empty, so the time-limit outcome and the label that the test finds have to
    // come from the scheduler.
    RunRecord Result() override { return {}; }
    void Kill() override { *m_killed = true; }

private:
    bool* m_killed;
};

// Start does a printer's whole restore before it returns, except for the hanging address, which
// gets a run that stays open. That keeps the module to one host at a time in this process.
class ModuleRunner : public PrinterRunner {
public:
    ModuleRunner(std::wstring file, std::u16string work) : m_file(std::move(file)), m_work(std::move(work)) {}
    // Compared with the full address and port, and to be set before the fleet runs.
    std::string hanging;  // the address whose host hangs
    bool killed = false;
    // One entry for each call of Start, the hanging printer included.
    std::vector<std::string> order;

    std::unique_ptr<PrinterRun> Start(const FleetPrinter& printer, std::size_t index) override {
        order.push_back(printer.Address());
        if (printer.Address() == hanging) return std::make_unique<HangingRun>(&killed);
        qnuhost::HostOptions options;
        options.printerHost = printer.host;
        options.printerPort = printer.port;
        options.languageFolder = qnu::test::SourcePath("resources/lang");
        // Each printer has a folder of its own, so the first snapshot found there after the
        // restore is this printer's.
        options.workFolder = m_work + u"\\printer-" + Utf8ToWide(std::to_string(index));
        EXPECT_TRUE(platform::CreateDirectoryOne(options.workFolder));
        const std::wstring work(options.workFolder.begin(), options.workFolder.end());
        qnuhost::RunReport report("restore", printer.Address());
        // Declared before the host so that it outlives it: locals are destroyed in reverse order,
        // the host first and then the application object.
        const ModuleApp app;
        qnuhost::QnuHost host(options);
        std::string error;
        // If the printer cannot be reached the module is not started, but a record is still
        // written and read back below.
        if (!host.ConnectPrinter(&error)) {
            report.HostError(error);
        } else {
            report.SetPrinter(host.Identity());
            EXPECT_TRUE(host.StartModule(LinkedModule(), &error)) << error;
            // The counts are taken after the module has started and before the restore, so that
            // only the progress and the message boxes of the restore itself go into the record.
            const std::size_t reports = host.Progress().Reports().size();
            const std::size_t boxes = host.MessageBoxes().Count();
            const qnuhost::CommandOutcome outcome = host.Restore(m_file);
            const std::vector<std::wstring> snapshots = qnuhost::SnapshotFiles(work);
            std::vector<std::u16string> shown;
            for (std::size_t i = boxes; i < host.MessageBoxes().Shown().size(); ++i)
                shown.push_back(host.MessageBoxes().Shown()[i].text);
            // The snapshot name is empty when none was made, as for the printer of another model.
            report.Restore(outcome, shown, host.Progress().Reports().size() > reports,
                           snapshots.empty() ? L"" : snapshots.front());
            host.StopModule();
        }
        // The record goes through its file, as a fleet reads it from each host.
        const std::wstring path = work + L"\\result.json";
        EXPECT_TRUE(report.Write(path, 0));
        std::string text;
        EXPECT_TRUE(platform::ReadWholeFile(std::u16string(path.begin(), path.end()), &text));
        auto record = ParseRunRecord(text, &error);
        EXPECT_TRUE(record) << error;
        // A record that cannot be read has already failed the test; an empty one lets the fleet
        // run to its end instead of dereferencing nothing.
        return std::make_unique<FinishedRun>(record ? *record : RunRecord{});
    }

private:
    std::wstring m_file;
    std::u16string m_work;
};

class FleetThroughTheModule : public testing::Test {
protected:
    FleetThroughTheModule() : m_scopedClock(m_clock), m_passPhrase(kPassPhrase) {}
    platform::VirtualClock m_clock;
    // Has to be declared after the clock it installs, since members are built in the order of
    // their declaration.
    platform::ScopedClock m_scopedClock;
    crypto::ScopedModulePassPhraseForTesting m_passPhrase;
    qnu::test::TempDir m_work;
};

TEST_F(FleetThroughTheModule, ARefusalAPutBackAndAHangAreReportedWhileTheOthersFinish) {
    // Port 0 lets the system choose a free port, which the printer then writes to its port file.
    // The address of its own sets it apart from the other two, which the list names on 127.0.0.1.
    const Printer good("good", "--listen 127.0.0.7:0");
    const Printer otherModel("other-model", "--model QN-J4100");
    const Printer refusing("refusing", "--reply refuse:json-settings");
    ASSERT_TRUE(good.port && otherModel.port && refusing.port);

    // The file: a backup of the good printer, which then changes a setting.
    const std::u16string bak = m_work.File(u"standard.BAK");
    {
        // The scope ends this host and its application object before the fleet's runner starts the
        // module again for its own printers.
        qnuhost::HostOptions options;
        options.printerHost = "127.0.0.7";
        options.printerPort = good.port;
        options.languageFolder = qnu::test::SourcePath("resources/lang");
        options.workFolder = m_work.Path();
        const ModuleApp app;
        qnuhost::QnuHost host(options);
        std::string error;
        ASSERT_TRUE(host.ConnectPrinter(&error)) << error;
        ASSERT_TRUE(host.StartModule(LinkedModule(), &error)) << error;
        ASSERT_TRUE(host.Backup(std::wstring(bak.begin(), bak.end())).success);
    }
    // The backup holds High. Without this change the restore would have nothing to alter, and
    // reading High at the end would prove nothing.
    ASSERT_EQ(good.Control("set Setting/Print/Speed Low"), "");
    const std::string refusingBefore = refusing.Control("settings");

    // The hanging printer comes first and takes one of the two slots, so the other three have to
    // pass through the second one.
    const std::string list = "# the chain\n127.0.0.1:1 label=\"hangs\"\n127.0.0.7:" + std::to_string(good.port) +
                             " label=\"Leeds 12\"\n127.0.0.1:" + std::to_string(otherModel.port) +
                             " label=York\n127.0.0.1:" + std::to_string(refusing.port) + " label=\"Hull 3\"\n";
    std::string error;
    const auto printers = ParsePrinterList(list, &error);
    ASSERT_TRUE(printers) << error;
    ModuleRunner runner(std::wstring(bak.begin(), bak.end()), m_work.Path());
    runner.hanging = "127.0.0.1:1";
    SchedulerOptions options;
    options.command = "restore";
    options.parallel = 2;
    // One hour, but of the virtual clock, so the test does not wait for it.
    options.timeLimitMs = 3600 * 1000;
    const std::uint64_t start = m_clock.ElapsedMs();
    const std::vector<RunRecord> records = RunFleet(*printers, runner, options);

    ASSERT_EQ(records.size(), 4u);
    EXPECT_TRUE(runner.killed);
    EXPECT_EQ(runner.order.size(), 4u);
    // Hung: stopped at its limit, after the others had ended.
    EXPECT_EQ(records[0].outcome, kTimeLimit);
    EXPECT_EQ(records[0].label, "hangs");
    EXPECT_NEAR(records[0].seconds, 3600.0, 1.0);
    // The three others ran one after the other, so their times add up; a sum below the limit means
    // that they had ended before the hanging run was stopped.
    EXPECT_LT(records[1].seconds + records[2].seconds + records[3].seconds, 3600.0);
    EXPECT_GE(m_clock.ElapsedMs() - start, 3600u * 1000);

    const RunRecord& taken = records[1];
    EXPECT_EQ(taken.outcome, kRestored) << taken.message << "\n" << taken.reason;
    EXPECT_EQ(taken.label, "Leeds 12");
    EXPECT_EQ(taken.model, "QN-P40VI");
    EXPECT_FALSE(taken.serial.empty());
    EXPECT_FALSE(taken.firmware.empty());
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(taken.message.rfind("Restore completed successfully.", 0), 0u) << taken.message;
    EXPECT_NE(taken.snapshot.find("_before-restore.BAK"), std::string::npos) << taken.snapshot;
    // Asked of the printer itself, so it does not rely on what the record claims.
    EXPECT_EQ(good.Control("get Setting/Print/Speed"), "High");
    EXPECT_EQ(taken.readBack, "the printer holds the file's settings");

    const RunRecord& other = records[2];
    EXPECT_EQ(other.outcome, kRefused) << other.message << "\n" << other.reason;
    EXPECT_EQ(other.model, "QN-J4100");
    EXPECT_NE(other.reason.find("This backup is of a QN-P40VI Series; this printer is a QN-J4100."), std::string::npos)
        << other.reason;
    EXPECT_TRUE(other.snapshot.empty());

    // The refusal came after a part had been taken, which is why there is something to put back;
    // the printer of another model was refused before any snapshot.
    const RunRecord& putBack = records[3];
    EXPECT_EQ(putBack.outcome, kPutBack) << putBack.message << "\n" << putBack.reason;
    EXPECT_EQ(putBack.label, "Hull 3");
    EXPECT_NE(putBack.reason.find("The printer refused the network settings."), std::string::npos)
        << putBack.reason;
    EXPECT_FALSE(putBack.partsTaken.empty()) << putBack.reason;
    EXPECT_NE(putBack.snapshot.find("_before-restore.BAK"), std::string::npos) << putBack.snapshot;
    // The snapshot has to remain on disk after the run, since the record names it.
    EXPECT_TRUE(platform::FileExists(Utf8ToWide(putBack.snapshot)));

    FleetRun run;
    run.command = "restore";
    run.printers = records;
    // The hanging printer and the one that was put back both count as failed: 1 + 0 + 1 + 2 = 4.
    EXPECT_EQ(SummaryLine(run.command, Summarize(records)), "4 printers: 1 restored, 0 differ, 1 refused, 2 failed");
    const std::string html = FleetHtml(run);
    EXPECT_NE(html.find("This backup is of a QN-P40VI Series; this printer is a QN-J4100."), std::string::npos);
}

}  // namespace
}  // namespace qnu::fleet
