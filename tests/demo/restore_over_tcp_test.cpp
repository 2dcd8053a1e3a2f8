// The module's own version-2 restore (the portable core) through the TCP
// engine into the printer process's server, on the virtual clock: every block
// of the file reaches the printer and is confirmed by its log, the setting
// changed since the backup comes back; a check against another file fails.
#include <gtest/gtest.h>

#include "bakfile/bak_file_manager.h"
#include "device/device_bytes.h"
#include "platform/clock.h"
#include "printer_fixture.h"
#include "printer_profile.h"
#include "procedures/file_procedures.h"
#include "restore_check.h"
#include "sim_documents.h"
#include "sim_profiles.h"

namespace qnu::demo::test {
namespace {

// Counts from the log in the folder, not through the server, so a test can repeat it until the
// last block has been written.
std::size_t FramedBlocks(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& r : printer::PrinterState::ReadRecords(folder)) n += r.framed ? 1 : 0;
    return n;
}

class RestoreOverTcp : public testing::Test {
protected:
    // A backup of the built-in printer as the module makes one: its logo,
    // settings image, further data, host data, network settings, more data.
    std::u16string MakeBackup(const std::string& speed) {
        sim::PrinterProfile profile = sim::MakeProfile("QN-P40VI");
        // The speed is changed in a copy of the profile's settings, so two backups made with
        // different speeds differ in the settings image alone.
        sim::SimAccessor settings(profile.settingsJson);
        settings.Put("Setting/Print/Speed", speed);
        CBakFileManager manager(&procedures::FileProcedures());
        IBakFile* file = manager.Create(2);
        EXPECT_NE(file, nullptr);
        // The clear command and the logo form one content entry, and so count as one block.
        ByteString logo = device::LogoClearCommand();
        (void)logo.append(printer::SampleLogo());
        const std::string network = R"({"Setting":{"NwDevInfo":{"IpAddress":"192.168.10.20"}}})";
        // The order of the six AddContent calls matters to the tests: they wait for six framed
        // records and look up a block's line in the check report by its place here, the logo being
        // 1, the settings image 2 and the network settings 5.
        EXPECT_EQ(file->AddContent(bak::kKindLogo, 1, logo), 0);
        EXPECT_EQ(file->AddContent(bak::kKindSettingsData, 2,
                                   sim::SimPrinterSettingsDocument::FrameCurrentSettings(settings.Text())),
                  0);
        EXPECT_EQ(file->AddContent(bak::kKindSettingsData, 1, profile.supplementary1), 0);
        EXPECT_EQ(file->AddContent(bak::kKindCertificate, 3, ByteString(std::string_view("host data"))), 0);
        EXPECT_EQ(file->AddContent(bak::kKindPrinterSettings, 2,
                                   sim::SimPrinterSettingsDocument::FrameJsonCommand(network)),
                  0);
        EXPECT_EQ(file->AddContent(bak::kKindFurtherSettings, 1, profile.supplementary2), 0);
        // The speed is part of the name, so a second backup in the same test does not overwrite
        // the first.
        const std::u16string path = m_files.File(u"backup-" + Utf8ToWide(speed) + u".BAK");
        EXPECT_EQ(file->Save(WideTextRef{path.c_str()}), 0);
        return path;
    }

    // Opens the saved file anew with a manager of its own, so what is restored has been through
    // Save and Open. A file that cannot be opened gives -1000, which a test expecting 0 reports as
    // a failure.
    int Restore(const std::u16string& path, sim::TcpEngine& engine) {
        CBakFileManager manager(&procedures::FileProcedures());
        IBakFile* file = manager.Open(WideTextRef{path.c_str()});
        if (!file) return -1000;
        // Properties are integers, so objects are passed as their addresses. The engine belongs to
        // the test and the document to the fixture; both outlive the Restore call below.
        file->SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&engine));
        file->SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(&m_document));
        file->SetProperty(bak::kPropPassword, reinterpret_cast<std::intptr_t>("U2FsdGVkX1-container"));
        (void)engine.Claim(1);
        return file->Restore();
    }

    qnu::test::TempDir m_files;
    // Must stay above m_document, which is built from it: members are initialised in the order of
    // their declaration.
    sim::PrinterProfile m_profile = sim::MakeProfile("QN-P40VI");
    sim::SimPrinterSettingsDocument m_document{m_profile};
};

