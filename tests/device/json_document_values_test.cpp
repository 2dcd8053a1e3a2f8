#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "device/document_values.h"
#include "device/json_parser.h"
#include "sim_documents.h"
#include "sim_profiles.h"
#include "support/host_bridge.h"

namespace qnu::device {
namespace {

class DocumentValues : public testing::Test {
protected:
    // Must stay above m_document: members are initialised in declaration order, and the document
    // is built from this profile.
    sim::PrinterProfile m_profile = sim::MakeProfile("QN-P40VI");
    sim::SimPrinterSettingsDocument m_document{m_profile};
};

TEST_F(DocumentValues, ReadAsksForTheSizeThenReadsWithABufferOfThatSize) {
    m_document.Current().Replace(R"({"A":{"B":"12345"}})");
    // The old text shows that a read replaces the string's content rather than appending to it.
    std::string text = "stale";
    EXPECT_EQ(ReadDocumentValue(qnu::test::AsModule(&m_document), "A/B", text), kJsonOk);
    EXPECT_EQ(text, "12345");
    const auto calls = m_document.Current().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].withBuffer);
    EXPECT_TRUE(calls[1].withBuffer);
    // The value "12345" has five characters; the sixth byte is room for the terminator.
    EXPECT_EQ(calls[1].capacity, 6u);
    EXPECT_EQ(calls[1].argument, "A/B");
}

TEST_F(DocumentValues, ReadPassesTheHostsRefusalsOn) {
    std::string text = "stale";
    // Without a document the read fails before any host call, and the output is still emptied, so
    // a caller that ignores the code does not go on with the old text.
    EXPECT_EQ(ReadDocumentValue(nullptr, kPathProductName, text), kErrNoDocument);
    EXPECT_EQ(text, "");
    EXPECT_EQ(ReadDocumentValue(qnu::test::AsModule(&m_document), "Setting/Missing", text), sim::kSimNotFound);
    // Accessor 0 now fails with -3. The product name is in the profile, so the code can only come
    // from the accessor; the read passes it on unchanged, while HasDocumentValue turns it into a
    // plain false.
    m_document.SetAccessorResult(0, -3);
    EXPECT_EQ(ReadDocumentValue(qnu::test::AsModule(&m_document), kPathProductName, text), -3);
    EXPECT_FALSE(HasDocumentValue(qnu::test::AsModule(&m_document), kPathProductName));
}

}  // namespace
}  // namespace qnu::device

// A host object, in the simulated host's namespace like every host object the
// module is handed (tests/support/ubsan.supp).
namespace qnu::sim {
namespace {

// A host that claims a huge size, or fills the whole buffer without a terminator.
class OddAccessor final : public host::IDocumentAccessor {
public:
    void Reserved0() override {}
    void Clear() override {}
    int Load(const char*, std::uint32_t) override { return 1; }
    int GetText(char*, std::uint32_t, std::uint32_t*) override { return 1; }
    int GetValue(const char*, std::uint32_t, char* buffer, std::uint32_t capacity,
                 std::uint32_t* needed) override {
        // Counts refused calls too, so a test can tell whether a second call followed the size
        // query.
        ++calls;
        *needed = claimed;
        // A size query and a buffer that is too small get the same answer; the needed size has
        // already been stored by then.
        if (!buffer || capacity < claimed) return host::kDocBufferTooSmall;
        // Fills up to the capacity and leaves no zero byte, so a reader that searched for the
        // terminator without a limit would run past the buffer.
        std::memset(buffer, 'x', capacity);
        return 1;
    }
    void Reserved5() override {}
    void Reserved6() override {}
    // Set and add fail with different codes, -2 and -7, so the result shows which of the two the
    // caller got.
    int SetValue(const char*, std::uint32_t, const char*, std::uint32_t) override { return -2; }
    int AddValue(const char*, std::uint32_t, const char*, std::uint32_t) override { return -7; }
    std::uint32_t claimed = 0;
    int calls = 0;
};

class OddDocument final : public host::IHostDocument {
public:
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    // Gives the same accessor for whatever index is asked. It is a member, so the pointer is valid
    // only while the document lives.
    int GetAccessor(int, host::IDocumentAccessor** out) override {
        *out = &accessor;
        return 1;
    }
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    int MakeCommand(int, int, const char*, std::uint32_t, std::uint8_t*, std::uint32_t*) override {
        return -1;
    }
    int PrepareExchange() override { return 1; }
    void FinishExchange() override {}
    void Reserved10() override {}
    int GetSupplementaryData(int, std::intptr_t, std::intptr_t, std::uint8_t*, std::uint32_t*) override {
        return -1;
    }
    OddAccessor accessor;
};

}  // namespace
}  // namespace qnu::sim

