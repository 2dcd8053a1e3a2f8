// The printer's state folder: what the printer keeps across its restarts and
// across runs of the process, and what it writes for people and tools.
//
//   state.json     the current settings, the stored logos and the other
//                  blocks it kept (hex); replaced whole after every change
//   printer.log    one line per event: connections, each block received,
//                  each reply sent, faults, restarts, control requests
//   blocks.jsonl   one JSON object per block received (see BlockRecord)
//   received/      the bytes of each block received (block-000012.bin), for
//                  blocks up to kKeepBlockBytes
//   printer.port, control.port, pid   written at start, for the tools
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "qnu/byte_string.h"

namespace qnu::printer {

inline constexpr std::size_t kKeepBlockBytes = 4 * 1024 * 1024;

struct StoredState {
    std::string settingsJson;
    std::vector<ByteString> logos;
    std::vector<ByteString> blocks;
};

// One block as the printer received it.
struct BlockRecord {
    std::string run;               // which run of the printer process (its start time)
    std::uint64_t number = 0;      // within the run, from 1
    std::uint64_t connection = 0;  // the connection it came on
    std::uint64_t index = 0;       // framed blocks: 1-based within the connection; bare writes 0
    std::string cls;               // the printer model's class name
    bool framed = false;           // began with a clear
    std::size_t length = 0;
    std::string sha256;  // lowercase hex
    std::string head;    // the first bytes in hex
    bool answered = false;
    std::string reply;  // hex of the answer
    bool applied = false;
    double atSeconds = 0;  // since the printer started
    std::string file;      // received/… when the bytes were kept
};
std::string BlockRecordToJson(const BlockRecord& r);
std::optional<BlockRecord> BlockRecordFromJson(const std::string& line);

class PrinterState {
public:
    explicit PrinterState(std::string folder);

    const std::string& Folder() const { return m_folder; }
    std::string PathOf(const std::string& name) const { return m_folder + "/" + name; }

    // Creates the folder (and received/) and opens the log, keeping earlier lines.
    bool Prepare(std::string* error);

    std::optional<StoredState> Load() const;
    bool Save(const StoredState& state) const;

    void WriteRunFiles(std::uint16_t port, std::uint16_t controlPort, long pid) const;
    static std::optional<std::uint16_t> ReadPort(const std::string& folder, const char* name);

    // Appends a line to printer.log (and returns it as written).
    std::string Log(const std::string& line);
    void Record(const BlockRecord& record);
    // Keeps the bytes of a block; the name under the folder, or empty.
    std::string KeepBytes(std::uint64_t number, const ByteString& bytes) const;

    static std::vector<BlockRecord> ReadRecords(const std::string& folder);

private:
    std::string m_folder;
    // The log files stay open while the printer runs: they grow line by line.
    platform::File m_log;
    platform::File m_records;
};

}  // namespace qnu::printer
