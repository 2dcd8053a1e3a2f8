// The paragraph the restore question gains: the file's blocks against what
// the printer holds now, as a table of pairs, and once against the simulated
// host's document of a printer that was backed up and then changed.
#include <gtest/gtest.h>

#include "bakfile/bak_file_v2.h"
#include "contents/backup_contents.h"
#include "crypto/container_compare.h"
#include "crypto/crypto_functions.h"
#include "crypto/pass_phrase.h"
#include "platform/text.h"
#include "procedures/file_procedures.h"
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
    // The text comes back as wide characters and is converted to UTF-8, so the expected texts,
    // arrows included, can be written as ordinary narrow strings.
    return WideToUtf8(ui::PreviewParagraph(lang::CLangResMgr(), preview));
}

// The printer state most cases start from. The two raw pieces join into one JSON document: the
// first ends with a comma after Print, and the second closes NwDevInfo, Setting and the root. The
// expected texts quote these values as the left side of the arrow, so a change here must be
// carried into the cases below.
constexpr std::string_view kNow =
    R"({"PrinterSpec":{"Product":{"ProductName":"QN-T20VI"}},"Setting":{"Print":{"Density":"100","Speed":"L13"},)"
    R"("NwTcpip":{"IpAddress":"192.168.0.5"},"NwDevInfo":{"NewPassword":"U2FsdGVkX1+aaaa"}}})";

// Builds the printer's side of the comparison. Kinds and sub ids that get no Know call, such as
// 1/1 or 5/1, stay unknown, and the cases expect "not compared" for them. Here 2/2 and 3/2 stand
// for the printer's own settings, 2/1 and 3/1 for what the paragraph calls printer data.
PrinterNow Now(std::string_view json = kNow) {
    PrinterNow now;
    picojson::value v;
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns one.
    EXPECT_TRUE(device::ParseJsonObject(json, v));
    now.settings = v;
    now.Know(2, 2, Text("device-bytes-now"));
    now.Know(3, 2, Text("further-bytes-now"));
    now.Know(2, 1, Text("supplementary-1"));
    now.Know(3, 1, Text("supplementary-2"));
    return now;
}

// Takes a callable that edits the usual state, so a case can state just its difference. A lambda
// does not convert to string_view and therefore lands here. A bare string literal would land here
// too, and fail to compile when called, which is why JSON text has to be passed as an explicit
// std::string_view.
template <typename Change>
PrinterNow Now(Change change) {
    PrinterNow now = Now();
    change(now);
    return now;
}

// Kind 4 carries JSON settings. The sub id matters to the expected texts: a changed or unreadable
// 4/2 block adds the sentence about the printer restarting, while the changed 4/1 blocks in the
// table do not.
PreviewBlock Json(std::uint8_t subId, std::string_view json) {
    return {4, subId, JsonCommand(json)};
}

// Marks the block itself as unreadable, which is different from a readable block whose JSON does
// not parse. The first is expected to say that the file will be refused, the second that the data
// is sent as it is.
PreviewBlock Unreadable(std::uint8_t kind, std::uint8_t subId) {
    PreviewBlock b{kind, subId, {}};
    b.readable = false;
    return b;
}

// Nine settings the printer lacks: A1 … A9.
std::string NineNew() {
    // Nine is the smallest number that overflows the list: the expected paragraph names A1 to A8
    // and ends with "and 1 more".
    std::string members;
    // The name is built from a single digit, '0' + i, so the loop cannot go past 9 without
    // producing other characters. The comma goes before each member except the first, giving
    // "A1":"v","A2":"v" and so on.
    for (int i = 1; i <= 9; ++i)
        members += (i > 1 ? "," : "") + std::string("\"A") + char('0' + i) + "\":\"v\"";
    // The three closing braces end New, Setting and the root object.
    return R"({"Setting":{"New":{)" + members + "}}}";
}

constexpr std::string_view kNothing = "Nothing will change: the printer holds what this file holds.";
// These labels are macros rather than constants because they are pasted between string literals,
// and the compiler joins only literals.
#define OWN "Printer's own settings (print speed, density and the others kept in the printer's own format)"
#define JSON_SETTINGS "JSON settings (network and others)"

