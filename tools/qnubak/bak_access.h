// The BAK file as the module itself opens, reads and writes it: through the
// backup-file manager and the file classes of the core, so that the tool's
// answers (opens or not, which block a kind selects, what a file written from
// a manifest holds) are the module's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qnu/byte_string.h"

namespace qnu::qnubak {

// Result codes of the file classes that the tool explains.
inline constexpr int kBakOk = 0;
inline constexpr int kBakShortFile = -1;
inline constexpr int kBakCannotOpen = -2;
inline constexpr int kBakReadError = -3;
inline constexpr int kBakDamaged = -4;
inline constexpr int kBakNotPresent = -5;
inline constexpr int kBakMarkedAbsent = -6;
inline constexpr int kBakWriteError = -8;

class ModuleFile {
public:
    ModuleFile();
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    // True when the manager opens the file (version 2 tried first, then 1).
    bool Open(std::u16string_view path);
    int Version() const;
    // Version 2: the table entries before the end marker; version 1: 2 (logo
    // data, printer settings).
    std::uint32_t BlockCount() const;
    struct Entry {
        int kind = -1;   // version 1: -1
        int subId = -1;  // version 1: -1
        std::uint32_t length = 0;
        int publicType = -1;
        bool present = true;  // version 1: the present byte is not zero
    };
    // The table entry of block `index` (< BlockCount()).
    Entry EntryAt(std::uint32_t index) const;
    // Block `index` in table order (version 1: 0 logo data, 1 printer settings).
    [[nodiscard]] int ReadAt(std::uint32_t index, ByteString* out);
    // As ReadContent takes them: the stored kind byte (version 2) or the
    // public type (version 1), and a sub-id or -1 for any.
    [[nodiscard]] int Read(int kind, int subId, ByteString* out);
    // Header field 3, up to its first zero byte.
    std::string Model() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

struct NewBlock {
    std::uint8_t kind = 0;
    std::uint8_t subId = 0;
    std::string bytes;
};

// Header texts of a new file; each fits its field (checked by the caller).
struct NewHeader {
    std::string model, firmware, date, language;
};

// Writes a version-2 file with the version-2 file class; 0 or its code.
[[nodiscard]] int SaveVersion2(std::u16string_view path, const NewHeader& header, const std::vector<NewBlock>& blocks);

// A one-line reason for a code of the file classes.
std::string BakCodeText(int code);

}  // namespace qnu::qnubak
