/*
 * Points a real CBakFileV2Backup at a simulated host and checks what it gathers from each kind of
 * source. SetUp hands over four sources as plain integers; a test then scripts the host's answers,
 * calls Get or one of the certificate methods, and compares the result code, the bytes and the
 * calls the host recorded. Answers have to be scripted before the gathering that uses them. Host,
 * supplier and output buffer live for a whole test, so recorded calls add up over several
 * gatherings unless they are cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contents/backup_contents.h"
#include "device/device_bytes.h"
#include "device/json_parser.h"
#include "sim_host.h"

namespace qnu {
namespace {

ByteString Bytes(std::string_view text) {
    return ByteString(text);
}

class BackupContents : public testing::Test {
protected:
    // The host is installed first because ConnectAll reads its window handle and table address at
    // that moment and passes them on as numbers.
    void SetUp() override {
        m_host.Install();
        ConnectAll();
    }
    // Tests add siblings after this has run and still expect them to be found, so the plugin table
    // must keep its address while it grows.
    void ConnectAll() {
        m_supplier.SetSource(kSourcePrinterSettings,
                             reinterpret_cast<std::intptr_t>(&m_host.PrinterSettings()));
        m_supplier.SetSource(kSourceSupplementary, reinterpret_cast<std::intptr_t>(&m_host.Supplementary()));
        m_supplier.SetSource(kSourcePluginTable, static_cast<std::intptr_t>(m_host.Plugins().Address()));
        m_supplier.SetSource(kSourceHostWindow, reinterpret_cast<std::intptr_t>(m_host.Window()));
    }
    // Every call writes to the same m_out, so compare the bytes before the next Get replaces them.
    int Get(int type, int kind) { return m_supplier.GetContent(type, kind, m_out); }

    // Declared before m_supplier, so it is destroyed after it: the supplier holds raw addresses
    // into this host.
    sim::SimHost m_host;
    CBakFileV2Backup m_supplier;
    ByteString m_out;
};

// Covers both document kinds through both content types. Kind 1 gives the supplementary blocks as
// they are, while kind 2 is compared with framed text, so a change of the framing shows up only in
// the second half.
TEST_F(BackupContents, DocumentSourcesAskForTheSizeThenTheBytes) {
    const auto& profile = m_host.Profile();
    EXPECT_EQ(Get(kContentSettingsData, 1), kContentDocumentOk);
    EXPECT_EQ(m_out, profile.supplementary1);
    EXPECT_EQ(Get(kContentFurtherSettings, 1), kContentDocumentOk);
    EXPECT_EQ(m_out, profile.supplementary2);
    // Two blocks at two calls each make four. Call 0 has no buffer and only learns the size; call
    // 1 brings a buffer of exactly that capacity. Call 2 opens the second block, hence its
    // argument "2".
    const auto calls = m_host.Supplementary().Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_FALSE(calls[0].withBuffer);
    EXPECT_TRUE(calls[1].withBuffer);
    EXPECT_EQ(calls[1].capacity, profile.supplementary1.size());
    EXPECT_EQ(calls[2].argument, "2");

    EXPECT_EQ(Get(kContentSettingsData, 2), kContentDocumentOk);
    EXPECT_EQ(m_out, sim::SimPrinterSettingsDocument::FrameCurrentSettings(
                         m_host.PrinterSettings().Current().Text()));
    EXPECT_EQ(Get(kContentFurtherSettings, 2), kContentDocumentOk);
    EXPECT_EQ(m_out, sim::SimPrinterSettingsDocument::FrameFurtherSettings(profile.furtherSettings));

    m_host.Supplementary().SetBlock(1, ByteString());
    EXPECT_EQ(Get(kContentSettingsData, 1), kContentDocumentOk);  // a size of 0 gives an empty block
    EXPECT_TRUE(m_out.empty());
}

// With the three sources set to 0, the rows separate a missing document from a kind that is not
// supported. Row 2/2 is the exception among the document rows: it answers kErrContentNotSupported,
// where 2/1, 3/1 and 3/2 answer kErrDocumentMissing.
TEST_F(BackupContents, MissingSourcesAndUnknownKindsHaveTheirCodes) {
    m_supplier.SetSource(kSourcePrinterSettings, 0);
    m_supplier.SetSource(kSourceSupplementary, 0);
    m_supplier.SetSource(kSourcePluginTable, 0);
    m_supplier.SetSource(99, 1234);  // ignored
    struct Case {
        int type, kind, result;
    } cases[] = {
        {2, 1, kErrDocumentMissing},       {2, 2, kErrContentNotSupported},
        {3, 1, kErrDocumentMissing},       {3, 2, kErrDocumentMissing},
        {2, 3, kErrContentNotSupported},   {3, 0, kErrContentNotSupported},
        {4, 1, host::kAnswerNotSupported}, {4, 2, host::kAnswerNotSupported},
        {4, 3, kErrUnknownSettingsKind},   {5, 4, kErrUnknownHostKind},
        {5, 0, kErrUnknownHostKind},       {6, 9, host::kAnswerNotSupported},
        {1, 1, kErrContentNotSupported},   {7, 1, kErrContentNotSupported},
    };
    for (const auto& c : cases) {
        // Old bytes are put in first, so the empty check proves that a failing Get clears the
        // output instead of leaving it alone.
        m_out = Bytes("stale");
        EXPECT_EQ(Get(c.type, c.kind), c.result) << c.type << "/" << c.kind;
        EXPECT_TRUE(m_out.empty()) << c.type << "/" << c.kind;
    }
}

// The silent sibling sits between two that answer, which shows that "not supported" from one
// sibling neither ends the gathering nor leaves a gap: 10 bytes and 5 bytes join to 15. The
// references are used after more siblings are added, so the host must not move its siblings.
TEST_F(BackupContents, SiblingBlocksFollowEachOtherInTableOrder) {
    auto& first = m_host.AddSibling(u"First.dll");
    m_host.AddSibling(u"Silent.dll");  // answers -9995 to everything
    auto& second = m_host.AddSibling(u"Second.dll");
    first.SettingsBlock(Bytes("0123456789"));
    second.SettingsBlock(Bytes("abcde"));
    EXPECT_EQ(Get(kContentPrinterSettings, 1), kContentOk);
    EXPECT_EQ(m_out, Bytes("0123456789abcde"));
    // The first call asks for the size and the second copies; its recordSize of 10 is the length
    // the sibling announced.
    const auto calls = first.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].code, host::kSiblingCopySettings);
    EXPECT_EQ(calls[1].recordSize, 10u);

    // Only the first sibling has a further block, and one delivery is enough for kContentOk.
    first.FurtherBlock(Bytes("further"));
    EXPECT_EQ(Get(kContentSiblingData, 1), kContentOk);
    EXPECT_EQ(m_out, Bytes("further"));
}

// The announced size is the upper bound and the reported size decides below it. Lower announces 10
// and reports 4, so 4 bytes count; Over announces 3 and claims 100, so 3 count; Last adds 2. The
// result is 4 + 3 + 2 = 9 bytes, without filler between them.
TEST_F(BackupContents, ASiblingReportsWhatItWroteButNeverMoreThanItWasGiven) {
    auto& lower = m_host.AddSibling(u"Lower.dll");
    auto& over = m_host.AddSibling(u"Over.dll");
    auto& last = m_host.AddSibling(u"Last.dll");
    lower.Fallback(host::kSiblingSettingsSize, sim::SizeReply(10));
    auto wrote4 = sim::DataReply(Bytes("WXYZ"));
    wrote4.reportedSize = 4;
    lower.Fallback(host::kSiblingCopySettings, wrote4);
    over.Fallback(host::kSiblingSettingsSize, sim::SizeReply(3));
    auto claims100 = sim::DataReply(Bytes("abc"));
    claims100.reportedSize = 100;
    over.Fallback(host::kSiblingCopySettings, claims100);
    last.SettingsBlock(Bytes("12"));
    EXPECT_EQ(Get(kContentPrinterSettings, 1), kContentOk);
    EXPECT_EQ(m_out, Bytes("WXYZabc12"));
}

// An entry is asked only if it is enabled, has an entry point, and has a name or a handle word.
// The first three entries each lack one of these, so the gathering ends as if there were no
// siblings at all.
TEST_F(BackupContents, ASiblingErrorStopsTheCollectionAndInactiveEntriesAreNeverAsked) {
    sim::SimSibling unnamed(u""), disabled(u"Disabled.dll");
    unnamed.SettingsBlock(Bytes("u"));
    disabled.SettingsBlock(Bytes("d"));
    m_host.Plugins().Add(sim::PluginEntrySpec{u"", 0, 0, true, unnamed.EntryPoint()});
    m_host.Plugins().Add(disabled, /*enabled=*/false);
    m_host.Plugins().Add(sim::PluginEntrySpec{u"NoEntryPoint.dll", 1, 0, true, nullptr});
    EXPECT_EQ(Get(kContentPrinterSettings, 1), host::kAnswerNotSupported);
    EXPECT_TRUE(m_out.empty());
    EXPECT_TRUE(unnamed.Calls().empty());
    EXPECT_TRUE(disabled.Calls().empty());

    // A handle word alone makes an unnamed entry active.
    m_host.Plugins().Add(sim::PluginEntrySpec{u"", 0, 7, true, unnamed.EntryPoint()});
    auto& failing = m_host.AddSibling(u"Failing.dll");
    auto& after = m_host.AddSibling(u"After.dll");
    // The refusal comes at the size request and its code reaches the caller unchanged. Table order
    // matters here: the sibling before it has been asked, the one after it has not.
    failing.Fallback(host::kSiblingSettingsSize, -2);
    after.SettingsBlock(Bytes("a"));
    EXPECT_EQ(Get(kContentPrinterSettings, 1), -2);
    // Exactly one request in total: none from the first gathering, when the entry had no handle
    // word, and one from the second.
    EXPECT_EQ(unnamed.CallCount(host::kSiblingSettingsSize), 1u);
    EXPECT_TRUE(after.Calls().empty());
}