// The count "values compared" follows the file, not the printer: a block with Density and Speed
// gives 2 although the printer holds more values. JSON is compared by value, so the extra spaces
// in the first case make no difference. Lines are grouped by subject and not by block order: JSON
// settings come first even when their block is last, and 2/1 and 3/1 share the single line
// "Printer data".
TEST(ChangePreview, ParagraphByFileAndPrinter) {
    // Each case carries its own PrinterNow, so clearing the settings or changing the source in one
    // case does not reach the next. Know with std::nullopt records that the printer is known to
    // have no such data, which reads as "will be replaced"; without the call the same block would
    // be "not compared".
    struct Case {
        const char* name;
        std::vector<PreviewBlock> blocks;
        PrinterNow now;
        std::string paragraph;
    } cases[] = {
        {"nothing changes",
         {{2, 2, Text("device-bytes-now")},
          Json(1, R"({ "Setting" : { "Print" : {"Density":"100"} } })"),
          {2, 1, Text("supplementary-1")},
          {3, 1, Text("supplementary-2")}},
         Now(),
         std::string(kNothing)},
        {"one JSON setting",
         {Json(1, R"({"Setting":{"Print":{"Density":"90","Speed":"L13"}}})")},
         Now(),
         "What will change:\n" JSON_SETTINGS ": 1 value will change (values compared: 2):\n"
         "  Setting/Print/Density: 100 \u2192 90"},
        {"nine settings",
         {Json(1, NineNew())},
         Now(),
         "What will change:\n" JSON_SETTINGS ": 9 values will change (values compared: 9):\n"
         "  Setting/New/A1: (not set) \u2192 v\n  Setting/New/A2: (not set) \u2192 v\n"
         "  Setting/New/A3: (not set) \u2192 v\n  Setting/New/A4: (not set) \u2192 v\n"
         "  Setting/New/A5: (not set) \u2192 v\n  Setting/New/A6: (not set) \u2192 v\n"
         "  Setting/New/A7: (not set) \u2192 v\n  Setting/New/A8: (not set) \u2192 v\n"
         "  and 1 more"},
        // The printer's own settings differ: said as such, never as a count of JSON settings.
        {"own settings replaced, JSON the same",
         {{2, 2, Text("device-bytes-old")},
          {3, 2, Text("further-bytes-now")},
          {2, 1, Text("supplementary-old")},
          Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"192.168.0.5"}}})")},
         Now(),
         "What will change:\n" JSON_SETTINGS ": the same as on the printer (values compared: 1).\n" OWN
         ": they differ and will be replaced. They are compared as a whole and cannot be listed one by "
         "one.\nFurther printer settings: the same as on the printer.\nPrinter data: will be replaced."},
        {"network settings changed",
         {Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"10.7.7.7"}}})")},
         Now(),
         "What will change:\n" JSON_SETTINGS ": 1 value will change (values compared: 1):\n"
         "  Setting/NwTcpip/IpAddress: 192.168.0.5 \u2192 10.7.7.7\n"
         "Network settings change: the printer restarts and may take a new address."},
        {"network settings the printer holds",
         {Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"192.168.0.5"}}})")},
         Now(),
         std::string(kNothing)},
        {"a secret changed",
         {Json(2, R"({"Setting":{"NwDevInfo":{"NewPassword":"U2FsdGVkX1+bbbb"}}})")},
         Now(),
         "What will change:\n" JSON_SETTINGS ": 1 value will change (values compared: 1):\n"
         "  Setting/NwDevInfo/NewPassword: changed\n"
         "Network settings change: the printer restarts and may take a new address."},
        // What the host cannot give is named, and keeps "Nothing will change" away.
        {"logos, certificates, web contents and other modules' data not compared",
         {{1, 1, Logo(20)}, {5, 1, Text("c1")}, {5, 1, Text("c2")}, {5, 2, Text("web")}, {6, 1, Text("m")}},
         Now(),
         "What will change:\nStored logos: sent as it is, not compared.\nCertificates (2): sent as it is, "
         "not "
         "compared.\nWeb contents: sent as it is, not compared.\nOther modules' data: sent as it is, not "
         "compared."},
        // Every backup writes 2/1, 3/1 and (with sibling modules) 6/1: looked at, never passed over.
        {"printer data the same, other modules' data not comparable",
         {{2, 1, Text("supplementary-1")}, {3, 1, Text("supplementary-2")}, {6, 1, Text("module data")}},
         Now(),
         "What will change:\nPrinter data: the same as on the printer.\nOther modules' data: sent as it is, "
         "not "
         "compared."},
        {"stored logos the host gives",
         {{1, 1, Logo(20)}, {2, 2, Text("device-bytes-now")}},
         Now([](PrinterNow& n) { n.Know(1, 1, Logo(20)); }),
         std::string(kNothing)},
        {"stored logos that differ",
         {{1, 1, Logo(20)}},
         Now([](PrinterNow& n) { n.Know(1, 1, Logo(21)); }),
         "What will change:\nStored logos: will be replaced."},
        {"a printer without stored logos",
         {{1, 1, Logo(20)}},
         Now([](PrinterNow& n) { n.Know(1, 1, std::nullopt); }),
         "What will change:\nStored logos: will be replaced."},
        {"unreadable network settings, other modules' settings that are no JSON",
         {{4, 2, JsonCommand(R"({"Setting":)")}, {4, 1, Text("sibling settings")}},
         Now(),
         "What will change:\n" JSON_SETTINGS ": cannot be read as settings; sent as it is, not compared.\n"
         "Other modules' data: sent as it is, not compared.\n"
         "Network settings change: the printer restarts and may take a new address."},
        {"device bytes that cannot be had",
         {{2, 2, Text("device-bytes-old")}},
         PrinterNow{},
         "What will change:\n" OWN ": sent as it is, not compared."},
        {"current settings unavailable",
         {Json(1, R"({"Setting":{"Print":{"Density":"90"}}})"), {2, 2, Text("device-bytes-now")}},
         Now([](PrinterNow& n) { n.settings.reset(); }),
         "The printer's current settings cannot be read, so what the restore changes cannot be "
         "shown.\n" JSON_SETTINGS ": sent as it is, not compared.\n" OWN ": the same as on the printer."},
        {"a last block that cannot be read",
         {{2, 2, Text("device-bytes-now")}, {2, 1, Text("supplementary-1")}, Unreadable(3, 1)},
         Now(),
         "What will change:\n" OWN
         ": the same as on the printer.\nPrinter data: cannot be read: this file will "
         "be refused."},
        {"a kind this screen does not know",
         {{2, 2, Text("device-bytes-now")}, {7, 1, Text("?")}},
         Now(),
         "What will change:\n" OWN
         ": the same as on the printer.\nParts of a kind this screen does not know: "
         "cannot be read: this file will be refused."},
        // Data the host read earlier: never "Nothing will change".
        {"the same as read earlier",
         {{2, 2, Text("device-bytes-now")}},
         Now([](PrinterNow& n) { n.source = procedures::NowSource::Earlier; }),
         "When the host read the printer earlier, it held what this file holds; it was not read again."},
        {"changes against what was read earlier",
         {{2, 2, Text("device-bytes-old")}},
         Now([](PrinterNow& n) { n.source = procedures::NowSource::Earlier; }),
         "Compared with what the host read from the printer earlier (the printer may have changed "
         "since):\n" OWN
         ": they differ and will be replaced. They are compared as a whole and cannot be listed one by one."},
    };
    for (const Case& c : cases) {
        const procedures::ChangePreview p = procedures::PreviewRestore(c.blocks, c.now);
        EXPECT_EQ(Paragraph(p), c.paragraph) << c.name;
        EXPECT_EQ(p.blocks.size(), c.blocks.size()) << c.name;  // every block accounted for
    }
}

