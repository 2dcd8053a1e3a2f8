/*
 * Tests the simulated host directly, so that failures in it are not mistaken for failures of the
 * module. Messages go through the platform's send and post calls, which the host answers and
 * records. The document accessor and the command builder are driven as plain objects with a
 * two-step size protocol: ask with no buffer for the length, then call again with one that is
 * large enough.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/host_message.h"
#include "sim_host.h"

namespace qnu::sim {
namespace {

TEST(SimHost, AnswersTheServiceTableAndReadyMessagesAndRecordsAll) {
    SimHost host(MakeProfile("QN-J4100"));
    host.Install();
    const auto window = host.Window();
    void* service = nullptr;
    for (auto code : {host::kServiceMessageBox, host::kServiceDocuments, host::kServiceSettings,
                      host::kServiceCapabilities, host::kServiceSpare}) {
        // Cleared each round, so a pointer left from the previous service cannot pass the check.
        service = nullptr;
        EXPECT_EQ(platform::SendHostMessage(window, host::kMsgGetService, code,
                                            reinterpret_cast<std::intptr_t>(&service)),
                  1);
        EXPECT_NE(service, nullptr) << code;
    }
    // The loop ended on the spare service, so the capability reader has to be fetched again before
    // the cast.
    platform::SendHostMessage(window, host::kMsgGetService, host::kServiceCapabilities,
                              reinterpret_cast<std::intptr_t>(&service));
    char model[256] = {};
    EXPECT_TRUE(static_cast<host::ICapabilityReader*>(service)->GetModelNameNarrow(1, model, 256, 0, 0));
    EXPECT_STREQ(model, "QN-J4100");
    char text[256] = {};
    EXPECT_TRUE(
        static_cast<host::ICapabilityReader*>(service)->HasCapability("Logo/BitimageMode", text, 256, 0, 0));
    EXPECT_STREQ(text, "1");
    EXPECT_FALSE(
        static_cast<host::ICapabilityReader*>(service)->HasCapability("Support/Nothing", text, 256, 0, 0));

    std::uintptr_t table = 0;
    EXPECT_EQ(platform::SendHostMessage(window, host::kMsgGetPluginTable, host::kPluginTableRequest,
                                        reinterpret_cast<std::intptr_t>(&table)),
              1);
    EXPECT_EQ(table, host.Plugins().Address());

    std::uint32_t value = 0;
    std::uint8_t ready = 0;
    platform::SendHostMessage(window, host::kMsgReadyCheck, reinterpret_cast<std::uintptr_t>(&value),
                              reinterpret_cast<std::intptr_t>(&ready));
    EXPECT_EQ(ready, 1);

    // The handler answers with wParam plus one, so sending 1 gives 2. Message 9999 has no handler
    // and gives 0, but is recorded all the same.
    host.Messages().SetHandler(
        3028, [](const RecordedMessage& m) { return static_cast<std::intptr_t>(m.wParam + 1); });
    EXPECT_EQ(platform::SendHostMessage(window, 3028, 1, 0), 2);
    EXPECT_EQ(platform::SendHostMessage(window, 9999, 0, 0), 0);
    EXPECT_TRUE(platform::PostHostMessage(window, host::kMsgClose, 0, 0));
    const auto all = host.Messages().Recorded();
    // Five service requests in the loop and one after it, then the plugin table, the ready check,
    // 3028, 9999 and the posted close: 11 in all.
    ASSERT_EQ(all.size(), 11u);
    EXPECT_TRUE(all.back().posted);
    EXPECT_EQ(host.Messages().Recorded(host::kMsgGetService).size(), 6u);
}

TEST(SimHost, AccessorsHandOutTextsAndFollowTheSizeProtocol) {
    SimAccessor accessor(R"({"A":{"N":3,"B":true,"O":{"x":"y"}},"S":"text"})");
    struct Case {
        const char* path;
        int result;
        std::string value;
    } cases[] = {
        {"S", 1, "text"},
        {"A/N", 1, "3"},
        {"A/B", 1, "true"},
        {"A/O", 1, R"({"x":"y"})"},
        {"A/Missing", kSimNotFound, ""},
        {"A//N", kSimNotFound, ""},
        {"", kSimNotFound, ""},
    };
    for (const auto& c : cases) {
        // The first call only measures. The size includes the terminator, so "text" needs 5.
        std::uint32_t needed = 0;
        const auto length = static_cast<std::uint32_t>(std::strlen(c.path));
        int r = accessor.GetValue(c.path, length, nullptr, 0, &needed);
        if (c.result != 1) {
            EXPECT_EQ(r, c.result) << c.path;
            continue;
        }
        EXPECT_EQ(r, host::kDocBufferTooSmall) << c.path;
        EXPECT_EQ(needed, c.value.size() + 1) << c.path;
        // Prefilled with question marks, so a missing terminator would show up in the c_str
        // comparison.
        std::string buffer(needed, '?');
        EXPECT_EQ(accessor.GetValue(c.path, length, buffer.data(), needed, &needed), 1) << c.path;
        EXPECT_EQ(buffer.c_str(), c.value) << c.path;
    }
    // SetValue only replaces and AddValue only creates: setting a missing path fails, and so does
    // adding an existing one.
    EXPECT_EQ(accessor.SetValue("A/New", 5, "v", 1), kSimNotFound);
    EXPECT_EQ(accessor.AddValue("A/New", 5, "v", 1), 1);
    EXPECT_EQ(accessor.AddValue("A/New", 5, "w", 1), kSimNotFound);
    EXPECT_EQ(accessor.SetValue("A/N", 3, "4", 1), 1);
    // SetValue stores text, so the number 3 has become the string "4". The new key stands in
    // sorted order.
    EXPECT_EQ(accessor.Text(), R"({"A":{"B":true,"N":"4","New":"v","O":{"x":"y"}},"S":"text"})");

    std::uint32_t length = 0;
    // Unlike GetValue, asking for the length with no buffer succeeds here, and the length leaves
    // out the terminator.
    EXPECT_EQ(accessor.GetText(nullptr, 0, &length), 1);
    std::string text(length, '\0');
    EXPECT_EQ(accessor.GetText(text.data(), length - 1, &length), host::kDocBufferTooSmall);
    EXPECT_EQ(accessor.GetText(text.data(), length, &length), 1);
    EXPECT_EQ(text, accessor.Text());
    accessor.Clear();
    EXPECT_EQ(accessor.Text(), "{}");
}

TEST(SimHost, MakeCommandFramesItsCodes) {
    SimPrinterSettingsDocument document(MakeProfile("QN-P40VI"));
    const std::string text = R"({"a":"b"})";
    std::uint32_t length = 0;
    EXPECT_EQ(document.MakeCommand(50, 0, text.data(), 9, nullptr, &length), 1);
    // Nine bytes of framing around the nine bytes of text.
    EXPECT_EQ(length, 9u + 9u);
    ByteString out;
    ASSERT_TRUE(out.resize(length));
    std::uint32_t small = length - 1;
    EXPECT_EQ(document.MakeCommand(50, 0, text.data(), 9, out.data(), &small), host::kDocBufferTooSmall);
    EXPECT_EQ(document.MakeCommand(50, 0, text.data(), 9, out.data(), &length), 1);
    // The four-byte length, low byte first, counts what follows it: two code bytes and nine of
    // text make 11. The code 50 appears as 0x32.
    EXPECT_EQ(out, (ByteString{0x1D, 0x38, 0x49, 11, 0, 0, 0, 0x32, 0x00, '{', '"', 'a', '"', ':', '"', 'b',
                               '"', '}'}));

    // Current settings: short-form frames of at most kSettingsChunk bytes of the JSON.
    const std::string big(kSettingsChunk + 10, 'x');
    const ByteString frames = SimPrinterSettingsDocument::FrameCurrentSettings(big);
    ASSERT_EQ(frames.size(), big.size() + 2 * 7);
    EXPECT_EQ(frames[3] | frames[4] << 8, static_cast<int>(kSettingsChunk + 2));
    EXPECT_EQ(frames[5], 0x34);
    EXPECT_EQ(document.MakeCommand(7, 0, nullptr, 0, nullptr, &length), kSimFailed);
}

}  // namespace
}  // namespace qnu::sim