// The table is changed in place, and the next Get sees it because the supplier holds the table's
// address. A count of -1 must not start a loop, and a null entry inside a valid count must be
// skipped without being read.
TEST_F(BackupContents, ATableWithoutEntriesOrWithANegativeCountHasNoSiblings) {
    auto& sibling = m_host.AddSibling(u"Only.dll");
    sibling.SettingsBlock(Bytes("x"));
    m_host.Plugins().Table()->m_count = -1;
    EXPECT_EQ(Get(kContentPrinterSettings, 1), host::kAnswerNotSupported);
    m_host.Plugins().Table()->m_count = 1;
    m_host.Plugins().Table()->m_entries[0] = nullptr;
    EXPECT_EQ(Get(kContentPrinterSettings, 1), host::kAnswerNotSupported);
    EXPECT_TRUE(sibling.Calls().empty());
}

// Each sibling adds its part to one shared work document, and the framed text of that document is
// the result. Two siblings that both write under "Setting" end up merged in one object, in table
// order, and the unsupported one between them changes nothing.
TEST_F(BackupContents, SiblingSettingsAreFramedAsAJsonSettingsCommand) {
    auto& work = m_host.PrinterSettings().Work();
    // Leftover text that must be gone from the result: the work document is emptied before the
    // first sibling writes to it.
    work.Replace(R"({"Left":"over"})");
    m_host.AddNetworkSibling(R"({"Setting":{"NwDevInfo":{"IpAddress":"10.0.0.5"}}})");
    m_host.AddSibling(u"NotSupported.dll");
    m_host.AddNetworkSibling(R"({"Setting":{"SslTlsCfg":{"Protocol":"TLS1.3"}}})", u"Second.dll");
    EXPECT_EQ(Get(kContentPrinterSettings, 2), kContentOk);
    const std::string text =
        R"({"Setting":{"NwDevInfo":{"IpAddress":"10.0.0.5"},"SslTlsCfg":{"Protocol":"TLS1.3"}}})";
    EXPECT_EQ(work.Text(), text);
    EXPECT_EQ(m_out, sim::SimPrinterSettingsDocument::FrameJsonCommand(text));
}

