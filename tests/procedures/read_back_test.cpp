// The check after a restore: a backup of the simulated printer, the printer
// changed, the file restored onto it, then the printer read again and
// compared with the file — a faithful printer, one that keeps or changes a
// setting it accepted (a secret among them), a host whose document was not
// read again, and a printer gone after the restart.
#include <gtest/gtest.h>

#include <functional>

#include "bakfile/bak_file_v2.h"
#include "platform/file.h"
#include "platform/text.h"
#include "procedures/file_procedures.h"
#include "procedures/read_back.h"
#include "restore_fixture.h"
#include "sim_host.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"
#include "ui/portable/read_back_texts.h"

namespace qnu::test {
namespace {

using procedures::NotCheckedWhy;
using procedures::ReadBackOutcome;
using procedures::ReadBackState;

constexpr std::string_view kNetwork =
    R"({"Setting":{"NwTcpip":{"IpAddress":"192.168.192.168"},"Wlan":{"WepKey1":"fghij"}}})";

constexpr char kCompared[] =
    "Network settings: 2 compared.\n"
    "Printer's own settings: the same bytes.\n"
    "Stored logos: the same.\n"
    "Certificates, web contents and the other modules' data: the same.";
constexpr char kComparedDiffering[] =
    "Network settings: 2 compared.\n"
    "Printer's own settings: not the same bytes as in the file (they cannot be listed one by one).\n"
    "Stored logos: the same.\n"
    "Certificates, web contents and the other modules' data: the same.";

std::string Paragraph(const ReadBackOutcome& o) {
    return WideToUtf8(ui::ReadBackParagraph(lang::CLangResMgr(), o));
}

class ReadBackTest : public RestoreFixture {
protected:
    void SetUp() override {
        m_host.Install();
        sim::ConnectPrinter(m_host, m_engine);
        m_host.AddNetworkSibling(std::string(kNetwork));
        const ByteString logo{0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x43, 0x30, 0x20, 0x20, 0x01};
        ASSERT_TRUE(platform::WriteWholeFile(m_logo, std::string(logo.view())));
        // The printer holds what its network module hands out.
        ASSERT_TRUE(m_printer.SetSettingValue("Setting/NwTcpip/IpAddress", "192.168.192.168"));
        ASSERT_TRUE(m_printer.SetSettingValue("Setting/Wlan/WepKey1", "fghij"));
        const auto taken = procedures::TakeSnapshot(m_dir.File(u"Backups"), Sources(), m_logo, {});
        ASSERT_EQ(taken.step, procedures::SnapshotStep::Done);
        m_file = taken.record.path;
    }

    procedures::SnapshotSources Sources() {
        if (m_gone) {
            // As a host answers once it cannot read the printer.
            m_host.ModuleCalls().RemoveTarget(host::kTargetHostData);
            m_host.ModuleCalls().SetEndAnswer(host::kTargetHostData, -7);
        } else {
            m_host.ModuleCalls().Queue(host::kTargetWebContents, ByteString(std::string_view(m_webContents)));
            m_host.ModuleCalls().Queue(host::kTargetHostData, ByteString(std::string_view("host data")));
        }
        procedures::SnapshotSources s;
        s.printerSettings = AsModule(&m_host.PrinterSettings());
        s.supplementary = AsModule(&m_host.Supplementary());
        s.pluginTable = static_cast<std::intptr_t>(m_host.Plugins().Address());
        s.hostWindow = m_host.Window();
        s.fallbackModel = "QN-T20VI";
        return s;
    }

    // Restores the backup through `engine` and reads the printer back;
    // `afterRestart` runs between the two.
    ReadBackOutcome RestoreAndReadBack(sim::SimEngine& engine, bool goneAfterRestart = false) {
        const auto before = procedures::TakeReadBackBaseline(AsModule(&m_host.PrinterSettings()));
        CBakFileV2 file(&procedures::FileProcedures());
        EXPECT_EQ(file.Open(m_file), bak::kOk);
        file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&engine));
        file.SetProperty(bak::kPropPrinterSettings,
                         reinterpret_cast<std::intptr_t>(&m_host.PrinterSettings()));
        file.SetProperty(bak::kPropProgressEnd, 60);
        EXPECT_EQ(file.Restore(), bak::kOk);
        m_gone = goneAfterRestart;
        return procedures::ReadBack(procedures::PreviewBlocksOf(file), Sources(), m_logo, before);
    }

    TempDir m_dir;
    std::u16string m_logo = m_dir.File(u"stored.zkf");
    std::u16string m_file;
    bool m_gone = false;                         // the printer is gone after the restart
    std::string m_webContents = "web contents";  // what the host hands out
    sim::SimHost m_host;
};

