// Sibling modules and the plug-in table of the simulated host.
//
// A SimSibling is a scriptable stand-in for another plug-in module: its entry
// point has the shape of FORMVIEWDLL_CallFunction (int (int code, intptr_t
// parameter), stdcall on i686) and answers each function code from a script —
// the answers queued for that code, in order, then the code's fallback answer
// (not supported unless set). Entry points are plain function pointers, so
// each sibling takes one of kMaxSiblings fixed trampolines while it lives.
//
// SimPluginTable holds the host's plug-in table records (the layout of
// host_side.h); its address is what message 2027 hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host_side.h"
#include "qnu/byte_string.h"

namespace qnu::sim {

inline constexpr std::size_t kMaxSiblings = 32;

// One answer of a sibling to one call.
struct SiblingAnswer {
    int result = host::kAnswerOk;
    // Size codes (20, 23, 25, 26): written to the 32-bit size the parameter points to.
    std::uint32_t size = 0;
    // Data codes (18, 21, 24): copied into the record's buffer (at most its size).
    ByteString data;
    // Data codes: the record's size field after the call; unset = bytes copied.
    std::optional<std::uint32_t> reportedSize;
    // Runs before the answer is given (e.g. code 16 adding settings to the work accessor).
    std::function<void(std::intptr_t parameter)> action;
};

// Ready-made answers.
SiblingAnswer Reply(int result);
SiblingAnswer SizeReply(std::uint32_t size, int result = host::kAnswerOk);
SiblingAnswer DataReply(ByteString data, int result = host::kAnswerOk);

struct SiblingCall {
    int code = 0;
    std::intptr_t parameter = 0;
    std::uint32_t recordSize = 0;  // data codes: the size field as the caller handed it in
};

class SimSibling {
public:
    explicit SimSibling(std::u16string name = u"QNUSibling.dll");
    ~SimSibling();
    SimSibling(const SimSibling&) = delete;
    SimSibling& operator=(const SimSibling&) = delete;

    const std::u16string& Name() const { return m_name; }
    // Null when all trampolines are taken.
    host::ModuleFunction EntryPoint() const { return m_entryPoint; }

    // Queues one answer to `code`.
    SimSibling& Answer(int code, SiblingAnswer answer);
    SimSibling& Answer(int code, int result) { return Answer(code, Reply(result)); }
    // The answer to `code` once its queue is empty, given every time.
    SimSibling& Fallback(int code, SiblingAnswer answer);
    SimSibling& Fallback(int code, int result) { return Fallback(code, Reply(result)); }

    // Ready-made scripts.
    // Codes 20/21: a settings block (every time asked).
    SimSibling& SettingsBlock(ByteString block);
    // Codes 23/24: a further data block (every time asked).
    SimSibling& FurtherBlock(ByteString block);
    // Mode-1 certificates: code 25 announces each in turn and code 18 hands it
    // over; then code 25 answers `end` (every time).
    SimSibling& Certificates(const std::vector<ByteString>& certificates, int end = host::kAnswerNoMoreData);
    // Mode-2 certificates: code 27 answers 1 and code 26 announces each in
    // turn, code 18 hands it over; then code 27 answers `end` (every time).
    SimSibling& CertificatesMode2(const std::vector<ByteString>& certificates,
                                  int end = host::kAnswerNoMoreData);

    std::vector<SiblingCall> Calls() const;
    std::size_t CallCount(int code) const;
    // The codes called, in order.
    std::vector<int> Codes() const;

    // The entry point's body (public for the trampolines).
    int Call(int code, std::intptr_t parameter);

private:
    std::u16string m_name;
    std::size_t m_slot = kMaxSiblings;
    host::ModuleFunction m_entryPoint = nullptr;
    mutable std::mutex m_mutex;
    std::map<int, std::deque<SiblingAnswer>> m_queued;
    std::map<int, SiblingAnswer> m_fallback;
    std::vector<SiblingCall> m_calls;
};

// What one plug-in table entry holds.
struct PluginEntrySpec {
    std::u16string name;
    std::uint32_t handle1 = 1;
    std::uint32_t handle2 = 0;
    bool enabled = true;
    host::ModuleFunction function = nullptr;
};

class SimPluginTable {
public:
    SimPluginTable();
    SimPluginTable(const SimPluginTable&) = delete;
    SimPluginTable& operator=(const SimPluginTable&) = delete;

    // Appends an entry; returns its index. Records stay at their addresses.
    std::size_t Add(const PluginEntrySpec& spec);
    std::size_t Add(const SimSibling& sibling, bool enabled = true);

    host::PluginEntry& Entry(std::size_t index) { return *m_pointers.at(index); }
    std::size_t Count() const { return m_pointers.size(); }
    host::PluginTable* Table() { return &m_table; }
    // The value message 2027 writes (and BAK setting 11 carries).
    std::uintptr_t Address() { return reinterpret_cast<std::uintptr_t>(&m_table); }

private:
    std::deque<host::PluginEntry> m_entries;
    std::deque<std::u16string> m_names;
    std::vector<host::PluginEntry*> m_pointers;
    host::PluginTable m_table{};
};

}  // namespace qnu::sim