TEST_F(BackupContents, SiblingSettingsAboveTheRestoreLimitAreNotGathered) {
    // What siblings put in comes to a text one byte longer than a restore takes.
    const std::string head = R"({"Setting":{"Blob":")", tail = R"("}})";
    // The limit applies to the whole command, header included. Header plus this text comes to
    // kMaxSettingsBlockBytes + 1, the smallest size that has to be refused.
    const std::size_t textLength = device::kMaxSettingsBlockBytes - device::kCommandHeaderLength + 1;
    // The filler is the text length less the 20 characters of head and the 3 of tail, so the
    // finished JSON hits textLength exactly.
    m_host.AddNetworkSibling(head + std::string(textLength - head.size() - tail.size(), 'x') + tail);
    EXPECT_EQ(Get(kContentPrinterSettings, 2), kErrContentTooLarge);
    EXPECT_TRUE(m_out.empty());
}

// Unlike "not supported", which is passed over, a code such as -2 ends the gathering, is returned
// as it is and leaves the output empty.
TEST_F(BackupContents, SiblingSettingsStopAtTheFirstRefusal) {
    auto& refusing = m_host.AddSibling(u"Refusing.dll");
    auto& after = m_host.AddNetworkSibling(R"({"A":"b"})");
    refusing.Fallback(host::kSiblingAddSettings, -2);
    EXPECT_EQ(Get(kContentPrinterSettings, 2), -2);
    EXPECT_TRUE(m_out.empty());
    EXPECT_TRUE(after.Calls().empty());

    // Without the work accessor nobody is asked.
    m_host.PrinterSettings().SetAccessorResult(host::kAccessorWork, -1);
    EXPECT_EQ(Get(kContentPrinterSettings, 2), host::kAnswerNotSupported);
    // Still 1, from the first gathering: the second one ended before it reached any sibling.
    EXPECT_EQ(refusing.CallCount(host::kSiblingAddSettings), 1u);
}

