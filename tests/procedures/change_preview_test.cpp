// The paragraph the restore question gains: the file's blocks against what
// the printer holds now, as a table of pairs, and once against the simulated
// host's document of a printer that was backed up and then changed.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "procedures/change_preview.h"
#include "restore_fixture.h"
#include "sim_host.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"
#include "ui/portable/safety_texts.h"

namespace qnu::test {
namespace {

using procedures::PreviewBlock;
using procedures::PrinterNow;

// The paragraph in the built-in English, UTF-8.
std::string Paragraph(const procedures::ChangePreview& preview) {
    return WideToUtf8(ui::PreviewParagraph(lang::CLangResMgr(), preview));
}

constexpr std::string_view kNow =
    R"({"PrinterSpec":{"Product":{"ProductName":"QN-T20VI"}},"Setting":{"Print":{"Density":"100","Speed":"L13"},)"
    R"("NwTcpip":{"IpAddress":"192.168.0.5"},"NwDevInfo":{"NewPassword":"U2FsdGVkX1+aaaa"}}})";

// The printer's side of the comparison. The cases refer to these byte strings: a block 2/2 with
// "device-bytes-now" or 3/2 with "further-bytes-now" counts as unchanged, while other bytes there
// mean a replacement.
PrinterNow Now(std::string_view json = kNow) {
    PrinterNow now;
    picojson::value v;
    // An ASSERT would not compile in a function that returns a value.
    EXPECT_TRUE(device::ParseJsonObject(json, v));
    now.settings = v;
    now.deviceSettings = Text("device-bytes-now");
    now.furtherSettings = Text("further-bytes-now");
    return now;
}

// Sub-id 2 marks network settings: a change in such a block adds the sentence about the restart,
// while a change in a block with sub-id 1 does not.
PreviewBlock Json(std::uint8_t subId, std::string_view json) {
    return {4, subId, JsonCommand(json)};
}

// Nine settings the printer lacks: A1 … A9.
std::string NineNew() {
    // Nine is one more than the paragraph lists, so the eighth line is followed by "and 1 more".
    // The digit is made from a single character, so the loop cannot go past 9.
    std::string members;
    for (int i = 1; i <= 9; ++i)
        members += (i > 1 ? "," : "") + std::string("\"A") + char('0' + i) + "\":\"v\"";
    return R"({"Setting":{"New":{)" + members + "}}}";
}

TEST(ChangePreview, ParagraphByFileAndPrinter) {
    // JSON settings are compared by value, so the spaces in the first case make no difference.
    // Binary blocks are compared as a whole and get one sentence. If something else changes but no
    // JSON setting does, the paragraph says "Settings: none will change." The password case shows
    // "changed" and neither value, and the supplementary block 2/1 adds no sentence.
    struct Case {
        const char* name;
        std::vector<PreviewBlock> blocks;
        PrinterNow now;
        std::string paragraph;
    } cases[] = {
        {"nothing changes",
         {{2, 2, Text("device-bytes-now")}, Json(1, R"({ "Setting" : { "Print" : {"Density":"100"} } })")},
         Now(),
         "Nothing will change: the printer holds what this file holds."},
        {"one JSON setting",
         {Json(1, R"({"Setting":{"Print":{"Density":"90","Speed":"L13"}}})")},
         Now(),
         "What will change:\n1 setting will change:\n  Setting/Print/Density: 100 \u2192 90"},
        {"nine settings",
         {Json(1, NineNew())},
         Now(),
         "What will change:\n9 settings will change:\n"
         "  Setting/New/A1: (not set) \u2192 v\n  Setting/New/A2: (not set) \u2192 v\n"
         "  Setting/New/A3: (not set) \u2192 v\n  Setting/New/A4: (not set) \u2192 v\n"
         "  Setting/New/A5: (not set) \u2192 v\n  Setting/New/A6: (not set) \u2192 v\n"
         "  Setting/New/A7: (not set) \u2192 v\n  Setting/New/A8: (not set) \u2192 v\n"
         "  and 1 more"},
        {"device settings replaced, further unchanged",
         {{2, 2, Text("device-bytes-old")}, {3, 2, Text("further-bytes-now")}, {2, 1, Text("supplementary")}},
         Now(),
         "What will change:\nSettings: none will change.\nPrinter's own settings: will be replaced.\n"
         "Further printer settings: unchanged."},
        {"network settings changed",
         {Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"10.7.7.7"}}})")},
         Now(),
         "What will change:\n1 setting will change:\n  Setting/NwTcpip/IpAddress: 192.168.0.5 \u2192 "
         "10.7.7.7\n"
         "Network settings change: the printer restarts and may take a new address."},
        {"network settings the printer holds",
         {Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"192.168.0.5"}}})")},
         Now(),
         "Nothing will change: the printer holds what this file holds."},
        {"a secret changed",
         {Json(2, R"({"Setting":{"NwDevInfo":{"NewPassword":"U2FsdGVkX1+bbbb"}}})")},
         Now(),
         "What will change:\n1 setting will change:\n  Setting/NwDevInfo/NewPassword: changed\n"
         "Network settings change: the printer restarts and may take a new address."},
        {"logos, certificates and web contents",
         {{1, 1, Logo(20)}, {1, 2, Logo(20)}, {5, 1, Text("c1")}, {5, 1, Text("c2")}, {5, 2, Text("web")}},
         Now(),
         "What will change:\nSettings: none will change.\nReplaced: stored logos, 2 certificates, web "
         "contents."},
        {"unreadable JSON settings",
         {{4, 1, JsonCommand(R"({"Setting":)")}},
         Now(),
         "What will change:\nSettings: none will change.\n"
         "Some settings in the file cannot be read; they are sent as they are."},
        {"device bytes that cannot be had",
         {{2, 2, Text("device-bytes-old")}},
         [] {
             PrinterNow now = Now();
             // Only the device bytes are missing here, so the rest can still be compared and the
             // text says they will be sent. In the last case the settings themselves are missing,
             // which replaces the whole preview with one sentence.
             now.deviceSettings.reset();
             return now;
         }(),
         "What will change:\nSettings: none will change.\n"
         "Printer's own settings: will be sent (the printer's current ones cannot be read)."},
        {"current data unavailable",
         {Json(1, R"({"Setting":{"Print":{"Density":"90"}}})"), {2, 2, Text("device-bytes-old")}},
         PrinterNow{},
         "The printer's current settings cannot be read, so what the restore changes cannot be shown."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paragraph(procedures::PreviewRestore(c.blocks, c.now)), c.paragraph) << c.name;
    }
}

