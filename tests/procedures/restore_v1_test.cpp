// CBakFileV1Restore::Run against the printer model.
#include <gtest/gtest.h>

#include "procedures/restore_v1.h"
#include "restore_fixture.h"
#include "support/host_bridge.h"

namespace qnu::test {
namespace {

using namespace qnu::procedures;

// Run gets a plain list of blocks, without a table of kinds, and reports progress over the span 10
// to 60 given in SetUp.
class RestoreV1RunTest : public RestoreFixture {
protected:
    void SetUp() override { m_restore.Setup(qnu::test::AsModule(&m_engine), &ProgressLog::Record, m_progress.User(), 10, 60); }
    CBakFileV1Restore m_restore;
};

TEST_F(RestoreV1RunTest, SettingsOnlyReportsTheStart) {
    const ByteString settings = Bytes(300);
    EXPECT_EQ(m_restore.Run({settings}), kRestoreOk);
    // One block makes one report, the start of the span; the end value 60 is not reported.
    EXPECT_EQ(m_progress.values, std::vector<int>{10});
    ASSERT_EQ(m_printer.SentBlocks().size(), 1u);
    EXPECT_TRUE(m_printer.SentBlocks()[0] == settings);
    EXPECT_EQ(m_engine.Reads(), 0u);  // nothing is read back
}

TEST_F(RestoreV1RunTest, LogoThenSettingsInOrder) {
    const ByteString logo = ByteString{0x1C, 0x71, 0x01, 0x02};
    const ByteString settings = Bytes(40);
    EXPECT_EQ(m_restore.Run({logo, settings}), kRestoreOk);
    // The span of 50 is shared by two blocks, giving 10 and 10 + 50 / 2 = 35.
    EXPECT_EQ(m_progress.values, (std::vector<int>{10, 35}));
    const auto sent = m_printer.SentBlocks();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0] == logo);
    EXPECT_TRUE(sent[1] == settings);
    // The model files the first block as a logo and the second as a stored block, so the two were
    // told apart on arrival.
    EXPECT_EQ(m_printer.StoredLogos().size(), 1u);
    EXPECT_EQ(m_printer.StoredBlocks().size(), 1u);
}

TEST_F(RestoreV1RunTest, NoBlocksSendsNothing) {
    EXPECT_EQ(m_restore.Run({}), kRestoreBadArgument);
    EXPECT_TRUE(m_printer.Received().empty());
    EXPECT_TRUE(m_progress.values.empty());
}

TEST_F(RestoreV1RunTest, FailedSendEndsTheRunBeforeTheNextBlock) {
    m_engine.BusyWritesUntil(5000);  // the logo never goes within 1000 ms
    EXPECT_EQ(m_restore.Run({Bytes(10), Bytes(20)}), kRestoreCommFailed);
    EXPECT_EQ(m_engine.Clears(), 1u);
    // Even the start value 10 is absent, so a block is reported after its send succeeds and not
    // before.
    EXPECT_TRUE(m_progress.values.empty());
}

TEST_F(RestoreV1RunTest, WithoutCallbackNoReports) {
    CBakFileV1Restore restore;
    restore.Setup(qnu::test::AsModule(&m_engine), nullptr, 0, 10, 60);
    EXPECT_EQ(restore.Run({Bytes(10)}), kRestoreOk);
    // The clock never slept, so a successful run has no pause or settle phase.
    EXPECT_EQ(m_clock.SleepCount(), 0u);
}

}  // namespace
}  // namespace qnu::test
