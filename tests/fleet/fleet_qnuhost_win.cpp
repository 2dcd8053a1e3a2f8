// qnuhost.exe --fleet end to end under Wine, on the real clock: a list with a
// bad line stops before anything runs; a fleet backup of printers started by
// `qnuprinter fleet` (which answer at once) writes one file per printer named
// by its model, serial number and time, and the report, in which a printer
// that does not answer is a host error while the others are backed up, and
// one that stops at a dialog the run cannot answer says which.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fleet_report.h"
#include "platform/file.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "tcp_engine_protocol.h"

namespace qnu::fleet {
namespace {

constexpr char kPassPhrase[] = "QNgue0CkPz2rDwoNJwPtYrxmU06p4nX4ml+F79ia3kFJ";

std::filesystem::path Native(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? std::filesystem::path(std::string("Z:") + value).make_preferred() : std::filesystem::path();
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with the command line given, its output into `output` and its input from `input` (if
// given); its exit code (-1: did not end in time).
int RunProgram(std::wstring line, const std::filesystem::path& output, DWORD limitMs,
               const std::filesystem::path& input = {}) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in = input.empty() ? GetStdHandle(STD_INPUT_HANDLE)
                              : CreateFileW(input.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(out);
    if (!input.empty()) CloseHandle(in);
    if (!started) return -2;
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, limitMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    else TerminateProcess(process.hProcess, 9);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

class FleetCommand : public testing::Test {
protected:
    void SetUp() override {
        m_host = Native("QNU_HOST_EXE");
        m_printer = Native("QNU_PRINTER");
        ASSERT_TRUE(std::filesystem::exists(m_host)) << "QNU_HOST_EXE does not name qnuhost.exe";
        ASSERT_TRUE(std::filesystem::exists(m_printer)) << "QNU_PRINTER does not name the native qnuprinter";
        m_dir = std::filesystem::path(m_temp.Path());
        std::ofstream(m_dir / "module.key") << kPassPhrase << "\n";
        SetEnvironmentVariableW(L"QNU_PASS_PHRASE_FILE", (m_dir / "module.key").c_str());
    }
    int Fleet(const std::wstring& arguments, const std::filesystem::path& input = {}) {
        return RunProgram(L"\"" + m_host.wstring() + L"\" " + arguments, m_dir / "fleet.log", 120000, input);
    }
    std::wstring Path(const char* name) const { return L"\"" + (m_dir / name).wstring() + L"\""; }

    qnu::test::TempDir m_temp;
    std::filesystem::path m_host, m_printer, m_dir;
};

TEST_F(FleetCommand, ABadLineOfTheListStopsTheRunBeforeAnyPrinter) {
    std::ofstream(m_dir / "printers.txt") << "127.0.0.2:9100 label=ok\n127.0.0.3:9100 shop=Leeds\n";
    EXPECT_EQ(Fleet(L"--fleet " + Path("printers.txt") + L" --backup " + Path("backups") + L" --report-folder " +
                    Path("report")),
              2);
    EXPECT_NE(ReadText(m_dir / "fleet.log").find("printers.txt: line 2: unknown field \"shop\" (label, model)"),
              std::string::npos)
        << ReadText(m_dir / "fleet.log");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "report"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "backups"));

    std::ofstream(m_dir / "printers.txt") << "# far away\n10.1.2.3:9100\n";
    EXPECT_EQ(Fleet(L"--fleet " + Path("printers.txt") + L" --check " + Path("printers.txt")), 2);
    EXPECT_NE(ReadText(m_dir / "fleet.log").find("line 2: 10.1.2.3 is not on this machine"), std::string::npos);
}

TEST_F(FleetCommand, AFleetRestoreAsksOnceAndRestoresNothingUnlessTheAnswerIsYes) {
    std::ofstream(m_dir / "printers.txt") << "127.0.0.1:1 label=\"Leeds 12\"\n127.0.0.1:2\n";
    std::ofstream(m_dir / "standard.BAK") << "not looked at before the answer";
    for (const char* answer : {"no\n", "", "YES\n"}) {
        std::ofstream(m_dir / "answer.txt") << answer;
        EXPECT_EQ(Fleet(L"--fleet " + Path("printers.txt") + L" --restore " + Path("standard.BAK") +
                            L" --report-folder " + Path("report"),
                        m_dir / "answer.txt"),
                  1);
        const std::string log = ReadText(m_dir / "fleet.log");
        EXPECT_NE(log.find("onto 2 printer(s):"), std::string::npos) << log;
        EXPECT_NE(log.find("  127.0.0.1:1  Leeds 12"), std::string::npos) << log;
        EXPECT_NE(log.find("fleet: not confirmed; nothing was restored"), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(m_dir / "report" / "printers" / "001-127.0.0.1-1")) << answer;
    }
}

TEST_F(FleetCommand, AFleetBackupWritesOneNamedFilePerPrinterAndTheReport) {
    // The native printers take a path of this machine; the host sees it on drive Z:.
    const std::string unixState =
        std::string(QNU_BINARY_DIR) + "/fleet-tests/command-" + std::to_string(GetCurrentProcessId());
    const std::filesystem::path state = std::filesystem::path("Z:" + unixState).make_preferred();
    std::filesystem::remove_all(state);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = L"\"" + m_printer.wstring() + L"\" fleet --count 2 --models QN-P40VI,QN-J4100 --first 127.0.0.9 --time-limit 120 --state " +
                        std::wstring(unixState.begin(), unixState.end());
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 100 && !std::filesystem::exists(state / "printers.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string printers = ReadText(state / "printers.txt");
    ASSERT_NE(printers.find("127.0.0.10:"), std::string::npos) << printers;
    // The QN-J4100's screen would ask for a logo file, which an unattended run
    // does not answer: it takes the printer's stored logos from the host.
    // A QN-J4100 that holds no logos asks for the administrator's password,
    // which this run has not got: its record says so, not the question before it.
    std::ofstream(m_dir / "nologos.json") << R"({"model": "QN-J4100", "logos": []})";
    const std::string unixProfile = unixState + "-nologos.json";
    std::filesystem::copy_file(m_dir / "nologos.json", "Z:" + unixProfile,
                               std::filesystem::copy_options::overwrite_existing);
    line = L"\"" + m_printer.wstring() + L"\" serve --host 127.0.0.12 --time-limit 120 --state " +
           std::wstring(unixState.begin(), unixState.end()) + L"/nologos --profile " +
           std::wstring(unixProfile.begin(), unixProfile.end());
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 100 && ReadText(state / "nologos" / "printer.port").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string noLogosPort = ReadText(state / "nologos" / "printer.port");
    ASSERT_FALSE(noLogosPort.empty());
    // A fourth printer that nobody answers for.
    std::ofstream(m_dir / "list.txt") << printers << "127.0.0.12:" << std::stoi(noLogosPort)
                                      << " label=\"no logos\"\n127.0.0.1:1 label=\"gone\"\n";

    EXPECT_EQ(Fleet(L"--fleet " + Path("list.txt") + L" --backup " + Path("backups") + L" --parallel 3 --report-folder " +
                    Path("report")),
              1)
        << ReadText(m_dir / "fleet.log");
    for (const char* name : {"printer-001", "printer-002", "nologos"}) {
        std::string control = ReadText(state / name / "control.port");
        if (!control.empty()) (void)sim::wire::SendControl(static_cast<std::uint16_t>(std::stoi(control)), "stop");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    std::filesystem::remove("Z:" + unixProfile, ignored);

    const std::string json = ReadText(m_dir / "report" / "fleet-report.json");
    ASSERT_FALSE(json.empty()) << ReadText(m_dir / "fleet.log");
    // Each printer's host wrote its record, with the identity it read.
    std::vector<std::string> serials;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "report" / "printers")) {
        std::string error;
        const auto record = ParseRunRecord(ReadText(entry.path() / "result.json"), &error);
        if (record && record->outcome == kBackedUp) serials.push_back(record->serial);
        // The same record as the fleet's report, the list's line and label with it.
        ASSERT_TRUE(record) << error;
        EXPECT_GT(record->line, 0);
        if (record->outcome == kHostError) {
            EXPECT_EQ(record->label, "gone");
        }
        if (record->label == "no logos") {
            EXPECT_EQ(record->outcome, kFailed);
            EXPECT_EQ(record->message, "");
            EXPECT_NE(record->reason.find("\"Administrator Authentication\" (no password given) was cancelled"),
                      std::string::npos)
                << record->reason;
        }
        EXPECT_TRUE(std::filesystem::exists(entry.path() / "qnuhost.log"));
    }
    std::sort(serials.begin(), serials.end());
    EXPECT_EQ(serials, (std::vector<std::string>{"FLJ4100002", "FLP4000001"}));
    EXPECT_NE(json.find("\"line\": \"4 printers: 2 backed up, 0 differ, 0 refused, 2 failed\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"outcome\": \"host-error\""), std::string::npos);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "backups")) files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].rfind("QN-J4100_FLJ4100002_", 0), 0u) << files[0];
    EXPECT_EQ(files[1].rfind("QN-P40VI_FLP4000001_", 0), 0u) << files[1];
    EXPECT_NE(json.find(files[0]), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(m_dir / "report" / "fleet-report.csv"));
    EXPECT_NE(ReadText(m_dir / "report" / "fleet-report.html").find("gone"), std::string::npos);
}

}  // namespace
}  // namespace qnu::fleet
