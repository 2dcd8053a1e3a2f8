// plan: the settings a restore of a BAK file would change on a printer whose
// current settings document is given, the same list the restore question
// shows; exit 0 exactly when nothing changes.
#include <gtest/gtest.h>
#include <picojson.h>

#include "bak_images.h"
#include "bakfile/bak_file_v2.h"
#include "contents/backup_contents.h"
#include "platform/clock.h"
#include "procedures/file_procedures.h"
#include "sim_engine.h"
#include "sim_host.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"
#include "platform/text.h"
#include "procedures/change_preview.h"
#include "test_files.h"
#include "tool_runner.h"
#include "ui/portable/safety_texts.h"

namespace qnu::test {
namespace {

// Runs the plan command on BAK files built here, against a settings document or a second BAK file,
// and checks its text, JSON and exit status. WithSettings and OnlySettings build files around JSON
// settings blocks. ModuleList passes the same blocks through PreviewRestore and PreviewParagraph,
// so that the tool's lines can be held against the ones the module shows. One test backs up a
// simulated printer twice instead, changing settings in between. Exit status 1 means that
// something would change, and 2 that an input cannot be used.
constexpr std::string_view kCurrent =
    R"({"PrinterSpec":{"Product":{"ProductName":"QN-P40VI"}},)"
    R"("Setting":{"Print":{"Density":"100"},"NwDevInfo":{"AdminId":"ab12","PasswordAuth":"Disable"}}})";

// Drops block 1 of the golden file, its own settings block, and appends each JSON text as a block
// of kind 4, sub-id 2. The logo, certificate, web and kind 6 blocks stay, which is why the
// expected text lists them as not compared. The order of jsons is kept and matters: a later block
// overrides an earlier one.
V2File WithSettings(std::vector<std::string> jsons) {
    V2File f = GoldenV2();
    f.blocks.erase(f.blocks.begin() + 1);
    for (const std::string& json : jsons) f.blocks.push_back({4, 2, SettingsCommand(json), {}});
    return f;
}

// A file of JSON settings blocks alone.
V2File OnlySettings(std::vector<std::string> jsons) {
    // Starts without any blocks, so no logo or certificate adds its own "sent as it is" line to
    // the output.
    V2File f;
    for (const std::string& json : jsons) f.blocks.push_back({4, 2, SettingsCommand(json), {}});
    return f;
}

// The lines of the module's paragraph that list settings.
std::vector<std::string> ModuleList(const V2File& file, std::string_view current) {
    std::vector<procedures::PreviewBlock> blocks;
    for (const V2Block& b : file.blocks) blocks.push_back({b.kind, b.subId, ByteString(b.bytes)});
    procedures::PrinterNow now;
    picojson::value v;
    // EXPECT and not ASSERT: the ASSERT macros contain a bare return, which does not compile in a
    // function that returns a value.
    EXPECT_TRUE(device::ParseJsonObject(current, v));
    now.settings = v;
    const std::string paragraph =
        WideToUtf8(ui::PreviewParagraph(lang::CLangResMgr(), procedures::PreviewRestore(blocks, now)));
    std::vector<std::string> lines;
    // Splits the paragraph at its newlines. A last line without one ends at size(), and end + 1
    // then ends the loop.
    for (std::size_t at = 0; at < paragraph.size();) {
        std::size_t end = paragraph.find('\n', at);
        if (end == std::string::npos) end = paragraph.size();
        const std::string line = paragraph.substr(at, end - at);
        // Setting lines are indented by two spaces, headings are not. A line starting with "  and
        // " is indented too but names no setting, so it is left out.
        if (line.rfind("  ", 0) == 0 && line.rfind("  and ", 0) != 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

TEST(QnubakPlan, ListsTheSameChangesAsTheRestoreQuestion) {
    Files files;
    // Ten changes in two blocks, a secret among them; the second block wins.
    std::string many = R"({"Setting":{"Print":{"Density":"80")";
    // Adds Extra0 to Extra7, which the printer does not have. With Density and AdminId that makes
    // 8 + 2 = 10 changes, two more than the restore question lists.
    for (int i = 0; i < 8; ++i) many += R"(,"Extra)" + std::to_string(i) + R"(":"on")";
    many += R"(},"NwDevInfo":{"AdminId":"cd34"}}})";
    // Density is 70 in the first block and 80 in the second, against 100 on the printer. The plan
    // must merge them into one line, 100 to 80, with no trace of 70.
    const V2File file = WithSettings({R"({"Setting":{"Print":{"Density":"70"}}})", many});
    const std::string bak = files.Put("file.BAK", file.Build());
    const std::string current = files.Put("current.json", kCurrent);

    ToolResult r = RunQnubak({"plan", bak, current});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.err, "");
    // Paths come out sorted, NwDevInfo ahead of Print, although the file names Print first.
    // AdminId is a secret and shows "changed" without values. The closing line about the restart
    // goes with the change under NwDevInfo.
    EXPECT_EQ(r.out,
              "What will change:\n"
              "JSON settings (network and others): 10 values will change (values compared: 10):\n"
              "  Setting/NwDevInfo/AdminId: changed\n"
              "  Setting/Print/Density: 100 \u2192 80\n"
              "  Setting/Print/Extra0: (not set) \u2192 on\n  Setting/Print/Extra1: (not set) \u2192 on\n"
              "  Setting/Print/Extra2: (not set) \u2192 on\n  Setting/Print/Extra3: (not set) \u2192 on\n"
              "  Setting/Print/Extra4: (not set) \u2192 on\n  Setting/Print/Extra5: (not set) \u2192 on\n"
              "  Setting/Print/Extra6: (not set) \u2192 on\n  Setting/Print/Extra7: (not set) \u2192 on\n"
              // A settings document says nothing of the blocks that are not JSON settings.
              "Stored logos: sent as it is, not compared.\nCertificates (2): sent as it is, not compared.\n"
              "Web contents: sent as it is, not compared.\nOther modules' data: sent as it is, not compared.\n"
              "Network settings change: the printer restarts and may take a new address.\n");
    // The question lists the first eight of the same lines.
    const std::vector<std::string> module = ModuleList(file, kCurrent);
    ASSERT_EQ(module.size(), 8u);
    // Searches once and then steps forward by the length of each line and its newline. Every line
    // must therefore follow directly on the one before, which checks the order as well as the
    // wording.
    std::size_t at = r.out.find("  Setting/");
    for (const std::string& line : module) {
        EXPECT_EQ(r.out.substr(at, line.size() + 1), line + "\n");
        at += line.size() + 1;
    }

    ToolResult json = RunQnubak({"plan", "--json", bak, current});
    EXPECT_EQ(json.exit, 1);
    picojson::value v;
    ASSERT_EQ(picojson::parse(v, json.out), "") << json.out;
    EXPECT_EQ(v.get("count").get<double>(), 10);
    const picojson::array& changes = v.get("changes").get<picojson::array>();
    ASSERT_EQ(changes.size(), 10u);
    EXPECT_EQ(changes[0].get("path").get<std::string>(), "Setting/NwDevInfo/AdminId");
    EXPECT_EQ(changes[0].get("line").get<std::string>(), "Setting/NwDevInfo/AdminId: changed");
    EXPECT_TRUE(changes[0].get("secret").get<bool>());
    // For a secret both keys are left out altogether. A null in now has its own meaning: the
    // printer does not have the setting, as with Extra0 in changes[2].
    EXPECT_FALSE(changes[0].contains("now") || changes[0].contains("inFile"));
    EXPECT_EQ(changes[1].get("line").get<std::string>(), "Setting/Print/Density: 100 \u2192 80");
    EXPECT_EQ(changes[1].get("now").get<std::string>(), "100");
    EXPECT_EQ(changes[1].get("inFile").get<std::string>(), "80");
    EXPECT_TRUE(changes[2].get("now").is<picojson::null>());
    EXPECT_EQ(json.out.find("cd34"), std::string::npos);  // never a secret's value
    EXPECT_EQ(r.out.find("cd34"), std::string::npos);
}

TEST(QnubakPlan, NothingChangesAndErrors) {
    Files files;
    const std::string current = files.Put("current.json", kCurrent);
    // Formatting only: the same settings in another spelling.
    const std::string same =
        files.Put("same.BAK", OnlySettings({"{ \"Setting\" : {\"Print\":{\"Density\" : \"100\"}, "
                                            "\"NwDevInfo\":{\"PasswordAuth\":\"Disable\"}}}"})
                                  .Build());
    // Apart from the spacing, the file leaves out AdminId and PrinterSpec, which the printer has.
    // Only settings named in the file are compared, so their absence is no change.
    ToolResult r = RunQnubak({"plan", same, current});
    EXPECT_EQ(r.exit, 0);
    EXPECT_EQ(r.out, "Nothing will change: the printer holds what this file holds.\n");

    // args is the full command line and err a piece of stderr, in most rows with the name of the
    // input at fault, so the message has to blame the right one of the two. The byte in the
    // trailing.json row counts from 0: a space at 0, the object in 1 to 7, a space at 8, and the x
    // at 9.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"plan", files.Put("bad.json", "[1,2]"), current}, "bad.json"},
        {{"plan", same, files.Put("array.json", "[1,2]")}, "neither a printer-settings document"},
        // A document that does not parse says why, not that it is no BAK file.
        {{"plan", same, files.Put("deep.json", "{\"a\":" + std::string(600, '[') + std::string(600, ']') + "}")},
         "deep.json: not a printer-settings document: not valid JSON (nested too deeply)"},
        {{"plan", same, files.Put("trailing.json", " {\"a\":1} x")},
         "trailing.json: not a printer-settings document: not valid JSON: something follows the value at byte 9"},
        {{"plan", same, files.Path("missing.json")}, "missing.json"},
        {{"plan", files.Path("missing.BAK"), current}, "missing.BAK"},
    };
    for (const Case& c : cases) {
        ToolResult e = RunQnubak(c.args);
        EXPECT_EQ(e.exit, 2) << c.args[1];
        EXPECT_NE(e.err.find(c.err), std::string::npos) << e.err;
        // An error leaves stdout empty, without a partial plan.
        EXPECT_EQ(e.out, "");
    }
}

// The secrets of a file and a printer, and values that are objects or lists:
// none of their values in the text or the JSON output, arrays element by
// element, a change of type by kind and size.
TEST(QnubakPlan, NoSecretValueInAnyOutput) {
    Files files;
    const std::string bak = files.Put(
        "file.BAK", OnlySettings({R"({"Setting":{"Users":[{"Name":"a","Password":"p4ss"}],"Wlan":"off",)"
                                  R"("WepKey1":"fghij","AdminPwd":"b","Keys":["k-one"],"UserPin":"4321",)"
                                  R"("Snmp":{"Community":"c0mm"},"Salt":"s4lt","Pinyin":"on"}})"})
                        .Build());
    // Wlan is an object here but the string "off" in the file, so its type changes. Users and Keys
    // are absent here, so their elements are new to the printer.
    const std::string current = files.Put(
        "current.json", R"({"Setting":{"Wlan":{"Psk":"hunter2"},"WepKey1":"abcde","AdminPwd":"a","UserPin":"1234",)"
                        R"("Snmp":{"Community":"public"},"Salt":"old-salt","Pinyin":"off"}})");
    // Secrets read "changed" even where the printer has no value yet, as for Keys[0] and
    // Users[0]/Password; "(not set)" with the new value would give it away. Pinyin shows its
    // values, so beginning with "Pin" does not make a name secret. Wlan is described by kind and
    // member count, which keeps the Psk inside it hidden. The order is by byte value, so UserPin
    // sorts before Users.
    const std::vector<std::string> expected = {
        "  Setting/AdminPwd: changed",
        "  Setting/Keys[0]: changed",
        "  Setting/Pinyin: off \u2192 on",
        "  Setting/Salt: changed",
        "  Setting/Snmp/Community: changed",
        "  Setting/UserPin: changed",
        "  Setting/Users[0]/Name: (not set) \u2192 a",
        "  Setting/Users[0]/Password: changed",
        "  Setting/WepKey1: changed",
        "  Setting/Wlan: an object of 1 member \u2192 \"off\"",
    };
    // These are plain substring searches over the whole output. The one-letter values are looked
    // for in quotes, as a bare letter would match ordinary text. Because of "public", even a JSON
    // key such as the publicType that info prints would fail this test.
    const char* secrets[] = {"p4ss", "fghij", "abcde", "hunter2", "k-one", "4321", "1234", "c0mm",
                             "public", "s4lt", "old-salt", "\"a\":", "\"b\""};
    const ToolResult text = RunQnubak({"plan", bak, current});
    EXPECT_EQ(text.exit, 1);
    for (const std::string& line : expected) EXPECT_NE(text.out.find(line + "\n"), std::string::npos) << line;
    const ToolResult json = RunQnubak({"plan", "--json", bak, current});
    picojson::value v;
    ASSERT_EQ(picojson::parse(v, json.out), "") << json.out;
    std::vector<std::string> lines;
    for (const picojson::value& c : v.get("changes").get<picojson::array>())
        lines.push_back("  " + c.get("line").get<std::string>());
    // The JSON list must match in full and in order, so an extra change fails here; the text
    // output was only searched for each line.
    EXPECT_EQ(lines, expected);
    for (const ToolResult* out : {&text, &json})
        for (const char* secret : secrets) EXPECT_EQ(out->out.find(secret), std::string::npos) << secret;
}

// A JSON settings block that does not parse is never "nothing changes".
TEST(QnubakPlan, AnUnparsedSettingsBlockIsNeverNothing) {
    Files files;
    V2File f;
    // This block matches the printer exactly, so taken alone it would mean that nothing changes.
    // The broken block after it has to turn the answer around.
    f.blocks.push_back({4, 1, SettingsCommand(R"({"Setting":{"Print":{"Density":"100"}}})"), {}});
    f.blocks.push_back({4, 2, SettingsCommand(R"({"Setting":)"), {}});
    const std::string bak = files.Put("file.BAK", f.Build());
    const std::string current = files.Put("current.json", kCurrent);
    const ToolResult text = RunQnubak({"plan", bak, current});
    EXPECT_EQ(text.exit, 1);
    EXPECT_NE(text.out.find("cannot be read as settings; sent as it is, not compared."), std::string::npos);
    EXPECT_NE(text.err.find("block 1 (JSON settings) does not parse"), std::string::npos) << text.err;
    const ToolResult json = RunQnubak({"plan", "--json", bak, current});
    EXPECT_EQ(json.exit, 1);
    picojson::value v;
    ASSERT_EQ(picojson::parse(v, json.out), "") << json.out;
    EXPECT_TRUE(v.get("unparsed").get<bool>());
    EXPECT_FALSE(v.get("nothingChanges").get<bool>());
    // Blocks count from 0, so index 1 is the unfinished one, the same number that the message on
    // stderr gives.
    EXPECT_EQ(v.get("blocks").get<picojson::array>()[1].get("verdict").get<std::string>(), "unparsed");
}

// A technician compares a file with a printer by backing the printer up:
// `plan FILE FRESH.BAK` says what the Restore question says for that printer.
TEST(QnubakPlan, AgainstAFreshBackupTheQuestionsParagraph) {
    platform::VirtualClock clock;
    // Declared ahead of the simulator objects and so destroyed after them: the virtual clock stays
    // in force for their whole lifetime.
    platform::ScopedClock scope{clock};
    TempDir dir;
    sim::SimHost host;
    sim::PrinterModel printer;
    sim::SimEngine engine{printer};
    host.Install();
    sim::ConnectPrinter(host, engine);
    // The network module adds the network settings as the printer holds them now.
    sim::SiblingAnswer answer = sim::Reply(host::kAnswerOk);
    // Captures printer and host by reference and reads the settings when the request comes, so the
    // second backup picks up the address changed after the first. ASSERT_TRUE is possible in here
    // because the lambda returns nothing.
    answer.action = [&](std::intptr_t) {
        picojson::value v;
        ASSERT_TRUE(device::ParseJsonObject(printer.SettingsJson(), v));
        // Takes NwDevInfo alone and wraps it in Setting again, so that the merge puts it at its
        // usual path and brings in no other settings.
        picojson::object network;
        network["NwDevInfo"] = v.get("Setting").get("NwDevInfo");
        picojson::object root;
        root["Setting"] = picojson::value(network);
        (void)host.PrinterSettings().Work().Merge(picojson::value(root).serialize());
    };
    // The answer is moved away here, so its action has to be set before this line.
    host.AddSibling(u"QNUNetwork.dll").Fallback(host::kSiblingAddSettings, std::move(answer));
    // Makes a complete backup of the printer as it is at the moment of the call and returns the
    // path in UTF-8 for the command line. The properties and the source window are set before
    // Backup, which collects the contents; Save then writes them. It uses EXPECT because it
    // returns a string.
    auto backup = [&](const std::u16string& name) {
        CBakFileV2 file(&procedures::FileProcedures());
        file.SetProperty(bak::kPropPrinterSettings, reinterpret_cast<std::intptr_t>(&host.PrinterSettings()));
        file.SetProperty(bak::kPropSupplementary, reinterpret_cast<std::intptr_t>(&host.Supplementary()));
        file.SetProperty(bak::kPropPluginTable, static_cast<std::intptr_t>(host.Plugins().Address()));
        file.GetContents()->SetSource(kSourceHostWindow, reinterpret_cast<std::intptr_t>(host.Window()));
        EXPECT_EQ(file.Backup(), bak::kOk);
        EXPECT_EQ(file.Save(dir.File(name)), bak::kOk);
        return WideToUtf8(dir.File(name));
    };
    const std::string file = backup(u"file.BAK");
    ASSERT_TRUE(printer.SetSettingValue("Setting/Print/Speed", "Low"));
    ASSERT_TRUE(printer.SetSettingValue("Setting/NwDevInfo/IpAddress", "10.1.2.3"));
    const std::string fresh = backup(u"fresh.BAK");

    CBakFileV2 opened(&procedures::FileProcedures());
    ASSERT_EQ(opened.Open(dir.File(u"file.BAK")), bak::kOk);
    // The module's side of the comparison: the file is opened again from disk, but the current
    // state is read from the host's live settings objects, where the tool has only fresh.BAK to go
    // by.
    const procedures::ChangePreview screen = procedures::PreviewRestore(
        procedures::PreviewBlocksOf(opened),
        procedures::ReadPrinterNow(AsModule(&host.PrinterSettings()), AsModule(&host.Supplementary())));
    const std::string paragraph = WideToUtf8(ui::PreviewParagraph(lang::CLangResMgr(), screen));
    EXPECT_NE(paragraph.find("Setting/NwDevInfo/IpAddress: 10.1.2.3 \u2192 192.168.10.20"), std::string::npos)
        << paragraph;
    EXPECT_NE(paragraph.find("Printer's own settings"), std::string::npos) << paragraph;

    const ToolResult plan = RunQnubak({"plan", file, fresh});
    EXPECT_EQ(plan.exit, 1);
    // Whole texts can be compared because few settings differ. With more than eight the question
    // shortens its list and plan does not, as in the test with ten changes.
    EXPECT_EQ(plan.out, paragraph + "\n");
    const ToolResult same = RunQnubak({"plan", fresh, fresh});
    EXPECT_EQ(same.exit, 0);
    EXPECT_EQ(same.out, "Nothing will change: the printer holds what this file holds.\n");
}

// With the module pass phrase, password containers are compared by what they
// hold: a password in a new container is no change; without it, by text.
TEST(QnubakPlan, ContainersByWhatTheyHoldWithThePassPhrase) {
    Files files;
    const std::string key = files.Put("key.txt", "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWY=\n");
    // Lets the tool itself make the container. The password is passed apart from the argument
    // list, and only the first output line is kept, without its newline, so that it fits into a
    // JSON string.
    auto seal = [&](std::string_view password) {
        const ToolResult r = RunQnubak({"password", "encrypt", "--pass-phrase-file", key}, password);
        EXPECT_EQ(r.exit, 0) << r.err;
        return r.out.substr(0, r.out.find('\n'));
    };
    const std::string bak = files.Put(
        "file.BAK", OnlySettings({R"({"Setting":{"NwDevInfo":{"OldPassword":")" + seal("admin") + R"("}}})"}).Build());
    // Seals "admin" a second time instead of reusing the first container. The two texts must
    // differ, or the case without the pass phrase below would find no change.
    const std::string same = files.Put("same.json", R"({"Setting":{"NwDevInfo":{"OldPassword":")" + seal("admin") + R"("}}})");
    const std::string other = files.Put("other.json", R"({"Setting":{"NwDevInfo":{"OldPassword":")" + seal("other") + R"("}}})");
    // Same password with the pass phrase: no change. Same password without it: the differing texts
    // count as a change. Another password with the pass phrase: still a change, so opening the
    // containers does not hide a real difference.
    struct Case {
        std::string current;
        bool withPassPhrase;
        int exit;
    } cases[] = {{same, true, 0}, {same, false, 1}, {other, true, 1}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"plan", bak, c.current};
        if (c.withPassPhrase) args.insert(args.end(), {"--pass-phrase-file", key});
        const ToolResult r = RunQnubak(args);
        EXPECT_EQ(r.exit, c.exit) << c.current << " " << c.withPassPhrase << r.out;
        if (c.exit) EXPECT_NE(r.out.find("Setting/NwDevInfo/OldPassword: changed"), std::string::npos) << r.out;
    }
    // A pass phrase file that cannot be read is an error and not a silent return to comparing by
    // text, which would exit with 1 for these two inputs.
    EXPECT_EQ(RunQnubak({"plan", bak, same, "--pass-phrase-file", files.Path("none.txt")}).exit, 2);
}

}  // namespace
}  // namespace qnu::test
