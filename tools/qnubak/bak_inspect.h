// A description of a BAK file's structure for people: the header texts, the
// version-1 block or the version-2 content table, the stored and the computed
// CRC, and what is wrong with the file. It reads damaged files too (that is
// what it is for), checking every offset and length against the file size; it
// never decides whether the module accepts a file: the manager does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qnu::qnubak {

struct BlockView {
    std::uint32_t index = 0;
    int kind = -1;   // stored kind byte; -1 for version 1, which has no table
    int subId = -1;  // -1 for version 1
    std::uint64_t offset = 0;  // in the file
    std::uint32_t length = 0;
    int publicType = -1;  // -1: none
    std::string name;     // the name a user sees; empty when there is none
};

struct BakReport {
    std::uint64_t fileSize = 0;
    bool hasHeader = false;
    std::uint16_t dataOffset = 0;
    std::uint8_t version = 0;
    // The header texts up to their first zero byte.
    std::string model, firmware, date, language;
    // Version 1.
    std::uint8_t logoPresent = 0, settingsPresent = 0;
    std::uint32_t logoLength = 0, settingsLength = 0;
    bool hasStoredCrc = false;
    std::uint32_t storedCrc = 0;
    bool hasComputedCrc = false;  // false when the data area is empty or out of range
    std::uint32_t computedCrc = 0;
    std::vector<BlockView> blocks;
    // Why the file does not open, in the order the open checks it.
    std::vector<std::string> errors;
    // It opens, but something in it will fail or surprise later.
    std::vector<std::string> warnings;

    bool CrcAgrees() const { return hasStoredCrc && hasComputedCrc && storedCrc == computedCrc; }
};

// False (with `why`) only when the file cannot be opened or read at all.
bool InspectBakFile(std::u16string_view path, BakReport* report, std::string* why);

// The public content type of a version-2 kind byte (-1 for none) and the name
// a user sees for a block (empty for none).
int PublicTypeOfKind(int kind);
std::string BlockName(int kind, int subId);
std::string BlockNameOfPublicType(int publicType);

}  // namespace qnu::qnubak