TEST_F(RestoreOverTcp, EveryBlockReachesThePrinterAndTheChangedSettingComesBack) {
    const std::u16string backup = MakeBackup("High");
    RunningPrinter printer;
    // The printer starts from another value than the backup holds; otherwise High at the end would
    // prove nothing.
    ASSERT_EQ(printer.Control("set Setting/Print/Speed Low"), "ok ");
    sim::TcpEngine engine(printer.EngineConfig());
    {
        // The virtual clock covers the restore alone, so at least 45 seconds of waiting pass
        // without being waited for. Eventually, further down, sleeps in real time.
        platform::VirtualClock clock;
        platform::ScopedClock scoped(clock);
        ASSERT_EQ(Restore(backup, engine), 0);
        EXPECT_GE(clock.SleptMs(), 45000u);  // the settle phase ran
    }
    EXPECT_EQ(printer.Control("get Setting/Print/Speed"), "ok High");
    // This address is only in the network settings block, so it shows that the fifth entry was
    // applied as well as the image.
    EXPECT_EQ(printer.Control("get Setting/NwDevInfo/IpAddress"), "ok 192.168.10.20");
    // The last block stays open in the printer until the next begins or the host goes.
    engine.Close();
    const std::string folder = printer.Folder();
    // Polled, because the server's thread writes the last record some time after Close. Six is the
    // number of entries MakeBackup adds.
    ASSERT_TRUE(Eventually([&] { return FramedBlocks(folder) == 6; }));
    const printer::CheckReport report = printer::CheckRestore(WideToUtf8(backup), folder);
    EXPECT_TRUE(report.ok) << testing::PrintToString(report.lines);
    EXPECT_NE(report.lines.back().find("all 6 blocks confirmed"), std::string::npos);
}

TEST_F(RestoreOverTcp, TheCheckRefusesAFileThePrinterDidNotGet) {
    const std::u16string restored = MakeBackup("High");
    // Made but not restored. It equals the first backup except for the speed in the settings
    // image.
    const std::u16string other = MakeBackup("Medium");
    RunningPrinter printer;
    sim::TcpEngine engine(printer.EngineConfig());
    {
        platform::VirtualClock clock;
        platform::ScopedClock scoped(clock);
        ASSERT_EQ(Restore(restored, engine), 0);
    }
    engine.Close();
    ASSERT_TRUE(Eventually([&] { return FramedBlocks(printer.Folder()) == 6; }));
    const printer::CheckReport report = printer::CheckRestore(WideToUtf8(other), printer.Folder());
    EXPECT_FALSE(report.ok);
    // Guards the two indexed lines below. The report has one line ahead of the blocks, so block n
    // is at lines[n].
    ASSERT_GE(report.lines.size(), 3u);
    EXPECT_NE(report.lines[2].find("NOT CONFIRMED"), std::string::npos)
        << report.lines[2];  // the settings image
    EXPECT_EQ(report.lines[1].find("NOT CONFIRMED"), std::string::npos)
        << report.lines[1];  // the logo is the same
}

TEST_F(RestoreOverTcp, ARefusedNetworkSettingsBlockIsNotConfirmed) {
    const std::u16string backup = MakeBackup("High");
    printer::ServerOptions options;
    std::string error;
    // Without a count the rule holds for one block. The result is dereferenced at once, so the
    // text has to be one that parses.
    options.replyRules.push_back(*printer::ParseReplyRule("refuse:json-settings", &error));
    RunningPrinter printer(std::move(options));
    sim::TcpEngine engine(printer.EngineConfig());
    {
        platform::VirtualClock clock;
        platform::ScopedClock scoped(clock);
        // One refused block is enough for the whole restore to return an error.
        EXPECT_EQ(Restore(backup, engine), bak::kErrPrinterFailed);
    }
    engine.Close();
    // The refusal does not shorten the log: six framed records are expected, as after a restore
    // that succeeds.
    ASSERT_TRUE(Eventually([&] { return FramedBlocks(printer.Folder()) == 6; }));
    const printer::CheckReport report = printer::CheckRestore(WideToUtf8(backup), printer.Folder());
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.lines[5].find("NOT CONFIRMED"), std::string::npos) << report.lines[5];
}

}  // namespace
}  // namespace qnu::demo::test