// The secrets of a file and a printer in the question's paragraph: no value
// of theirs, lists element by element, a change of type by kind and size.
TEST(ChangePreview, TheParagraphShowsNoSecret) {
    // The block mixes secrets with one ordinary value, the user name "a", which must still be
    // shown. Wlan is an object on the printer and a string in the file, so the old side is
    // described by its size and its Psk stays out of the text.
    const std::vector<PreviewBlock> blocks = {
        Json(2, R"({"Setting":{"Users":[{"Name":"a","Password":"p4ss"}],"Wlan":"off","WepKey1":"fghij",)"
                R"("AdminPwd":"b-admin","Keys":["k-one"],"Snmp":{"Community":"c0mm"}}})")};
    // The explicit std::string_view selects the overload that parses JSON instead of the template
    // that calls its argument.
    const PrinterNow now =
        Now(std::string_view(R"({"Setting":{"Wlan":{"Psk":"hunter2"},"WepKey1":"abcde","AdminPwd":"a-admin",)"
                             R"("Snmp":{"Community":"pub"}}})"));
    const std::string paragraph = Paragraph(procedures::PreviewRestore(blocks, now));
    // Seven leaf values are counted: AdminPwd, Keys[0], Community, Name, Password, WepKey1 and
    // Wlan. They appear sorted by name and not in file order, as picojson keeps object members in
    // a sorted map.
    EXPECT_EQ(paragraph,
              "What will change:\n" JSON_SETTINGS ": 7 values will change (values compared: 7):\n"
              "  Setting/AdminPwd: changed\n  Setting/Keys[0]: changed\n  Setting/Snmp/Community: changed\n"
              "  Setting/Users[0]/Name: (not set) \u2192 a\n  Setting/Users[0]/Password: changed\n"
              "  Setting/WepKey1: changed\n  Setting/Wlan: an object of 1 member \u2192 \"off\"\n"
              "Network settings change: the printer restarts and may take a new address.");
    // Values from both sides are searched for, since the old secret matters as much as the new
    // one. "-admin" covers a-admin and b-admin at once, and its hyphen keeps it from matching a
    // setting name.
    for (const char* secret : {"p4ss", "fghij", "abcde", "hunter2", "k-one", "c0mm", "pub", "-admin"})
        EXPECT_EQ(paragraph.find(secret), std::string::npos) << secret;
}