TEST_F(ReadBackTest, SaysWhetherThePrinterHoldsTheFileAndNamesWhatItKeptOrChanged) {
    struct Case {
        const char* name;
        std::function<void(sim::PrinterModel&)> printer;  // before the restore
        ReadBackState state;
        std::string paragraph;
    } cases[] = {
        {"faithful", [](sim::PrinterModel&) {}, ReadBackState::Holds,
         std::string("Checked after the restart: the printer holds the file's settings.\n") + kCompared},
        {"ignored",
         [](sim::PrinterModel& p) {
             ASSERT_TRUE(p.SetSettingValue("Setting/NwTcpip/IpAddress", "10.1.1.1"));
             p.IgnoreSetting("Setting/NwTcpip/IpAddress");
         },
         ReadBackState::Differs,
         std::string("Checked after the restart: 1 setting differs from the file:\n"
                     "  Setting/NwTcpip/IpAddress: 192.168.192.168 \u2192 10.1.1.1\n") +
             kComparedDiffering},
        {"clamped", [](sim::PrinterModel& p) { p.ClampSetting("Setting/NwTcpip/IpAddress", "10.9.9.9"); },
         ReadBackState::Differs,
         std::string("Checked after the restart: 1 setting differs from the file:\n"
                     "  Setting/NwTcpip/IpAddress: 192.168.192.168 \u2192 10.9.9.9\n") +
             kComparedDiffering},
        {"secret kept",
         [](sim::PrinterModel& p) {
             ASSERT_TRUE(p.SetSettingValue("Setting/Wlan/WepKey1", "abcde"));
             p.IgnoreSetting("Setting/Wlan/WepKey1");
         },
         ReadBackState::Differs,
         std::string("Checked after the restart: 1 setting differs from the file:\n"
                     "  Setting/Wlan/WepKey1: changed\n") +
             kComparedDiffering},
        // Not only JSON settings: the web contents the host hands out now are others.
        {"web contents", [this](sim::PrinterModel&) { m_webContents = "other web contents"; },
         ReadBackState::Differs,
         "Checked after the restart: the printer does not hold all of the file's settings.\n"
         "Network settings: 2 compared.\nPrinter's own settings: the same bytes.\nStored logos: the same.\n"
         "Certificates, web contents and the other modules' data: not the same as in the file."},
    };
    for (const Case& c : cases) {
        m_webContents = "web contents";
        sim::PrinterModel printer;
        sim::SimEngine engine(printer);
        // Each case on a printer of its own behind the same host document.
        printer.UseSettingsOf(m_host.PrinterSettings().Current());
        const std::string held = m_host.PrinterSettings().Current().Text();
        const auto speed = printer.SettingValue("Setting/Print/Speed");
        // The printer was changed since the backup: the restore has something to do.
        ASSERT_TRUE(printer.SetSettingValue("Setting/Print/Speed", "Low"));
        c.printer(printer);
        const ReadBackOutcome o = RestoreAndReadBack(engine);
        EXPECT_EQ(o.state, c.state) << c.name;
        EXPECT_EQ(Paragraph(o), c.paragraph) << c.name;
        EXPECT_EQ(printer.SettingValue("Setting/Print/Speed"), speed) << c.name;
        ASSERT_TRUE(m_host.PrinterSettings().Current().Replace(held));
    }
}

TEST_F(ReadBackTest, AnUnchangedDocumentIsADifferenceNamedWithBothCausesAndAGonePrinterIsNotChecked) {
    // A document that is the same before and after the restore comes from a
    // printer that kept every value the file sets as well as from a host
    // that did not read the printer again: neither is a pass, and neither
    // may be excused as "not refreshed".
    const std::string held = m_host.PrinterSettings().Current().Text();
    const std::string differs =
        "Checked after the restart: 1 setting differs from the file:\n"
        "  Setting/NwTcpip/IpAddress: 192.168.192.168 \u2192 10.1.2.3\n"
        "Either the printer kept these settings, or the utility has not read the printer again since its "
        "restart.\n";
    struct Case {
        const char* name;
        bool documentFollowsPrinter;  // false: the restore goes to a printer the document does not follow
    } cases[] = {{"printer kept all", true}, {"document not read again", false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(m_host.PrinterSettings().Current().Replace(held));
        ASSERT_TRUE(m_printer.SetSettingValue("Setting/NwTcpip/IpAddress", "10.1.2.3"));
        sim::PrinterModel elsewhere;
        if (c.documentFollowsPrinter) m_printer.IgnoreSetting("Setting/NwTcpip/IpAddress");
        sim::SimEngine toElsewhere(elsewhere);
        const ReadBackOutcome o = RestoreAndReadBack(c.documentFollowsPrinter ? m_engine : toElsewhere);
        EXPECT_EQ(o.state, ReadBackState::Differs) << c.name;
        EXPECT_TRUE(o.documentUnchanged) << c.name;
        EXPECT_EQ(Paragraph(o).substr(0, differs.size()), differs) << c.name;
        const std::string log = procedures::ReadBackLogText(o.Record(), o.settingsCompared);
        EXPECT_NE(log.find(R"("readBack":"differs from the file")"), std::string::npos) << log;
        EXPECT_NE(log.find(R"("hostDocumentUnchanged":true)"), std::string::npos) << log;
    }

    // Gone after the restart.
    ReadBackOutcome o = RestoreAndReadBack(m_engine, true);
    EXPECT_EQ(o.state, ReadBackState::NotChecked);
    EXPECT_EQ(Paragraph(o), "Not checked: the printer did not answer after the restart.");
}

}  // namespace
}  // namespace qnu::test
