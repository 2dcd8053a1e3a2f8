// drift: backups of many printers against one golden file, each with the
// Restore question's comparison (what restoring the golden file onto that
// printer would change), and the summary a person reads first; the page is
// self-contained and no output ever holds a secret's value.
#include <gtest/gtest.h>
#include <picojson.h>

#include <fstream>
#include <sstream>

#include "bak_images.h"
#include "test_files.h"
#include "tool_runner.h"

namespace qnu::test {
namespace {

// Golden and compared images both come from here, so two files differ just where their arguments
// do. The order of the blocks matters: the device bytes are block 0, which the assertions below
// name by that index. Speed and password are spliced into the JSON unescaped, so neither may hold
// a quote or a backslash.
V2File Printer(std::string_view speed, std::string_view device = "device-bytes",
               std::string_view password = "g-secret") {
    V2File f;
    f.blocks.push_back({2, 2, std::string(device), {}});
    f.blocks.push_back({2, 1, "supplementary", {}});
    f.blocks.push_back({4, 2,
                        SettingsCommand(R"({"Setting":{"Print":{"Speed":")" + std::string(speed) +
                                        R"("},"NwDevInfo":{"AdminPwd":")" + std::string(password) + R"("}}})"),
                        {}});
    f.blocks.push_back({3, 1, "further", {}});
    return f;
}

// A file that cannot be opened gives an empty string rather than an error. The searches for
// unwanted text would pass on that, so the caller also checks for text that must be there.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(QnubakDrift, EachFileAgainstTheGoldenOneAndASummary) {
    Files files;
    const std::string golden = files.Put("golden.BAK", Printer("High").Build());
    const std::string same = files.Put("same.BAK", Printer("High").Build());
    // The variants overlap on purpose in one setting: slow changes speed and password, slowOwn
    // changes speed and device bytes. Speed is therefore found in two files and each other
    // difference in one, which gives the summary a single most common difference.
    const std::string slow = files.Put("slow.BAK", Printer("Low", "device-bytes", "p-secret-1").Build());
    const std::string slowOwn = files.Put("slow-own.BAK", Printer("Low", "other-device-bytes").Build());
    std::string damagedBytes = Printer("High").Build();
    // XOR with a nonzero value changes the byte whatever it was, so the image is damaged however
    // Build ends it.
    damagedBytes[damagedBytes.size() - 1] ^= 0x55;
    const std::string damaged = files.Put("damaged.BAK", damagedBytes);
    const std::string page = files.Path("drift.html");

    const ToolResult r = RunQnubak({"drift", golden, same, slow, slowOwn, damaged, "--html", page});
    // The damaged file does not end the run: the other three are still compared and reported, and
    // the exit code is 1, as for a difference.
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("damaged.BAK: does not open"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(same + ": the same as the golden file\n"), std::string::npos) << r.out;
    // The arrow runs from the printer's value to the golden one, that is, what a restore would do:
    // Low becomes High. The password line says no more than "changed", since either side would
    // give a secret away. NwDevInfo is expected before Print although the block's JSON has them
    // the other way round.
    EXPECT_NE(r.out.find(slow + ": differs from the golden file\n  Setting/NwDevInfo/AdminPwd: changed\n"
                                "  Setting/Print/Speed: Low \u2192 High\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(slowOwn + ": differs from the golden file\n  Setting/Print/Speed: Low \u2192 High\n"
                                   "  Printer's own settings (print speed, density and the others kept in the "
                                   "printer's own format) (block 0 of the golden file): differs\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(damaged + ": cannot be compared with the golden file\n  does not open: the data area is damaged"),
              std::string::npos)
        << r.out;
    // The golden file is not counted, so there are 4 files. The unreadable one counts as differing
    // too: slow, slowOwn and damaged make 3.
    EXPECT_NE(r.out.find("3 of 4 differ from the golden file (1 cannot be read); most common difference: "
                         "Setting/Print/Speed, 2 files.\n"),
              std::string::npos)
        << r.out;

    const ToolResult json = RunQnubak({"drift", "--json", golden, same, slow, slowOwn, damaged});
    EXPECT_EQ(json.exit, 1);
    picojson::value v;
    // parse returns its error text, empty on success. ASSERT stops here on bad output, before the
    // typed gets below meet a value of the wrong type.
    ASSERT_EQ(picojson::parse(v, json.out), "") << json.out;
    const picojson::value& summary = v.get("summary");
    EXPECT_EQ(summary.get("files").get<double>(), 4);
    EXPECT_EQ(summary.get("differ").get<double>(), 3);
    EXPECT_EQ(summary.get("cannotBeRead").get<double>(), 1);
    EXPECT_EQ(summary.get("mostCommonDifference").get("difference").get<std::string>(), "Setting/Print/Speed");
    const picojson::array& each = v.get("files").get<picojson::array>();
    ASSERT_EQ(each.size(), 4u);
    std::vector<std::string> statuses;
    for (const picojson::value& f : each) statuses.push_back(f.get("status").get<std::string>());
    // One status for each file, in the order of the arguments, with the unreadable file keeping
    // its place.
    EXPECT_EQ(statuses, (std::vector<std::string>{"same", "differs", "differs", "cannot-be-read"}));
    // Every block of the golden file accounted for, for each file that opens.
    EXPECT_EQ(each[2].get("blocks").get<picojson::array>().size(), 4u);
    // Entry 2 is slowOwn, the one readable file whose device bytes, block 0, are not the golden
    // ones.
    EXPECT_EQ(each[2].get("blocks").get<picojson::array>()[0].get("verdict").get<std::string>(), "differs");

    const std::string html = ReadFile(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("3 of 4 differ from the golden file"), std::string::npos);
    for (const char* outside : {"<script", "src=", "href=", "http:", "https:", "@import", "url("})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    // Each secret could come from a different side: g-secret is in the golden file, p-secret-1
    // only in slow. Both are searched for in the text, JSON and HTML forms.
    for (const std::string* out : {&r.out, &json.out, &html}) {
        for (const char* secret : {"g-secret", "p-secret-1"}) EXPECT_EQ(out->find(secret), std::string::npos) << secret;
    }
}

TEST(QnubakDrift, AllTheSameAndErrors) {
    Files files;
    const std::string golden = files.Put("golden.BAK", Printer("High").Build());
    const std::string same = files.Put("same.BAK", Printer("High").Build());
    // Naming one file twice counts it twice, hence "0 of 2". With nothing unreadable and no
    // difference, the summary ends right after "golden file".
    const ToolResult r = RunQnubak({"drift", golden, same, same});
    EXPECT_EQ(r.exit, 0);
    EXPECT_NE(r.out.find("0 of 2 differ from the golden file.\n"), std::string::npos) << r.out;

    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"drift", files.Path("missing.BAK"), same}, "missing.BAK"},
        {{"drift", golden}, "FILE"},
        {{"drift", golden, same, "--html", files.Path("no-folder/page.html")}, "page.html"},
    };
    // Exit code 2 means that the command could not do its work, as against 1 for an answer that is
    // not "all the same". The argument counts 3, 2 and 5 differ, so printing the count tells which
    // case failed.
    for (const Case& c : cases) {
        const ToolResult e = RunQnubak(c.args);
        EXPECT_EQ(e.exit, 2) << c.args.size();
        EXPECT_NE(e.err.find(c.err), std::string::npos) << e.err;
    }
}

}  // namespace
}  // namespace qnu::test