// The password container the restore writes afresh holds the same password:
// compared by what it holds, as the caller opens it.
TEST(ChangePreview, ContainersComparedByWhatTheyHold) {
    const std::vector<PreviewBlock> blocks = {Json(2, R"({"Setting":{"NwDevInfo":{"NewPassword":"U2FsdGVkX1+cccc"}}})")};
    // Compares nothing but the length. The container in the file and the one in kNow differ in
    // their last four characters and are equally long, so this comparer calls them the same.
    const auto sameTail = [](const std::string& a, const std::string& b) { return a.size() == b.size(); };
    EXPECT_EQ(Paragraph(procedures::PreviewRestore(blocks, Now(), sameTail)), kNothing);
    // Without a comparer the two containers are compared as text, and the same pair counts as a
    // change.
    EXPECT_FALSE(procedures::PreviewRestore(blocks, Now()).NothingChanges());
}

// A fresh backup of the printer as what it holds: every block compared with
// the backup's, JSON settings with its JSON settings.
TEST(ChangePreview, AgainstAFreshBackup) {
    // The positions matter below: index 1 is the 2/2 block and index 4 the JSON block, and both
    // are replaced by index in the copy.
    const std::vector<PreviewBlock> fresh = {{1, 1, Logo(20)},
                                             {2, 2, Text("device")},
                                             {2, 1, Text("s1")},
                                             {5, 3, Text("host")},
                                             Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"1.1.1.1"}}})"),
                                             {3, 1, Text("s2")}};
    // Starts as true so that the check for false proves the call wrote the flag.
    bool unparsed = true;
    const PrinterNow now = procedures::PrinterNowOf(fresh, &unparsed);
    EXPECT_FALSE(unparsed);
    EXPECT_TRUE(procedures::PreviewRestore(fresh, now).NothingChanges());

    std::vector<PreviewBlock> file = fresh;
    file[1].bytes = Text("device-other");
    file[4] = Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"2.2.2.2"}}})");
    // The backup holds 5/3 but no 5/1, so this block has nothing to be compared with and must come
    // out as NotCompared, not as Differs.
    file.push_back({5, 1, Text("a certificate the printer lacks")});
    const procedures::ChangePreview p = procedures::PreviewRestore(file, now);
    std::vector<procedures::Verdict> verdicts;
    for (const auto& b : p.blocks) verdicts.push_back(b.verdict);
    using V = procedures::Verdict;
    // Verdicts stand in the order of the file's blocks: the logo is the same, 2/2 differs, 2/1 and
    // 5/3 are the same, the JSON address differs, 3/1 is the same, and the added 5/1 is not
    // compared.
    EXPECT_EQ(verdicts, (std::vector<V>{V::Same, V::Differs, V::Same, V::Same, V::Differs, V::Same, V::NotCompared}));
    // ASSERT, because the next line indexes the first element.
    ASSERT_EQ(p.settings.size(), 1u);
    EXPECT_EQ(device::DescribeSettingChange(p.settings[0]), "Setting/NwTcpip/IpAddress: 1.1.1.1 \u2192 2.2.2.2");

    // A settings block of the backup that does not parse leaves the printer's
    // settings unknown: nothing is shown as "not set" on its account.
    std::vector<PreviewBlock> damaged = fresh;
    // The sound JSON block is still in the list at index 4. One settings block that does not parse
    // is enough to make all the current settings unknown.
    damaged.push_back(Json(2, R"({"Setting":{"Print":)"));
    const PrinterNow unknown = procedures::PrinterNowOf(damaged, &unparsed);
    EXPECT_TRUE(unparsed);
    const procedures::ChangePreview blind = procedures::PreviewRestore(file, unknown);
    EXPECT_FALSE(blind.currentAvailable);
    EXPECT_TRUE(blind.settings.empty());
    EXPECT_EQ(blind.blocks[4].verdict, V::NotCompared);

    // A backup without host data says nothing of the printer's own settings.
    const PrinterNow logosOnly = procedures::PrinterNowOf({{1, 1, Logo(20)}});
    // The pair of checks separates unknown from different: the logo-only backup gives no 2/2 bytes
    // to compare with, while the full one does and shows that they differ.
    EXPECT_EQ(procedures::PreviewRestore({{2, 2, Text("device")}}, logosOnly).blocks[0].verdict, V::NotCompared);
    EXPECT_EQ(procedures::PreviewRestore({{2, 2, Text("device-other")}}, now).blocks[0].verdict, V::Differs);
}

