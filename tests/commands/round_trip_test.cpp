// A backup made through the screen restores through the screen onto the
// printer model, and what it held comes back: the settings, the logo and the
// administrator password the backup stored.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/text.h"
#include "screen_fixture.h"
#include "ui/resources/resource.h"

namespace qnu::ui::test {
namespace {

using qnu::test::ClickButton;

constexpr char kLogoBytes[] = "\x1D\x28\x4C\x06\x00\x30\x43\x30\x20\x20round trip logo";

class RoundTripTest : public ScreenTest {};

// What the qnubak tool says of a BAK file the screen wrote: it opens, its CRC
// agrees, its model is the printer's and it lists the logo and the settings.
void ExpectQnubakReads(const std::u16string& bak, std::string_view model) {
    const ToolRun run = RunQnubakExe({u"info", bak});
    EXPECT_EQ(run.exit, 0u) << run.output;
    EXPECT_NE(run.output.find("\"" + std::string(model) + "\""), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("they agree"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Logo Data"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Printer Settings"), std::string::npos) << run.output;
}

TEST_F(RoundTripTest, ABackupOfTheScreenRestoresOntoThePrinter) {
    // The network module adds the printer's network settings, with the
    // administrator password the backup is to store, to the work accessor.
    sim::SiblingAnswer addSettings = sim::Reply(host::kAnswerOk);
    addSettings.action = [this](std::intptr_t) {
        sim::SimAccessor& work = m_sim.PrinterSettings().Work();
        work.Merge(R"({"Setting":{"Print":{"Density":"8","Speed":"Low"}}})");
        work.Put("Setting/NwDevInfo/NewPassword", Document().Value("Setting/NwDevInfo/NewPassword"));
    };
    m_sim.AddSibling(u"QNUNetwork.dll").Fallback(host::kSiblingAddSettings, addSettings);
    SetStoredLogos(true);
    const std::u16string logo =
        WriteFile(Path(u"logo.zkf"), std::string_view(kLogoBytes, sizeof kLogoBytes - 1));
    m_windows.SetStoredLogoPath(logo);

    Open();
    SelectLogoMode(kLogoModeUserFile);
    SetChecked(IDC_ADMIN_PASSWORD, true);
    const std::u16string target = Path(u"round trip.BAK");
    m_files.Answer(winui::kFileDialogOk, std::wstring(target.begin(), target.end()));
    m_dialogs.Then([](HWND dialog) {  // the new administrator password
        qnu::test::SetItemText(dialog, IDC_NEW_PASSWORD, L"Round-Trip-1");
        EXPECT_TRUE(ClickButton(dialog, IDOK));
    });
    m_dialogs.Then([](HWND dialog) { EXPECT_TRUE(ClickButton(dialog, IDOK)); });  // the logo file as offered
    Click(IDC_BACKUP);
    EXPECT_TRUE(m_dialogs.Done());
    ASSERT_EQ(m_sim.MessageBox().Shown().back().text, u"The backup is complete.");
    ASSERT_EQ(View().GetRestoreFileName(), target);
    ExpectQnubakReads(target,
                      m_sim.Profile().typeName);  // TypeName: the document has Setting/Product/ModelName

    // The printer is set otherwise meanwhile.
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/Print/Density", "1"));
    ForgetRecords();
    Click(IDC_RESTORE);

    const auto shown = m_sim.MessageBox().Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, host::kBoxInformation);
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Density"), "8");
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Speed"), "Low");
    const auto logos = m_printer.StoredLogos();
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_NE(logos[0].view().find("round trip logo"), std::string_view::npos);
    // The password the backup stored is the printer's and the host's now.
    const std::string restored = m_sim.Context().RestoredPassword();
    EXPECT_EQ(Unseal(restored), "Round-Trip-1");
    EXPECT_EQ(m_printer.SettingValue("Setting/NwDevInfo/NewPassword"), restored);
}

}  // namespace
}  // namespace qnu::ui::test