TEST(ChangePreview, LaterJsonBlocksWinAsAtThePrinter) {
    // The first block alone would change Density from 100 to 90. The second sets it back to the
    // 100 the printer holds, so comparing block by block would report a change that does not last.
    const auto p = procedures::PreviewRestore({Json(1, R"({"Setting":{"Print":{"Density":"90"}}})"),
                                               Json(2, R"({"Setting":{"Print":{"Density":"100"}}})")},
                                              Now());
    EXPECT_TRUE(p.settings.empty());
}

// A version-1 file's blocks as its restore sends them: the logo data as a
// kind-1 block, the printer settings (present byte 1 only) as the device
// bytes of kind 2; the settings follow the logo's length either way.
TEST(ChangePreview, VersionOneBlocksAsTheRestoreSendsThem) {
    TempDir dir;
    const std::u16string path = dir.File(u"v1.bak");
    // The lengths 50 and 70 differ, so data taken from the wrong place or with the other's length
    // does not match.
    const ByteString logo = Logo(50), settings = Bytes(70, 0x60);
    struct Case {
        const char* name;
        // The present bytes as written to the file. Both data areas are passed to the writer in
        // all four cases, so in "settingsOnly" the reader has to step over the 50 logo bytes to
        // find the settings.
        std::uint8_t logoPresent, settingsPresent;
        bool logoShown, settingsShown;
    } cases[] = {
        {"both", 1, 1, true, true},
        {"settingsOnly", 0, 1, false, true},
        {"logoOnly", 1, 0, true, false},
        {"settingsByteTwoIsNotSent", 1, 2, true, false},
    };
    for (const Case& c : cases) {
        WriteV1File(path, c.logoPresent, logo, c.settingsPresent, settings);
        // The path is written anew for each case, so the file object is new as well and carries
        // nothing over from the last one.
        CBakFileV1 file;
        ASSERT_EQ(file.Open(path), bak::kOk) << c.name;
        // The logo comes before the settings, as the comparison by index below requires.
        std::vector<PreviewBlock> expected;
        if (c.logoShown) expected.push_back({bak::kKindLogo, 1, logo});
        if (c.settingsShown) expected.push_back({bak::kKindSettingsData, 2, settings});
        const std::vector<PreviewBlock> blocks = procedures::PreviewBlocksOf(file);
        // Stops here on a different count, because the loop indexes expected by the size of
        // blocks.
        ASSERT_EQ(blocks.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].kind, expected[i].kind) << c.name;
            EXPECT_EQ(blocks[i].subId, expected[i].subId) << c.name;
            EXPECT_TRUE(blocks[i].bytes == expected[i].bytes) << c.name;
        }
    }
}