TEST(ChangePreview, LaterJsonBlocksWinAsAtThePrinter) {
    // The blocks are applied in order before comparing: Density goes to 90 and then to 100, which
    // is what the printer holds, so no change remains. Comparing block by block would wrongly list
    // 100 to 90.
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
    const ByteString logo = Logo(50), settings = Bytes(70, 0x60);
    // The first two numbers are the present bytes written into the file, the two flags say which
    // blocks must come out. In the last case the settings are in the file with present byte 2 and
    // still yield no block.
    struct Case {
        const char* name;
        std::uint8_t logoPresent, settingsPresent;
        bool logoShown, settingsShown;
    } cases[] = {
        {"both", 1, 1, true, true},
        {"settingsOnly", 0, 1, false, true},
        {"logoOnly", 1, 0, true, false},
        {"settingsByteTwoIsNotSent", 1, 2, true, false},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same path, and the file object is created inside the loop, so
        // nothing read for one case is left for the next.
        WriteV1File(path, c.logoPresent, logo, c.settingsPresent, settings);
        CBakFileV1 file;
        ASSERT_EQ(file.Open(path), bak::kOk) << c.name;
        // The logo block is expected before the settings block when both are present.
        std::vector<PreviewBlock> expected;
        if (c.logoShown) expected.push_back({bak::kKindLogo, 1, logo});
        if (c.settingsShown) expected.push_back({bak::kKindSettingsData, 2, settings});
        const std::vector<PreviewBlock> blocks = procedures::PreviewBlocksOf(file);
        // Stops here on a mismatch, as the loop below indexes both lists by the same position.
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
    // Takes the device bytes from the live document but writes a fixed address into the JSON
    // block. The 2/2 block is added empty and filled in place as blocks[0], so it has to stay
    // first.
    auto backup = [&] {
        std::vector<PreviewBlock> blocks;
        blocks.push_back({2, 2, {}});
        // Filled by the first call, which passes no buffer; the block is then resized to it, and
        // the second call writes the bytes there.
        std::uint32_t size = 0;
        (void)document.MakeCommand(host::kMakeCurrentSettings, 0, nullptr, 0, nullptr, &size);
        (void)blocks[0].bytes.resize(size);
        (void)document.MakeCommand(host::kMakeCurrentSettings, 0, nullptr, 0, blocks[0].bytes.data(), &size);
        blocks.push_back(Json(2, R"({"Setting":{"NwTcpip":{"IpAddress":"192.168.192.168"}}})"));
        return blocks;
    };
    // The printer must hold the address that the JSON block names before the backup is taken,
    // otherwise the first comparison would already show a change.
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/NwTcpip/IpAddress", "192.168.192.168"));
    const auto blocks = backup();
    EXPECT_EQ(Paragraph(procedures::PreviewRestore(
                  blocks, procedures::ReadPrinterNow(qnu::test::AsModule(&document)))),
              kNothing);

    // Speed is not in the JSON block, so this change can show only through the device bytes, as
    // the line on the printer's own settings. The address is in the JSON block and is listed by
    // value.
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/Print/Speed", "Low"));
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/NwTcpip/IpAddress", "10.1.1.1"));
    EXPECT_EQ(Paragraph(procedures::PreviewRestore(
                  blocks, procedures::ReadPrinterNow(qnu::test::AsModule(&document)))),
              "What will change:\n" JSON_SETTINGS
              ": 1 value will change (values compared: 1):\n"
              "  Setting/NwTcpip/IpAddress: 10.1.1.1 \u2192 192.168.192.168\n" OWN
              ": they differ and will be replaced. They are compared as a whole and cannot be listed one by "
              "one.\nNetwork settings change: the printer restarts and may take a new address.");

    // With no current document from the host, and likewise with no module at all, the settings
    // must be absent rather than an empty object, which would make every value in the file look
    // "not set".
    document.SetAccessorResult(host::kAccessorCurrent, 0);
    EXPECT_FALSE(procedures::ReadPrinterNow(qnu::test::AsModule(&document)).settings.has_value());
    EXPECT_FALSE(procedures::ReadPrinterNow(nullptr).settings.has_value());
}

// Restore a backup onto the printer it was taken of and ask again: nothing
// will change. Each restore writes the administrator password into a new
// container (Setting/NwDevInfo/OldPassword): the printer's settings image
// carries no password, and containers are compared by what they hold.
class ChangePreviewFidelityTest : public RestoreFixture {
protected:
    void SetUp() override {
        m_host.Install();
        sim::ConnectPrinter(m_host, m_engine);
        // The network module adds the network settings as the printer holds them now.
        sim::SiblingAnswer answer = sim::Reply(host::kAnswerOk);
        // Runs when the host asks the sibling to add its settings, so each backup picks up the
        // address and password container held at that moment, not those at set-up.
        answer.action = [this](std::intptr_t) {
            picojson::value v;
            ASSERT_TRUE(device::ParseJsonObject(m_printer.SettingsJson(), v));
            picojson::object setting;
            // Copies just these two groups out of the printer's settings; they are wrapped in a
            // new Setting object and merged into the document being prepared.
            for (const char* name : {"NwTcpip", "NwDevInfo"}) setting[name] = v.get("Setting").get(name);
            picojson::object root;
            root["Setting"] = picojson::value(setting);
            (void)m_host.PrinterSettings().Work().Merge(picojson::value(root).serialize());
        };
        m_host.AddSibling(u"QNUNetwork.dll").Fallback(host::kSiblingAddSettings, std::move(answer));
    }

    std::u16string Backup(std::u16string_view name) {
        // The properties are raw addresses passed as integers, so what they point to must outlive
        // this object; here it all belongs to the fixture's m_host. They are set before Backup,
        // which needs them, and Save then writes the result.
        CBakFileV2 file(&procedures::FileProcedures());
        file.SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(&m_host.PrinterSettings()));
        file.SetProperty(bak::kPropSupplementary, reinterpret_cast<std::intptr_t>(&m_host.Supplementary()));
        file.SetProperty(bak::kPropPluginTable, static_cast<std::intptr_t>(m_host.Plugins().Address()));
        file.GetContents()->SetSource(kSourceHostWindow, reinterpret_cast<std::intptr_t>(m_host.Window()));
        EXPECT_EQ(file.Backup(), bak::kOk);
        const std::u16string path = m_dir.File(name);
        EXPECT_EQ(file.Save(path), bak::kOk);
        return path;
    }

    // As the Restore command restores: the administrator password as a container.
    void Restore(const std::u16string& path, std::string_view password) {
        // The ASSERTs in this helper leave only the helper when they fail; the calling test
        // carries on.
        ByteString container;
        std::string text;
        ASSERT_TRUE(crypto::EncryptText(password, container) && crypto::Base64Encode(container, text));
        CBakFileV2 file(&procedures::FileProcedures());
        ASSERT_EQ(file.Open(path), bak::kOk);
        file.SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&m_engine));
        file.SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(&m_host.PrinterSettings()));
        // Passes a bare pointer into the local string, so text must stay alive and unmodified
        // until Restore returns.
        file.SetProperty(bak::kPropPassword, reinterpret_cast<std::intptr_t>(text.c_str()));
        ASSERT_EQ(file.Restore(), bak::kOk);
    }

    procedures::ChangePreview Preview(const std::u16string& path, bool openContainers = true) {
        // Opens the file and reads the printer anew on each call, so a preview reflects the
        // printer at the time of the call.
        CBakFileV2 file(&procedures::FileProcedures());
        EXPECT_EQ(file.Open(path), bak::kOk);
        const procedures::PrinterNow now = procedures::ReadPrinterNow(
            qnu::test::AsModule(&m_host.PrinterSettings()), qnu::test::AsModule(&m_host.Supplementary()));
        // Left empty when containers are not to be opened; the preview then falls back to
        // comparing them as text.
        device::SameSecret same;
        if (openContainers) same = [](const std::string& a, const std::string& b) { return crypto::SameContainerContents(a, b); };
        return procedures::PreviewRestore(procedures::PreviewBlocksOf(file), now, same);
    }

    // Declared before the other members, so it is in place before the first password is encrypted
    // and is destroyed after them.
    crypto::ScopedModulePassPhraseForTesting m_passPhrase{"QUHJYDKDF6kAEuuMPA6FEXOKB5DOAexVFSvcVcLyUOJ="};
    TempDir m_dir;
    sim::SimHost m_host;
};

