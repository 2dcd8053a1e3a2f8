// A description of a BAK file's structure for people, from what the module's
// own file classes read when the manager opened it: the header texts, the
// version-1 block or the version-2 content table, the stored and the computed
// CRC, why the file does not open, and what in it will fail or surprise later
// although it opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bak_access.h"

namespace qnu::qnubak {

struct BlockView {
    std::uint32_t index = 0;
    int kind = -1;             // stored kind byte; -1 for version 1, which has no table
    int subId = -1;            // -1 for version 1
    std::uint64_t offset = 0;  // in the file
    std::uint32_t length = 0;
    int publicType = -1;  // -1: none
    std::string name;     // the name a user sees; empty when there is none
    std::string content;  // what the block holds, for every block
};

struct BakReport {
    bool opens = false;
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
    bool hasComputedCrc = false;  // false when the data area is empty, out of range or unread
    std::uint32_t computedCrc = 0;
    std::vector<BlockView> blocks;
    // Why the file does not open, in the order the open checks it.
    std::vector<std::string> errors;
    // It opens, but something in it will fail or surprise later.
    std::vector<std::string> warnings;

    bool CrcAgrees() const { return hasStoredCrc && hasComputedCrc && storedCrc == computedCrc; }
};

// Describes a file that Open answered Yes or No for.
BakReport Describe(const ModuleFile& file);

class JsonWriter;
// The member "blocks" of the --json reports: one object per block.
void WriteBlocks(JsonWriter& w, const std::vector<BlockView>& blocks);

// The public content type of a version-2 kind byte (-1 for none) and the name
// a user sees for a block (empty for none).
int PublicTypeOfKind(int kind);
std::string BlockName(int kind, int subId);
std::string BlockNameOfPublicType(int publicType);
// What a block holds, in words, for every kind (a version-1 block by its
// public type when `kind` < 0); and how lists show a block: its name, or
// what it holds where it has none.
std::string BlockContent(int kind, int subId, int publicType);
std::string BlockLabel(int kind, int subId, int publicType);

}  // namespace qnu::qnubak