namespace qnu::device {
namespace {

using sim::OddDocument;

TEST(DocumentValuesOddHost, NeitherAHugeSizeNorAMissingTerminatorOverrunsAnything) {
    OddDocument document;
    std::string text;
    // The largest 32-bit size: adding one for a terminator in 32 bits would wrap to 0.
    document.accessor.claimed = 0xFFFFFFFFu;
    EXPECT_EQ(ReadDocumentValue(qnu::test::AsModule(&document), "A", text), sim::host::kDocBufferTooSmall);
    // One call means that the read gave up after the size query and never came back with a buffer.
    EXPECT_EQ(document.accessor.calls, 1);
    document.accessor.claimed = 4;
    EXPECT_EQ(ReadDocumentValue(qnu::test::AsModule(&document), "A", text), kJsonOk);
    EXPECT_EQ(text, "xxxx");
    // The add's result after a failed set.
    EXPECT_EQ(WriteDocumentValue(qnu::test::AsModule(&document), 1, "A", "v"), -7);
}

TEST_F(DocumentValues, WriteReplacesOrAddsInTheChosenAccessor) {
    EXPECT_EQ(WriteDocumentValue(nullptr, 0, kPathOldPassword, "x"), kErrNoDocument);
    EXPECT_EQ(WriteDocumentValue(qnu::test::AsModule(&m_document), 0, kPathOldPassword, "container"), kJsonOk);
    EXPECT_EQ(m_document.Current().Value(kPathOldPassword), "container");
    // The profile already holds this path, so the set succeeds and no add follows it.
    EXPECT_EQ(m_document.Current().Calls().back().operation, "SetValue");

    EXPECT_EQ(WriteDocumentValue(qnu::test::AsModule(&m_document), 1, kPathCsAuthPassword, "secret"), kJsonOk);
    EXPECT_EQ(m_document.Work().Value(kPathCsAuthPassword), "secret");
    // Accessor 1 is the work document. The password is not there yet, so the set fails and the add
    // stores it; the order matters, as the add is only the fallback.
    const auto calls = m_document.Work().Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "SetValue");
    EXPECT_EQ(calls[1].operation, "AddValue");

    m_document.SetAccessorResult(1, -9);
    EXPECT_EQ(WriteDocumentValue(qnu::test::AsModule(&m_document), 1, kPathCsAuthPassword, "secret"), -9);
}

TEST_F(DocumentValues, ModelNameIsTheTypeNameOnlyWhenTheSettingsHaveAModelName) {
    std::string name;
    EXPECT_EQ(ReadDocumentModelName(qnu::test::AsModule(&m_document), name), kJsonOk);
    EXPECT_EQ(name, m_profile.typeName);
    ASSERT_TRUE(m_document.Current().Erase(kPathModelName));
    EXPECT_EQ(ReadDocumentModelName(qnu::test::AsModule(&m_document), name), kJsonOk);
    EXPECT_EQ(name, m_profile.productName);
    // With both names gone the read fails, although the type name itself is still in the settings:
    // it is no fallback of its own.
    ASSERT_TRUE(m_document.Current().Erase(kPathProductName));
    EXPECT_NE(ReadDocumentModelName(qnu::test::AsModule(&m_document), name), kJsonOk);
    EXPECT_EQ(ReadDocumentModelName(nullptr, name), kErrNoDocument);
}

TEST(DocumentValuesProfiles, EveryProfileHoldsEveryPathTheModuleUses) {
    const std::string_view paths[] = {
        kPathProductName,
        kPathTypeName,
        kPathFirmwareVersion,
        kPathSerialNo,
        kPathLanguage,
        kPathModelName,
        kPathAdminId,
        kPathPasswordAuth,
        kPathOldPassword,
        kPathNewPassword,
        kPathCsAuthPassword,
        kPathCommonName,
        kPathAutoCertUpdate,
        kPathServerCertListIndex,
        kPathServerCertIndexIntSpec,
    };
    for (const auto& model : sim::ProfileNames()) {
        const auto profile = sim::MakeProfile(model);
        sim::SimPrinterSettingsDocument document(profile);
        for (auto path : paths) EXPECT_TRUE(HasDocumentValue(qnu::test::AsModule(&document), path)) << model << " " << path;
        std::string value;
        EXPECT_EQ(ReadDocumentValue(qnu::test::AsModule(&document), kPathProductName, value), kJsonOk);
        EXPECT_EQ(value, model);
        // The same JSON goes through the module's own parser as well, so a path has to resolve
        // there just as it does through the host's accessor.
        CJSONParser json;
        EXPECT_EQ(json.Parse(profile.settingsJson), kJsonOk);
        EXPECT_EQ(json.GetString(kPathAutoCertUpdate, value), kJsonOk);
        EXPECT_EQ(value, profile.autoCertUpdate);
    }
}

}  // namespace
}  // namespace qnu::device
