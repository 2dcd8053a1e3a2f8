// Our host's progress window: the value it shows never goes back or past
// 100, and its words come from the reports' pattern (virtual times).
#include "progress_story.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file.h"
#include "support/temp_dir.h"

namespace qnu::sim {
namespace {

// A restore as the module reports it: the snapshot, the blocks, the 50 settle
// reports one up every 0.9 s past 100, then the restart wait from 60.
TEST(ProgressStory, TheBarNeverGoesBackNorPastAHundred) {
    ProgressStory story(true);
    std::uint64_t t = 0;
    std::vector<int> shown;
    auto report = [&](int p, std::uint64_t after) {
        t += after;
        story.Report(p, t);
        shown.push_back(story.Shown());
    };
    for (int p : {10, 16, 22, 25}) report(p, 300);
    for (int p = 25; p <= 58; p += 11) report(p, 2000);
    for (int k = 0; k < 50; ++k) report(58 + k, 900);
    for (int p = 60; p <= 90; p += 10) report(p, 3000);
    report(100, 100);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]) << i;
    EXPECT_EQ(shown.back(), 100);
    EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), 100);
    // A new command starts again from 0.
    ProgressStory next;
    next.Report(5, 0);
    EXPECT_EQ(next.Shown(), 5);
}

TEST(ProgressStory, SaysTheSettlePhaseAndTheRestartWait) {
    ProgressStory story(true);
    std::uint64_t t = 0;
    story.Report(25, t);
    story.Report(60, t += 2000);
    EXPECT_EQ(story.Words(t), "");
    story.Report(60, t += 900);  // the settle phase's first report repeats the last value
    story.Report(61, t += 900);
    EXPECT_EQ(story.Words(t), "");  // one step up could be a block
    story.Report(62, t += 900);
    EXPECT_EQ(story.Words(t), "Waiting for the printer to apply the settings: about 43 s left");
    EXPECT_EQ(story.Words(t + 500), "Waiting for the printer to apply the settings: about 42 s left");
    for (int p = 63; p <= 109; ++p) story.Report(p, t += 900);
    EXPECT_EQ(story.Words(t), "Waiting for the printer to apply the settings: about 0 s left");
    story.Report(60, t += 2000);
    EXPECT_EQ(story.Words(t), "Waiting for the printer to restart and answer again");
    // A backup's reports tell nothing more than the percent.
    ProgressStory backup;
    for (int p = 10; p < 15; ++p) backup.Report(p, p * 900);
    EXPECT_EQ(backup.Words(20000), "");
}

TEST(ProgressStory, ALongQuietSaysThePrinterIsGivenTimeAndHowMuchIsLeft) {
    const std::uint64_t hour = 3600000;
    ProgressStory logo(true, 5 * hour + 41 * 60000);
    logo.Report(25, 0);
    EXPECT_EQ(logo.Words(4000), "");
    EXPECT_EQ(logo.Words(hour), "The printer is being given time to store the logo: about 4 h 41 min left");
    EXPECT_EQ(logo.Words(6 * hour), "The printer is being given time: no report for 6 h 0 min");
    ProgressStory unknown(true);
    unknown.Report(30, 0);
    EXPECT_EQ(unknown.Words(75000), "The printer is being given time: no report for 1 min 15 s");
}

// While a question of the command waits for the person, nothing is being
// given time; after it the quiet is counted from its close.
TEST(ProgressStory, AnOpenMessageBoxIsNoQuietOfThePrinter) {
    ProgressStory story(true);
    story.Report(58, 0);
    story.AnswerAwaited(true, 1000);
    EXPECT_EQ(story.Words(60000), "");
    story.AnswerAwaited(false, 60000);
    EXPECT_EQ(story.Words(63000), "");
    EXPECT_EQ(story.Words(66000), "The printer is being given time: no report for 6 s");
}

TEST(ProgressStory, TheLogoPauseIsReadFromTheFilesTable) {
    test::TempDir dir;
    auto bak = [&](std::vector<std::string> entries, char version = 2) {
        std::string bytes(120, '\0');
        bytes[2] = version;
        for (const std::string& e : entries) bytes += e;
        bytes += std::string(6, '\0');
        const auto path = dir.File(u"f.BAK");
        EXPECT_TRUE(platform::WriteWholeFile(path, bytes));
        return LongestLogoPauseMs(path);
    };
    auto entry = [](char kind, std::uint32_t length) {
        return std::string{kind, 1, char(length & 0xFF), char(length >> 8 & 0xFF), char(length >> 16 & 0xFF),
                           char(length >> 24)};
    };
    EXPECT_EQ(bak({entry(1, 104857600)}), 20480000u);  // 100 MiB: 5 h 41 min 20 s
    EXPECT_EQ(bak({entry(4, 104857600), entry(1, 5000)}), 1000u);
    EXPECT_EQ(bak({entry(1, 104857600)}, 1), 0u);  // version 1 keeps no pause
    EXPECT_EQ(bak({}), 0u);
    EXPECT_EQ(LongestLogoPauseMs(dir.File(u"missing.BAK")), 0u);
}

}  // namespace
}  // namespace qnu::sim
