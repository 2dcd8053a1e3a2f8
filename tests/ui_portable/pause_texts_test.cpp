// The time a restore gives the printer, from the file's table: told in the
// question before it starts when it is long.
#include "ui/portable/pause_texts.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/text.h"
#include "procedures/restore_v2.h"

namespace qnu::ui {
namespace {

// The path from a file's content table to the sentence shown to the user is checked in three
// steps: the sum of the pauses, its wording in hours and minutes, and the decision whether to
// mention it. The first test passes tables straight to PrescribedPausesMs; the last builds a
// version-2 image and takes the connection kind from a plugin context. This settle time is part of
// each expected sum, even for a table without blocks.
constexpr std::uint64_t kSettleMs = 45000;

TEST(PauseTexts, ThePausesOfAFileAreItsLogoContentVerdictAndSettlePauses) {
    // The network sum uses whole units: 100,000,000 bytes are 97,656 KiB, or 19,531 steps of 5
    // KiB, so 19,531 s plus the 45 s of settling.
    struct Case {
        const char* name;
        std::vector<ContentEntry> table;
        std::u16string_view kind;
        std::uint64_t ms;
    } const cases[] = {
        {"nothing but the settle phase", {{0, 0, 0}}, u"NET", kSettleMs},
        {"a small logo", {{1, 1, 5 * 1024}, {0, 0, 0}}, u"NET", 1000 + kSettleMs},
        // 100 MB over a network: paced at 1 s per 5 KiB.
        {"a 100 MB logo over the network", {{1, 1, 100'000'000}, {0, 0, 0}}, u"NET",
         std::uint64_t{100'000'000 / 1024 / 5} * 1000 + kSettleMs},
        {"the same over USB", {{1, 1, 100'000'000}, {0, 0, 0}}, u"USB", 95'000 + kSettleMs},
        {"Bluetooth takes the least", {{1, 1, 100'000'000}, {0, 0, 0}}, u"BT", 1000 + kSettleMs},
        {"network settings and certificates",
         {{4, 2, 300}, {5, 1, 3 * 1048576}, {5, 2, 10}, {4, 1, 9}, {0, 0, 0}},
         u"NET",
         1000 + 4500 + 1000 + kSettleMs},
        {"blocks after the end marker are not sent", {{0, 0, 0}, {1, 1, 100'000'000}}, u"NET", kSettleMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(procedures::PrescribedPausesMs(c.table, c.kind), c.ms);
    }
}

// One millisecond over 3 minutes already counts as a fourth, while exactly 60 minutes stays "1 h 0
// min". The hours are left out when there are none.
TEST(PauseTexts, DurationsInHoursAndMinutesRoundedUp) {
    const lang::CLangResMgr english;
    EXPECT_EQ(WideToUtf8(DurationText(english, 20'460'000)), "5 h 41 min");
    EXPECT_EQ(WideToUtf8(DurationText(english, 3 * 60'000 + 1)), "4 min");
    EXPECT_EQ(WideToUtf8(DurationText(english, 60 * 60'000)), "1 h 0 min");
}

TEST(PauseTexts, TheQuestionSaysSoOnlyWhenThePausesAreLong) {
    // What a file's table gives on a network connection.
    const lang::CLangResMgr english;
    host::PluginContext network{};
    const std::u16string net = u"NET";
    std::copy(net.begin(), net.end(), network.m_device.m_connectionKind);
    auto paragraph = [&](std::vector<ContentEntry> table, const host::PluginContext* context) {
        CBakFileManager manager;
        // The lambda returns a string, so ASSERT macros, which return nothing, cannot be used in
        // it; a missing file is reported through the returned text.
        CBakFileV2* file = manager.Create(0xFF) ? manager.V2() : nullptr;
        if (!file) return std::string("no file");
        file->ClearImage();
        for (const ContentEntry& e : table) {
            if (!e.IsEndMarker()) {
                // Only the length is passed, so the 100 MB case needs no such data.
                EXPECT_TRUE(file->AddStreamedBlock(e.m_kind, e.m_subId, e.m_length));
            }
        }
        EXPECT_TRUE(file->CompleteImage("QN-P40VI", "1", "EN"));
        return WideToUtf8(PausesParagraph(english, manager, file, context));
    };
    EXPECT_EQ(paragraph({{1, 1, 5 * 1024}}, &network), "");
    // 19,576,000 ms is a little over 326 minutes, rounded up to 327, or 5 h 27 min.
    EXPECT_EQ(paragraph({{1, 1, 100'000'000}}, &network),
              "\n\nThe restore gives the printer 5 h 27 min of pauses to take in this file; it takes at least that "
              "long.");
    // Over Bluetooth the same file is quick.
    host::PluginContext bluetooth{};
    const std::u16string bt = u"BT";
    std::copy(bt.begin(), bt.end(), bluetooth.m_device.m_connectionKind);
    EXPECT_EQ(paragraph({{1, 1, 100'000'000}}, &bluetooth), "");
    CBakFileManager none;
    EXPECT_EQ(WideToUtf8(PausesParagraph(english, none, nullptr, &network)), "");
}

}  // namespace
}  // namespace qnu::ui
