// A round trip through the printer model: back it up, change its settings,
// restore the file, back it up again: the settings blocks are those of the
// first backup.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "contents/backup_contents.h"
#include "platform/clock.h"
#include "procedures/file_procedures.h"
#include "restore_fixture.h"
#include "sim_engine.h"
#include "sim_host.h"
#include "support/temp_dir.h"

namespace qnu::test {
namespace {

// The network settings a sibling adds: what the printer holds (so that taking
// them back changes nothing the printer does not already hold).
constexpr std::string_view kNetwork =
    R"({"Setting":{"NwDevInfo":{"IpAddress":"192.168.10.20"},"SslTlsCfg":{"Protocol":"TLS1.2"}}})";

// SetUp joins the simulated host to the engine, and the engine drives m_printer. A backup and a
// restore therefore work on the same model, and a change made to m_printer in a test shows in the
// next Backup().
class RestoreRoundTripTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_host.Install();
        sim::ConnectPrinter(m_host, m_engine);
        // Each sibling contributes fixed bytes, so its blocks are equal in two backups unless the
        // code under test alters them.
        m_host.AddSibling(u"QNUSettings.dll").SettingsBlock(ByteString(std::string_view("sibling settings")));
        m_host.AddSibling(u"QNUFurther.dll").FurtherBlock(ByteString(std::string_view("further data")));
        m_host.AddSibling(u"QNUCertificates.dll")
            .Certificates(
                {ByteString(std::string_view("cert-one")), ByteString(std::string_view("cert-two"))});
        m_host.AddNetworkSibling(std::string(kNetwork));
    }

    // A backup of the printer as the backup command makes it.
    std::u16string Backup(std::u16string_view name) {
        // Queued again on each call and before file.Backup() runs, so that a second or third
        // backup in one test finds the same two answers as the first.
        m_host.ModuleCalls().Queue(host::kTargetWebContents, ByteString(std::string_view("web contents")));
        m_host.ModuleCalls().Queue(host::kTargetHostData, ByteString(std::string_view("host data")));
        CBakFileV2 file(&procedures::FileProcedures());
        // The properties carry plain addresses as integers, so the objects behind them must
        // outlive the file. They belong to m_host, a fixture member, while the file is local to
        // this method.
        file.SetProperty(bak::kPropPrinterSettings,
                         reinterpret_cast<std::intptr_t>(&m_host.PrinterSettings()));
        file.SetProperty(bak::kPropSupplementary, reinterpret_cast<std::intptr_t>(&m_host.Supplementary()));
        file.SetProperty(bak::kPropPluginTable, static_cast<std::intptr_t>(m_host.Plugins().Address()));
        file.GetContents()->SetSource(kSourceHostWindow, reinterpret_cast<std::intptr_t>(m_host.Window()));
        EXPECT_EQ(file.Backup(), bak::kOk);
        const std::u16string path = m_dir.File(name);
        EXPECT_EQ(file.Save(path), bak::kOk);
        return path;
    }

    // The blocks of a saved file by "kind/sub-id#n".
    std::map<std::string, ByteString> Blocks(const std::u16string& path) {
        CBakFileV2 file(&procedures::FileProcedures());
        EXPECT_EQ(file.Open(path), bak::kOk);
        std::map<std::string, ByteString> out;
        std::map<std::string, int> seen;
        for (std::size_t i = 0; i < file.Table().size(); ++i) {
            const ContentEntry& e = file.Table()[i];
            // The end marker closes the table and has no content to read, so the walk stops before
            // ReadContentAt is called for it.
            if (e.IsEndMarker()) break;
            const std::string key = std::to_string(e.m_kind) + "/" + std::to_string(e.m_subId);
            ByteString bytes;
            EXPECT_EQ(file.ReadContentAt(static_cast<int>(i), bytes), bak::kOk);
            // The counter keeps entries with equal kind and sub-id apart: the first 2/2 becomes
            // "2/2#0" and a second one "2/2#1" instead of overwriting it.
            out[key + "#" + std::to_string(seen[key]++)] = bytes;
        }
        return out;
    }

    // Declaration order matters here: m_scope is built from m_clock and m_engine from m_printer,
    // so each source must be declared first. Destruction runs in reverse.
    platform::VirtualClock m_clock;
    platform::ScopedClock m_scope{m_clock};
    TempDir m_dir;
    sim::SimHost m_host;
    sim::PrinterModel m_printer;
    sim::SimEngine m_engine{m_printer};
};

TEST_F(RestoreRoundTripTest, RestoredPrinterBacksUpAsBefore) {
    const std::string original = m_printer.SettingsJson();
    const auto first = Blocks(Backup(u"first.bak"));
    // An ASSERT because first.at("2/2#0") below would throw on a missing key.
    ASSERT_TRUE(first.count("2/2#0") && first.count("4/2#0") && first.count("4/1#0") && first.count("3/1#0"));

    ASSERT_TRUE(m_printer.SetSettingValue("Setting/Print/Speed", "Low"));
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/NwDevInfo/IpAddress", "10.99.0.1"));
    const auto changed = Blocks(Backup(u"changed.bak"));
    EXPECT_FALSE(changed.at("2/2#0") == first.at("2/2#0"));  // the change shows in a backup

    {
        // The inner scope destroys this object before first.bak is opened again for the
        // comparison.
        CBakFileV2 file(&procedures::FileProcedures());
        ASSERT_EQ(file.Open(m_dir.File(u"first.bak")), bak::kOk);
        file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&m_engine));
        file.SetProperty(bak::kPropPrinterSettings,
                         reinterpret_cast<std::intptr_t>(&m_host.PrinterSettings()));
        file.SetProperty(bak::kPropProgressStart, 10);
        file.SetProperty(bak::kPropProgressEnd, 60);
        EXPECT_EQ(file.Restore(), bak::kOk);
    }
    // The original text was taken before the first backup, so both the changed speed and the
    // changed address must be back.
    EXPECT_EQ(m_printer.SettingsJson(), original);
    // Every block of the file reached the printer whole, in table order.
    std::vector<ByteString> expectedSent;
    CBakFileV2 opened(&procedures::FileProcedures());
    ASSERT_EQ(opened.Open(m_dir.File(u"first.bak")), bak::kOk);
    // The last entry is the end marker and is left out. Adding 1 to i, rather than taking 1 from
    // the unsigned size, keeps an empty table from wrapping round to a huge bound.
    for (std::size_t i = 0; i + 1 < opened.Table().size(); ++i) {
        ByteString b;
        ASSERT_EQ(opened.ReadContentAt(static_cast<int>(i), b), bak::kOk);
        expectedSent.push_back(b);
    }
    const auto sent = m_printer.SentBlocks();
    // SentBlocks() is not cleared in this test, so equal counts also show that the two earlier
    // backups added nothing to it.
    ASSERT_EQ(sent.size(), expectedSent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_TRUE(sent[i] == expectedSent[i]) << i;

    const auto second = Blocks(Backup(u"second.bak"));
    for (const auto& [key, bytes] : first) {
        const char kind = key[0];
        // Comparing the first character works for kinds of one digit. Other kinds, such as web
        // contents, are not part of what a restore must bring back unchanged here.
        if (kind != '2' && kind != '3' && kind != '4') continue;  // the settings blocks
        ASSERT_TRUE(second.count(key)) << key;
        EXPECT_TRUE(second.at(key) == bytes) << key;
    }
}

}  // namespace
}  // namespace qnu::test
