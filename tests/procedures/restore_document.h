// A small printer-settings document for the restore tests: accessor 1 (the
// work accessor) on a CJSONParser, MakeCommand code 50 framing a JSON text as
// the JSON settings command. Every call is counted. A host's object, declared
// from the host's side; module code takes it through AsModule.
#pragma once

#include <cstring>
#include <string>

#include "device/device_bytes.h"
#include "device/json_parser.h"
#include "host_side.h"

// In the simulated host's namespace: the module reaches it through its own
// declarations, as it does every host object (tests/support/ubsan.supp).
namespace qnu::sim::doubles {

// Keeps a printer-settings document in memory for code that expects a host document.
// RestoreDocument hands out its embedded accessor, whose load, read and write calls all work on
// one JSON tree. MakeCommand does not touch that tree: it frames the text it is given. Sizes are
// asked for by passing a null buffer first, and the public counters and switches let a test
// observe calls or make them fail.
class WorkAccessor final : public host::IDocumentAccessor {
public:
    void Reserved0() override {}
    void Clear() override { (void)m_json.Parse(std::string_view("{}")); }
    int Load(const char* text, std::uint32_t length) override {
        // Counted before the size check, so refused loads are included.
        ++loads;
        // A host that cannot take a text this large refuses it and keeps what it held.
        if (length > refuseLoadsAbove) return -1;
        // A null text is parsed as empty whatever its length says, and any parser result other
        // than 1 becomes -1.
        return m_json.Parse(std::string_view(text ? text : "", text ? length : 0)) == 1 ? 1 : -1;
    }
    int GetText(char* buffer, std::uint32_t capacity, std::uint32_t* length) override {
        ByteString out;
        (void)m_json.Serialize(out);
        // The full size is reported without a terminating zero, even if the copy below is cut to
        // the capacity. The return value is 1 either way, so a caller must compare the two.
        if (length) *length = static_cast<std::uint32_t>(out.size());
        if (buffer) std::memcpy(buffer, out.data(), std::min<std::size_t>(capacity, out.size()));
        return 1;
    }
    int GetValue(const char* path, std::uint32_t pathLength, char* buffer, std::uint32_t capacity,
                 std::uint32_t* needed) override {
        ++valueReads;
        std::string value;
        if (m_json.GetString(std::string_view(path, pathLength), value) != 1) return -2;
        if (needed) *needed = static_cast<std::uint32_t>(value.size() + 1);
        if (!buffer || capacity < value.size() + 1) return host::kDocBufferTooSmall;
        std::memcpy(buffer, value.c_str(), value.size() + 1);
        return 1;
    }
    void Reserved5() override {}
    void Reserved6() override {}
    int SetValue(const char* path, std::uint32_t pathLength, const char* value,
                 std::uint32_t valueLength) override {
        return m_json.SetString(std::string_view(path, pathLength), std::string_view(value, valueLength));
    }
    int AddValue(const char* path, std::uint32_t pathLength, const char* value,
                 std::uint32_t valueLength) override {
        return m_json.AddString(std::string_view(path, pathLength), std::string_view(value, valueLength));
    }

    int loads = 0;
    // Calls, not values: asking for the size and then fetching the text counts as two.
    int valueReads = 0;
    // A text of exactly this length is still accepted; the default refuses nothing.
    std::uint32_t refuseLoadsAbove = UINT32_MAX;

private:
    device::CJSONParser m_json;
};

class RestoreDocument final : public host::IHostDocument {
public:
    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    // The pointer refers to a member, so it is valid as long as the document lives. On a 0 result
    // the caller's pointer is left as it was.
    int GetAccessor(int index, host::IDocumentAccessor** accessor) override {
        if (index != host::kAccessorWork || !workAvailable) return 0;
        *accessor = &work;
        return 1;
    }
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    int MakeCommand(int code, int, const char* input, std::uint32_t inputLength, std::uint8_t* output,
                    std::uint32_t* length) override {
        if (code != host::kMakeJsonCommand) return 0;
        ++makeCommands;
        ByteString command;
        (void)device::AddJsonSettingsHeader(std::string_view(input, inputLength), command);
        // *length is the capacity on entry and the full command size on return, so the copy must
        // come before it is overwritten.
        if (output) std::memcpy(output, command.data(), std::min<std::size_t>(*length, command.size()));
        *length = static_cast<std::uint32_t>(command.size());
        return 1;
    }
    int PrepareExchange() override { return 1; }
    void FinishExchange() override {}
    void Reserved10() override {}
    int GetSupplementaryData(int, std::intptr_t, std::intptr_t, std::uint8_t*, std::uint32_t* size) override {
        if (size) *size = 0;
        return 0;
    }

    WorkAccessor work;
    // Set to false to act as a host that offers no work accessor.
    bool workAvailable = true;
    int makeCommands = 0;
};

}  // namespace qnu::sim::doubles

namespace qnu::test {
using sim::doubles::RestoreDocument;
using sim::doubles::WorkAccessor;
}  // namespace qnu::test