// Each kind maps to one target number, and the message's wParam carries the target above the low
// byte and the request within it. For target 211 the size request is 211 * 256 + 17 = 54033 and
// the data request 54034.
TEST_F(BackupContents, HostSourcesAskTheirTargetForTheSizeThenTheData) {
    auto& calls = m_host.ModuleCalls();
    calls.Queue(host::kTargetCertificates, Bytes("certificate"));
    calls.Queue(host::kTargetWebContents, Bytes("web"));
    calls.Queue(host::kTargetHostData, Bytes("host data"));
    struct Case {
        int kind, target;
        std::string_view data;
    } cases[] = {{1, 211, "certificate"}, {2, 104, "web"}, {3, 19, "host data"}};
    for (const auto& c : cases) {
        // Without this the messages of the earlier rows would count too, and the expected two per
        // row would not hold.
        m_host.Messages().ClearRecorded();
        EXPECT_EQ(Get(kContentHostData, c.kind), kContentOk);
        EXPECT_EQ(m_out, Bytes(c.data));
        const auto sent = m_host.Messages().Recorded(host::kMsgCallModule);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].wParam, static_cast<std::uintptr_t>((c.target << 8) | 17));
        EXPECT_EQ(sent[1].wParam, static_cast<std::uintptr_t>((c.target << 8) | 18));
        EXPECT_EQ(sent[0].window, m_host.Window());
    }

    // No more data: one message, its answer, nothing gathered.
    m_host.Messages().ClearRecorded();
    // The loop above used up the only certificate queued for this target, so the size request
    // already gets the final answer and no data request follows.
    EXPECT_EQ(Get(kContentHostData, 1), host::kAnswerNoMoreData);
    EXPECT_EQ(m_host.Messages().Recorded(host::kMsgCallModule).size(), 1u);
    EXPECT_TRUE(m_out.empty());

    // Here the size request succeeds and the copy fails, so -7 shows that the second answer is
    // checked as well.
    sim::HostItem refused;
    refused.data = Bytes("x");
    refused.copyResult = -7;
    calls.Queue(host::kTargetWebContents, refused);
    EXPECT_EQ(Get(kContentHostData, 2), -7);
    calls.RemoveTarget(host::kTargetHostData);
    EXPECT_EQ(Get(kContentHostData, 3), host::kAnswerNotSupported);
}

// Scripted answers are used in order, then the fallback takes over. The sizes 3, 0 and "no more
// data" make three size requests but one certificate: a size of 0 adds no entry and the sibling is
// simply asked again. Mode 1 opens no exchange on the settings document.
TEST_F(BackupContents, CertificatesOfModeOneAreAskedForUntilTheSiblingEnds) {
    auto& sibling = m_host.AddSibling(u"Certs.dll");
    sibling.Answer(host::kSiblingCertificateSize, sim::SizeReply(3));
    sibling.Answer(host::kSiblingCopyCertificate, sim::DataReply(Bytes("abc")));
    sibling.Answer(host::kSiblingCertificateSize, sim::SizeReply(0));
    sibling.Fallback(host::kSiblingCertificateSize, host::kAnswerNoMoreData);
    std::vector<ByteString> list;
    EXPECT_EQ(m_supplier.CollectCertificates(1, list), kContentOk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], Bytes("abc"));
    EXPECT_EQ(sibling.CallCount(host::kSiblingCertificateSize), 3u);
    EXPECT_EQ(m_host.PrinterSettings().PrepareExchangeCount(), 0);
}

