// qnuhost's host with the module linked in, on the virtual clock, against the
// native printer process over loopback TCP (started through Wine, which runs
// native programs): a backup and a restore through the screen's buttons, and
// the network faults a host meets — the printer refusing the connection from
// the start, dropping it in the middle of a restore, not coming back after
// its restart.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "bakfile/bak_file_v2.h"
#include "bakfile/crc32.h"
#include "crypto/crypto_functions.h"
#include "crypto/pass_phrase.h"
#include "frame/exports.h"
#include "frame/qnu_backup_restore.h"
#include "host_app.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"
#include "procedures/safety_snapshot.h"
#include "sim_documents.h"
#include "sim_profiles.h"
#include "support/linked_module.h"
#include "support/temp_dir.h"
#include "tcp_engine_protocol.h"
#include "ui/backup_restore_view_ctrl.h"

namespace qnu::demo::test {
namespace {

using qnuhost::CommandOutcome;
using qnuhost::QnuHost;

constexpr char kPassPhrase[] = "QNgue0CkPz2rDwoNJwPtYrxmU06p4nX4ml+F79ia3kFJ";
constexpr char kSpeed[] = "Setting/Print/Speed";
constexpr char kAddress[] = "Setting/NwDevInfo/IpAddress";
// A backup while the printer cannot be reached: the host's sources answer -7.
constexpr char kBackupPrinterDown[] =
    "Backup failed.\n\nThe host's further data could not be gathered: the printer could not be reached or did "
    "not answer in time (the host answered -7). Check that the printer is on and connected, then back up again.";
// The same with stored logos to back up: the host cannot tell which logos the printer holds.
constexpr char kBackupLogosPrinterDown[] =
    "Backup failed.\n\nThe stored logos could not be gathered: the printer could not be reached or did not "
    "answer in time (the host answered -7). Check that the printer is on and connected, then back up again.";

std::wstring ZPath(const std::string& unixPath) {
    std::wstring path = L"Z:";
    for (char c : unixPath) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

std::u16string U16(const std::wstring& s) {
    return std::u16string(s.begin(), s.end());
}

// The native qnuprinter in a process of its own, on a state folder below the
// build folder. Wine starts it but cannot wait for it: it is stopped through
// its maintenance port, and stops by itself after two minutes anyway.
class PrinterProcess {
public:
    explicit PrinterProcess(const std::string& name, const std::string& options = {}) {
        const char* program = std::getenv("QNU_PRINTER");
        if (!program || !*program || !platform::FileExists(U16(ZPath(program)))) {
            ADD_FAILURE()
                << "QNU_PRINTER does not name the native qnuprinter (build the native target first)";
            return;
        }
        static int counter = 0;
        m_state = std::string(QNU_BINARY_DIR) + "/demo-tests/" + name + "-" +
                  std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        std::filesystem::remove_all(ZPath(m_state));
        std::wstring command = L"\"" + ZPath(program) + L"\" serve --state " +
                               std::wstring(m_state.begin(), m_state.end()) + L" --time-limit 120 " +
                               std::wstring(options.begin(), options.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
            ADD_FAILURE() << "cannot start qnuprinter (" << GetLastError() << ")";
            return;
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        for (int i = 0; i < 200 && (!m_port || !m_controlPort); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_port = ReadPort("printer.port");
            m_controlPort = ReadPort("control.port");
        }
        EXPECT_NE(m_port, 0) << "qnuprinter did not report its port";
    }
    ~PrinterProcess() {
        if (m_controlPort) (void)sim::wire::SendControl(m_controlPort, "stop");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::error_code ignored;
        if (!m_state.empty()) std::filesystem::remove_all(ZPath(m_state), ignored);
    }
    std::uint16_t Port() const { return m_port; }
    std::string Control(const std::string& request) const {
        const auto answer = sim::wire::SendControl(m_controlPort, request);
        return answer ? (answer->ok ? "ok " : "error ") + answer->text : "no answer";
    }

private:
    std::uint16_t ReadPort(const char* name) const {
        std::string text;
        if (!platform::ReadWholeFile(U16(ZPath(m_state + "/" + name)), &text)) return 0;
        const int value = std::atoi(text.c_str());
        return value > 0 && value < 65536 ? static_cast<std::uint16_t>(value) : 0;
    }

    std::string m_state;
    std::uint16_t m_port = 0;
    std::uint16_t m_controlPort = 0;
};

// A loopback port that nobody listens on.
std::uint16_t RefusingPort() {
    sim::net::Startup();
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    closesocket(s);
    return ntohs(address.sin_port);
}

using qnu::test::LinkedModule;

class HostOverTcp : public testing::Test {
protected:
    HostOverTcp() : m_scopedClock(m_clock), m_passPhrase(kPassPhrase) {}
    void SetUp() override { ASSERT_TRUE(frame::CQNUBackupRestore::Start(std::make_unique<ui::CBackupRestoreViewCtrl>())); }
    void TearDown() override {
        m_host.reset();
        frame::CQNUBackupRestore::Stop();
    }

    QnuHost& MakeHost(std::uint16_t port, std::optional<std::wstring> password = std::nullopt) {
        qnuhost::HostOptions options;
        options.printerPort = port;
        options.password = std::move(password);
        options.languageFolder = qnu::test::SourcePath("resources/lang");
        options.workFolder = m_work.Path();
        options.out = [this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        };
        m_host = std::make_unique<QnuHost>(options);
        return *m_host;
    }
    void Start(QnuHost& host) {
        std::string error;
        ASSERT_TRUE(host.StartModule(LinkedModule(), &error)) << error;
    }
    // A host on `printer` that has read it and shows the screen; nullptr
    // (the failure recorded) when any of that did not happen.
    QnuHost* StartedHost(const PrinterProcess& printer) {
        if (printer.Port() == 0) {
            ADD_FAILURE() << "the printer did not start";
            return nullptr;
        }
        QnuHost& host = MakeHost(printer.Port());
        std::string error;
        if (!host.ConnectPrinter(&error) || !host.StartModule(LinkedModule(), &error)) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        return &host;
    }
    std::wstring File(const wchar_t* name) const {
        const std::u16string path = m_files.File(std::u16string(name, name + std::wcslen(name)));
        return std::wstring(path.begin(), path.end());
    }
    std::string Lines() {
        std::lock_guard lock(m_mutex);
        std::string all;
        for (const auto& l : m_lines) all += l + "\n";
        return all;
    }
    static std::string Text(const CommandOutcome& o) { return WideToUtf8(o.lastText); }

    platform::VirtualClock m_clock;
    platform::ScopedClock m_scopedClock;
    crypto::ScopedModulePassPhraseForTesting m_passPhrase;
    qnu::test::TempDir m_work;
    qnu::test::TempDir m_files;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::unique_ptr<QnuHost> m_host;
};

TEST_F(HostOverTcp, ABackupAndARestoreThroughTheScreenBringTheChangedSettingBack) {
    PrinterProcess printer("happy");
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    const CommandOutcome backup = host.Backup(bak);
    ASSERT_TRUE(backup.success) << backup.why << "\n" << Lines();
    ASSERT_EQ(printer.Control(std::string("set ") + kSpeed + " Low"), "ok ");

    const CommandOutcome restore = host.Restore(bak);
    EXPECT_TRUE(restore.success) << restore.why << "\n" << Lines();
    EXPECT_EQ(restore.lastKind, host::kBoxInformation);
    EXPECT_EQ(Text(restore).rfind("Restore completed successfully.", 0), 0u);
    EXPECT_FALSE(host.CloseRequested());
    EXPECT_EQ(printer.Control(std::string("get ") + kSpeed), "ok High");
    // Read again after the restart (the host refreshed on message 1226), the printer holds the file.
    EXPECT_EQ(restore.readBack, qnuhost::ReadBackSaid::Holds) << Text(restore);
    // The progress window showed the worker's reports, the settle phase among them.
    const std::vector<int> reports = host.Progress().Reports();
    EXPECT_GE(reports.size(), 60u);
}

// A printer that accepts the network settings but keeps its own address:
// the restore succeeds, and its message names the address the printer kept.
TEST_F(HostOverTcp, TheCheckAfterTheRestartNamesTheSettingThePrinterKept) {
    PrinterProcess printer("keeps", std::string("--ignore ") + kAddress);
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    ASSERT_TRUE(host.Backup(bak).success) << Lines();
    ASSERT_EQ(printer.Control(std::string("set ") + kSpeed + " Low"), "ok ");
    ASSERT_EQ(printer.Control(std::string("set ") + kAddress + " 10.9.9.9"), "ok ");

    const CommandOutcome restore = host.Restore(bak);
    EXPECT_TRUE(restore.success) << restore.why << "\n" << Lines();
    EXPECT_EQ(restore.readBack, qnuhost::ReadBackSaid::Differs) << Text(restore);
    EXPECT_NE(Text(restore).find(std::string("Checked after the restart: 1 setting differs from the file:\n  ") +
                                 kAddress + ": "),
              std::string::npos)
        << Text(restore);
    EXPECT_NE(Text(restore).find("\u2192 10.9.9.9\n"), std::string::npos) << Text(restore);
    EXPECT_EQ(printer.Control(std::string("get ") + kSpeed), "ok High");
    EXPECT_EQ(printer.Control(std::string("get ") + kAddress), "ok 10.9.9.9");
}

// A printer that keeps every value the file sets leaves the host's document
// as it was before the restore, though the host read it again: a difference,
// never a pass nor "not refreshed".
TEST_F(HostOverTcp, APrinterThatKeptEverySettingOfTheFileIsADifference) {
    PrinterProcess printer("keeps-all", std::string("--ignore ") + kAddress);
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    ASSERT_TRUE(host.Backup(bak).success) << Lines();
    ASSERT_EQ(printer.Control(std::string("set ") + kAddress + " 10.1.2.3"), "ok ");

    const CommandOutcome restore = host.Restore(bak);
    EXPECT_TRUE(restore.success) << restore.why << "\n" << Lines();
    EXPECT_EQ(restore.readBack, qnuhost::ReadBackSaid::Differs) << Text(restore);
    EXPECT_NE(Text(restore).find("\u2192 10.1.2.3\nEither the printer kept these settings, or the utility has not "
                                 "read the printer again since its restart."),
              std::string::npos)
        << Text(restore);
    EXPECT_EQ(Text(restore).find("Not checked"), std::string::npos) << Text(restore);
    EXPECT_EQ(printer.Control(std::string("get ") + kAddress), "ok 10.1.2.3");
}

TEST_F(HostOverTcp, ABackupTakesThePrinterAsItIsAtTheTimeOfTheBackup) {
    PrinterProcess printer("fresh");
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    // Changed on the printer while the screen is open.
    ASSERT_EQ(printer.Control(std::string("set ") + kSpeed + " Low"), "ok ");
    const std::wstring bak = File(L"fresh.BAK");
    const CommandOutcome backup = host.Backup(bak);
    ASSERT_TRUE(backup.success) << backup.why << "\n" << Lines();
    CBakFileV2 file;
    ASSERT_EQ(file.Open(U16(bak)), 0);
    ByteString settings;
    ASSERT_EQ(file.ReadContent(2, 2, settings), 0);  // the printer-settings document's current settings
    EXPECT_NE(std::string(settings.view()).find(R"("Speed":"Low")"), std::string::npos);
    // What the module wrote into the document survives the new read: the
    // administrator password it authenticated with (the serial number),
    // sealed (in the document; the settings image holds no password).
    EXPECT_EQ(std::string(settings.view()).find("OldPassword"), std::string::npos);
    const std::string text = host.Sim().PrinterSettings().Current().Text();
    const std::string key = R"("OldPassword":")";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    std::string sealed = text.substr(at + key.size(), text.find('"', at + key.size()) - at - key.size());
    // The JSON text writes the Base64 '/' as "\/".
    for (std::size_t slash = sealed.find("\\/"); slash != std::string::npos;
         slash = sealed.find("\\/", slash))
        sealed.erase(slash, 1);
    ByteString container;
    std::string password;
    ASSERT_TRUE(crypto::Base64Decode(sealed, container));
    ASSERT_TRUE(crypto::DecryptToText(container, password));
    EXPECT_EQ(password, sim::MakeProfile("QN-P40VI").serialNo);

    // The printer stops: the next backup fails with the module's message.
    ASSERT_EQ(printer.Control("stop").rfind("ok", 0), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const CommandOutcome offline = host.Backup(File(L"offline.BAK"));
    EXPECT_FALSE(offline.success);
    EXPECT_EQ(Text(offline), kBackupLogosPrinterDown);
    EXPECT_FALSE(platform::FileExists(U16(File(L"offline.BAK"))));
}

TEST_F(HostOverTcp, ARestoreComparesWithAndSnapshotsThePrinterAsItIsAtTheTimeOfTheRestore) {
    PrinterProcess printer("fresh-restore");
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    ASSERT_TRUE(host.Backup(bak).success) << Lines();
    const std::string address = printer.Control(std::string("get ") + kAddress);
    ASSERT_EQ(address.rfind("ok ", 0), 0u) << address;
    // Changed on the printer while the screen is open, after the host read it.
    ASSERT_EQ(printer.Control(std::string("set ") + kSpeed + " Low"), "ok ");
    ASSERT_EQ(printer.Control(std::string("set ") + kAddress + " 10.9.9.9"), "ok ");

    const std::size_t before = host.MessageBoxes().Shown().size();
    const CommandOutcome restore = host.Restore(bak);
    EXPECT_TRUE(restore.success) << restore.why << "\n" << Lines();
    const std::vector<qnuhost::ShownBox> shown = host.MessageBoxes().Shown();
    ASSERT_GT(shown.size(), before);
    const std::string question = WideToUtf8(shown[before].text);
    EXPECT_EQ(question.rfind("This will restore your printer settings. Continue?", 0), 0u) << question;
    EXPECT_NE(question.find(std::string(kAddress) + ": 10.9.9.9 \u2192 " + address.substr(3)),
              std::string::npos)
        << question;
    EXPECT_NE(question.find("Printer's own settings (print speed, density and the others kept in the printer's own "
                            "format): they differ and will be replaced."),
              std::string::npos)
        << question;

    // The safety snapshot holds the changed values, not those the host read first.
    const std::u16string folder = m_work.Path() + u"\\Snapshots";
    const std::vector<std::u16string> snapshots = procedures::SnapshotNames(folder);
    ASSERT_EQ(snapshots.size(), 1u);
    CBakFileV2 snapshot;
    ASSERT_EQ(snapshot.Open(folder + u"\\" + snapshots[0]), 0);
    ByteString settings, network;
    ASSERT_EQ(snapshot.ReadContent(2, 2, settings), 0);
    EXPECT_NE(std::string(settings.view()).find(R"("Speed":"Low")"), std::string::npos);
    ASSERT_EQ(snapshot.ReadContent(4, 2, network), 0);
    EXPECT_NE(std::string(network.view()).find(R"("IpAddress":"10.9.9.9")"), std::string::npos);
    // And the restore brought the file's values back.
    EXPECT_EQ(printer.Control(std::string("get ") + kSpeed), "ok High");
    EXPECT_EQ(printer.Control(std::string("get ") + kAddress), address);
}

TEST_F(HostOverTcp, TheSnapshotHoldsTheLogosThePrinterHoldsAtTheTimeOfTheRestore) {
    PrinterProcess printer("logos-now");
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    ASSERT_TRUE(host.Backup(bak).success) << Lines();

    // The same file with another logo (one dot changed): the printer takes it
    // after the host first read the printer's logos.
    CBakFileV2 read;
    ASSERT_EQ(read.Open(U16(bak)), 0);
    ASSERT_FALSE(read.Table().empty());
    ASSERT_EQ(read.Table()[0].m_kind, bak::kKindLogo);
    ByteString logoBlock;
    ASSERT_EQ(read.ReadContentAt(0, logoBlock), 0);
    const BakBlockSpan span = read.BlockSpans()[0];
    std::string image;
    ASSERT_TRUE(platform::ReadWholeFile(U16(bak), &image));
    image[span.m_offset + span.m_length - 1] ^= 0x01;
    logoBlock[logoBlock.size() - 1] ^= 0x01;
    const std::size_t dataOffset = static_cast<unsigned char>(image[0]) | static_cast<unsigned char>(image[1]) << 8;
    const std::uint32_t crc = Crc32(image.data() + dataOffset, image.size() - dataOffset);
    std::memcpy(image.data() + dataOffset - 4, &crc, sizeof crc);
    const std::wstring other = File(L"other logo.BAK");
    ASSERT_TRUE(platform::WriteWholeFile(U16(other), image));
    ASSERT_TRUE(host.Restore(other).success) << Lines();

    ASSERT_TRUE(host.Restore(bak).success) << Lines();
    const std::u16string folder = m_work.Path() + u"\\Snapshots";
    const std::vector<std::u16string> snapshots = procedures::SnapshotNames(folder);
    ASSERT_EQ(snapshots.size(), 2u);
    CBakFileV2 snapshot;
    ASSERT_EQ(snapshot.Open(folder + u"\\" + snapshots[0]), 0);
    ByteString logos;
    ASSERT_EQ(snapshot.ReadContent(bak::kKindLogo, 1, logos), 0);
    EXPECT_TRUE(logos == logoBlock);
}

TEST_F(HostOverTcp, APrinterThatRefusesTheConnectionFailsTheRestoreWithTheCommunicationMessage) {
    // The host knows the printer from an earlier run; now nothing listens.
    const sim::PrinterProfile profile = sim::MakeProfile("QN-P40VI");
    sim::PrinterIdentity identity;
    identity.model = profile.modelName;
    identity.settingsJson = profile.settingsJson;
    identity.capabilities = profile.capabilities;
    QnuHost& host = MakeHost(RefusingPort());
    host.BuildFor(identity);
    Start(host);
    // A backup takes the printer's data from the printer: none without it.
    const CommandOutcome backup = host.Backup(File(L"offline.BAK"));
    EXPECT_FALSE(backup.success);
    EXPECT_EQ(Text(backup), kBackupPrinterDown);
    EXPECT_FALSE(platform::FileExists(U16(File(L"offline.BAK"))));

    // A file made elsewhere for this model.
    const std::wstring bak = File(L"elsewhere.BAK");
    CBakFileV2 file;
    file.ClearImage();
    ASSERT_TRUE(file.AddBlock(4, 2, sim::SimPrinterSettingsDocument::FrameJsonCommand(profile.settingsJson)));
    ASSERT_TRUE(file.CompleteImage(profile.modelName, std::string_view("1.00"), std::string_view("ANK")));
    ASSERT_EQ(file.Save(U16(bak)), 0);

    const CommandOutcome restore = host.Restore(bak);
    EXPECT_FALSE(restore.success);
    EXPECT_EQ(restore.lastKind, host::kBoxError);
    EXPECT_EQ(
        Text(restore),
        "Restore failed.\n\nCheck the printer and its connection, then try again.\n\nThe printer could not "
        "be reached; nothing was sent to it.");
    const sim::TcpEngine::Counts counts = host.Engine().GetCounts();
    EXPECT_EQ(counts.connects, 0u);
    EXPECT_GE(counts.refusedConnects, 1u);
    EXPECT_GE(counts.probes, 1u);  // the restart wait still probed, in vain
    EXPECT_FALSE(host.CloseRequested());
}

TEST_F(HostOverTcp, APrinterThatDropsTheConnectionInTheMiddleOfARestoreFailsItAndNothingIsClaimed) {
    PrinterProcess printer("drop", "--drop-at-block 2");
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    ASSERT_TRUE(host.Backup(bak).success) << Lines();
    ASSERT_EQ(printer.Control(std::string("set ") + kSpeed + " Low"), "ok ");
    // What a dropped restore claims, without the offer to put a snapshot back
    // (the screen's tests and the demo cover that).
    const std::u16string ini = m_work.Path() + u"\\QNUSTGSAV_RST.INI";
    ASSERT_TRUE(WritePrivateProfileStringW(L"BackupRestore", L"SafetySnapshot", L"0",
                                           reinterpret_cast<const wchar_t*>(ini.c_str())));

    const CommandOutcome restore = host.Restore(bak);
    EXPECT_FALSE(restore.success);
    EXPECT_EQ(restore.lastKind, host::kBoxError);
    EXPECT_EQ(Text(restore).rfind("Restore failed.", 0), 0u) << Text(restore);
    for (const qnuhost::ShownBox& box : host.MessageBoxes().Shown())
        EXPECT_EQ(WideToUtf8(box.text).find("Restore completed"), std::string::npos);
    EXPECT_EQ(Lines().find("finished restore (message 3026)"), std::string::npos);
    EXPECT_EQ(host.Sim().Context().RestoredPassword(), "");
    // Only the logo arrived: the settings did not change back.
    EXPECT_EQ(printer.Control(std::string("get ") + kSpeed), "ok Low");
    EXPECT_NE(printer.Control("status").find("blocks=1 "), std::string::npos) << printer.Control("status");
    EXPECT_GE(host.Engine().GetCounts().lostConnections, 1u);
}

TEST_F(HostOverTcp, TheFirstRestoreAfterThePrinterRestartedSucceeds) {
    PrinterProcess printer("restarted");
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    ASSERT_TRUE(host.Backup(bak).success) << Lines();
    ASSERT_EQ(printer.Control(std::string("set ") + kSpeed + " Low"), "ok ");
    // The printer restarts while the screen is open; the host's connection to it is gone.
    ASSERT_EQ(printer.Control("restart 300"), "ok ");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bool back = false;
    for (int i = 0; i < 100 && !back; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        back = host.Engine().Probe();
    }
    ASSERT_TRUE(back);

    const CommandOutcome restore = host.Restore(bak);
    EXPECT_TRUE(restore.success) << restore.why << "\n" << Lines();
    EXPECT_EQ(restore.restoreEnd, qnuhost::RestoreEnd::Restored);
    EXPECT_EQ(printer.Control(std::string("get ") + kSpeed), "ok High");
}

TEST_F(HostOverTcp, ARestoreThatFailedAndWasPutBackIsNoSuccess) {
    // The printer refuses the first block that is neither settings nor a logo, once.
    PrinterProcess printer("put-back", "--reply refuse:opaque:1");
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    ASSERT_TRUE(host.Backup(bak).success) << Lines();
    ASSERT_EQ(printer.Control(std::string("set ") + kSpeed + " Low"), "ok ");

    // The host answers Yes to the put-back.
    const CommandOutcome restore = host.Restore(bak);
    EXPECT_FALSE(restore.success);
    EXPECT_EQ(restore.restoreEnd, qnuhost::RestoreEnd::PutBack) << Text(restore) << "\n" << Lines();
    EXPECT_EQ(Text(restore).rfind("Restore failed.", 0), 0u) << Text(restore);
    EXPECT_NE(Text(restore).find("This file was not restored."), std::string::npos) << Text(restore);
    // The read-back compared the printer with the snapshot put back, and says so.
    EXPECT_EQ(restore.readBack, qnuhost::ReadBackSaid::Holds) << Text(restore);
    EXPECT_NE(Text(restore).find("Checked after the restart: the printer holds the settings of the safety snapshot."),
              std::string::npos)
        << Text(restore);
    EXPECT_EQ(Text(restore).find("the file's settings"), std::string::npos) << Text(restore);
    // What the printer held before the restore: the speed it had then.
    EXPECT_EQ(printer.Control(std::string("get ") + kSpeed), "ok Low");
}

TEST_F(HostOverTcp, ThePasswordPromptIsAnsweredFromTheOptions) {
    // A printer whose administrator password is neither stored nor its serial
    // number: the module asks for it in its dialog. No stored logos, so no
    // logo dialog comes first.
    const std::string profile =
        std::string(QNU_BINARY_DIR) + "/demo-tests/j4100-" + std::to_string(GetCurrentProcessId()) + ".json";
    std::filesystem::create_directories(ZPath(std::string(QNU_BINARY_DIR) + "/demo-tests"));
    ASSERT_TRUE(platform::WriteWholeFile(U16(ZPath(profile)), R"({"model":"QN-J4100","logos":[]})"));
    PrinterProcess printer("password", "--profile " + profile);
    ASSERT_NE(printer.Port(), 0);

    struct Case {
        std::optional<std::wstring> password;
        bool success;
        const char* text;  // the last message
    };
    const Case cases[] = {
        {L"J41-admin-7", true, "Backup completed successfully."},
        {L"not-the-password", false, "Password failed."},
        // The dialog is cancelled: the backup ends silently, and the question
        // before it is not said to be its message.
        {std::nullopt, false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        {
            std::lock_guard lock(m_mutex);
            m_lines.clear();
        }
        m_host.reset();
        frame::CQNUBackupRestore::Stop();
        ASSERT_TRUE(frame::CQNUBackupRestore::Start(std::make_unique<ui::CBackupRestoreViewCtrl>()));
        QnuHost& host = MakeHost(printer.Port(), c.password);
        std::string error;
        ASSERT_TRUE(host.ConnectPrinter(&error)) << error;
        Start(host);
        const std::wstring bak = File((L"j4100-" + std::to_wstring(n++) + L".BAK").c_str());
        const CommandOutcome backup = host.Backup(bak);
        EXPECT_EQ(backup.success, c.success) << backup.why;
        EXPECT_EQ(Text(backup), c.text);
        if (!c.password) {
            EXPECT_NE(backup.why.find("\"Administrator Authentication\" (no password given) was cancelled"),
                      std::string::npos)
                << backup.why;
        }
        EXPECT_EQ(platform::FileExists(U16(bak)), c.success);
        EXPECT_NE(Lines().find("password dialog"), std::string::npos) << Lines();
    }
    (void)platform::RemoveFile(U16(ZPath(profile)));
}

// A module that is initialized and then does not show its screen (as with no
// display) is finalized once, by the host that started it, before the host
// says so: nothing is called into it afterwards, when it may be unloaded.
int g_finalized = 0;
int QNU_HOST_STDCALL CountedFinalize() {
    ++g_finalized;
    return FORMVIEWDLL_Finalize();
}
int QNU_HOST_STDCALL NoScreen(int type) {
    return type == 2 ? 0 : FORMVIEWDLL_ChangeMenuState(type);
}

TEST_F(HostOverTcp, AModuleThatDoesNotShowItsScreenIsFinalizedBeforeTheHostSaysSo) {
    PrinterProcess printer("no-screen");
    ASSERT_NE(printer.Port(), 0);
    QnuHost& host = MakeHost(printer.Port());
    std::string error;
    ASSERT_TRUE(host.ConnectPrinter(&error)) << error;
    qnuhost::ModuleExports exports = LinkedModule();
    exports.finalize = &CountedFinalize;
    exports.changeMenuState = &NoScreen;
    g_finalized = 0;
    EXPECT_FALSE(host.StartModule(exports, &error));
    EXPECT_EQ(error, "the module did not show its screen");
    EXPECT_EQ(g_finalized, 1);
    m_host.reset();
    EXPECT_EQ(g_finalized, 1);
}

TEST_F(HostOverTcp, APrinterThatDoesNotComeBackAfterItsRestartEndsTheRestoreAndTheHost) {
    PrinterProcess printer("gone", "--restart-after json-settings:0:600000");
    QnuHost* const started = StartedHost(printer);
    ASSERT_NE(started, nullptr);
    QnuHost& host = *started;
    const std::wstring bak = File(L"backup.BAK");
    ASSERT_TRUE(host.Backup(bak).success) << Lines();

    const CommandOutcome restore = host.Restore(bak);
    EXPECT_FALSE(restore.success);
    EXPECT_EQ(restore.lastKind, host::kBoxError);
    EXPECT_EQ(Text(restore).rfind("The printer did not reconnect after it restarted.", 0), 0u)
        << Text(restore);
    EXPECT_NE(Text(restore).find("qnuhost will now close."), std::string::npos) << Text(restore);
    EXPECT_TRUE(host.CloseRequested());
    EXPECT_TRUE(restore.closeRequested);
    EXPECT_EQ(printer.Control("status").rfind("ok restarting", 0), 0u);
    EXPECT_GE(host.Engine().GetCounts().probes, 3u);
}

}  // namespace
}  // namespace qnu::demo::test