TEST_F(ChangePreviewFidelityTest, AfterARestoreOfTheFileNothingWillChange) {
    // A printer restored once: its password in a container.
    Restore(Backup(u"first.BAK"), "admin-1");
    // Taken after the first restore, so this file already contains a password container of its
    // own.
    const std::u16string path = Backup(u"backup.BAK");
    EXPECT_EQ(Paragraph(Preview(path)), kNothing);

    const std::optional<std::string> speed = m_printer.SettingValue("Setting/Print/Speed");
    // Makes sure that setting Low below really is a change; if the printer started at Low, the
    // Differs check would have nothing to find.
    ASSERT_TRUE(speed && *speed != "Low");
    ASSERT_TRUE(m_printer.SetSettingValue("Setting/Print/Speed", "Low"));
    const procedures::ChangePreview changed = Preview(path);
    // The speed reaches the file through the printer's own settings and not through the two JSON
    // groups the sibling adds, so that is the group expected to differ.
    EXPECT_EQ(changed.GroupVerdict(procedures::BlockGroup::OwnSettings), procedures::Verdict::Differs);

    // The same password in a new container: restored, nothing changes.
    Restore(path, "admin-1");
    // The restore must bring back the speed recorded before the change, which shows that the file
    // was really applied and the next preview is not empty by accident.
    EXPECT_EQ(m_printer.SettingValue("Setting/Print/Speed"), speed);
    EXPECT_EQ(Paragraph(Preview(path)), kNothing);
    // Compared as text, the new salt would read as a changed password.
    const procedures::ChangePreview asText = Preview(path, false);
    // Exactly one change is expected, so apart from the rewritten container the JSON settings
    // match. Its description says "changed" without quoting either container.
    ASSERT_EQ(asText.settings.size(), 1u);
    EXPECT_EQ(device::DescribeSettingChange(asText.settings[0]), "Setting/NwDevInfo/OldPassword: changed");
}

}  // namespace
}  // namespace qnu::test
