// The fleet's report: a run's record survives the trip through its JSON,
// the summary counts by group, and texts from printers and files cannot put
// markup into the page or a formula into the spreadsheet.
#include <gtest/gtest.h>

#include "fleet_report.h"

namespace qnu::fleet {
namespace {

// Sets only what the summary and the sorting need; the other fields keep their defaults until a
// test fills them.
RunRecord Record(std::string address, std::string outcome) {
    RunRecord r;
    r.address = std::move(address);
    r.outcome = std::move(outcome);
    r.command = "restore";
    return r;
}

// The values include what JSON has to escape or carry unchanged: quotes in the label, backslashes
// in the path and a character outside ASCII in the changes. 61.5 has an exact binary form, so the
// seconds do not depend on rounding.
TEST(FleetReport, ARunRecordReadsBackAsItWasWritten) {
    RunRecord r = Record("127.0.0.2:9100", kPutBack);
    r.line = 4;
    r.label = "Leeds \"12\"";
    r.model = "QN-P40VI";
    r.serial = "X7QN004512";
    r.firmware = "1.04";
    r.exitCode = 6;
    r.message = "Restore failed.";
    r.messageKind = "error";
    r.reason = "The printer refused the network settings.";
    r.partsTaken = "1 of 2";
    r.snapshot = "C:\\data\\Snapshots\\QN-P40VI_202701020650_before-restore.BAK";
    r.changes = {"Setting/Print/Speed: Low \u2192 High"};
    r.started = "2027-01-02 06:50:00";
    r.seconds = 61.5;
    std::string error;
    const auto back = ParseRunRecord(RunRecordJson(r), &error);
    ASSERT_TRUE(back) << error;
    // Compares the two JSON texts rather than the structs, so it covers the fields that the writer
    // puts out.
    EXPECT_EQ(RunRecordJson(*back), RunRecordJson(r));

    // In turn: no text, an array instead of an object, an outcome that is not known, an outcome
    // that is a number, and a text that breaks off.
    const char* const bad[] = {"", "[]", "{\"outcome\":\"fine\"}", "{\"outcome\":7}", "{\"outcome\":"};
    for (const char* text : bad) EXPECT_FALSE(ParseRunRecord(text, &error)) << text;
}

TEST(FleetReport, TheSummaryCountsEachGroup) {
    const std::vector<RunRecord> records = {
        Record("a:1", kRestored),        Record("b:1", kReadBackDiffers), Record("c:1", kRefused),
        Record("d:1", kPutBack),         Record("e:1", kTimeLimit),       Record("f:1", kCrashed),
        Record("g:1", kRestored),        Record("h:1", kNotStarted),
    };
    // The three failures are the printer that was put back, the time limit and the crash. With 2
    // restored, 1 differing, 1 refused and 1 not started that makes 8.
    const FleetSummary s = Summarize(records);
    EXPECT_EQ(s.ok, 2);
    EXPECT_EQ(s.differs, 1);
    EXPECT_EQ(s.refused, 1);
    EXPECT_EQ(s.failed, 3);
    EXPECT_EQ(s.notStarted, 1);
    // The part about printers not started appears only when there are some; the line below goes
    // without it and uses the singular for one printer.
    EXPECT_EQ(SummaryLine("restore", s), "8 printers: 2 restored, 1 differ, 1 refused, 3 failed, 1 not started");
    EXPECT_EQ(SummaryLine("check", Summarize({Record("a:1", kSame)})),
              "1 printer: 1 hold the file's settings, 0 differ, 0 refused, 0 failed");
}

// Each text carries its own markup, so a failed check shows which field was not escaped: target,
// label, model or reason.
TEST(FleetReport, HostileTextsAreEscapedInThePageAndTheSpreadsheet) {
    FleetRun run;
    run.command = "restore";
    run.target = "C:\\files\\<standard>.BAK";
    RunRecord evil = Record("127.0.0.9:9100", kRefused);
    evil.label = "<script>alert(1)</script>";
    evil.model = "QN\"><img src=x onerror=alert(2)>";
    evil.serial = "=HYPERLINK(\"http://x\",\"y\")";
    evil.reason = "This backup is of a QN-P40VI; this printer is a <b>QN-J4100</b>.";
    run.printers = {Record("127.0.0.2:9100", kRestored), evil};

    const std::string html = FleetHtml(run);
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<b>QN-J4100"), std::string::npos);
    EXPECT_EQ(html.find("<standard>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    // The quote has to be escaped as well as the angle brackets, or a value could end an attribute
    // it is written into.
    EXPECT_NE(html.find("QN&quot;&gt;&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
    // Self-contained: nothing is fetched from elsewhere.
    EXPECT_EQ(html.find("src=\"http"), std::string::npos);
    EXPECT_EQ(html.find("href="), std::string::npos);
    // The refusal sorts above the success (worst first).
    EXPECT_LT(html.find("127.0.0.9:9100"), html.find("127.0.0.2:9100"));

    const std::string csv = FleetCsv(run);
    // The apostrophe makes a spreadsheet take the cell as text, and the quotes inside the field
    // are doubled.
    EXPECT_NE(csv.find(",\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\","), std::string::npos) << csv;
    struct Case {
        const char* text;
        const char* field;
    };
    // Each field is quoted, the empty one too. One that starts with =, +, -, @ or a tab gets an
    // apostrophe inside the quotes, so -1 becomes "'-1". A comma or a line break needs nothing
    // beyond the quotes.
    const Case fields[] = {
        {"plain", "\"plain\""},     {"=1+1", "\"'=1+1\""},     {"+1", "\"'+1\""},  {"-1", "\"'-1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""}, {"\tx", "\"'\tx\""},    {"a\"b", "\"a\"\"b\""}, {"", "\"\""},
        {"a,b\nc", "\"a,b\nc\""},
    };
    for (const Case& c : fields) EXPECT_EQ(CsvField(c.text), c.field) << c.text;

    const std::string json = FleetJson(run);
    EXPECT_NE(json.find("\"line\": \"2 printers: 1 restored, 0 differ, 1 refused, 0 failed\""), std::string::npos)
        << json;
}

}  // namespace
}  // namespace qnu::fleet