// Mode 2 needs the settings document to open an exchange, and every opened exchange must be
// finished again. The second sibling ends with "not supported" after delivering, which still
// counts as a normal end and keeps its certificate.
TEST_F(BackupContents, CertificatesOfModeTwoAreAskedForInsideAnExchange) {
    auto& first = m_host.AddSibling(u"First.dll");
    m_host.AddSibling(u"NotSupported.dll");
    auto& second = m_host.AddSibling(u"Second.dll");
    first.CertificatesMode2({Bytes("one"), Bytes("two")});
    second.CertificatesMode2({Bytes("three")}, host::kAnswerNotSupported);
    std::vector<ByteString> list;
    EXPECT_EQ(m_supplier.CollectCertificates(2, list), kContentOk);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], Bytes("one"));
    EXPECT_EQ(list[2], Bytes("three"));
    // Codes 27, 26 and 18 are sent for each certificate; the last 27 gets the end answer, so two
    // certificates take 2 * 3 + 1 = 7 calls.
    EXPECT_EQ(first.Codes(), (std::vector<int>{27, 26, 18, 27, 26, 18, 27}));
    EXPECT_EQ(m_host.PrinterSettings().PrepareExchangeCount(), 3);
    EXPECT_EQ(m_host.PrinterSettings().FinishExchangeCount(), 3);

    // An exchange that cannot be opened yields its own error and an empty list. The finish count
    // stays at 3, since finishing belongs only to an exchange that was opened.
    m_host.PrinterSettings().SetPrepareExchangeResult(0);
    first.CertificatesMode2({Bytes("one")});
    EXPECT_EQ(m_supplier.CollectCertificates(2, list), kErrExchangeFailed);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(m_host.PrinterSettings().FinishExchangeCount(), 3);
}

// The list is cleared even when nobody can be asked. An error after a successful delivery still
// becomes the result of the whole collection.
TEST_F(BackupContents, CertificateCollectionResults) {
    std::vector<ByteString> list{Bytes("stale")};
    EXPECT_EQ(m_supplier.CollectCertificates(1, list), host::kAnswerNotSupported);  // no active sibling
    EXPECT_TRUE(list.empty());

    auto& broken = m_host.AddSibling(u"Broken.dll");
    broken.Certificates({Bytes("kept")}, -3);
    EXPECT_EQ(m_supplier.CollectCertificates(1, list), -3);
}

// A sibling that keeps answering 0 would keep the loop running forever, so a run of
// kMaxEmptyCertificateAnswers such answers ends it with an error.
TEST_F(BackupContents, ASiblingThatNeverDeliversACertificateEndsTheCollection) {
    auto& empty = m_host.AddSibling(u"Empty.dll");
    empty.Fallback(host::kSiblingCertificateSize, sim::SizeReply(0));
    std::vector<ByteString> list;
    EXPECT_EQ(m_supplier.CollectCertificates(1, list), kErrCertificateNeverDelivered);
    EXPECT_EQ(empty.CallCount(host::kSiblingCertificateSize),
              static_cast<std::size_t>(kMaxEmptyCertificateAnswers));

    // Empty answers between deliveries do not add up.
    sim::SimSibling patient(u"Patient.dll");
    for (int round = 0; round < 3; ++round) {
        // Each run stops one short of the limit and a delivery follows, which must set the count
        // back to zero.
        for (int i = 0; i < kMaxEmptyCertificateAnswers - 1; ++i) {
            patient.Answer(host::kSiblingCertificateSize, sim::SizeReply(0));
        }
        patient.Answer(host::kSiblingCertificateSize, sim::SizeReply(1));
        patient.Answer(host::kSiblingCopyCertificate, sim::DataReply(Bytes("c")));
    }
    patient.Fallback(host::kSiblingCertificateSize, host::kAnswerNoMoreData);
    // The first sibling is switched off, or its endless zeros would end this collection before the
    // patient one is reached.
    m_host.Plugins().Entry(0).m_enabled = 0;
    m_host.Plugins().Add(patient);
    EXPECT_EQ(m_supplier.CollectCertificates(1, list), kContentOk);
    EXPECT_EQ(list.size(), 3u);
}

// With no sibling the answer is "not supported", but one that accepts is enough for success even
// if the others do not know the request. On the second round the refusal at -4 comes before the
// third sibling, so its count stays at 1.
TEST_F(BackupContents, PrepareCertificatesTellsEverySiblingUntilOneRefuses) {
    EXPECT_EQ(m_supplier.PrepareCertificates(), host::kAnswerNotSupported);
    auto& first = m_host.AddSibling(u"First.dll");
    auto& second = m_host.AddSibling(u"Second.dll");
    auto& third = m_host.AddSibling(u"Third.dll");
    first.Fallback(host::kSiblingCertificatesBegin, host::kAnswerOk);
    EXPECT_EQ(m_supplier.PrepareCertificates(), host::kAnswerOk);
    EXPECT_EQ(third.CallCount(host::kSiblingCertificatesBegin), 1u);
    second.Fallback(host::kSiblingCertificatesBegin, -4);
    EXPECT_EQ(m_supplier.PrepareCertificates(), -4);
    EXPECT_EQ(third.CallCount(host::kSiblingCertificatesBegin), 1u);
}

}  // namespace
}  // namespace qnu
