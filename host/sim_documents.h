// The simulated host's documents: the printer-settings document (kind 1) with
// its two accessors and its command maker, the supplementary document (kind 3)
// with its two data blocks, and the document provider that hands them out.
//
// What the host defines itself (the module treats it as opaque):
// - MakeCommand code 0, the printer's current settings as device bytes: the
//   compact JSON of accessor 0 without the administrator's password members
//   (Setting/NwDevInfo/OldPassword and NewPassword: the printer's own format
//   holds no password, and taking an image back keeps the printer's own),
//   cut into chunks of at most kSettingsChunk bytes,
//   each a short-form device-information frame 0x1D 0x28 0x49, length (2 bytes,
//   little-endian, = 2 + chunk length), function 0x34, parameter 0x00, chunk.
// - MakeCommand code 1, the further settings: one short-form frame with
//   function 0x35, parameter 0x00 and the profile's further-settings bytes.
// - MakeCommand code 50: the JSON settings command (long form 0x1D 0x38 0x49,
//   length 4 bytes = 2 + text length, 0x32, 0x00, text).
// - Accessor values are handed out as narrow text: strings as they are,
//   numbers and booleans as picojson writes them, objects and arrays as
//   compact JSON. Set (7) replaces an existing member with a string; add (8)
//   creates a missing member (and the objects on its way) as a string.
// Every object records the calls it gets, for tests.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <picojson.h>

#include "host_side.h"
#include "qnu/byte_string.h"
#include "sim_profiles.h"

namespace qnu::sim {

inline constexpr int kSimFailed = -1;
inline constexpr int kSimNotFound = -2;
inline constexpr std::size_t kSettingsChunk = 0xFF00;
// The members of Setting/NwDevInfo a settings image leaves out.
inline constexpr const char* kImagePasswordMembers[] = {"OldPassword", "NewPassword"};
std::string WithoutPasswordMembers(std::string_view json);

// One call a simulated object received: its operation, the path or code, and
// the capacity or length it was given (0 when it was given no buffer).
struct DocumentCall {
    std::string operation;
    std::string argument;
    std::uint32_t capacity = 0;
    bool withBuffer = false;
};

class SimAccessor final : public host::IDocumentAccessor {
public:
    explicit SimAccessor(std::string_view json = "{}");

    void Reserved0() override {}
    void Clear() override;
    int Load(const char* text, std::uint32_t length) override;
    int GetText(char* buffer, std::uint32_t capacity, std::uint32_t* length) override;
    int GetValue(const char* path, std::uint32_t pathLength, char* buffer, std::uint32_t capacity,
                 std::uint32_t* needed) override;
    void Reserved5() override {}
    void Reserved6() override {}
    int SetValue(const char* path, std::uint32_t pathLength, const char* value,
                 std::uint32_t valueLength) override;
    int AddValue(const char* path, std::uint32_t pathLength, const char* value,
                 std::uint32_t valueLength) override;

    // Direct access for tests, siblings and the printer model (not recorded).
    std::string Text() const;
    bool Replace(std::string_view json);  // false (and unchanged) when it is not a JSON object
    // Merges the members of a JSON object in, objects member by member (what a
    // sibling does when it adds its settings).
    bool Merge(std::string_view json);
    bool Has(std::string_view path) const;
    std::string Value(std::string_view path) const;           // narrow text, "" when missing
    void Put(std::string_view path, std::string_view value);  // set or add, as a string
    bool Erase(std::string_view path);

    std::vector<DocumentCall> Calls() const;
    void ClearCalls();
    // The text operation (3) answers with this result, handing out the text
    // all the same (the host defines no result for it).
    void SetTextResult(int result);

private:
    void Record(std::string operation, std::string argument, std::uint32_t capacity, bool withBuffer);

    mutable std::mutex m_mutex;
    picojson::object m_json;
    int m_textResult = 1;
    std::vector<DocumentCall> m_calls;
};

class SimPrinterSettingsDocument final : public host::IHostDocument {
public:
    explicit SimPrinterSettingsDocument(const PrinterProfile& profile);

    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    int GetAccessor(int index, host::IDocumentAccessor** accessor) override;
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    int MakeCommand(int code, int reserved, const char* input, std::uint32_t inputLength,
                    std::uint8_t* output, std::uint32_t* length) override;
    int PrepareExchange() override;
    void FinishExchange() override;
    void Reserved10() override {}
    int GetSupplementaryData(int which, std::intptr_t reserved1, std::intptr_t reserved2,
                             std::uint8_t* buffer, std::uint32_t* size) override;

    SimAccessor& Current() { return m_current; }
    SimAccessor& Work() { return m_work; }
    void SetFurtherSettings(ByteString bytes);
    // Accessor `index` answers GetAccessor with this result (1 = available).
    void SetAccessorResult(int index, int result);
    void SetPrepareExchangeResult(int result);
    int PrepareExchangeCount() const;
    int FinishExchangeCount() const;
    std::vector<DocumentCall> Calls() const;

    // The host's framings (see the top of this header), for tests and the printer model.
    static ByteString FrameCurrentSettings(std::string_view json);  // without the password members
    static ByteString FrameFurtherSettings(const ByteString& bytes);
    static ByteString FrameJsonCommand(std::string_view text);

private:
    mutable std::mutex m_mutex;
    SimAccessor m_current;
    SimAccessor m_work;
    ByteString m_further;
    int m_accessorResult[2] = {host::kDocOk, host::kDocOk};
    int m_prepareResult = 1;
    int m_prepareCount = 0;
    int m_finishCount = 0;
    std::vector<DocumentCall> m_calls;
};

class SimSupplementaryDocument final : public host::IHostDocument {
public:
    explicit SimSupplementaryDocument(const PrinterProfile& profile);

    void Reserved0() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    int GetAccessor(int index, host::IDocumentAccessor** accessor) override;
    void Reserved4() override {}
    void Reserved5() override {}
    void Reserved6() override {}
    int MakeCommand(int code, int reserved, const char* input, std::uint32_t inputLength,
                    std::uint8_t* output, std::uint32_t* length) override;
    int PrepareExchange() override { return kSimFailed; }
    void FinishExchange() override {}
    void Reserved10() override {}
    // which 1 or 2: without a buffer the size; with one, up to *size bytes (and *size = bytes written).
    int GetSupplementaryData(int which, std::intptr_t reserved1, std::intptr_t reserved2,
                             std::uint8_t* buffer, std::uint32_t* size) override;

    void SetBlock(int which, ByteString bytes);
    std::vector<DocumentCall> Calls() const;

private:
    mutable std::mutex m_mutex;
    ByteString m_blocks[2];
    std::vector<DocumentCall> m_calls;
};

class SimDocumentProvider final : public host::IDocumentProvider {
public:
    SimDocumentProvider(host::IHostDocument* printerSettings, host::IHostDocument* supplementary);

    void Reserved0() override {}
    int GetDocument(int kind, host::IHostDocument** document) override;
    void ReleaseDocument(int kind) override;

    // A missing document answers GetDocument with -1.
    void SetAvailable(int kind, bool available);
    int ReleaseCount(int kind) const;

private:
    mutable std::mutex m_mutex;
    host::IHostDocument* m_documents[2];
    bool m_available[2] = {true, true};
    int m_released[2] = {0, 0};
};

}  // namespace qnu::sim