class ChangePreviewHostTest : public RestoreFixture {};

TEST_F(ChangePreviewHostTest, BackupOfThePrinterAgainstItselfAndAfterAChange) {
    sim::SimHost host;
    sim::ConnectPrinter(host, m_engine);
    sim::SimPrinterSettingsDocument& document = host.PrinterSettings();
    // Makes the blocks by hand instead of running the backup procedure: the device bytes come from
    // the simulated document, the network block is fixed text.
    auto backup = [&] {
        std::vector<PreviewBlock> blocks;
        blocks.push_back({2, 2, {}});
        // The command is called twice: first without a buffer, to learn the size, then with a
        // buffer of that size to be filled.
        std::uint32_t size = 0;
        (void)document.MakeCommand(host::kMakeCurrentSettings, 0, nullptr, 0, nullptr, &size);
        (void)blocks[0].bytes.resize(size);
        (void)document.MakeCommand(host::kMakeCurrentSettings, 0, nullptr, 0, blocks[0].bytes.data(), &size);
        // This address has to equal the one set at the printer below, or the first comparison
        // would already report a change.
        blocks.push_back(Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"192.168.192.168"}}})"));
        return blocks;
    };
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/NwTcpip/IpAddress", "192.168.192.168"));
    // Taken once, before the printer is changed. Both comparisons use these same blocks, while the
    // printer's side is read again each time.
    const auto blocks = backup();
    EXPECT_EQ(Paragraph(procedures::PreviewRestore(
                  blocks, procedures::ReadPrinterNow(qnu::test::AsModule(&document)))),
              "Nothing will change: the printer holds what this file holds.");

    // No JSON block names Print/Speed, so this change is not listed as a setting; it can show only
    // through the device bytes. The address is named by the network block and gets its own line.
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/Print/Speed", "Low"));
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/NwTcpip/IpAddress", "10.1.1.1"));
    EXPECT_EQ(Paragraph(procedures::PreviewRestore(
                  blocks, procedures::ReadPrinterNow(qnu::test::AsModule(&document)))),
              "What will change:\n1 setting will change:\n  Setting/NwTcpip/IpAddress: 10.1.1.1 \u2192 "
              "192.168.192.168\n"
              "Printer's own settings: will be replaced.\n"
              "Network settings change: the printer restarts and may take a new address.");

    // Stands last because the document gives no current settings from here on. Both a refused read
    // and a missing document leave the settings empty instead of reporting an error.
    document.SetAccessorResult(host::kAccessorCurrent, 0);
    EXPECT_FALSE(procedures::ReadPrinterNow(qnu::test::AsModule(&document)).settings.has_value());
    EXPECT_FALSE(procedures::ReadPrinterNow(nullptr).settings.has_value());
}

}  // namespace
}  // namespace qnu::test
